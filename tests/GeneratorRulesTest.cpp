// The rule tables as a whole: every published count of the five tables, so an edit of one rule
// cannot silently break the shape of the generator's knowledge.

#include "TestHelpers.h"
#include "generator/PatchGenerator.h"
#include "params/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace
{
// The expected figures of one rule table: a name for the trace, its rule count, the keyword and
// target counts summed over its rules, and the lowest and highest rule weight.
struct TableShape
{
    const char* name;
    int rules;
    int keywords;
    int targets;
    float minWeight;
    float maxWeight;
};

// The order here must match the order of the rules in getRules(), because table() finds where a
// table starts by adding up the rules counts before it; the five counts add up to 288
// (55+63+38+44+88) and the keyword counts to 1527, the totals the later tests assert.
constexpr TableShape tableShapes[] = {
    { "timing", 55, 287, 259, 0.7f, 2.5f },    { "effect", 63, 316, 267, 1.3f, 2.3f },
    { "intensity", 38, 190, 253, 0.8f, 2.6f }, { "genre", 44, 204, 329, 1.4f, 2.5f },
    { "texture", 88, 530, 530, 1.2f, 2.4f },
};

/** Tenths as integers, so histogram keys compare exactly. */
int tenths (float v) { return (int) std::lround (v * 10.0f); }

// Members are initialised in declaration order, and that order is needed: the generator is built
// on processor.apvts with a fixed seed, and rules binds to the generator's vector, so neither may
// move above what it uses.
struct RulesFixture : ::testing::Test
{
    HLQuaverraAudioProcessor processor;
    PatchGenerator generator { processor.apvts, 5489u };
    const std::vector<KeywordRule>& rules = generator.getRules();

    /** The rules of one table, by its position in the table order. */
    std::vector<const KeywordRule*> table (int index) const
    {
        // The table's first rule is the sum of the earlier tables' counts; for index 2 (intensity)
        // that is 55+63 = 118, so the table spans rules 118 to 155, assuming rules holds at least
        // the 288 the shapes add up to.
        int first = 0;
        for (int t = 0; t < index; ++t)
            first += tableShapes[t].rules;
        std::vector<const KeywordRule*> result;
        for (int i = 0; i < tableShapes[index].rules; ++i)
            result.push_back (&rules[(size_t) (first + i)]);
        return result;
    }

    // Counts rules, not targets: any_of adds at most 1 per rule, so a rule that names the same ID
    // twice still counts once.
    static int countRulesWith (const std::vector<const KeywordRule*>& rs, const char* id)
    {
        int n = 0;
        for (auto* r : rs)
            n += std::any_of (r->targets.begin(), r->targets.end(), [id] (auto& t) { return t.parameterID == id; });
        return n;
    }
};
} // namespace

TEST_F (RulesFixture, TablesHaveTheirRulesKeywordsTargetsAndWeights)
{
    // The assertion stops the test before table() indexes past the end of a shorter rule list.
    ASSERT_EQ (rules.size(), 288u);
    for (int t = 0; t < 5; ++t)
    {
        SCOPED_TRACE (tableShapes[t].name);
        int keywords = 0, targets = 0;
        // The starting values lie above and below every weight in the tables, so the first rule
        // replaces both.
        float lo = 10.0f, hi = 0.0f;
        for (auto* r : table (t))
        {
            keywords += r->keywords.size();
            targets += (int) r->targets.size();
            lo = std::min (lo, r->weight);
            hi = std::max (hi, r->weight);
        }
        EXPECT_EQ (keywords, tableShapes[t].keywords);
        EXPECT_EQ (targets, tableShapes[t].targets);
        // These float comparisons are exact, so they hold only when the rule weights are the very
        // floats these literals give.
        EXPECT_EQ (lo, tableShapes[t].minWeight);
        EXPECT_EQ (hi, tableShapes[t].maxWeight);
    }
}

