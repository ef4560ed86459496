/*
 * Fills a vector of KeywordRule with the generator's fixed rule tables: five functions each append
 * one table, for timing, effects, intensity, genres and textures. Each table is a braced list of
 * RuleRow literals that the local append helper turns into KeywordRule objects one row at a time,
 * passing every TargetRow to addTarget in the order written. The functions share no state and only
 * push onto the vector they are given, so the caller picks which tables to load and in what order,
 * and calling one twice adds its rules twice. A keyword may sit in several rules, within one table
 * or across tables, and every such rule is kept.
 */
#include "KeywordRuleTables.h"

#include "params/ParameterIds.h"

#include <initializer_list>

// The generator's knowledge as data: one rule per block (weight, keywords, then its targets as
// { parameter, min, max, probability when below 1 }). Ranges are in the parameter's own units;
// a few reach past the parameter's range on purpose and are clamped when applied.

namespace
{
using namespace qv::ParamID;

// One target as the tables write it: a parameter, a range and an optional probability. append
// passes its four fields to KeywordRule::addTarget as they stand, so a row with only two numbers
// gets probability 1.0 from the default below.
struct TargetRow
{
    // A qv::ParamID constant, reachable unqualified through the using-directive above; addTarget
    // takes it as a juce::String. The same ID may appear in several rows of one rule, as
    // stutterTimeBpm does seven times in the triplet timing rule.
    const char* id;
    // Low end of the proposed range. A row that fixes one value gives it as both ends, as {
    // stutterSync, 1, 1 } holds sync on and { stutterTimeBpm, 9, 9 } picks a single division.
    // Values may be negative, as the thresholds and the -0.6 to -0.2 flanger feedback of the
    // prismatic effect rule are.
    float min;
    // High end of the range, in the same units as min and written after it, e.g. 600 to 3000 for
    // the low-pass frequency of the first effect rule.
    float max;
    // Defaults to 1.0; the tables give a third number only when it is below 1, e.g. 0.8 on the
    // bitcrusher rows of the heavy effect rule and 0.1 on the first division of the fibonacci
    // timing rule.
    float probability = 1.0f;
};

// One rule as a table row. Its two initializer_list members point at arrays that the braced table
// creates and that live only until the end of the full expression holding the append call, so a
// RuleRow must be read inside append and never kept past it.
struct RuleRow
{
    // Becomes KeywordRule::weight; across the tables the values run from 0.7 (the geological
    // timing rule) to 2.6 (the nuclear intensity rule).
    float weight;
    // Phrases as written, some of several words such as "very slow" or "lub dub"; append does not
    // change their case.
    std::initializer_list<const char*> keywords;
    // Targets in the order written, the order KeywordRule::targets keeps; an empty list would make
    // a rule that proposes nothing.
    std::initializer_list<TargetRow> targets;
};

// Appends one KeywordRule per row of table after any rules already in the vector, so the tables
// add up in the order the add functions are called. Nothing is checked here: an unknown ID, a
// range with min above max or a keyword already used by another rule passes straight into the
// rule.
void append (std::vector<KeywordRule>& rules, std::initializer_list<RuleRow> table)
{
    // Rows are handled in table order, so rule 1 of a table comes first among the rules this call
    // adds and the numbered comments in each table match the rules' relative positions.
    for (const auto& row : table)
    {
        // juce::StringArray's pointer-and-count constructor makes one juce::String per literal, so
        // the rule holds its own keyword text once the table is gone; the size is cast to int
        // because that constructor takes an int count.
        KeywordRule rule (juce::StringArray (row.keywords.begin(), (int) row.keywords.size()), row.weight);
        // Each target goes through addTarget, which appends, so a parameter listed twice in one
        // row yields two separate targets in the rule.
        for (const auto& target : row.targets)
            rule.addTarget (target.id, target.min, target.max, target.probability);
        // The finished rule is added by value at the end; nothing merges rules that share
        // keywords, so the two "micro" rules of the timing table (1 and 23) stay two rules.
        rules.push_back (rule);
    }
}
} // namespace

// Slice and refresh lengths: free times in ms, sync divisions by index (0 = "1/128 T" ... 22 = "2 BARS").
void KeywordRuleTables::addTimingRules (std::vector<KeywordRule>& rules)
{
    // Two kinds of row: free-time rules give a slice and a refresh range both in ms and as
    // division indices without touching the sync switches, while rules that hold stutterSync and
    // refreshSync at 1 give divisions only. The triplet, dotted and straight rules (14 to 16) pick
    // indices 0, 3 … 18, then 2, 5 … 20, then 1, 4 … 21, so the rows read the division list in
    // threes. In rule 3, a slice of 20 to 80 ms or divisions 3 to 7 goes with a refresh of 60 to
    // 200 ms or divisions 7 to 10; rules 12, 24, 49 and 54 pin both divisions at 22.
    append (rules, {
        // 1
        { 2.5f, { "instant", "micro", "tiny", "minuscule", "ultra fast" },
          { { stutterTimeFree, 1, 10 }, { stutterTimeBpm, 0, 2 }, { refreshTimeFree, 5, 25 }, { refreshTimeBpm, 3, 5 } } },
        // 2
        { 2.3f, { "lightning", "blitz", "frantic", "manic", "insane" },
          { { stutterTimeFree, 5, 30 }, { stutterTimeBpm, 0, 4 }, { refreshTimeFree, 20, 80 },
            { refreshTimeBpm, 4, 8 } } },
        // 3
        { 2.0f, { "fast", "quick", "rapid", "speedy", "frenetic", "hyperactive" },
          { { stutterTimeFree, 20, 80 }, { stutterTimeBpm, 3, 7 }, { refreshTimeFree, 60, 200 },
            { refreshTimeBpm, 7, 10 } } },
        // 4
        { 1.8f, { "brisk", "snappy", "crisp", "peppy", "zippy" },
          { { stutterTimeFree, 40, 120 }, { stutterTimeBpm, 6, 9 }, { refreshTimeFree, 100, 300 },
            { refreshTimeBpm, 9, 12 } } },
        // 5
        { 1.6f, { "moderate", "medium fast", "active", "lively", "energetic" },
          { { stutterTimeFree, 80, 200 }, { stutterTimeBpm, 9, 12 }, { refreshTimeFree, 200, 500 },
            { refreshTimeBpm, 12, 15 } } },
        // 6
        { 1.0f, { "normal", "standard", "regular", "typical", "average", "balanced" },
          { { stutterTimeFree, 150, 400 }, { stutterTimeBpm, 12, 14 }, { refreshTimeFree, 300, 700 },
            { refreshTimeBpm, 14, 16 } } },
        // 7
        { 1.2f, { "relaxed", "easy", "comfortable", "laid back", "chill", "casual" },
          { { stutterTimeFree, 300, 700 }, { stutterTimeBpm, 14, 16 }, { refreshTimeFree, 600, 1200 },
            { refreshTimeBpm, 16, 18 } } },
        // 8
        { 1.3f, { "slow", "unhurried", "leisurely", "gentle", "calm", "peaceful" },
          { { stutterTimeFree, 500, 1200 }, { stutterTimeBpm, 16, 18 }, { refreshTimeFree, 1000, 2500 },
            { refreshTimeBpm, 18, 20 } } },
        // 9
        { 1.4f, { "very slow", "sluggish", "languid", "lethargic", "drowsy" },
          { { stutterTimeFree, 1000, 2500 }, { stutterTimeBpm, 18, 20 }, { refreshTimeFree, 2000, 4000 },
            { refreshTimeBpm, 20, 21 } } },
        // 10
        { 1.1f, { "long", "extended", "prolonged", "drawn out", "sustained" },
          { { stutterTimeFree, 800, 2000 }, { stutterTimeBpm, 17, 19 }, { refreshTimeFree, 1500, 3500 },
            { refreshTimeBpm, 19, 21 } } },
        // 11
        { 1.0f, { "very long", "stretched", "marathon", "endless", "eternal" },
          { { stutterTimeFree, 2000, 5000 }, { stutterTimeBpm, 20, 21 }, { refreshTimeFree, 4000, 8000 },
            { refreshTimeBpm, 22, 22 } } },
        // 12
        { 0.8f, { "ultra long", "infinite", "massive", "giant", "enormous", "huge" },
          { { stutterTimeFree, 4000, 8000 }, { stutterTimeBpm, 22, 22 }, { refreshTimeFree, 6000, 10000 },
            { refreshTimeBpm, 22, 22 } } },
        // 13
        { 1.5f, { "rhythmic", "beat", "synced", "musical", "tempo", "groove", "metric", "quantized" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 10, 16 }, { refreshTimeBpm, 14, 18 } } },
        // 14
        { 1.4f, { "triplet", "triplets", "swing", "shuffled", "jazzy" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 0, 0, 0.3f },
            { stutterTimeBpm, 3, 3, 0.3f }, { stutterTimeBpm, 6, 6, 0.4f }, { stutterTimeBpm, 9, 9 },
            { stutterTimeBpm, 12, 12 }, { stutterTimeBpm, 15, 15, 0.8f }, { stutterTimeBpm, 18, 18, 0.6f } } },
        // 15
        { 1.3f, { "dotted", "dot", "extended note", "elongated" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 2, 2, 0.3f },
            { stutterTimeBpm, 5, 5, 0.3f }, { stutterTimeBpm, 8, 8, 0.4f }, { stutterTimeBpm, 11, 11 },
            { stutterTimeBpm, 14, 14 }, { stutterTimeBpm, 17, 17, 0.8f }, { stutterTimeBpm, 20, 20, 0.6f } } },
        // 16
        { 1.2f, { "straight", "even", "regular", "consistent", "steady" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 1, 1, 0.2f },
            { stutterTimeBpm, 4, 4, 0.3f }, { stutterTimeBpm, 7, 7, 0.4f }, { stutterTimeBpm, 10, 10 },
            { stutterTimeBpm, 13, 13 }, { stutterTimeBpm, 16, 16, 0.8f }, { stutterTimeBpm, 19, 19, 0.6f },
            { stutterTimeBpm, 21, 21, 0.4f } } },
        // 17
        { 1.9f, { "choppy", "staccato", "sharp", "cut", "sliced", "fragmented" },
          { { stutterTimeFree, 20, 90 }, { stutterTimeBpm, 4, 9 }, { refreshTimeFree, 80, 250 },
            { refreshTimeBpm, 9, 13 } } },
        // 18
        { 1.2f, { "smooth", "flowing", "liquid", "seamless", "continuous", "legato" },
          { { stutterTimeFree, 400, 1000 }, { stutterTimeBpm, 15, 18 }, { refreshTimeFree, 500, 1500 },
            { refreshTimeBpm, 16, 19 } } },
        // 19
        { 1.4f, { "erratic", "random", "chaotic", "irregular", "unpredictable", "wild" },
          { { stutterTimeFree, 10, 500 }, { refreshTimeFree, 25, 1000 }, { stutterTimeBpm, 0, 22 },
            { refreshTimeBpm, 3, 22 } } },
        // 20
        { 1.7f, { "pulsing", "pumping", "throbbing", "beating", "pulse" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 10, 13 }, { refreshTimeBpm, 13, 16 } } },
        // 21
        { 1.4f, { "machine", "mechanical", "robotic", "precise", "clockwork", "automated" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 1, 1, 0.3f },
            { stutterTimeBpm, 4, 4, 0.4f }, { stutterTimeBpm, 7, 7, 0.5f }, { stutterTimeBpm, 10, 10 },
            { stutterTimeBpm, 13, 13, 0.8f } } },
        // 22
        { 1.1f, { "human", "organic", "natural", "breathe", "alive", "soulful" },
          { { stutterTimeFree, 180, 600 }, { stutterTimeBpm, 12, 16 }, { refreshTimeFree, 400, 1200 },
            { refreshTimeBpm, 15, 19 } } },
        // 23
        { 2.4f, { "micro", "microscopic", "atomic", "nano", "infinitesimal" },
          { { stutterTimeFree, 1, 8 }, { stutterTimeBpm, 0, 1 }, { refreshTimeFree, 10, 40 }, { refreshTimeBpm, 1, 4 } } },
        // 24
        { 0.9f, { "macro", "massive", "gigantic", "enormous", "colossal" },
          { { stutterTimeFree, 3000, 7000 }, { stutterTimeBpm, 22, 22 }, { refreshTimeFree, 5000, 10000 },
            { refreshTimeBpm, 22, 22 } } },
        // 25
        { 2.2f, { "quantum", "burst", "flash", "spark", "flicker" },
          { { stutterTimeFree, 8, 40 }, { stutterTimeBpm, 1, 5 }, { refreshTimeFree, 40, 200 },
            { refreshTimeBpm, 6, 11 } } },
        // 26
        { 1.6f, { "half time", "half-time", "slow motion", "dragged", "half speed" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 15, 17 }, { refreshTimeBpm, 19, 21 } } },
        // 27
        { 1.8f, { "double time", "double-time", "twice as fast", "accelerated", "double speed" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 9, 11 }, { refreshTimeBpm, 13, 15 } } },
        // 28
        { 1.6f, { "subdivision", "subdivided", "split", "divided", "fractioned" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 7, 10 }, { refreshTimeBpm, 13, 16 } } },
        // 29
        { 1.5f, { "polyrhythmic", "complex", "layered", "multi-rhythmic", "polyrhythm" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 0, 2, 0.3f },
            { stutterTimeBpm, 9, 9, 0.5f }, { stutterTimeBpm, 12, 12, 0.5f }, { stutterTimeBpm, 15, 15, 0.4f },
            { refreshTimeBpm, 6, 18 } } },
        // 30
        { 1.5f, { "syncopated", "off-beat", "displaced", "shifted", "syncopation" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 11, 14 }, { refreshTimeBpm, 15, 17 } } },
        // 31
        { 1.4f, { "metric modulation", "tempo change", "speed change", "modulation" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 9, 15 }, { refreshTimeBpm, 12, 18 } } },
        // 32
        { 1.3f, { "cross rhythm", "cross-rhythm", "conflicting", "opposing" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 0, 0, 0.3f },
            { stutterTimeBpm, 3, 3, 0.3f }, { stutterTimeBpm, 6, 6, 0.4f }, { refreshTimeBpm, 1, 1, 0.3f },
            { refreshTimeBpm, 4, 4, 0.3f }, { refreshTimeBpm, 7, 7, 0.4f } } },
        // 33
        { 1.7f, { "accelerando", "speeding up", "accelerating", "getting faster", "rush" },
          { { stutterTimeFree, 30, 150 }, { stutterTimeBpm, 6, 10 }, { refreshTimeFree, 150, 400 },
            { refreshTimeBpm, 10, 13 } } },
        // 34
        { 1.3f, { "ritardando", "slowing down", "decelerating", "getting slower", "drag" },
          { { stutterTimeFree, 600, 1500 }, { stutterTimeBpm, 16, 19 }, { refreshTimeFree, 1200, 3000 },
            { refreshTimeBpm, 19, 21 } } },
        // 35
        { 1.2f, { "rubato", "flexible", "expressive", "free time", "emotional" },
          { { stutterTimeFree, 200, 900 }, { stutterTimeBpm, 12, 17 }, { refreshTimeFree, 500, 2000 },
            { refreshTimeBpm, 15, 20 } } },
        // 36
        { 2.1f, { "stutter", "stuttering", "glitched", "broken", "fragmented" },
          { { stutterTimeFree, 15, 80 }, { stutterTimeBpm, 4, 9 }, { refreshTimeFree, 100, 400 },
            { refreshTimeBpm, 10, 14 } } },
        // 37
        { 1.6f, { "repeat", "repeating", "loop", "looped", "cycling" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 13, 16 }, { refreshTimeBpm, 16, 19 } } },
        // 38
        { 2.0f, { "granular", "grain", "texture", "particles", "sand" },
          { { stutterTimeFree, 5, 40 }, { stutterTimeBpm, 0, 4 }, { refreshTimeFree, 50, 200 },
            { refreshTimeBpm, 5, 9 } } },
        // 39
        { 1.4f, { "elastic", "stretchy", "flexible", "rubber", "bouncy" },
          { { stutterTimeFree, 100, 500 }, { stutterTimeBpm, 10, 15 }, { refreshTimeFree, 300, 900 },
            { refreshTimeBpm, 13, 17 } } },
        // 40
        { 1.5f, { "crystalline", "crystal", "precise", "sharp", "clean", "surgical" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 1, 1, 0.3f },
            { stutterTimeBpm, 4, 4, 0.3f }, { stutterTimeBpm, 7, 7, 0.4f }, { stutterTimeBpm, 10, 10 },
            { stutterTimeBpm, 13, 13, 0.8f }, { stutterTimeBpm, 16, 16, 0.6f } } },
        // 41
        { 1.3f, { "liquid", "water", "flowing", "fluid", "stream", "wave" },
          { { stutterTimeFree, 250, 800 }, { stutterTimeBpm, 13, 17 }, { refreshTimeFree, 500, 1500 },
            { refreshTimeBpm, 16, 19 } } },
        // 42
        { 1.7f, { "fractal", "recursive", "nested", "mandelbrot", "self-similar" },
          { { stutterTimeFree, 10, 300 }, { stutterTimeBpm, 3, 12 }, { refreshTimeFree, 50, 900 },
            { refreshTimeBpm, 9, 16 } } },
        // 43
        { 1.5f, { "binary", "digital", "on off", "zero one", "bit", "byte" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 1, 1, 0.5f },
            { stutterTimeBpm, 4, 4, 0.5f }, { stutterTimeBpm, 7, 7, 0.5f }, { stutterTimeBpm, 10, 10 },
            { stutterTimeBpm, 13, 13, 0.5f } } },
        // 44
        { 1.2f, { "fibonacci", "golden ratio", "mathematical", "sequence", "spiral" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 1, 1, 0.1f },
            { stutterTimeBpm, 4, 4, 0.1f }, { stutterTimeBpm, 7, 7, 0.2f }, { stutterTimeBpm, 10, 10, 0.3f },
            { stutterTimeBpm, 13, 13, 0.5f }, { stutterTimeBpm, 16, 16, 0.8f } } },
        // 45
        { 1.1f, { "prime", "prime number", "indivisible", "mathematical prime" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 4, 4, 0.2f },
            { stutterTimeBpm, 7, 7, 0.3f }, { stutterTimeBpm, 13, 13, 0.5f }, { stutterTimeBpm, 16, 16, 0.7f } } },
        // 46
        { 1.3f, { "pendulum", "swinging", "oscillating", "back and forth", "metronome" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 13, 16 }, { refreshTimeBpm, 15, 17 } } },
        // 47
        { 1.4f, { "spiral", "spiraling", "helix", "twisting", "coiling" },
          { { stutterTimeFree, 60, 600 }, { stutterTimeBpm, 8, 15 }, { refreshTimeFree, 300, 1500 },
            { refreshTimeBpm, 13, 18 } } },
        // 48
        { 2.3f, { "atomic", "molecular", "subatomic", "particle", "electron" },
          { { stutterTimeFree, 3, 15 }, { stutterTimeBpm, 0, 2 }, { refreshTimeFree, 3, 50 }, { refreshTimeBpm, 2, 6 } } },
        // 49
        { 0.9f, { "cosmic", "universe", "galactic", "stellar", "astronomical" },
          { { stutterTimeFree, 3000, 8000 }, { stutterTimeBpm, 22, 22 }, { refreshTimeFree, 6000, 10000 },
            { refreshTimeBpm, 22, 22 } } },
        // 50
        { 1.1f, { "breathing", "breath", "inhale", "exhale", "respiratory" },
          { { stutterTimeFree, 800, 2000 }, { stutterTimeBpm, 17, 20 }, { refreshTimeFree, 2000, 4000 },
            { refreshTimeBpm, 20, 21 } } },
        // 51
        { 1.5f, { "heartbeat", "heart", "cardiac", "pulse", "lub dub" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 12, 14 }, { refreshTimeBpm, 16, 17 } } },
        // 52
        { 1.5f, { "clockwork", "clock", "tick tock", "mechanical", "gears" },
          { { stutterSync, 1, 1 }, { refreshSync, 1, 1 }, { stutterTimeBpm, 10, 13 }, { refreshTimeBpm, 13, 16 } } },
        // 53
        { 2.1f, { "lightning", "thunder", "storm", "electric", "bolt" },
          { { stutterTimeFree, 3, 20 }, { stutterTimeBpm, 0, 3 }, { refreshTimeFree, 100, 800 },
            { refreshTimeBpm, 8, 14 } } },
        // 54
        { 0.7f, { "geological", "tectonic", "mountain", "erosion", "continental" },
          { { stutterTimeFree, 8000, 10000 }, { refreshTimeFree, 9000, 10000 }, { stutterTimeBpm, 22, 22 },
            { refreshTimeBpm, 22, 22 } } },
        // 55
        { 1.6f, { "viral", "spreading", "multiplying", "exponential", "contagious" },
          { { stutterTimeFree, 20, 250 }, { stutterTimeBpm, 3, 11 }, { refreshTimeFree, 100, 1000 },
            { refreshTimeBpm, 10, 16 } } },
    });
}