TEST_F (RulesFixture, HistogramsOfWeightsTargetCountsAndProbabilities)
{
    // Three histograms, each keyed in tenths: rule weights, targets per rule, and target
    // probabilities.
    std::map<int, int> weights, sizes, probabilities;
    int fixedValues = 0;
    for (const auto& r : rules)
    {
        ++weights[tenths (r.weight)];
        ++sizes[(int) r.targets.size()];
        // The weight must be exactly the float of a one-decimal value: 1.5f gives 15 and then 1.5f
        // again and passes, while 1.55f would round to 16, give 1.6f and fail.
        EXPECT_EQ (r.weight, (float) tenths (r.weight) / 10.0f) << "weights are the floats of one-decimal values";
        bool always = false;
        for (const auto& t : r.targets)
        {
            ++probabilities[tenths (t.probability)];
            EXPECT_EQ (t.probability, (float) tenths (t.probability) / 10.0f);
            // Set once any target of the rule has a probability of exactly 1.
            always = always || t.probability == 1.0f;
            EXPECT_LE (t.min, t.max) << t.parameterID;
            // Counts targets whose range is a single point.
            fixedValues += t.min == t.max;
        }
        EXPECT_TRUE (always) << "every matched rule contributes: " << r.keywords.joinIntoString (", ");
    }

    // Twenty weight bins from 0.7 to 2.6, holding 288 rules in all.
    const std::map<int, int> expectedWeights { { 7, 1 },   { 8, 2 },   { 9, 3 },   { 10, 2 },  { 11, 5 },
                                               { 12, 11 }, { 13, 19 }, { 14, 30 }, { 15, 30 }, { 16, 37 },
                                               { 17, 29 }, { 18, 31 }, { 19, 18 }, { 20, 25 }, { 21, 13 },
                                               { 22, 12 }, { 23, 9 },  { 24, 6 },  { 25, 4 },  { 26, 1 } };
    // 11·2 + 18·3 + 60·4 + 4·5 + 97·6 + 69·7 + 25·8 + 3·9 + 10 = 1638 targets, the sum of the
    // tables' target counts.
    const std::map<int, int> expectedSizes { { 2, 11 }, { 3, 18 }, { 4, 60 }, { 5, 4 }, { 6, 97 },
                                             { 7, 69 }, { 8, 25 }, { 9, 3 },  { 10, 1 } };
    // These bins also add up to 1638 targets, and 1079 of them are certain.
    const std::map<int, int> expectedProbabilities { { 1, 2 },   { 2, 3 },   { 3, 15 },  { 4, 9 },   { 5, 13 },
                                                     { 6, 58 },  { 7, 126 }, { 8, 226 }, { 9, 107 }, { 10, 1079 } };
    EXPECT_EQ (weights, expectedWeights);
    EXPECT_EQ (sizes, expectedSizes);
    EXPECT_EQ (probabilities, expectedProbabilities);
    EXPECT_EQ (fixedValues, 137);
}