// One module each, with its secondary settings; material and element words reach for two or three modules.
void KeywordRuleTables::addEffectRules (std::vector<KeywordRule>& rules)
{
    // A module is asked for by a main setting together with its mix, e.g. lopassFreq and lopassMix
    // in rule 1. Scales differ by parameter: mixes and depths reach 100, feedback rows are
    // fractions from 0.1 to 0.95 (rule 63 goes negative), thresholds are negative and frequencies
    // reach 14000, so numbers are comparable only within one parameter. Some words feed two rules
    // with different targets: "vibrato" asks rule 26 for a chorus at rate 2 to 5 and rule 39 for
    // the vibrato module; "cathedral" is in 17 and 21, "limited" in 32 and 33, "heavy" in 7 and
    // 60. Rule 19 fixes delayPingPong at 1.
    append (rules, {
        // 1
        { 1.6f, { "filter", "filtered", "muffled", "dampened", "rolled off" },
          { { lopassFreq, 600, 3000 }, { lopassMix, 70, 100 } } },
        // 2
        { 1.5f, { "dark", "warm", "dull", "muddy", "subdued" },
          { { lopassFreq, 1200, 4000 }, { lopassMix, 50, 90 } } },
        // 3
        { 1.6f, { "bright", "crisp", "airy", "sparkle", "presence" },
          { { exciterFreq, 4000, 10000 }, { exciterMix, 40, 70 }, { exciterAmt, 50, 80 } } },
        // 4
        { 1.5f, { "thin", "hollow", "tinny", "high pass", "hipass" },
          { { hipassFreq, 400, 1500 }, { hipassMix, 60, 100 } } },
        // 5
        { 2.0f, { "telephone", "phone", "radio", "am radio", "vintage phone", "walkie talkie" },
          { { telephonePeak, 60, 90 }, { telephoneMix, 80, 100 } } },
        // 6
        { 1.9f, { "distorted", "distortion", "overdrive", "clipped", "saturated" },
          { { distortionDrive, 40, 70 }, { distortionMix, 60, 90 }, { distortionTone, 40, 70 } } },
        // 7
        { 2.3f, { "heavy", "brutal", "crushing", "aggressive", "harsh", "violent" },
          { { distortionDrive, 70, 100 }, { distortionMix, 80, 100 }, { bitcrusherBit, 2, 6, 0.8f },
            { bitcrusherMix, 40, 70, 0.8f } } },
        // 8
        { 1.5f, { "subtle distortion", "gentle overdrive", "soft clipping", "warm saturation" },
          { { saturationDrive, 15, 35 }, { saturationMix, 30, 60 }, { saturationWarmth, 50, 80 } } },
        // 9
        { 1.9f, { "fuzz", "fuzzy", "hairy", "woolly", "vintage fuzz" },
          { { distortionDrive, 60, 90 }, { distortionMix, 60, 90 }, { lopassFreq, 3000, 7000, 0.8f },
            { lopassMix, 30, 60, 0.8f } } },
        // 10
        { 1.9f, { "digital", "bitcrushed", "8bit", "lo-fi", "pixelated", "crushed" },
          { { bitcrusherBit, 6, 10 }, { bitcrusherMix, 50, 80 } } },
        // 11
        { 2.2f, { "extreme bitcrush", "1bit", "2bit", "heavily crushed", "nintendo" },
          { { bitcrusherBit, 1, 3 }, { bitcrusherMix, 70, 100 } } },
        // 12
        { 1.4f, { "subtle digital", "light crush", "cd quality", "12bit" },
          { { bitcrusherBit, 10, 13 }, { bitcrusherMix, 20, 45 } } },
        // 13
        { 1.7f, { "vinyl", "record", "analog", "turntable", "needle", "wax" },
          { { vinylAge, 40, 70 }, { vinylMix, 40, 70 } } },
        // 14
        { 1.9f, { "old vinyl", "worn record", "scratched", "dusty", "aged" },
          { { vinylAge, 70, 100 }, { vinylMix, 60, 90 }, { lofiDegrade, 30, 60, 0.8f }, { lofiMix, 30, 60, 0.8f } } },
        // 15
        { 1.8f, { "tape", "cassette", "reel to reel", "magnetic", "wow and flutter" },
          { { tapesimWow, 30, 60 }, { tapesimMix, 40, 70 }, { tapesimFlutter, 20, 50 } } },
        // 16
        { 1.7f, { "delay", "echo", "repeat", "slap", "slapback" },
          { { delayTime, 200, 500 }, { delayMix, 30, 60 }, { delayFeedback, 0.2f, 0.5f } } },
        // 17
        { 2.0f, { "long delay", "cathedral", "canyon", "mountain echo" },
          { { delayTime, 600, 1500 }, { delayMix, 40, 70 }, { delayFeedback, 0.5f, 0.8f }, { reverbTail, 4, 10 },
            { reverbMix, 40, 70 }, { reverbDiffuse, 70, 100 } } },
        // 18
        { 1.6f, { "short delay", "slap delay", "quick echo", "tight repeat" },
          { { delayTime, 60, 150 }, { delayMix, 30, 50 }, { delayFeedback, 0.1f, 0.3f } } },
        // 19
        { 1.8f, { "ping pong", "stereo delay", "bouncing", "left right" },
          { { delayTime, 150, 400 }, { delayMix, 50, 80 }, { delayFeedback, 0.3f, 0.7f }, { delayPingPong, 1, 1 } } },
        // 20
        { 1.6f, { "reverb", "hall", "room", "space", "ambience" },
          { { reverbTail, 1.5f, 4 }, { reverbMix, 30, 60 }, { reverbDiffuse, 60, 90 }, { reverbPreDelay, 10, 40 } } },
        // 21
        { 2.1f, { "cathedral", "church", "massive hall", "cavern", "arena" },
          { { reverbTail, 6, 15 }, { reverbMix, 50, 80 }, { reverbDiffuse, 80, 100 } } },
        // 22
        { 1.3f, { "intimate", "close", "small room", "booth", "closet" },
          { { reverbTail, 0.3f, 0.9f }, { reverbMix, 20, 40 } } },
        // 23
        { 1.6f, { "plate", "plate reverb", "metallic", "vintage reverb" },
          { { reverbTail, 1.2f, 3 }, { reverbMix, 35, 60 }, { reverbDiffuse, 80, 100 } } },
        // 24
        { 1.6f, { "chorus", "doubling", "ensemble", "shimmer" },
          { { chorusDepth, 30, 60 }, { chorusMix, 40, 70 }, { chorusRate, 0.4f, 1.2f } } },
        // 25
        { 1.8f, { "deep chorus", "wide chorus", "lush", "thick" },
          { { chorusDepth, 60, 100 }, { chorusMix, 50, 80 }, { chorusRate, 0.2f, 0.6f } } },
        // 26
        { 1.7f, { "fast chorus", "vibrato", "quick shimmer", "trembling" },
          { { chorusDepth, 30, 60 }, { chorusMix, 40, 70 }, { chorusRate, 2, 5 } } },
        // 27
        { 1.7f, { "flanger", "flanging", "jet", "whoosh", "sweeping" },
          { { flangerDepth, 40, 70 }, { flangerMix, 40, 70 }, { flangerRate, 0.2f, 1 },
            { flangerFeedback, 0.3f, 0.7f } } },
        // 28
        { 2.1f, { "extreme flanger", "jet engine", "through zero", "barber pole" },
          { { flangerDepth, 80, 100 }, { flangerMix, 60, 90 }, { flangerRate, 0.1f, 0.5f },
            { flangerFeedback, 0.7f, 0.95f } } },
        // 29
        { 1.5f, { "phaser", "phase", "swoosh", "swirling", "rotating" },
          { { phaserDepth, 25, 50 }, { phaserMix, 30, 60 }, { phaserRate, 0.3f, 1.5f }, { phaserOrder, 2, 4 } } },
        // 30
        { 1.6f, { "deep phaser", "stone phaser", "vintage phase", "thick phasing" },
          { { phaserDepth, 60, 100 }, { phaserMix, 50, 80 }, { phaserRate, 0.1f, 0.8f }, { phaserOrder, 4, 5 } } },
        // 31
        { 1.7f, { "compressed", "punchy", "tight", "controlled", "squashed" },
          { { compressorThreshold, -20, -5 }, { compressorMix, 60, 90 }, { compressorRatio, 4, 10 },
            { compressorAttack, 1, 10 }, { compressorRelease, 50, 200 } } },
        // 32
        { 2.0f, { "heavily compressed", "brick wall", "smashed", "limited" },
          { { compressorThreshold, -35, -20 }, { compressorMix, 70, 100 }, { compressorRatio, 10, 20 },
            { compressorAttack, 0.1f, 2 }, { compressorRelease, 30, 100 } } },
        // 33
        { 1.9f, { "limited", "loud", "maxed", "ceiling", "brick wall limit" },
          { { limiterThreshold, -8, -3 }, { limiterMix, 80, 100 }, { limiterRelease, 5, 30 } } },
        // 34
        { 1.8f, { "gated", "chopped", "stuttered gate", "noise gate" },
          { { gateThreshold, -30, -15 }, { gateMix, 70, 100 }, { gateAttack, 1, 5 }, { gateRelease, 20, 80 } } },
        // 35
        { 1.8f, { "pumping", "ducking", "sidechain", "breathing", "pump" },
          { { sidechainVol, -15, -3 }, { sidechainMix, 50, 90 }, { sidechainShape, 1, 4 } } },
        // 36
        { 1.7f, { "wide", "stereo", "spacious", "expanded", "panoramic" },
          { { spreadWidth, 120, 200 }, { spreadMix, 60, 100 } } },
        // 37: the spread module can only widen, so narrow words keep its mix at 0.
        { 1.5f, { "mono", "narrow", "centered", "focused", "tight stereo" },
          { { spreadWidth, 0, 30 }, { spreadMix, 0, 0 } } },
        // 38
        { 1.7f, { "tremolo", "amplitude modulation", "volume wobble", "shaking" },
          { { tremoloSpeed, 4, 10 }, { tremoloMix, 50, 80 }, { tremoloDepth, 50, 90 } } },
        // 39
        { 1.7f, { "vibrato", "pitch wobble", "warble", "pitch bend" },
          { { vibratoRate, 3, 7 }, { vibratoMix, 40, 70 }, { vibratoDepth, 30, 70 } } },
        // 40
        { 1.6f, { "excited", "enhanced", "presence", "air", "sparkle" },
          { { exciterFreq, 3000, 8000 }, { exciterMix, 40, 70 }, { exciterAmt, 40, 80 } } },
        // 41
        { 1.4f, { "de-essed", "smooth", "controlled sibilance", "less harsh" },
          { { deesserFreq, 5000, 8000 }, { deesserMix, 60, 100 }, { deesserThreshold, -35, -20 } } },
        // 42
        { 1.6f, { "saturated", "warm", "tube", "valve", "harmonic" },
          { { saturationDrive, 30, 60 }, { saturationMix, 40, 70 }, { saturationWarmth, 60, 90 } } },
        // 43
        { 1.8f, { "lo-fi", "degraded", "worn", "damaged", "deteriorated" },
          { { lofiDegrade, 40, 80 }, { lofiMix, 50, 80 }, { bitcrusherBit, 6, 10, 0.7f },
            { bitcrusherMix, 30, 50, 0.7f } } },
        // 44
        { 1.9f, { "underwater", "submerged", "aquatic", "oceanic", "deep sea" },
          { { lopassFreq, 300, 900 }, { lopassMix, 70, 100 }, { chorusDepth, 40, 70, 0.8f },
            { chorusMix, 30, 60, 0.8f }, { reverbTail, 2, 5, 0.7f }, { reverbMix, 30, 50, 0.7f } } },
        // 45
        { 1.7f, { "crystalline", "ice", "frozen", "glass", "crystal", "brittle" },
          { { exciterFreq, 6000, 12000 }, { exciterMix, 40, 70 }, { exciterAmt, 50, 80 }, { reverbTail, 2, 5, 0.8f },
            { reverbMix, 30, 50, 0.8f }, { hipassFreq, 300, 800, 0.7f }, { hipassMix, 30, 60, 0.7f } } },
        // 46
        { 1.8f, { "metallic", "metal", "steel", "iron", "chrome", "aluminum" },
          { { flangerDepth, 50, 80 }, { flangerMix, 40, 70 }, { flangerFeedback, 0.5f, 0.85f },
            { exciterFreq, 3000, 7000, 0.8f }, { exciterMix, 30, 60, 0.8f }, { distortionDrive, 20, 40, 0.6f },
            { distortionMix, 20, 40, 0.6f } } },
        // 47
        { 1.5f, { "wooden", "wood", "organic", "natural", "earthy", "timber" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { saturationDrive, 15, 35, 0.8f },
            { saturationMix, 25, 45, 0.8f }, { saturationWarmth, 50, 80 }, { reverbTail, 0.5f, 1.5f, 0.7f },
            { reverbMix, 20, 40, 0.7f } } },
        // 48
        { 1.6f, { "plastic", "synthetic", "artificial", "fake", "processed" },
          { { bitcrusherBit, 8, 12 }, { bitcrusherMix, 30, 50 }, { exciterAmt, 30, 60 },
            { chorusDepth, 20, 40, 0.8f }, { chorusMix, 30, 50, 0.8f }, { exciterFreq, 4000, 8000, 0.7f },
            { exciterMix, 30, 50, 0.7f } } },
        // 49
        { 1.6f, { "rubber", "elastic", "bouncy", "flexible", "stretchy" },
          { { chorusDepth, 30, 60 }, { chorusMix, 30, 50 }, { chorusRate, 0.8f, 2 }, { vibratoRate, 2, 5, 0.8f },
            { vibratoMix, 20, 40, 0.8f }, { flangerDepth, 20, 40, 0.7f }, { flangerMix, 20, 40, 0.7f } } },
        // 50
        { 1.6f, { "glass", "fragile", "delicate", "transparent", "shimmering" },
          { { exciterFreq, 7000, 14000 }, { exciterMix, 30, 60 }, { exciterAmt, 30, 60 },
            { chorusDepth, 20, 40, 0.8f }, { chorusMix, 20, 40, 0.8f }, { reverbTail, 2, 4, 0.7f },
            { reverbMix, 25, 45, 0.7f } } },
        // 51
        { 1.4f, { "fabric", "cloth", "textile", "soft", "muffled", "padded" },
          { { lopassFreq, 1000, 3000 }, { lopassMix, 60, 90 }, { compressorThreshold, -25, -15, 0.8f },
            { compressorMix, 30, 50, 0.8f } } },
        // 52
        { 1.9f, { "stone", "concrete", "rock", "granite", "marble", "solid" },
          { { compressorThreshold, -25, -12 }, { compressorMix, 50, 80 }, { compressorRatio, 4, 8 },
            { reverbTail, 0.8f, 2, 0.8f }, { reverbMix, 25, 45, 0.8f }, { distortionDrive, 15, 35, 0.7f },
            { distortionMix, 20, 40, 0.7f } } },
        // 53
        { 1.4f, { "paper", "cardboard", "thin", "papery", "rustling" },
          { { hipassFreq, 500, 1500 }, { hipassMix, 50, 80 }, { lofiDegrade, 15, 35, 0.8f }, { lofiMix, 20, 40, 0.8f } } },
        // 54
        { 1.6f, { "liquid", "flowing", "water", "stream", "fluid", "pouring" },
          { { flangerDepth, 30, 60 }, { flangerMix, 30, 60 }, { flangerRate, 0.2f, 0.8f },
            { phaserDepth, 40, 70, 0.8f }, { phaserMix, 30, 60, 0.8f }, { chorusDepth, 30, 50, 0.7f },
            { chorusMix, 20, 40, 0.7f } } },
        // 55
        { 1.5f, { "gas", "vapor", "steam", "smoke", "mist", "ethereal" },
          { { reverbTail, 5, 12 }, { reverbMix, 40, 70 }, { flangerDepth, 20, 40, 0.8f },
            { flangerMix, 20, 40, 0.8f }, { flangerRate, 0.1f, 0.3f }, { hipassFreq, 200, 600, 0.7f },
            { hipassMix, 30, 60, 0.7f } } },
        // 56
        { 2.1f, { "fire", "burning", "flame", "crackling", "blazing", "inferno" },
          { { distortionDrive, 50, 80 }, { distortionMix, 50, 80 }, { saturationDrive, 40, 70, 0.8f },
            { saturationMix, 40, 70, 0.8f }, { vinylAge, 50, 80, 0.7f }, { vinylMix, 30, 60, 0.7f } } },
        // 57
        { 1.5f, { "wind", "air", "breeze", "gust", "atmospheric", "airy" },
          { { flangerDepth, 30, 60 }, { flangerMix, 30, 50 }, { flangerRate, 0.1f, 0.4f },
            { hipassFreq, 300, 900, 0.8f }, { hipassMix, 30, 60, 0.8f }, { reverbTail, 2, 5, 0.7f },
            { reverbMix, 30, 50, 0.7f } } },
        // 58
        { 2.0f, { "electric", "electrical", "voltage", "current", "spark", "zap" },
          { { distortionDrive, 40, 70 }, { distortionMix, 40, 70 }, { bitcrusherBit, 6, 10, 0.8f },
            { bitcrusherMix, 30, 50, 0.8f }, { flangerDepth, 50, 80, 0.7f }, { flangerMix, 30, 60, 0.7f },
            { flangerRate, 3, 8 } } },
        // 59
        { 1.6f, { "magnetic", "magnetism", "attraction", "field", "flux" },
          { { phaserDepth, 40, 70 }, { phaserMix, 40, 70 }, { phaserRate, 0.2f, 1 }, { flangerDepth, 30, 60, 0.8f },
            { flangerMix, 30, 50, 0.8f }, { tapesimWow, 20, 40, 0.7f }, { tapesimMix, 20, 40, 0.7f } } },
        // 60
        { 2.0f, { "gravity", "heavy", "weight", "dense", "massive", "pull" },
          { { compressorThreshold, -30, -15 }, { compressorMix, 60, 90 }, { lopassFreq, 2000, 5000, 0.8f },
            { lopassMix, 40, 70, 0.8f }, { saturationDrive, 30, 50, 0.7f }, { saturationMix, 30, 50, 0.7f } } },
        // 61
        { 1.5f, { "light", "optical", "bright", "illuminated", "radiant", "glowing" },
          { { exciterFreq, 5000, 10000 }, { exciterMix, 40, 70 }, { exciterAmt, 40, 70 },
            { chorusDepth, 15, 35, 0.8f }, { chorusMix, 20, 40, 0.8f }, { reverbTail, 1.5f, 3.5f, 0.7f },
            { reverbMix, 20, 40, 0.7f } } },
        // 62
        { 1.6f, { "shadow", "dark", "darkness", "obscured", "hidden", "veiled" },
          { { lopassFreq, 600, 2000 }, { lopassMix, 60, 90 }, { reverbTail, 3, 7, 0.8f },
            { reverbMix, 30, 60, 0.8f }, { flangerDepth, 30, 50, 0.7f }, { flangerMix, 20, 40, 0.7f },
            { flangerRate, 0.1f, 0.3f } } },
        // 63
        { 1.7f, { "prismatic", "spectrum", "rainbow", "refracted", "dispersed" },
          { { phaserDepth, 50, 80 }, { phaserMix, 40, 70 }, { chorusDepth, 40, 70, 0.8f },
            { chorusMix, 30, 60, 0.8f }, { flangerDepth, 40, 70, 0.7f }, { flangerMix, 30, 50, 0.7f },
            { flangerFeedback, -0.6f, -0.2f } } },
    });
}