TEST_F (RulesFixture, ParameterIdsAndTheirTargetCounts)
{
    const std::map<juce::String, int> expected {
        { "stutterTimeBpm", 128 },     { "stutterTimeFree", 89 },    { "saturationDrive", 64 },  { "saturationMix", 64 },
        { "exciterFreq", 64 },         { "exciterMix", 64 },         { "reverbTail", 60 },       { "reverbMix", 60 },
        { "lopassFreq", 59 },          { "lopassMix", 59 },          { "refreshTimeBpm", 54 },   { "flangerDepth", 51 },
        { "flangerMix", 51 },          { "stutterSync", 48 },        { "distortionDrive", 44 },  { "distortionMix", 44 },
        { "chorusDepth", 43 },         { "chorusMix", 43 },          { "compressorThreshold", 43 }, { "compressorMix", 43 },
        { "bitcrusherBit", 38 },       { "bitcrusherMix", 38 },      { "refreshTimeFree", 34 },  { "lofiDegrade", 22 },
        { "lofiMix", 22 },             { "refreshSync", 21 },        { "hipassFreq", 19 },       { "hipassMix", 19 },
        { "phaserDepth", 16 },         { "phaserMix", 16 },          { "sidechainVol", 14 },     { "sidechainMix", 14 },
        { "vinylAge", 12 },            { "vinylMix", 12 },           { "delayTime", 10 },        { "delayMix", 10 },
        { "flangerRate", 8 },          { "gateThreshold", 7 },       { "gateMix", 7 },           { "spreadWidth", 7 },
        { "spreadMix", 7 },            { "vibratoRate", 7 },         { "vibratoMix", 7 },        { "limiterThreshold", 6 },
        { "limiterMix", 6 },           { "exciterAmt", 6 },          { "tapesimWow", 5 },        { "tapesimMix", 5 },
        { "reverbDiffuse", 5 },        { "mix", 5 },                 { "delayFeedback", 4 },     { "chorusRate", 4 },
        { "flangerFeedback", 4 },      { "tremoloSpeed", 4 },        { "tremoloMix", 4 },        { "telephonePeak", 3 },
        { "telephoneMix", 3 },         { "phaserRate", 3 },          { "compressorRatio", 3 },   { "deesserFreq", 3 },
        { "deesserMix", 3 },           { "saturationWarmth", 3 },    { "phaserOrder", 2 },       { "compressorAttack", 2 },
        { "compressorRelease", 2 },    { "distortionTone", 1 },      { "tapesimFlutter", 1 },    { "delayPingPong", 1 },
        { "reverbPreDelay", 1 },       { "limiterRelease", 1 },      { "gateAttack", 1 },        { "gateRelease", 1 },
        { "sidechainShape", 1 },       { "tremoloDepth", 1 },        { "vibratoDepth", 1 },      { "deesserThreshold", 1 },
    };
    // Guards the literal itself: a repeated key in the initializer list would be dropped without
    // notice and shrink the map.
    ASSERT_EQ (expected.size(), 76u);

    std::map<juce::String, int> counts;
    for (const auto& r : rules)
        for (const auto& t : r.targets)
            ++counts[t.parameterID];
    // Map equality also fails on any target ID that the list leaves out.
    EXPECT_EQ (counts, expected);

    // No sweep end, follow choice, or module or global input/output gain is ever a target.
    for (const auto& [id, n] : counts)
    {
        // Each target ID must resolve to a parameter index of zero or more.
        EXPECT_GE (qv::parameterIndex (id.toStdString()), 0) << id;
        EXPECT_FALSE (id.endsWith ("Range") || id.endsWith ("Follow") || id.endsWithIgnoreCase ("input")
                      || id.endsWithIgnoreCase ("output"))
            << id;
    }
}

TEST_F (RulesFixture, OnlyTheListedRangesReachPastTheirParameter)
{
    using Place = std::tuple<int, int, juce::String>; // table, rule number in table, ID
    // Rule numbers are 1-based within their table, so { 2, 38, "reverbTail" } is the last of the
    // 38 intensity rules.
    const std::set<Place> expected {
        { 0, 1, "stutterTimeFree" },  { 0, 23, "stutterTimeFree" }, { 0, 48, "stutterTimeFree" },
        { 0, 48, "refreshTimeFree" }, { 0, 53, "stutterTimeFree" }, { 1, 36, "spreadWidth" },
        { 2, 38, "reverbTail" },
    };
    std::set<Place> outside;
    for (int t = 0; t < 5; ++t)
    {
        const auto rs = table (t);
        for (size_t i = 0; i < rs.size(); ++i)
            for (const auto& target : rs[i]->targets)
            {
                // Relies on every target ID resolving to an index, as
                // ParameterIdsAndTheirTargetCounts checks.
                const auto& spec = qv::parameterSpecs[(size_t) qv::parameterIndex (target.parameterID.toStdString())];
                // A target counts as reaching out when either end passes its parameter's declared
                // range; targets inside the range are not collected.
                if (target.min < spec.minValue || target.max > spec.maxValue)
                    outside.insert ({ t, (int) i + 1, target.parameterID });
            }
    }
    EXPECT_EQ (outside, expected);
}