// How hard the effect acts: every rule sets the free slice length, five the global mix.
void KeywordRuleTables::addIntensityRules (std::vector<KeywordRule>& rules)
{
    // The five mix rules grade the global mix from quiet to loud: minimal 5 to 25, whispered 10 to
    // 30, subtle 15 to 40, medium 40 to 70, intense 80 to 100. The slice length carries a
    // probability below 1 in rules 1, 4, 7, 26, 31, 33, 35 and 38, and spans from 10 to 50 ms for
    // lightning (16) to 1000 to 3000 ms for oceanic (38). Nuclear (10) has the heaviest weight of
    // all tables, 2.6, with a limiter threshold of -5 to 0. Words here also sit in other tables,
    // e.g. "pumping" in effect rule 35 and timing rule 20.
    append (rules, {
        // 1
        { 1.2f, { "subtle", "gentle", "soft", "light", "delicate" },
          { { stutterTimeFree, 300, 800, 0.8f }, { mix, 15, 40 }, { lopassFreq, 6000, 15000, 0.6f },
            { lopassMix, 10, 30, 0.7f } } },
        // 2
        { 1.3f, { "medium", "moderate", "balanced", "normal", "standard" },
          { { stutterTimeFree, 200, 500 }, { mix, 40, 70 }, { compressorThreshold, -20, -10, 0.8f },
            { compressorMix, 30, 60, 0.8f }, { saturationDrive, 10, 30, 0.7f }, { saturationMix, 20, 40, 0.7f } } },
        // 3
        { 2.2f, { "intense", "heavy", "strong", "powerful", "forceful" },
          { { stutterTimeFree, 40, 150 }, { mix, 80, 100 }, { distortionDrive, 50, 80 }, { distortionMix, 50, 80 },
            { compressorThreshold, -25, -12, 0.8f }, { compressorMix, 60, 90, 0.8f } } },
        // 4
        { 0.8f, { "minimal", "sparse", "quiet", "whisper", "barely" },
          { { stutterTimeFree, 500, 2000, 0.6f }, { mix, 5, 25 }, { gateThreshold, -50, -20, 0.7f },
            { gateMix, 20, 50, 0.7f } } },
        // 5: no compressor here; after the sidechain it would fill in the dips that make the pump.
        { 1.8f, { "pumping", "pounding", "throbbing", "pulsing", "rhythmic" },
          { { stutterTimeFree, 100, 300 }, { sidechainVol, -20, -8 }, { sidechainMix, 70, 100 },
            { tremoloSpeed, 2, 5, 0.8f }, { tremoloMix, 20, 40, 0.8f }, { lopassFreq, 2000, 6000, 0.6f },
            { lopassMix, 20, 40, 0.6f } } },
        // 6
        { 2.2f, { "chaotic", "glitchy", "random", "erratic", "unpredictable" },
          { { stutterTimeFree, 10, 200 }, { bitcrusherBit, 4, 10 }, { bitcrusherMix, 30, 70 },
            { flangerDepth, 30, 80, 0.8f }, { flangerMix, 20, 50, 0.8f }, { lofiDegrade, 20, 60, 0.7f },
            { lofiMix, 20, 50, 0.7f } } },
        // 7
        { 1.3f, { "smooth", "flowing", "fluid", "silky", "seamless" },
          { { stutterTimeFree, 300, 900, 0.8f }, { chorusDepth, 20, 40 }, { chorusMix, 30, 50 },
            { reverbTail, 1, 3, 0.8f }, { reverbMix, 20, 40, 0.8f }, { lopassFreq, 6000, 12000, 0.7f },
            { lopassMix, 20, 40, 0.7f } } },
        // 8
        { 1.9f, { "sharp", "cutting", "piercing", "biting", "crisp" },
          { { stutterTimeFree, 20, 80 }, { exciterFreq, 4000, 9000 }, { exciterMix, 50, 80 },
            { distortionDrive, 30, 50, 0.8f }, { distortionMix, 30, 50, 0.8f }, { hipassFreq, 300, 800, 0.7f },
            { hipassMix, 30, 60, 0.7f } } },
        // 9
        { 1.7f, { "galactic", "cosmic", "stellar", "nebular", "interstellar" },
          { { stutterTimeFree, 500, 2000 }, { reverbTail, 8, 18 }, { reverbMix, 50, 80 },
            { chorusDepth, 40, 70, 0.8f }, { chorusMix, 30, 60, 0.8f }, { flangerDepth, 30, 60, 0.7f },
            { flangerMix, 20, 40, 0.7f } } },
        // 10
        { 2.6f, { "nuclear", "atomic", "radioactive", "splitting", "fission" },
          { { stutterTimeFree, 15, 50 }, { bitcrusherBit, 1, 4 }, { bitcrusherMix, 60, 95 },
            { distortionDrive, 90, 100 }, { distortionMix, 75, 100 }, { limiterThreshold, -5, 0 },
            { limiterMix, 90, 100 } } },
        // 11
        { 1.2f, { "silk", "velvet", "luxurious", "plush", "sumptuous" },
          { { stutterTimeFree, 300, 800 }, { chorusDepth, 20, 40 }, { chorusMix, 20, 40 },
            { reverbTail, 1.5f, 3, 0.8f }, { reverbMix, 20, 40, 0.8f }, { saturationDrive, 10, 25, 0.7f },
            { saturationMix, 20, 35, 0.7f } } },
        // 12
        { 1.8f, { "sandpaper", "rough", "coarse", "abrasive", "gritty" },
          { { stutterTimeFree, 30, 120 }, { distortionDrive, 40, 70 }, { distortionMix, 40, 70 },
            { bitcrusherBit, 6, 10, 0.8f }, { bitcrusherMix, 30, 50, 0.8f }, { lofiDegrade, 30, 60, 0.7f },
            { lofiMix, 30, 50, 0.7f } } },
        // 13
        { 1.5f, { "mirror", "reflective", "shimmering", "gleaming", "polished" },
          { { stutterTimeFree, 150, 500 }, { exciterFreq, 5000, 10000 }, { exciterMix, 30, 60 },
            { chorusDepth, 30, 50, 0.8f }, { chorusMix, 30, 50, 0.8f }, { reverbTail, 2, 4, 0.7f },
            { reverbMix, 25, 45, 0.7f } } },
        // 14
        { 2.1f, { "lava", "magma", "molten", "burning", "scorching" },
          { { stutterTimeFree, 100, 400 }, { distortionDrive, 60, 90 }, { distortionMix, 50, 80 },
            { saturationDrive, 50, 80, 0.8f }, { saturationMix, 40, 70, 0.8f }, { lopassFreq, 1500, 4000, 0.7f },
            { lopassMix, 30, 60, 0.7f } } },
        // 15
        { 1.6f, { "arctic", "frozen", "blizzard", "glacial", "permafrost" },
          { { stutterTimeFree, 400, 1500 }, { reverbTail, 6, 14 }, { reverbMix, 40, 70 },
            { exciterFreq, 6000, 12000, 0.8f }, { exciterMix, 30, 50, 0.8f }, { hipassFreq, 400, 1000, 0.7f },
            { hipassMix, 30, 50, 0.7f } } },
        // 16
        { 2.3f, { "lightning", "electric", "shocking", "crackling", "sparking" },
          { { stutterTimeFree, 10, 50 }, { distortionDrive, 50, 80 }, { distortionMix, 40, 70 },
            { bitcrusherBit, 4, 8, 0.8f }, { bitcrusherMix, 30, 60, 0.8f }, { exciterFreq, 5000, 10000, 0.7f },
            { exciterMix, 30, 60, 0.7f } } },
        // 17
        { 1.4f, { "velcro", "sticky", "adhesive", "clinging", "grabbing" },
          { { stutterTimeFree, 40, 150 }, { gateThreshold, -35, -20 }, { gateMix, 50, 80 },
            { compressorThreshold, -20, -10, 0.8f }, { compressorMix, 40, 70, 0.8f }, { lofiDegrade, 20, 40, 0.7f },
            { lofiMix, 20, 40, 0.7f } } },
        // 18
        { 1.6f, { "holographic", "dimensional", "layered", "multifaceted", "prismatic" },
          { { stutterTimeFree, 100, 600 }, { chorusDepth, 40, 70 }, { chorusMix, 40, 60 },
            { phaserDepth, 30, 60, 0.8f }, { phaserMix, 30, 50, 0.8f }, { flangerDepth, 30, 60, 0.7f },
            { flangerMix, 20, 40, 0.7f } } },
        // 19
        { 1.4f, { "magnetic", "attractive", "pulling", "drawing", "compelling" },
          { { stutterTimeFree, 200, 600 }, { phaserDepth, 30, 60 }, { phaserMix, 30, 60 },
            { compressorThreshold, -20, -10, 0.8f }, { compressorMix, 40, 60, 0.8f }, { flangerDepth, 20, 40, 0.7f },
            { flangerMix, 20, 40, 0.7f } } },
        // 20
        { 1.3f, { "warm", "cozy", "comfortable", "embracing", "mellow" },
          { { stutterTimeFree, 300, 800 }, { saturationDrive, 20, 40 }, { saturationMix, 30, 50 },
            { lopassFreq, 4000, 9000, 0.8f }, { lopassMix, 30, 60, 0.8f }, { chorusDepth, 15, 30, 0.6f },
            { chorusMix, 15, 30, 0.6f } } },
        // 21
        { 1.5f, { "cold", "icy", "frozen", "crystalline", "sterile" },
          { { stutterTimeFree, 100, 400 }, { exciterFreq, 6000, 14000 }, { exciterMix, 30, 60 },
            { hipassFreq, 500, 1200, 0.8f }, { hipassMix, 30, 60, 0.8f }, { reverbTail, 2, 5, 0.7f },
            { reverbMix, 20, 40, 0.7f } } },
        // 22
        { 1.9f, { "dense", "thick", "heavy", "compressed", "saturated" },
          { { stutterTimeFree, 80, 300 }, { compressorThreshold, -30, -18 }, { compressorMix, 60, 90 },
            { saturationDrive, 30, 60, 0.8f }, { saturationMix, 40, 70, 0.8f }, { chorusDepth, 40, 70, 0.7f },
            { chorusMix, 30, 50, 0.7f } } },
        // 23
        { 1.4f, { "airy", "spacious", "open", "breathy", "ethereal" },
          { { stutterTimeFree, 400, 1500 }, { reverbTail, 3, 8 }, { reverbMix, 40, 70 },
            { exciterFreq, 5000, 10000, 0.8f }, { exciterMix, 20, 40, 0.8f }, { spreadWidth, 70, 100, 0.7f },
            { spreadMix, 50, 80, 0.7f } } },
        // 24
        { 1.5f, { "vintage", "retro", "old school", "classic", "nostalgic" },
          { { stutterTimeFree, 200, 700 }, { vinylAge, 40, 70 }, { vinylMix, 30, 60 }, { tapesimWow, 30, 60, 0.8f },
            { tapesimMix, 30, 50, 0.8f }, { saturationDrive, 20, 40, 0.7f }, { saturationMix, 25, 45, 0.7f } } },
        // 25
        { 1.7f, { "futuristic", "modern", "digital", "synthetic", "electronic" },
          { { stutterTimeFree, 20, 120 }, { bitcrusherBit, 8, 12 }, { bitcrusherMix, 30, 50 },
            { flangerDepth, 30, 60, 0.8f }, { flangerMix, 30, 50, 0.8f }, { exciterFreq, 5000, 10000, 0.7f },
            { exciterMix, 30, 50, 0.7f } } },
        // 26
        { 1.1f, { "organic", "natural", "acoustic", "human", "breathing" },
          { { stutterTimeFree, 250, 900, 0.9f }, { saturationDrive, 10, 25 }, { saturationMix, 20, 35 },
            { reverbTail, 0.8f, 2, 0.8f }, { reverbMix, 20, 40, 0.8f }, { chorusDepth, 10, 25, 0.6f },
            { chorusMix, 15, 30, 0.6f } } },
        // 27
        { 1.6f, { "mysterious", "dark", "ominous", "haunting", "eerie" },
          { { stutterTimeFree, 400, 1500 }, { reverbTail, 5, 12 }, { reverbMix, 40, 70 },
            { lopassFreq, 800, 2500, 0.8f }, { lopassMix, 50, 80, 0.8f }, { phaserDepth, 30, 60, 0.7f },
            { phaserMix, 20, 40, 0.7f } } },
        // 28
        { 1.4f, { "bright", "cheerful", "happy", "uplifting", "sunny" },
          { { stutterTimeFree, 100, 400 }, { exciterFreq, 4000, 9000 }, { exciterMix, 40, 60 },
            { chorusDepth, 20, 40, 0.8f }, { chorusMix, 20, 40, 0.8f }, { reverbTail, 1, 2.5f, 0.7f },
            { reverbMix, 20, 35, 0.7f } } },
        // 29
        { 1.8f, { "underwater", "submerged", "drowning", "liquid", "bubbling" },
          { { stutterTimeFree, 200, 800 }, { lopassFreq, 300, 1000 }, { lopassMix, 70, 100 },
            { chorusDepth, 40, 70, 0.8f }, { chorusMix, 30, 60, 0.8f }, { flangerDepth, 30, 50, 0.7f },
            { flangerMix, 20, 40, 0.7f } } },
        // 30
        { 2.0f, { "metallic", "industrial", "mechanical", "robotic", "grinding" },
          { { stutterTimeFree, 20, 100 }, { flangerDepth, 60, 90 }, { flangerMix, 40, 70 },
            { distortionDrive, 30, 60, 0.8f }, { distortionMix, 30, 60, 0.8f }, { bitcrusherBit, 6, 10, 0.7f },
            { bitcrusherMix, 30, 50, 0.7f } } },
        // 31
        { 1.3f, { "dreamy", "floating", "weightless", "drifting", "hypnotic" },
          { { stutterTimeFree, 600, 2000, 0.6f }, { reverbTail, 5, 12 }, { reverbMix, 40, 70 },
            { chorusDepth, 40, 70, 0.8f }, { chorusMix, 30, 60, 0.8f }, { phaserDepth, 20, 40, 0.7f },
            { phaserMix, 20, 40, 0.7f } } },
        // 32
        { 2.5f, { "explosive", "impactful", "massive", "thunderous", "earth shaking" },
          { { stutterTimeFree, 30, 150 }, { distortionDrive, 60, 90 }, { distortionMix, 60, 90 },
            { compressorThreshold, -30, -15 }, { compressorMix, 70, 100 }, { limiterThreshold, -6, -1, 0.8f },
            { limiterMix, 80, 100, 0.8f } } },
        // 33
        { 0.9f, { "whispered", "intimate", "close", "personal", "secret" },
          { { stutterTimeFree, 300, 1000, 0.6f }, { mix, 10, 30 }, { compressorThreshold, -25, -15 },
            { compressorMix, 40, 70 }, { deesserFreq, 5000, 9000, 0.8f }, { deesserMix, 30, 60, 0.8f } } },
        // 34
        { 1.8f, { "charismatic", "confident", "bold", "commanding", "authoritative" },
          { { stutterTimeFree, 100, 300 }, { compressorThreshold, -20, -10 }, { compressorMix, 50, 80 },
            { saturationDrive, 20, 40, 0.8f }, { saturationMix, 30, 50, 0.8f }, { exciterFreq, 3000, 6000, 0.7f },
            { exciterMix, 30, 50, 0.7f } } },
        // 35
        { 1.9f, { "psychedelic", "trippy", "swirling", "kaleidoscopic", "mind bending" },
          { { stutterTimeFree, 60, 400, 0.8f }, { phaserDepth, 50, 80 }, { phaserMix, 40, 70 },
            { flangerDepth, 40, 70, 0.8f }, { flangerMix, 30, 60, 0.8f }, { chorusDepth, 40, 70, 0.7f },
            { chorusMix, 30, 50, 0.7f } } },
        // 36
        { 1.4f, { "crystalline", "glass", "fragile", "delicate", "translucent" },
          { { stutterTimeFree, 40, 200 }, { exciterFreq, 7000, 14000 }, { exciterMix, 30, 60 },
            { reverbTail, 2, 5, 0.8f }, { reverbMix, 20, 40, 0.8f } } },
        // 37
        { 2.4f, { "volcanic", "erupting", "molten", "blazing", "incandescent" },
          { { stutterTimeFree, 20, 100 }, { distortionDrive, 70, 100 }, { distortionMix, 60, 90 },
            { saturationDrive, 50, 80, 0.8f }, { saturationMix, 40, 70, 0.8f }, { limiterThreshold, -6, -2, 0.7f },
            { limiterMix, 70, 100, 0.7f } } },
        // 38
        { 1.2f, { "oceanic", "vast", "infinite", "endless", "horizon" },
          { { stutterTimeFree, 1000, 3000, 0.6f }, { reverbTail, 12, 25 }, { reverbMix, 50, 80 },
            { chorusDepth, 30, 60, 0.8f }, { chorusMix, 20, 40, 0.8f } } },
    });
}

// Genres: the slice locked to the tempo with a note value, or a free slice length, and the modules of the style.
void KeywordRuleTables::addGenreRules (std::vector<KeywordRule>& rules)
{
    // Sync rules set stutterSync alone, never refreshSync, and five of them add a refreshTimeBpm
    // range (house 4, techno 5, trance 8, minimal 17, melodic techno 43); the other rules give a
    // free slice length instead. Rule 1 gives both a free range, 31.25 to 125 ms (a factor of
    // four), and divisions 6 to 10. Several genre names sit in two rules, each with its own
    // targets: "dnb" (1, 7), "jungle" (1, 13), "psytrance" and "goa trance" (8, 15), "deep house"
    // (4, 22), "riddim" (6, 36), "gabber" (12, 41), "vaporwave" (11, 38). Glitch (1) and power
    // noise (27) weigh most, 2.5.
    append (rules, {
        // 1
        { 2.5f, { "glitch", "breakbeat", "idm", "drill", "jungle", "dnb" },
          { { stutterTimeFree, 31.25f, 125 }, { stutterTimeBpm, 6, 10 }, { bitcrusherBit, 4, 8 },
            { bitcrusherMix, 40, 70 }, { distortionDrive, 30, 60, 0.8f }, { distortionMix, 35, 55, 0.8f } } },
        // 2
        { 1.4f, { "ambient", "drone", "pad", "atmospheric", "cinematic", "soundscape" },
          { { stutterTimeFree, 1500, 5000 }, { reverbTail, 8, 18 }, { reverbMix, 50, 80 },
            { chorusDepth, 40, 70, 0.8f }, { chorusMix, 30, 50, 0.8f }, { lopassFreq, 3000, 8000, 0.6f },
            { lopassMix, 30, 60, 0.6f } } },
        // 3
        { 2.0f, { "trap", "hip hop", "rap", "bounce", "808", "trap beat" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 12, 16 }, { sidechainVol, -12, -6 }, { sidechainMix, 40, 70 },
            { distortionDrive, 20, 40, 0.7f }, { distortionMix, 30, 50, 0.7f } } },
        // 4
        { 1.9f, { "house", "tech house", "deep house", "progressive house", "house music" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 13, 16 }, { refreshTimeBpm, 19, 21 }, { sidechainVol, -15, -6 },
            { sidechainMix, 40, 70 }, { lopassFreq, 2000, 8000, 0.8f }, { lopassMix, 30, 60, 0.8f } } },
        // 5
        { 2.1f, { "techno", "hard techno", "industrial techno", "acid techno", "minimal techno" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 10, 13 }, { refreshTimeBpm, 19, 21 }, { reverbTail, 1.5f, 3 },
            { reverbMix, 20, 40 }, { distortionDrive, 20, 40, 0.8f }, { distortionMix, 20, 40, 0.8f } } },
        // 6
        { 2.3f, { "dubstep", "riddim", "brostep", "melodic dubstep", "tearout" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 9, 13 }, { distortionDrive, 50, 80 }, { distortionMix, 50, 80 },
            { lopassFreq, 300, 1500, 0.8f }, { lopassMix, 50, 80, 0.8f }, { bitcrusherBit, 6, 10, 0.6f },
            { bitcrusherMix, 20, 40, 0.6f } } },
        // 7
        { 2.2f, { "drum and bass", "liquid dnb", "neurofunk", "jump up", "dnb" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 7, 10 }, { compressorThreshold, -25, -12 },
            { compressorMix, 50, 80 }, { distortionDrive, 20, 45, 0.8f }, { distortionMix, 30, 50, 0.8f },
            { reverbTail, 1, 2.5f, 0.6f }, { reverbMix, 15, 30, 0.6f } } },
        // 8
        { 1.8f, { "trance", "progressive trance", "uplifting trance", "psytrance", "goa trance" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 12, 14 }, { refreshTimeBpm, 18, 21 }, { reverbTail, 3, 6 },
            { reverbMix, 30, 50 }, { delayTime, 300, 500, 0.8f }, { delayMix, 25, 45, 0.8f } } },
        // 9
        { 1.8f, { "future bass", "melodic bass", "future garage", "wave", "chillstep" },
          { { stutterTimeFree, 100, 400 }, { sidechainVol, -18, -8 }, { sidechainMix, 50, 80 },
            { chorusDepth, 40, 70, 0.8f }, { chorusMix, 30, 60, 0.8f }, { reverbTail, 2, 4, 0.6f },
            { reverbMix, 25, 45, 0.6f } } },
        // 10 and 23: the low pass runs before the distortion, which brightens again part of what it took
        // away, so the low pass is drawn every time and the distortion not always.
        { 2.3f, { "industrial", "ebm", "dark electro", "aggrotech", "harsh" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 9, 12 }, { distortionDrive, 60, 90, 0.8f },
            { distortionMix, 60, 90, 0.8f }, { bitcrusherBit, 4, 8, 0.6f }, { bitcrusherMix, 30, 60, 0.6f },
            { lopassFreq, 1500, 5000 }, { lopassMix, 40, 70 } } },
        // 11
        { 1.7f, { "synthwave", "retrowave", "vaporwave", "outrun", "darksynth", "80s synth" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 12, 14 }, { chorusDepth, 40, 70 }, { chorusMix, 40, 60 },
            { reverbTail, 2, 4, 0.8f }, { reverbMix, 30, 50, 0.8f }, { delayTime, 300, 500, 0.6f },
            { delayMix, 20, 40, 0.6f } } },
        // 12
        { 2.3f, { "hardstyle", "hardcore", "gabber", "frenchcore", "uptempo" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 7, 11 }, { distortionDrive, 80, 100 },
            { distortionMix, 85, 100 }, { compressorThreshold, -15, -5 }, { compressorMix, 80, 100 },
            { limiterThreshold, -3, 0 }, { limiterMix, 90, 100 } } },
        // 13
        { 2.4f, { "jungle", "breakcore", "amen break", "ragga jungle", "digital hardcore" },
          { { stutterTimeFree, 20, 90 }, { bitcrusherBit, 6, 10 }, { bitcrusherMix, 30, 60 },
            { distortionDrive, 40, 70, 0.8f }, { distortionMix, 40, 70, 0.8f },
            { compressorThreshold, -25, -12, 0.6f }, { compressorMix, 50, 80, 0.6f } } },
        // 14
        { 1.6f, { "downtempo", "trip hop", "chillhop", "lounge", "chill beats" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 14, 17 }, { vinylAge, 30, 60 }, { vinylMix, 30, 50 },
            { lopassFreq, 3000, 7000, 0.8f }, { lopassMix, 30, 60, 0.8f }, { reverbTail, 1.5f, 3, 0.6f },
            { reverbMix, 20, 40, 0.6f } } },
        // 15
        { 2.0f, { "psytrance", "goa trance", "psychedelic trance", "forest psy", "fullon" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 9, 12 }, { phaserDepth, 50, 80 }, { phaserMix, 40, 70 },
            { flangerDepth, 40, 70, 0.8f }, { flangerMix, 30, 50, 0.8f }, { delayTime, 200, 400, 0.6f },
            { delayMix, 20, 40, 0.6f } } },
        // 16
        { 2.2f, { "bass music", "wobble", "wub", "bass drop", "heavy bass" },
          { { stutterTimeFree, 60, 250 }, { lopassFreq, 200, 1200 }, { lopassMix, 60, 90 },
            { distortionDrive, 40, 70, 0.8f }, { distortionMix, 40, 70, 0.8f }, { sidechainVol, -15, -6, 0.6f },
            { sidechainMix, 40, 70, 0.6f } } },
        // 17
        { 1.5f, { "minimal", "microhouse", "minimal house", "minimal techno", "micro" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 10, 13 }, { refreshTimeBpm, 16, 19 },
            { gateThreshold, -35, -20 }, { gateMix, 40, 70 }, { delayTime, 150, 350, 0.8f },
            { delayMix, 15, 35, 0.8f } } },
        // 18
        { 1.8f, { "garage", "uk garage", "2-step", "speed garage", "grime" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 11, 14 }, { sidechainVol, -12, -5 }, { sidechainMix, 40, 60 },
            { chorusDepth, 20, 40, 0.8f }, { chorusMix, 20, 40, 0.8f }, { saturationDrive, 20, 40, 0.6f },
            { saturationMix, 20, 40, 0.6f } } },
        // 19
        { 2.0f, { "footwork", "juke", "chicago footwork", "ghetto house", "160 bpm" },
          { { stutterTimeFree, 30, 120 }, { compressorThreshold, -20, -10 }, { compressorMix, 50, 70 },
            { saturationDrive, 20, 40, 0.8f }, { saturationMix, 20, 40, 0.8f }, { gateThreshold, -30, -15, 0.6f },
            { gateMix, 30, 60, 0.6f } } },
        // 20
        { 2.0f, { "electro", "electro house", "electroclash", "fidget house", "complextro" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 9, 12 }, { distortionDrive, 30, 60 }, { distortionMix, 40, 60 },
            { bitcrusherBit, 8, 12, 0.8f }, { bitcrusherMix, 20, 40, 0.8f }, { flangerDepth, 30, 60, 0.6f },
            { flangerMix, 20, 40, 0.6f } } },
        // 21
        { 2.1f, { "acid house", "acid techno", "acid", "303", "squelchy" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 10, 13 }, { lopassFreq, 800, 4000 }, { lopassMix, 50, 80 },
            { distortionDrive, 30, 60, 0.8f }, { distortionMix, 30, 60, 0.8f }, { saturationDrive, 30, 60, 0.6f },
            { saturationMix, 30, 50, 0.6f } } },
        // 22
        { 1.6f, { "deep house", "soulful house", "jazzy house", "organic house" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 13, 16 }, { lopassFreq, 2000, 6000 }, { lopassMix, 30, 60 },
            { chorusDepth, 20, 40, 0.8f }, { chorusMix, 20, 40, 0.8f }, { reverbTail, 1.5f, 3, 0.6f },
            { reverbMix, 20, 35, 0.6f } } },
        // 23
        { 2.3f, { "neurofunk", "dark dnb", "techy dnb", "neuro", "dark drum and bass" },
          { { stutterTimeFree, 40, 150 }, { distortionDrive, 50, 80, 0.8f }, { distortionMix, 50, 80, 0.8f },
            { lopassFreq, 1000, 4000 }, { lopassMix, 40, 70 }, { flangerDepth, 50, 80, 0.6f },
            { flangerMix, 30, 60, 0.6f } } },
        // 24
        { 2.0f, { "future trap", "hybrid trap", "festival trap", "melodic trap" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 12, 16 }, { sidechainVol, -15, -6 }, { sidechainMix, 50, 80 },
            { distortionDrive, 30, 50, 0.8f }, { distortionMix, 30, 50, 0.8f }, { reverbTail, 2, 4, 0.6f },
            { reverbMix, 20, 40, 0.6f } } },
        // 25
        { 2.1f, { "phonk", "memphis phonk", "drift phonk", "cowbell phonk" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 11, 14 }, { distortionDrive, 50, 80 },
            { distortionMix, 50, 80 }, { lofiDegrade, 30, 60, 0.8f }, { lofiMix, 30, 60, 0.8f },
            { compressorThreshold, -25, -12, 0.6f }, { compressorMix, 50, 80, 0.6f } } },
        // 26
        { 1.6f, { "dark ambient", "horror", "scary", "ominous", "creepy", "haunting" },
          { { stutterTimeFree, 1000, 4000 }, { reverbTail, 10, 20 }, { reverbMix, 50, 80 },
            { lopassFreq, 500, 2000, 0.8f }, { lopassMix, 50, 80, 0.8f }, { phaserDepth, 30, 60, 0.6f },
            { phaserMix, 20, 40, 0.6f } } },
        // 27
        { 2.5f, { "power noise", "harsh noise", "noise music", "harsh electronics" },
          { { stutterTimeFree, 15, 60 }, { bitcrusherBit, 1, 4 }, { bitcrusherMix, 70, 100 },
            { distortionDrive, 90, 100 }, { distortionMix, 85, 100 }, { lofiDegrade, 80, 100 }, { lofiMix, 70, 100 } } },
        // 28
        { 1.9f, { "breakbeat", "big beat", "nu skool breaks", "broken beat" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 9, 13 }, { compressorThreshold, -25, -12 },
            { compressorMix, 50, 80 }, { distortionDrive, 25, 50, 0.8f }, { distortionMix, 30, 50, 0.8f },
            { flangerDepth, 30, 50, 0.5f }, { flangerMix, 20, 40, 0.5f } } },
        // 29
        { 1.5f, { "jazz fusion", "smooth jazz", "contemporary jazz", "jazz funk" },
          { { stutterTimeFree, 150, 500 }, { chorusDepth, 20, 40 }, { chorusMix, 20, 40 },
            { reverbTail, 1, 2.5f, 0.8f }, { reverbMix, 20, 35, 0.8f }, { saturationDrive, 10, 25, 0.5f },
            { saturationMix, 20, 35, 0.5f } } },
        // 30
        { 1.7f, { "reggaeton", "dembow", "perreo", "latin trap" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 12, 14 }, { sidechainVol, -12, -5 }, { sidechainMix, 40, 60 },
            { compressorThreshold, -20, -10, 0.8f }, { compressorMix, 40, 70, 0.8f }, { reverbTail, 1, 2, 0.7f },
            { reverbMix, 15, 30, 0.7f } } },
        // 31
        { 1.6f, { "afrobeat", "afrohouse", "afrotech", "tribal house" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 12, 15 }, { compressorThreshold, -20, -10 },
            { compressorMix, 30, 60 }, { saturationDrive, 20, 40, 0.8f }, { saturationMix, 20, 40, 0.8f },
            { delayTime, 200, 400, 0.7f }, { delayMix, 15, 30, 0.7f } } },
        // 32
        { 1.9f, { "moombahton", "moombahcore", "dutch moombah", "tribal moombah" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 11, 14 }, { distortionDrive, 30, 60 },
            { distortionMix, 40, 60 }, { sidechainVol, -12, -5, 0.8f }, { sidechainMix, 40, 60, 0.8f },
            { reverbTail, 1, 2, 0.7f }, { reverbMix, 15, 30, 0.7f } } },
        // 33
        { 1.6f, { "vogue", "ballroom", "ballroom house", "voguing" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 12, 15 }, { reverbTail, 1.5f, 3 }, { reverbMix, 25, 45 },
            { compressorThreshold, -20, -10, 0.8f }, { compressorMix, 40, 60, 0.8f },
            { exciterFreq, 4000, 8000, 0.7f }, { exciterMix, 20, 40, 0.7f } } },
        // 34
        { 2.0f, { "uk drill", "drill rap", "drill beat", "uk drill beat" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 9, 12 }, { sidechainVol, -15, -6 }, { sidechainMix, 40, 70 },
            { distortionDrive, 25, 50, 0.8f }, { distortionMix, 30, 50, 0.8f }, { reverbTail, 1.5f, 3, 0.7f },
            { reverbMix, 20, 35, 0.7f } } },
        // 35
        { 1.8f, { "jersey club", "club music", "jersey", "bed squeak" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 9, 12 }, { compressorThreshold, -20, -10 },
            { compressorMix, 50, 70 }, { sidechainVol, -12, -5, 0.8f }, { sidechainMix, 40, 60, 0.8f },
            { bitcrusherBit, 10, 14, 0.7f }, { bitcrusherMix, 15, 30, 0.7f } } },
        // 36
        { 2.2f, { "riddim", "dubstep riddim", "minimal dubstep", "heavy riddim" },
          { { stutterTimeFree, 60, 200 }, { distortionDrive, 60, 90 }, { distortionMix, 60, 90 },
            { bitcrusherBit, 6, 10, 0.8f }, { bitcrusherMix, 20, 40, 0.8f }, { compressorThreshold, -25, -12, 0.7f },
            { compressorMix, 50, 80, 0.7f } } },
        // 37
        { 1.7f, { "wave", "witch house", "dark wave", "synthwave dark" },
          { { stutterTimeFree, 300, 1000 }, { reverbTail, 4, 10 }, { reverbMix, 40, 70 },
            { chorusDepth, 40, 70, 0.8f }, { chorusMix, 30, 50, 0.8f }, { lofiDegrade, 20, 40, 0.7f },
            { lofiMix, 20, 40, 0.7f } } },
        // 38
        { 1.6f, { "seapunk", "aquawave", "vaporwave", "cloudrap" },
          { { stutterTimeFree, 300, 1200 }, { chorusDepth, 40, 70 }, { chorusMix, 40, 60 },
            { tapesimWow, 40, 70, 0.8f }, { tapesimMix, 30, 50, 0.8f }, { reverbTail, 3, 7, 0.7f },
            { reverbMix, 30, 50, 0.7f } } },
        // 39
        { 1.9f, { "noise rock", "shoegaze", "dream pop", "wall of sound" },
          { { stutterTimeFree, 200, 800 }, { distortionDrive, 40, 70 }, { distortionMix, 40, 70 },
            { reverbTail, 4, 10, 0.8f }, { reverbMix, 40, 70, 0.8f }, { reverbDiffuse, 80, 100, 0.8f },
            { flangerDepth, 30, 60, 0.7f }, { flangerMix, 20, 40, 0.7f }, { flangerRate, 0.1f, 0.4f, 0.6f } } },
        // 40
        { 1.9f, { "leftfield bass", "experimental bass", "future garage", "uk bass" },
          { { stutterTimeFree, 60, 300 }, { bitcrusherBit, 8, 12 }, { bitcrusherMix, 20, 40 },
            { sidechainVol, -15, -6, 0.8f }, { sidechainMix, 40, 60, 0.8f }, { reverbTail, 1.5f, 4, 0.7f },
            { reverbMix, 20, 40, 0.7f } } },
        // 41
        { 2.4f, { "happy hardcore", "uk hardcore", "speedcore", "gabber" },
          { { stutterTimeFree, 15, 60 }, { distortionDrive, 60, 90 }, { distortionMix, 60, 90 },
            { compressorThreshold, -20, -8, 0.8f }, { compressorMix, 60, 90, 0.8f },
            { limiterThreshold, -4, -1, 0.7f }, { limiterMix, 80, 100, 0.7f } } },
        // 42
        { 2.0f, { "bass house", "g house", "future house bass", "dirty house" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 12, 15 }, { distortionDrive, 30, 60 },
            { distortionMix, 20, 35 }, { sidechainVol, -15, -6, 0.7f }, { sidechainMix, 40, 70, 0.7f },
            { lopassFreq, 600, 2500, 0.8f }, { lopassMix, 50, 80, 0.8f } } },
        // 43
        { 1.5f, { "melodic techno", "progressive techno", "organic techno", "emotional techno" },
          { { stutterSync, 1, 1 }, { stutterTimeBpm, 12, 14 }, { refreshTimeBpm, 19, 21 }, { reverbTail, 3, 6 },
            { reverbMix, 30, 50 }, { delayTime, 300, 500, 0.8f }, { delayMix, 20, 40, 0.8f } } },
        // 44
        { 2.1f, { "hardwave", "darksynth", "horror synth", "cyberpunk" },
          { { stutterTimeFree, 40, 150 }, { distortionDrive, 50, 80 }, { distortionMix, 50, 80 },
            { reverbTail, 2, 5, 0.8f }, { reverbMix, 25, 45, 0.8f }, { bitcrusherBit, 8, 12, 0.7f },
            { bitcrusherMix, 20, 40, 0.7f } } },
    });
}