TEST_F (RulesFixture, TimingIntensityAndGenreTablesSetTheirTimes)
{
    const auto timing = table (0), intensity = table (2), genre = table (3), texture = table (4);
    // All 55 timing rules set stutterTimeBpm.
    EXPECT_EQ (countRulesWith (timing, "stutterTimeBpm"), 55);
    EXPECT_EQ (countRulesWith (timing, "refreshTimeBpm"), 47);
    EXPECT_EQ (countRulesWith (timing, "stutterTimeFree"), 34);
    EXPECT_EQ (countRulesWith (timing, "refreshTimeFree"), 34);
    EXPECT_EQ (countRulesWith (timing, "stutterSync"), 21);
    EXPECT_EQ (countRulesWith (timing, "refreshSync"), 21);
    EXPECT_EQ (countRulesWith (intensity, "stutterTimeFree"), 38);
    EXPECT_EQ (countRulesWith (intensity, "mix"), 5);
    EXPECT_EQ (countRulesWith (genre, "stutterSync"), 27);
    EXPECT_EQ (countRulesWith (genre, "refreshTimeBpm"), 5);
    EXPECT_EQ (countRulesWith (genre, "stutterTimeFree"), 17);

    // Every genre rule that locks the slice to the tempo also names a note value.
    for (auto* r : genre)
        if (countRulesWith ({ r }, "stutterSync") == 1)
        {
            EXPECT_EQ (countRulesWith ({ r }, "stutterTimeBpm"), 1);
        }

    // Textures are module settings only.
    for (auto* r : texture)
        for (const auto& t : r->targets)
        {
            // Rests on the parameter order: every texture target must have an index no lower than
            // gateFollow's.
            EXPECT_GE (qv::parameterIndex (t.parameterID.toStdString()), qv::parameterIndex ("gateFollow")) << t.parameterID;
        }

    // Switches are on, index settings whole.
    for (const auto& r : rules)
        for (const auto& t : r.targets)
        {
            if (t.parameterID.endsWith ("Sync") || t.parameterID == "delayPingPong")
            {
                // Both ends must be 1, so these switches can only be turned on.
                EXPECT_TRUE (t.min == 1.0f && t.max == 1.0f) << t.parameterID;
            }
            if (t.parameterID.endsWith ("Bpm") || t.parameterID == "phaserOrder" || t.parameterID == "sidechainShape"
                || t.parameterID == "bitcrusherBit")
            {
                // Both ends must be whole numbers: 3.0 passes the floor test, 3.5 would fail it.
                EXPECT_TRUE (t.min == std::floor (t.min) && t.max == std::floor (t.max)) << t.parameterID;
            }
        }
}

TEST_F (RulesFixture, KeywordFigures)
{
    int total = 0, containedPairs = 0;
    std::map<juce::String, int> rulesPerKeyword;
    for (const auto& r : rules)
    {
        // Every rule has 4 to 8 keywords; 1527 keywords over 288 rules is about 5.3 each.
        EXPECT_GE (r.keywords.size(), 4);
        EXPECT_LE (r.keywords.size(), 8);
        total += r.keywords.size();
        // own removes repeats within a rule, so rulesPerKeyword counts rules rather than
        // occurrences.
        std::set<juce::String> own;
        for (const auto& k : r.keywords)
        {
            own.insert (k);
            // A keyword must be non-empty, all lower case, and free of the listed punctuation.
            EXPECT_TRUE (k.isNotEmpty() && k == k.toLowerCase() && ! k.containsAnyOf (",.!?;:")) << k;
            for (const auto& other : r.keywords)
                containedPairs += other != k && other.contains (k);
        }
        for (const auto& k : own)
            ++rulesPerKeyword[k];
    }
    int shared = 0, phrases = 0, hyphenated = 0;
    for (const auto& [k, n] : rulesPerKeyword)
    {
        // shared counts keywords used by more than one rule; phrases counts those with a space,
        // and hyphenated those with a hyphen.
        shared += n > 1;
        phrases += k.containsChar (' ');
        hyphenated += k.containsChar ('-');
    }
    EXPECT_EQ (total, 1527);
    // 1178 distinct keywords over 1527 uses.
    EXPECT_EQ (rulesPerKeyword.size(), 1178u);
    EXPECT_EQ (shared, 227);
    EXPECT_EQ (phrases, 231);
    EXPECT_EQ (hyphenated, 12);
    EXPECT_EQ (containedPairs, 91);
}