// Surfaces and materials, as module settings only. Soft materials keep the saturation, whose
// make-up gain lifts the level, and the exciter light.
void KeywordRuleTables::addTextureRules (std::vector<KeywordRule>& rules)
{
    // No row here sets the slice, the refresh or the global mix. Ranges recur as tiers across
    // rows, e.g. saturationDrive 10 to 25, 25 to 50 or 50 to 80, flangerDepth 15 to 35, 35 to 65
    // or 65 to 95, and compressorThreshold -18 to -10, -25 to -15 or -35 to -22. The soft
    // materials' saturation mix of 5 to 15 appears in rules 19, 34, 37, 48, 68 and 86, and the
    // same low exciter mix in 19 and 37. Words shared between rows include "oxidized" (50, 51, 73)
    // and "smooth" (5, 6, 11, 67, 75), each rule adding its own targets.
    append (rules, {
        // 1
        { 1.8f, { "vintage", "retro", "old", "analog", "warm", "tape", "vinyl", "80s" },
          { { vinylAge, 40, 80 }, { vinylMix, 30, 60 }, { tapesimWow, 30, 60, 0.8f }, { tapesimMix, 25, 50, 0.8f },
            { saturationDrive, 25, 50, 0.7f }, { saturationMix, 35, 55, 0.7f } } },
        // 2
        { 1.9f, { "digital", "cyber", "robot", "synthetic", "electronic", "artificial" },
          { { bitcrusherBit, 6, 10 }, { bitcrusherMix, 30, 55 }, { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 },
            { flangerDepth, 15, 35 }, { flangerMix, 15, 35 } } },
        // 3
        { 1.7f, { "wool", "woolly", "fuzzy", "hairy", "shag", "fleece" },
          { { saturationDrive, 25, 50 }, { saturationMix, 30, 55 }, { lopassFreq, 3000, 7000 },
            { lopassMix, 40, 70 }, { distortionDrive, 15, 35, 0.9f }, { distortionMix, 20, 40, 0.9f } } },
        // 4
        { 1.3f, { "cotton", "soft", "fluffy", "pillow", "cloud", "gentle" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { chorusDepth, 15, 35 }, { chorusMix, 15, 35 },
            { reverbTail, 0.3f, 1.2f }, { reverbMix, 15, 30 } } },
        // 5
        { 1.5f, { "velvet", "luxurious", "rich", "opulent", "plush", "smooth" },
          { { saturationDrive, 10, 25 }, { saturationMix, 20, 35 }, { exciterFreq, 2000, 5000 },
            { exciterMix, 20, 40 }, { lopassFreq, 8000, 14000, 0.9f }, { lopassMix, 20, 40, 0.9f } } },
        // 6
        { 1.4f, { "silk", "silky", "smooth", "sleek", "refined", "elegant" },
          { { exciterFreq, 2000, 5000 }, { exciterMix, 20, 40 }, { chorusDepth, 15, 35 }, { chorusMix, 15, 35 },
            { saturationDrive, 10, 25, 0.9f }, { saturationMix, 20, 35, 0.9f } } },
        // 7
        { 1.7f, { "leather", "worn", "aged", "patina", "weathered", "rustic" },
          { { saturationDrive, 25, 50 }, { saturationMix, 30, 55 }, { vinylAge, 45, 70 }, { vinylMix, 35, 55 },
            { lofiDegrade, 10, 30 }, { lofiMix, 15, 35 } } },
        // 8
        { 1.5f, { "denim", "jeans", "rough", "coarse", "textured", "rugged" },
          { { saturationDrive, 25, 50 }, { saturationMix, 30, 55 }, { bitcrusherBit, 10, 13 },
            { bitcrusherMix, 15, 35 }, { exciterFreq, 2000, 5000, 0.9f }, { exciterMix, 20, 40, 0.9f } } },
        // 9
        { 1.3f, { "canvas", "artistic", "painted", "brushed", "texture", "creative" },
          { { saturationDrive, 10, 25 }, { saturationMix, 20, 35 }, { exciterFreq, 2000, 5000 },
            { exciterMix, 20, 40 }, { flangerDepth, 15, 35 }, { flangerMix, 15, 35 } } },
        // 10
        { 1.8f, { "sandstone", "granular", "sandy", "gritty", "grain", "desert" },
          { { bitcrusherBit, 6, 10 }, { bitcrusherMix, 30, 55 }, { lofiDegrade, 30, 60 }, { lofiMix, 30, 55 },
            { saturationDrive, 25, 50, 0.9f }, { saturationMix, 30, 55, 0.9f } } },
        // 11
        { 1.5f, { "marble", "polished", "smooth", "refined", "luxurious", "gleaming" },
          { { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 }, { reverbTail, 1.2f, 3 }, { reverbMix, 25, 45 },
            { flangerDepth, 15, 35, 0.9f }, { flangerMix, 15, 35, 0.9f } } },
        // 12
        { 2.1f, { "concrete", "cement", "brutal", "industrial", "raw", "urban" },
          { { compressorThreshold, -35, -22 }, { compressorMix, 70, 95 }, { saturationDrive, 50, 80 },
            { saturationMix, 40, 70 }, { hipassFreq, 150, 400, 0.8f }, { hipassMix, 20, 40, 0.8f } } },
        // 13
        { 1.4f, { "bamboo", "wood grain", "organic", "natural", "fibrous", "reed" },
          { { exciterFreq, 2000, 5000 }, { exciterMix, 20, 40 }, { saturationDrive, 10, 25 },
            { saturationMix, 20, 35 }, { flangerDepth, 15, 35, 0.9f }, { flangerMix, 15, 35, 0.9f } } },
        // 14
        { 1.5f, { "ceramic", "porcelain", "china", "pottery", "glazed", "fired" },
          { { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 }, { flangerDepth, 15, 35 }, { flangerMix, 15, 35 },
            { reverbTail, 0.3f, 1.2f }, { reverbMix, 15, 30 } } },
        // 15
        { 1.7f, { "cork", "spongy", "porous", "absorbent", "muffled", "dampened" },
          { { lopassFreq, 500, 2000 }, { lopassMix, 60, 90 }, { compressorThreshold, -18, -10 },
            { compressorMix, 30, 50 }, { saturationDrive, 10, 25, 0.9f }, { saturationMix, 20, 35, 0.9f } } },
        // 16
        { 1.3f, { "linen", "burlap", "hemp", "natural fiber", "woven", "breathable" },
          { { lopassFreq, 8000, 14000 }, { lopassMix, 20, 40 }, { saturationDrive, 10, 25 },
            { saturationMix, 20, 35 }, { exciterFreq, 2000, 5000, 0.9f }, { exciterMix, 20, 40, 0.9f } } },
        // 17
        { 2.2f, { "sandpaper", "abrasive", "rough", "scratchy", "grinding", "harsh" },
          { { distortionDrive, 35, 65 }, { distortionMix, 40, 60 }, { bitcrusherBit, 6, 10 },
            { bitcrusherMix, 30, 55 }, { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 } } },
        // 18
        { 1.5f, { "satin", "lustrous", "sheen", "glossy", "shimmering", "iridescent" },
          { { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 }, { chorusDepth, 35, 65 }, { chorusMix, 30, 50 },
            { flangerDepth, 15, 35, 0.9f }, { flangerMix, 15, 35, 0.9f } } },
        // 19
        { 1.4f, { "suede", "napped", "brushed", "soft leather", "velvety", "nap" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { saturationDrive, 10, 25 },
            { saturationMix, 5, 15 }, { exciterFreq, 2000, 5000, 0.9f }, { exciterMix, 5, 15, 0.9f } } },
        // 20
        { 1.8f, { "mesh", "perforated", "holes", "screen", "net", "grid" },
          { { gateThreshold, -35, -20 }, { gateMix, 40, 60 }, { hipassFreq, 400, 1000 }, { hipassMix, 40, 60 },
            { flangerDepth, 35, 65, 0.8f }, { flangerMix, 30, 50, 0.8f } } },
        // 21
        { 1.4f, { "tweed", "woven", "herringbone", "pattern", "interlaced", "textile" },
          { { saturationDrive, 10, 25 }, { saturationMix, 20, 35 }, { compressorThreshold, -25, -15 },
            { compressorMix, 50, 70 }, { exciterFreq, 2000, 5000, 0.9f }, { exciterMix, 20, 40, 0.9f } } },
        // 22
        { 1.7f, { "corduroy", "ridged", "ribbed", "grooved", "lined", "channeled" },
          { { flangerDepth, 35, 65 }, { flangerMix, 30, 50 }, { tremoloSpeed, 5, 10 }, { tremoloMix, 35, 55 },
            { saturationDrive, 10, 25 }, { saturationMix, 20, 35 } } },
        // 23
        { 2.1f, { "chainmail", "chain", "linked", "metal mesh", "armor", "interwoven" },
          { { flangerDepth, 65, 95 }, { flangerMix, 50, 80 }, { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 },
            { bitcrusherBit, 10, 13, 0.9f }, { bitcrusherMix, 15, 35, 0.9f } } },
        // 24
        { 1.3f, { "chiffon", "sheer", "transparent", "delicate", "gossamer", "ethereal" },
          { { hipassFreq, 400, 1000 }, { hipassMix, 40, 60 }, { exciterFreq, 8000, 15000 }, { exciterMix, 40, 70 },
            { reverbTail, 1.2f, 3, 0.9f }, { reverbMix, 25, 45, 0.9f } } },
        // 25
        { 1.7f, { "burlap", "sackcloth", "coarse", "rough weave", "jute", "hessian" },
          { { saturationDrive, 25, 50 }, { saturationMix, 30, 55 }, { lofiDegrade, 30, 60 }, { lofiMix, 30, 55 },
            { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 } } },
        // 26
        { 1.4f, { "foam", "cellular", "bubbles", "sponge", "aerated", "porous" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { phaserDepth, 15, 35 }, { phaserMix, 20, 35 },
            { exciterFreq, 2000, 5000, 0.9f }, { exciterMix, 20, 40, 0.9f } } },
        // 27
        { 2.0f, { "felt", "compressed", "dense", "matted", "pressed", "compact" },
          { { compressorThreshold, -35, -22 }, { compressorMix, 70, 95 }, { lopassFreq, 3000, 7000 },
            { lopassMix, 40, 70 }, { saturationDrive, 25, 50 }, { saturationMix, 30, 55 } } },
        // 28
        { 1.5f, { "taffeta", "crisp", "rustling", "starched", "stiff", "formal" },
          { { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 }, { flangerDepth, 15, 35 }, { flangerMix, 15, 35 },
            { lofiDegrade, 10, 30, 0.9f }, { lofiMix, 15, 35, 0.9f } } },
        // 29
        { 1.8f, { "sequins", "sparkly", "glitter", "shiny", "reflective", "disco" },
          { { exciterFreq, 8000, 15000 }, { exciterMix, 40, 70 }, { chorusDepth, 35, 65 }, { chorusMix, 30, 50 },
            { flangerDepth, 15, 35, 0.9f }, { flangerMix, 15, 35, 0.9f } } },
        // 30
        { 1.7f, { "patent leather", "shiny", "glossy", "lacquered", "polished", "reflective" },
          { { exciterFreq, 8000, 15000 }, { exciterMix, 40, 70 }, { compressorThreshold, -25, -15 },
            { compressorMix, 50, 70 }, { saturationDrive, 10, 25, 0.8f }, { saturationMix, 20, 35, 0.8f } } },
        // 31
        { 1.7f, { "rubber", "elastic", "bouncy", "latex", "flexible", "stretchy" },
          { { vibratoRate, 2, 5 }, { vibratoMix, 25, 45 }, { compressorThreshold, -25, -15 },
            { compressorMix, 50, 70 }, { lopassFreq, 3000, 7000, 0.9f }, { lopassMix, 40, 70, 0.9f } } },
        // 32
        { 1.4f, { "neoprene", "wetsuit", "synthetic", "rubbery", "flexible", "waterproof" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { compressorThreshold, -25, -15 },
            { compressorMix, 50, 70 }, { vibratoRate, 0.5f, 2 }, { vibratoMix, 15, 30 } } },
        // 33
        { 1.4f, { "lace", "delicate", "intricate", "filigree", "ornate", "detailed" },
          { { exciterFreq, 8000, 15000 }, { exciterMix, 40, 70 }, { hipassFreq, 400, 1000 }, { hipassMix, 40, 60 },
            { flangerDepth, 15, 35, 0.9f }, { flangerMix, 15, 35, 0.9f } } },
        // 34
        { 1.3f, { "terrycloth", "terry", "absorbent", "looped", "towel", "soft loops" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { tremoloSpeed, 2, 5 }, { tremoloMix, 20, 40 },
            { saturationDrive, 10, 25, 0.9f }, { saturationMix, 5, 15, 0.9f } } },
        // 35
        { 1.8f, { "dreadlocks", "matted", "tangled", "knotted", "twisted", "locked" },
          { { saturationDrive, 25, 50 }, { saturationMix, 30, 55 }, { flangerDepth, 35, 65 }, { flangerMix, 30, 50 },
            { lofiDegrade, 10, 30 }, { lofiMix, 15, 35 } } },
        // 36
        { 1.5f, { "fishnet", "open weave", "net", "holes", "sparse", "airy" },
          { { gateThreshold, -45, -30 }, { gateMix, 20, 40 }, { hipassFreq, 400, 1000 }, { hipassMix, 40, 60 },
            { exciterFreq, 4000, 8000, 0.9f }, { exciterMix, 30, 50, 0.9f } } },
        // 37
        { 1.3f, { "mohair", "fluffy", "angora", "soft", "downy", "feathery" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { exciterFreq, 2000, 5000 }, { exciterMix, 5, 15 },
            { saturationDrive, 10, 25, 0.9f }, { saturationMix, 5, 15, 0.9f } } },
        // 38
        { 2.4f, { "chainsaw", "serrated", "jagged", "teeth", "cutting", "aggressive" },
          { { distortionDrive, 70, 100 }, { distortionMix, 70, 95 }, { bitcrusherBit, 1, 4 },
            { bitcrusherMix, 50, 85 }, { exciterFreq, 2000, 6000, 0.9f }, { exciterMix, 40, 75, 0.9f } } },
        // 39
        { 2.2f, { "velcro", "hook and loop", "scratchy", "ripping", "tearing", "adhesive" },
          { { distortionDrive, 35, 65 }, { distortionMix, 40, 60 }, { bitcrusherBit, 6, 10 },
            { bitcrusherMix, 30, 55 }, { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 } } },
        // 40
        { 1.7f, { "fiberglass", "composite", "synthetic", "reinforced", "layered", "manufactured" },
          { { compressorThreshold, -25, -15 }, { compressorMix, 50, 70 }, { exciterFreq, 4000, 8000 },
            { exciterMix, 30, 50 }, { flangerDepth, 15, 35, 0.9f }, { flangerMix, 15, 35, 0.9f } } },
        // 41
        { 2.0f, { "carbon fiber", "carbon", "high-tech", "aerospace", "racing", "advanced" },
          { { exciterFreq, 8000, 15000 }, { exciterMix, 40, 70 }, { compressorThreshold, -25, -15 },
            { compressorMix, 50, 70 }, { bitcrusherBit, 10, 13, 0.8f }, { bitcrusherMix, 15, 35, 0.8f } } },
        // 42
        { 1.5f, { "velour", "crushed velvet", "napped", "pile", "dense", "luxe" },
          { { saturationDrive, 25, 50 }, { saturationMix, 30, 55 }, { lopassFreq, 3000, 7000 },
            { lopassMix, 40, 70 }, { spreadWidth, 80, 100, 0.9f }, { spreadMix, 40, 60, 0.9f } } },
        // 43
        { 2.0f, { "tinfoil", "foil", "crinkly", "metallic", "crinkling", "wrinkled" },
          { { telephonePeak, 40, 70 }, { telephoneMix, 30, 50 }, { exciterFreq, 8000, 15000 },
            { exciterMix, 40, 70 }, { flangerDepth, 35, 65, 0.9f }, { flangerMix, 30, 50, 0.9f } } },
        // 44
        { 2.0f, { "bubble wrap", "bubbles", "popping", "plastic", "textured", "dimpled" },
          { { bitcrusherBit, 6, 10 }, { bitcrusherMix, 30, 55 }, { phaserDepth, 35, 65 }, { phaserMix, 30, 50 },
            { lofiDegrade, 10, 30 }, { lofiMix, 15, 35 } } },
        // 45
        { 1.7f, { "honeycomb", "hexagonal", "geometric", "cellular", "structured", "pattern" },
          { { flangerDepth, 35, 65 }, { flangerMix, 30, 50 }, { bitcrusherBit, 10, 13 }, { bitcrusherMix, 15, 35 },
            { exciterFreq, 2000, 5000, 0.9f }, { exciterMix, 20, 40, 0.9f } } },
        // 46
        { 1.8f, { "snakeskin", "scales", "reptilian", "pattern", "textured", "exotic" },
          { { phaserDepth, 35, 65 }, { phaserMix, 30, 50 }, { saturationDrive, 10, 25 }, { saturationMix, 20, 35 },
            { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 } } },
        // 47
        { 2.0f, { "crocodile", "embossed", "raised", "textured leather", "bumpy", "relief" },
          { { saturationDrive, 25, 50 }, { saturationMix, 30, 55 }, { flangerDepth, 15, 35 }, { flangerMix, 15, 35 },
            { lopassFreq, 8000, 14000, 0.9f }, { lopassMix, 20, 40, 0.9f } } },
        // 48
        { 1.4f, { "brushed suede", "brushed", "nap", "soft texture", "matte", "non-reflective" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { saturationDrive, 10, 25 },
            { saturationMix, 5, 15 }, { flangerDepth, 15, 35, 0.9f }, { flangerMix, 15, 35, 0.9f } } },
        // 49
        { 2.0f, { "aluminum", "metallic", "brushed metal", "anodized", "machined", "aerospace" },
          { { flangerDepth, 35, 65 }, { flangerMix, 30, 50 }, { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 },
            { hipassFreq, 150, 400 }, { hipassMix, 20, 40 } } },
        // 50
        { 1.8f, { "copper", "patina", "oxidized", "verdigris", "aged metal", "tarnished" },
          { { flangerDepth, 15, 35 }, { flangerMix, 15, 35 }, { saturationDrive, 25, 50 }, { saturationMix, 30, 55 },
            { lofiDegrade, 10, 30, 0.9f }, { lofiMix, 15, 35, 0.9f } } },
        // 51
        { 1.7f, { "pewter", "dull metal", "matte metal", "tarnished", "oxidized", "ancient" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { flangerDepth, 15, 35 }, { flangerMix, 15, 35 },
            { vinylAge, 20, 45, 0.8f }, { vinylMix, 20, 40, 0.8f } } },
        // 52
        { 2.0f, { "titanium", "aerospace", "space grade", "high tech", "precision", "engineered" },
          { { exciterFreq, 8000, 15000 }, { exciterMix, 40, 70 }, { compressorThreshold, -25, -15 },
            { compressorMix, 50, 70 }, { hipassFreq, 150, 400, 0.9f }, { hipassMix, 20, 40, 0.9f } } },
        // 53
        { 1.8f, { "bronze", "ancient", "archaeological", "relic", "antiquated", "historical" },
          { { vinylAge, 45, 70 }, { vinylMix, 35, 55 }, { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 },
            { saturationDrive, 25, 50, 0.9f }, { saturationMix, 30, 55, 0.9f } } },
        // 54
        { 1.6f, { "platinum", "precious", "noble", "refined", "pure", "expensive" },
          { { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 }, { reverbTail, 1.2f, 3 }, { reverbMix, 25, 45 },
            { spreadWidth, 80, 100 }, { spreadMix, 40, 60 } } },
        // 55
        { 2.2f, { "granite", "stone", "rock", "mineral", "geological", "massive" },
          { { compressorThreshold, -35, -22 }, { compressorMix, 70, 95 }, { lopassFreq, 3000, 7000 },
            { lopassMix, 40, 70 }, { reverbTail, 1.2f, 3, 0.9f }, { reverbMix, 25, 45, 0.9f } } },
        // 56
        { 2.3f, { "obsidian", "volcanic glass", "sharp", "black", "reflective", "cutting" },
          { { exciterFreq, 8000, 15000 }, { exciterMix, 40, 70 }, { distortionDrive, 35, 65 },
            { distortionMix, 40, 60 }, { hipassFreq, 400, 1000, 0.9f }, { hipassMix, 40, 60, 0.9f } } },
        // 57
        { 1.8f, { "quartz", "crystal", "mineral", "faceted", "geometric", "clear" },
          { { exciterFreq, 8000, 15000 }, { exciterMix, 40, 70 }, { chorusDepth, 15, 35 }, { chorusMix, 15, 35 },
            { reverbTail, 1.2f, 3 }, { reverbMix, 25, 45 } } },
        // 58
        { 1.6f, { "jade", "precious stone", "emerald", "gem", "polished stone", "mineral" },
          { { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 }, { reverbTail, 0.3f, 1.2f }, { reverbMix, 15, 30 },
            { saturationDrive, 10, 25, 0.9f }, { saturationMix, 20, 35, 0.9f } } },
        // 59
        { 2.0f, { "pumice", "volcanic", "porous", "rough stone", "abrasive", "textured" },
          { { lofiDegrade, 30, 60 }, { lofiMix, 30, 55 }, { saturationDrive, 25, 50 }, { saturationMix, 30, 55 },
            { lopassFreq, 3000, 7000, 0.8f }, { lopassMix, 40, 70, 0.8f } } },
        // 60
        { 1.8f, { "slate", "layered", "sedimentary", "stacked", "stratified", "geological" },
          { { compressorThreshold, -25, -15 }, { compressorMix, 50, 70 }, { lopassFreq, 3000, 7000 },
            { lopassMix, 40, 70 }, { flangerDepth, 15, 35, 0.9f }, { flangerMix, 15, 35, 0.9f } } },
        // 61
        { 1.8f, { "shale", "sedimentary", "compressed", "layered rock", "laminated", "stratified" },
          { { compressorThreshold, -35, -22 }, { compressorMix, 70, 95 }, { lopassFreq, 3000, 7000 },
            { lopassMix, 40, 70 }, { saturationDrive, 10, 25, 0.9f }, { saturationMix, 20, 35, 0.9f } } },
        // 62
        { 2.4f, { "lava rock", "molten", "basalt", "igneous", "fire", "volcanic" },
          { { saturationDrive, 50, 80 }, { saturationMix, 40, 70 }, { lopassFreq, 3000, 7000 },
            { lopassMix, 40, 70 }, { bitcrusherBit, 10, 13 }, { bitcrusherMix, 15, 35 } } },
        // 63
        { 1.6f, { "coral", "reef", "marine", "organic structure", "calcium", "underwater" },
          { { lopassFreq, 500, 2000 }, { lopassMix, 60, 90 }, { chorusDepth, 35, 65 }, { chorusMix, 30, 50 },
            { flangerDepth, 15, 35, 0.9f }, { flangerMix, 15, 35, 0.9f } } },
        // 64
        { 1.6f, { "pearl", "nacre", "lustrous", "opalescent", "mother of pearl", "iridescent" },
          { { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 }, { chorusDepth, 35, 65 }, { chorusMix, 30, 50 },
            { saturationDrive, 10, 25 }, { saturationMix, 20, 35 } } },
        // 65
        { 1.8f, { "bone", "calcium", "skeletal", "ossified", "calcified", "organic mineral" },
          { { hipassFreq, 400, 1000 }, { hipassMix, 40, 60 }, { exciterFreq, 4000, 8000 }, { exciterMix, 30, 50 },
            { reverbTail, 0.3f, 1.2f, 0.9f }, { reverbMix, 15, 30, 0.9f } } },
        // 66
        { 1.6f, { "amber", "fossilized", "resin", "prehistoric", "trapped", "ancient" },
          { { vinylAge, 45, 70 }, { vinylMix, 35, 55 }, { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 },
            { saturationDrive, 25, 50, 0.9f }, { saturationMix, 30, 55, 0.9f } } },
        // 67
        { 1.3f, { "soap", "slippery", "smooth", "sudsy", "lubricated", "slick" },
          { { chorusDepth, 35, 65 }, { chorusMix, 30, 50 }, { exciterFreq, 2000, 5000 }, { exciterMix, 20, 40 },
            { flangerDepth, 15, 35 }, { flangerMix, 15, 35 } } },
        // 68
        { 1.3f, { "wax", "malleable", "pliable", "soft", "moldable", "candle" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { saturationDrive, 10, 25 },
            { saturationMix, 5, 15 }, { vinylAge, 20, 45, 0.9f }, { vinylMix, 20, 40, 0.9f } } },
        // 69
        { 1.6f, { "clay", "pottery", "earthy", "ceramic", "mud", "terra cotta" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { saturationDrive, 25, 50 },
            { saturationMix, 30, 55 }, { lofiDegrade, 10, 30, 0.8f }, { lofiMix, 15, 35, 0.8f } } },
        // 70
        { 1.6f, { "silicon", "synthetic", "medical grade", "flexible", "inert", "engineered" },
          { { bitcrusherBit, 10, 13 }, { bitcrusherMix, 15, 35 }, { exciterFreq, 4000, 8000 },
            { exciterMix, 30, 50 }, { compressorThreshold, -18, -10, 0.9f }, { compressorMix, 30, 50, 0.9f } } },
        // 71
        { 1.8f, { "carbon", "charcoal", "black", "graphite", "soot", "ash" },
          { { lofiDegrade, 30, 60 }, { lofiMix, 30, 55 }, { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 },
            { saturationDrive, 25, 50, 0.9f }, { saturationMix, 30, 55, 0.9f } } },
        // 72
        { 2.2f, { "diamond", "brilliant", "faceted", "sparkling", "hardest", "refractive" },
          { { exciterFreq, 8000, 15000 }, { exciterMix, 40, 70 }, { flangerDepth, 35, 65 }, { flangerMix, 30, 50 },
            { spreadWidth, 80, 100 }, { spreadMix, 40, 60 } } },
        // 73
        { 2.2f, { "rust", "corroded", "oxidized", "weathered", "deteriorated", "aged metal" },
          { { lofiDegrade, 60, 90 }, { lofiMix, 50, 80 }, { bitcrusherBit, 6, 10 }, { bitcrusherMix, 30, 55 },
            { flangerDepth, 15, 35, 0.9f }, { flangerMix, 15, 35, 0.9f } } },
        // 74
        { 2.1f, { "chrome", "polished", "mirror", "reflective", "bright metal", "shiny" },
          { { exciterFreq, 8000, 15000 }, { exciterMix, 40, 70 }, { flangerDepth, 35, 65 }, { flangerMix, 30, 50 },
            { reverbTail, 0.3f, 1.2f, 0.9f }, { reverbMix, 15, 30, 0.9f } } },
        // 75
        { 1.2f, { "teflon", "non-stick", "slippery", "chemical resistant", "smooth", "coated" },
          { { chorusDepth, 15, 35 }, { chorusMix, 15, 35 }, { exciterFreq, 2000, 5000 }, { exciterMix, 20, 40 },
            { deesserFreq, 5000, 8000 }, { deesserMix, 30, 50 } } },
        // 76
        { 2.0f, { "kevlar", "protective", "bulletproof", "aramid", "fiber", "defensive" },
          { { compressorThreshold, -35, -22 }, { compressorMix, 70, 95 }, { lopassFreq, 3000, 7000 },
            { lopassMix, 40, 70 }, { saturationDrive, 10, 25, 0.9f }, { saturationMix, 20, 35, 0.9f } } },
        // 77
        { 1.2f, { "feathers", "down", "plumage", "soft", "light", "airy" },
          { { hipassFreq, 150, 400 }, { hipassMix, 20, 40 }, { exciterFreq, 2000, 5000 }, { exciterMix, 20, 40 },
            { reverbTail, 1.2f, 3 }, { reverbMix, 25, 45 } } },
        // 78
        { 1.4f, { "fur", "animal", "pelt", "hide", "coat", "mane" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { saturationDrive, 10, 25 },
            { saturationMix, 20, 35 }, { chorusDepth, 15, 35, 0.9f }, { chorusMix, 15, 35, 0.9f } } },
        // 79
        { 1.8f, { "fish scales", "scales", "aquatic", "overlapping", "iridescent", "marine" },
          { { phaserDepth, 35, 65 }, { phaserMix, 30, 50 }, { chorusDepth, 35, 65 }, { chorusMix, 30, 50 },
            { vibratoRate, 0.5f, 2 }, { vibratoMix, 15, 30 }, { exciterFreq, 4000, 8000, 0.6f },
            { exciterMix, 30, 50, 0.6f } } },
        // 80
        { 1.9f, { "bark", "tree bark", "rough", "natural", "woody", "grooved" },
          { { saturationDrive, 25, 50 }, { saturationMix, 30, 55 }, { lofiDegrade, 10, 30 }, { lofiMix, 15, 35 },
            { bitcrusherBit, 10, 13, 0.9f }, { bitcrusherMix, 15, 35, 0.9f } } },
        // 81
        { 1.4f, { "moss", "lichen", "organic growth", "fuzzy", "green", "damp" },
          { { lopassFreq, 3000, 7000 }, { lopassMix, 40, 70 }, { reverbTail, 0.3f, 1.2f }, { reverbMix, 15, 30 },
            { saturationDrive, 10, 25, 0.8f }, { saturationMix, 20, 35, 0.8f } } },
        // 82
        { 2.0f, { "asphalt", "pavement", "road", "tar", "bitumen", "street" },
          { { saturationDrive, 25, 50 }, { saturationMix, 30, 55 }, { bitcrusherBit, 10, 13 },
            { bitcrusherMix, 15, 35 }, { compressorThreshold, -25, -15, 0.9f }, { compressorMix, 50, 70, 0.9f } } },
        // 83
        { 1.4f, { "velours", "plush", "dense pile", "luxury", "deep", "rich" },
          { { saturationDrive, 10, 25 }, { saturationMix, 20, 35 }, { lopassFreq, 3000, 7000 },
            { lopassMix, 40, 70 }, { spreadWidth, 80, 100 }, { spreadMix, 40, 60 } } },
        // 84
        { 1.2f, { "jersey", "knit", "stretchy", "cotton", "comfortable", "flexible" },
          { { vibratoRate, 0.5f, 2 }, { vibratoMix, 15, 30 }, { exciterFreq, 2000, 5000 }, { exciterMix, 20, 40 },
            { chorusDepth, 15, 35, 0.9f }, { chorusMix, 15, 35, 0.9f } } },
        // 85
        { 1.6f, { "lycra", "spandex", "elastic", "stretchy", "synthetic", "athletic" },
          { { vibratoRate, 2, 5 }, { vibratoMix, 25, 45 }, { compressorThreshold, -25, -15 },
            { compressorMix, 50, 70 }, { exciterFreq, 2000, 5000, 0.9f }, { exciterMix, 20, 40, 0.9f } } },
        // 86
        { 1.4f, { "flannel", "brushed cotton", "soft", "cozy", "warm", "comfort" },
          { { saturationDrive, 10, 25 }, { saturationMix, 5, 15 }, { lopassFreq, 3000, 7000 },
            { lopassMix, 40, 70 }, { vinylAge, 20, 45 }, { vinylMix, 20, 40 } } },
        // 87
        { 1.4f, { "denim", "jeans", "blue", "casual", "sturdy", "cotton" },
          { { saturationDrive, 25, 50 }, { saturationMix, 30, 55 }, { compressorThreshold, -18, -10 },
            { compressorMix, 30, 50 }, { lofiDegrade, 10, 30, 0.9f }, { lofiMix, 15, 35, 0.9f } } },
        // 88
        { 1.7f, { "khaki", "military", "canvas", "utility", "field", "tactical" },
          { { telephonePeak, 40, 70 }, { telephoneMix, 30, 50 }, { hipassFreq, 150, 400 }, { hipassMix, 20, 40 },
            { saturationDrive, 10, 25, 0.9f }, { saturationMix, 20, 35, 0.9f } } },
    });
}
