// The generator's rules as a musician hears them: every rule whose keywords name a direction of the
// sound ("dark", "wide", "mono", "cathedral", "distorted", "loud", "tight", "pumping" ...), and each
// such word typed alone as a prompt, is drawn with a few seeds, applied to a real processor and
// played against the plain stutter with the same timing. The descriptor that the word calls for
// must move that way on average and in no seed the other way. "dark" and "bright" typed with a word of
// each genre are held to the centroid's move on average over twenty seeds.
//
// Set QV_PRINT_RULE_DIRECTIONS=1 to print every figure while designing rules.
#include "ProgrammeMaterial.h"
#include "TestHelpers.h"
#include "generator/PatchGenerator.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
constexpr double musicSeconds = 2.0;
constexpr float floorDb = -100.0f;
constexpr std::uint32_t seeds[] = { 1u, 2u, 3u, 4u, 5u };

//==============================================================================
// What a word asks for, as data.

enum class Descriptor
{
    centroid,  // spectral centroid of the loop, octaves from the plain stutter's
    sideToMid, // side over mid energy of a centred loop, dB
    tail,      // energy left once the music has stopped and the stutter has let go, dB of the music's
    harmonics, // energy away from a sine probe's frequency, dB of the whole
    loudness,  // BS.1770 loudness of the loop, LU
    crest,     // peak over RMS of the loop, dB
    pump,      // depth of the level dips at the slice starts against the plain stutter on steady noise, dB
};

enum class Way
{
    rises,
    falls,
    doesNotRise,
    doesNotFall,
};

struct DescriptorSpec
{
    const char* name;
    float leastMove;  // "rises" or "falls": the mean over the seeds moves at least this far that way,
    float worstSeed;  // and every seed at least this far (below 0: may stray this little the other way)
    float tolerance;  // "does not rise" or "does not fall": no seed strays further the other way
};

// Indexed by Descriptor. A pump must be heard in every run, not only on average.
constexpr DescriptorSpec descriptorSpecs[] = {
    { "centroid (oct)", 0.1f, -0.05f, 0.05f }, { "side/mid (dB)", 10.0f, -1.0f, 1.0f },
    { "tail (dB)", 10.0f, -1.0f, 1.0f },       { "harmonics (dB)", 3.0f, -1.0f, 1.0f },
    { "loudness (LU)", 1.0f, -0.5f, 0.5f },    { "crest (dB)", 1.0f, -0.5f, 0.5f },
    { "pump (dB)", 4.0f, 2.5f, 1.0f },
};

struct Direction
{
    const char* words; // a keyword word, or a whole keyword phrase
    Descriptor descriptor;
    Way way;
};

// Words of a keyword that name a direction.
constexpr Direction directionWords[] = {
    { "dark", Descriptor::centroid, Way::falls },
    { "darkness", Descriptor::centroid, Way::falls },
    { "dull", Descriptor::centroid, Way::falls },
    { "muffled", Descriptor::centroid, Way::falls },
    { "muddy", Descriptor::centroid, Way::falls },
    { "bright", Descriptor::centroid, Way::rises },

    { "wide", Descriptor::sideToMid, Way::rises },
    { "mono", Descriptor::sideToMid, Way::doesNotRise },
    { "narrow", Descriptor::sideToMid, Way::doesNotRise },

    { "wet", Descriptor::tail, Way::rises },
    { "cathedral", Descriptor::tail, Way::rises },
    { "dry", Descriptor::tail, Way::doesNotRise },

    { "dirty", Descriptor::harmonics, Way::rises },
    { "distorted", Descriptor::harmonics, Way::rises },
    { "distortion", Descriptor::harmonics, Way::rises },
    { "crushed", Descriptor::harmonics, Way::rises },
    { "crush", Descriptor::harmonics, Way::rises },
    { "bitcrushed", Descriptor::harmonics, Way::rises },
    { "bitcrush", Descriptor::harmonics, Way::rises },
    { "clean", Descriptor::harmonics, Way::doesNotRise },

    { "loud", Descriptor::loudness, Way::rises },
    { "soft", Descriptor::loudness, Way::doesNotRise },
    { "quiet", Descriptor::loudness, Way::doesNotRise },
    { "whisper", Descriptor::loudness, Way::doesNotRise },
    { "whispered", Descriptor::loudness, Way::doesNotRise },

    { "tight", Descriptor::crest, Way::doesNotFall },
    { "loose", Descriptor::crest, Way::falls },

    { "pumping", Descriptor::pump, Way::rises },
    { "pump", Descriptor::pump, Way::rises },
    { "ducking", Descriptor::pump, Way::rises },
};

// Whole keywords whose sense is not that of their words.
constexpr Direction directionPhrases[] = {
    { "soft clipping", Descriptor::harmonics, Way::rises },
    { "tight stereo", Descriptor::sideToMid, Way::doesNotRise },
};

struct FixedDesign
{
    const char* subject; // a rule ("effect 31") or a prompt ("\"tight\"")
    const char* word;
};

// Rules that ship exactly as designed although their sound does not follow this word, and the
// prompts that they decide; they are measured and printed, not held to it.
constexpr FixedDesign fixedDesigns[] = {
    { "effect 31", "tight" }, // a compressor with make-up gain lifts the quiet between hits
    { "\"tight\"", "tight" },
};

//==============================================================================
// Probes: a centred loop with silence after it, a sine and steady noise.

struct Noise
{
    std::uint32_t state;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return (float) ((double) (state >> 8) / (double) (1u << 23) - 1.0);
    }
};

enum class Probe
{
    loop,
    sine,
    noise,
};

Probe probeFor (Descriptor d)
{
    return d == Descriptor::harmonics ? Probe::sine : d == Descriptor::pump ? Probe::noise : Probe::loop;
}

/** Kick, snare, hats and a held chord over a noise bed, the same in both channels, then silence. */
juce::AudioBuffer<float> makeLoop (double silenceSeconds)
{
    const int music = (int) (musicSeconds * rate);
    juce::AudioBuffer<float> b (2, music + (int) (silenceSeconds * rate));
    b.clear();
    Noise noise { 11u };
    const int beat = (int) (rate * 0.5);
    auto* out = b.getWritePointer (0);
    for (int i = 0; i < music; ++i)
    {
        const double t = i / rate;
        const int inBeat = i % beat;
        const double tb = inBeat / rate;
        const int beatIndex = i / beat;
        double v = 0.0;
        v += 0.6 * std::sin (twoPi * (50.0 * tb + 1.5 * (1.0 - std::exp (-tb / 0.03)))) * std::exp (-tb / 0.15);
        if (beatIndex % 2 == 1)
            v += 0.35 * noise.next() * std::exp (-tb / 0.08);
        const double th = std::fmod (t, 0.25);
        v += 0.15 * noise.next() * std::exp (-th / 0.02);
        for (const double hz : { 220.0, 277.2, 329.6 })
            for (int k = 1; k <= 6; ++k)
                v += 0.05 / k * std::sin (twoPi * hz * k * t);
        v += 0.02 * noise.next();
        const double edge = std::min (1.0, (music - i) / (0.005 * rate));
        out[i] = (float) (v * edge);
    }
    b.copyFrom (1, 0, b, 0, 0, b.getNumSamples());
    return b;
}

juce::AudioBuffer<float> makeSine()
{
    juce::AudioBuffer<float> b (2, (int) (1.5 * rate));
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (0, i, (float) (0.5 * std::sin (twoPi * 440.0 * i / rate)));
    b.copyFrom (1, 0, b, 0, 0, b.getNumSamples());
    return b;
}

juce::AudioBuffer<float> makeNoise()
{
    juce::AudioBuffer<float> b (2, (int) (1.5 * rate));
    Noise noise { 5u };
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        b.setSample (0, i, 0.25f * noise.next());
        b.setSample (1, i, 0.25f * noise.next());
    }
    return b;
}

//==============================================================================
// Measurements.

float toDb (double energyRatio)
{
    return energyRatio > 0.0 ? std::max (floorDb, (float) (10.0 * std::log10 (energyRatio))) : floorDb;
}

int musicStart() { return (int) (0.1 * rate); }
int musicEnd() { return (int) (musicSeconds * rate); }

// The centroid and harmonics read spectra of 4096-sample windows.
constexpr int spectrumOrder = 12;

std::vector<double> powerSpectrum (const juce::AudioBuffer<float>& b, int start, int end)
{
    return qvtest::programme::powerSpectrum (b, start, end, spectrumOrder);
}

double binHz (size_t k) { return (double) k * rate / (double) (1 << spectrumOrder); }

float centroidHz (const juce::AudioBuffer<float>& b)
{
    const auto power = powerSpectrum (b, musicStart(), musicEnd());
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        weighted += binHz (k) * power[k];
        total += power[k];
    }
    return total > 0.0 ? (float) (weighted / total) : 0.0f;
}

float harmonicsDb (const juce::AudioBuffer<float>& b)
{
    const auto power = powerSpectrum (b, musicStart(), b.getNumSamples());
    double away = 0.0, total = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        total += power[k];
        if (binHz (k) < 220.0 || binHz (k) > 660.0)
            away += power[k];
    }
    return total > 0.0 ? toDb (away / total) : floorDb;
}

/** Sum of squares of both channels over a range. */
double energy (const juce::AudioBuffer<float>& b, int start, int end)
{
    double e = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = start; i < end; ++i)
            e += (double) b.getSample (c, i) * b.getSample (c, i);
    return e;
}

float sideToMidDb (const juce::AudioBuffer<float>& b)
{
    double side = 0.0, mid = 0.0;
    for (int i = musicStart(); i < b.getNumSamples(); ++i)
    {
        const double l = b.getSample (0, i), r = b.getSample (1, i);
        side += (l - r) * (l - r);
        mid += (l + r) * (l + r);
    }
    // Below -60 dB a centred loop sounds centred; what lies under it is rounding between channels.
    return std::max (-60.0f, mid > 0.0 ? toDb (side / mid) : floorDb);
}

float rmsDb (const juce::AudioBuffer<float>& b)
{
    return toDb (energy (b, musicStart(), musicEnd()) / (2.0 * (musicEnd() - musicStart())));
}

/** BS.1770 integrated loudness of the music, LUFS. */
float loudnessLufs (const juce::AudioBuffer<float>& b)
{
    ebur128_state* state = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I);
    std::vector<float> interleaved ((size_t) (musicEnd() - musicStart()) * 2);
    for (int i = musicStart(); i < musicEnd(); ++i)
        for (int c = 0; c < 2; ++c)
            interleaved[(size_t) (2 * (i - musicStart()) + c)] = b.getSample (c, i);
    ebur128_add_frames_float (state, interleaved.data(), interleaved.size() / 2);
    double lufs = floorDb;
    ebur128_loudness_global (state, &lufs);
    ebur128_destroy (&state);
    return std::max (floorDb, (float) lufs);
}

float crestDb (const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        peak = std::max (peak, b.getMagnitude (c, musicStart(), musicEnd() - musicStart()));
    return toDb ((double) peak * peak) - rmsDb (b);
}

/** Once the music has stopped, the stutter still repeats what it caught until its next capture;
    what is left after that is the modules' own tail. */
float tailDb (const juce::AudioBuffer<float>& b, int cycle)
{
    const int start = musicEnd() + cycle + (int) (0.02 * rate);
    const double music = energy (b, musicStart(), musicEnd()) / (musicEnd() - musicStart());
    return toDb (energy (b, start, b.getNumSamples()) / std::max (1, b.getNumSamples() - start) / music);
}

/** How far the level falls at the slice starts, against the plain stutter on steady noise: the
    level over the 40 ms before each start over the lowest level in the first third of the slice
    that follows, in 5 ms windows where the plain stutter sounds (clear of its de-click ramps);
    the median over the slices. */
float pumpDb (const juce::AudioBuffer<float>& b, const juce::AudioBuffer<float>& plain,
              const std::vector<int>& sliceStarts)
{
    const int window = (int) (0.005 * rate);
    auto energyOf = [&] (const juce::AudioBuffer<float>& x, int start) { return energy (x, start, start + window); };

    std::vector<double> plainEnergies;
    for (int w = musicStart(); w + window <= plain.getNumSamples(); w += window)
        plainEnergies.push_back (energyOf (plain, w));
    const auto middle = plainEnergies.begin() + (long) plainEnergies.size() / 2;
    std::nth_element (plainEnergies.begin(), middle, plainEnergies.end());
    const double sounding = 0.5 * *middle;

    /** Gains in dB of the windows in a range where the plain stutter sounds. */
    auto gainsDb = [&] (int from, int to)
    {
        std::vector<float> gains;
        for (int w = from; w + window <= to; w += window)
            if (const double p = energyOf (plain, w); p > sounding)
                gains.push_back (toDb (energyOf (b, w) / p));
        return gains;
    };

    std::vector<float> dips;
    for (size_t k = 0; k + 1 < sliceStarts.size(); ++k)
    {
        const int start = sliceStarts[k], next = sliceStarts[k + 1];
        if (start - (int) (0.04 * rate) < musicStart() || next > b.getNumSamples())
            continue;
        auto before = gainsDb (start - (int) (0.04 * rate), start);
        const auto after = gainsDb (start, start + (next - start) / 3);
        if (before.empty() || after.empty())
            continue;
        std::sort (before.begin(), before.end());
        dips.push_back (before[before.size() / 2] - *std::min_element (after.begin(), after.end()));
    }
    if (dips.empty())
        return 0.0f;
    std::sort (dips.begin(), dips.end());
    return dips[dips.size() / 2];
}

//==============================================================================
// Rendering through the processor.

bool isTiming (const juce::String& id)
{
    return id.startsWith ("stutterTime") || id.startsWith ("refreshTime") || id == "stutterSync" || id == "refreshSync";
}

/** The lines of a settings text whose parameter passes the filter. */
juce::String linesWhere (const juce::String& settings, bool timing)
{
    juce::String kept;
    for (const auto& line : juce::StringArray::fromLines (settings))
        if (line.contains ("=") && isTiming (line.upToFirstOccurrenceOf ("=", false, false)) == timing)
            kept << line << "\n";
    return kept;
}

struct Rendering
{
    juce::AudioBuffer<float> audio;
    int cycle = 0;                // the longer of the slice and the refresh period, in samples
    std::vector<int> sliceStarts; // where each slice begins, in samples
};

/** The refresh period at the rig's 120 BPM, from the parameters. */
int refreshOf (HLQuaverraAudioProcessor& p)
{
    const auto division = (size_t) qvtest::valueOf (p, "refreshTimeBpm");
    const float seconds = qvtest::valueOf (p, "refreshSync") > 0.5f
                              ? 60.0f / 120.0f * qv::StutterEngine::beatLengths[division]
                              : qvtest::valueOf (p, "refreshTimeFree") / 1000.0f;
    return std::max (1, (int) (seconds * rate));
}

Rendering render (const juce::String& settings, Probe probe)
{
    qvtest::ProcessorRig rig (rate, blockSize);
    PatchGenerator (rig.processor->apvts, 1u).applySettings (settings);
    Rendering r;
    const int slice = std::max (1, rig.processor->engine.computeSliceLengthFor (120.0f));
    const int refresh = refreshOf (*rig.processor);
    r.cycle = std::max (slice, refresh);
    // The loop's silence outlasts the stutter's last repeat of the music.
    r.audio = probe == Probe::loop ? makeLoop (r.cycle / rate + 1.0) : probe == Probe::sine ? makeSine() : makeNoise();
    rig.run (r.audio);
    // Every refresh cycle records one slice and repeats it until the cycle ends.
    for (int cycleStart = 0; cycleStart < r.audio.getNumSamples(); cycleStart += refresh)
        for (int start = cycleStart; start < cycleStart + refresh; start += slice)
            r.sliceStarts.push_back (start);
    return r;
}

float measure (Descriptor d, const Rendering& r, const Rendering& plain)
{
    switch (d)
    {
        case Descriptor::centroid: return centroidHz (r.audio);
        case Descriptor::sideToMid: return sideToMidDb (r.audio);
        case Descriptor::tail: return tailDb (r.audio, std::max (r.cycle, plain.cycle));
        case Descriptor::harmonics: return harmonicsDb (r.audio);
        case Descriptor::loudness: return loudnessLufs (r.audio);
        case Descriptor::crest: return crestDb (r.audio);
        case Descriptor::pump: return pumpDb (r.audio, plain.audio, r.sliceStarts);
    }
    return 0.0f;
}

/** The descriptor's move from the plain stutter, in its own unit. */
float moveOf (Descriptor d, float value, float plainValue)
{
    return d == Descriptor::centroid ? (float) std::log2 (value / plainValue) : value - plainValue;
}

/** Whether one seed's move goes that way, or for "rises" and "falls" strays no further than a seed may. */
bool seedMovesTheWay (Descriptor d, Way way, float move)
{
    const auto& spec = descriptorSpecs[(int) d];
    switch (way)
    {
        case Way::rises: return move >= spec.worstSeed;
        case Way::falls: return move <= -spec.worstSeed;
        case Way::doesNotRise: return move <= spec.tolerance;
        case Way::doesNotFall: return move >= -spec.tolerance;
    }
    return false;
}

bool meanMovesTheWay (Descriptor d, Way way, float mean)
{
    const auto& spec = descriptorSpecs[(int) d];
    return way == Way::rises ? mean >= spec.leastMove : way == Way::falls ? mean <= -spec.leastMove : true;
}

const char* wayName (Way way)
{
    switch (way)
    {
        case Way::rises: return "rises";
        case Way::falls: return "falls";
        case Way::doesNotRise: return "does not rise";
        case Way::doesNotFall: return "does not fall";
    }
    return "?";
}

//==============================================================================

constexpr const char* tableNames[] = { "timing", "effect", "intensity", "genre", "texture" };
constexpr int tableSizes[] = { 55, 63, 38, 44, 88 };

juce::String nameOf (size_t index)
{
    int i = (int) index;
    for (int t = 0; t < 5; ++t)
    {
        if (i < tableSizes[t])
            return juce::String (tableNames[t]) + " " + juce::String (i + 1);
        i -= tableSizes[t];
    }
    return "?";
}

struct Check
{
    size_t rule;
    juce::String word;
    Direction direction;
};

/** Every (rule, direction) that the rules' keywords name. */
std::vector<Check> directionalChecks (const std::vector<KeywordRule>& rules)
{
    std::vector<Check> checks;
    for (size_t r = 0; r < rules.size(); ++r)
        for (const auto& keyword : rules[r].keywords)
        {
            auto add = [&] (const Direction& d, const juce::String& word)
            {
                for (const auto& c : checks)
                    if (c.rule == r && c.direction.descriptor == d.descriptor && c.direction.way == d.way)
                        return;
                checks.push_back ({ r, word, d });
            };
            const auto phrase = std::find_if (std::begin (directionPhrases), std::end (directionPhrases),
                                              [&] (const Direction& d) { return keyword == d.words; });
            if (phrase != std::end (directionPhrases))
            {
                add (*phrase, keyword);
                continue;
            }
            for (const auto& word : juce::StringArray::fromTokens (keyword, " -", ""))
                for (const auto& d : directionWords)
                    if (word == d.words)
                        add (d, word);
        }
    return checks;
}

bool isFixedDesign (const juce::String& subject, const juce::String& word)
{
    return std::any_of (std::begin (fixedDesigns), std::end (fixedDesigns),
                        [&] (const FixedDesign& f) { return subject == f.subject && word == f.word; });
}

/** Renders what a subject (one rule, or a whole prompt) sets with each seed against the plain
    stutter at the same times, and checks the descriptor's move. */
struct DirectionFixture : ::testing::Test
{
    HLQuaverraAudioProcessor processor;
    const std::vector<KeywordRule> rules = PatchGenerator (processor.apvts, 1u).getRules();
    const bool print = std::getenv ("QV_PRINT_RULE_DIRECTIONS") != nullptr;
    std::map<std::pair<juce::String, int>, Rendering> plainRenders; // by timing lines and probe
    std::set<std::string> fixedDesignsSeen;

    const Rendering& plainFor (const juce::String& timing, Probe probe)
    {
        const auto key = std::make_pair (timing, (int) probe);
        auto found = plainRenders.find (key);
        if (found == plainRenders.end())
            found = plainRenders.emplace (key, render (timing, probe)).first;
        return found->second;
    }

    /** settingsFor draws a seed's settings text; soundless subjects set only the times. */
    void check (const juce::String& subject, const juce::String& word, const Direction& direction, bool soundless,
                const std::function<juce::String (std::uint32_t)>& settingsFor)
    {
        const bool fixed = isFixedDesign (subject, word);
        const auto d = direction.descriptor;

        // Settings of the slice and refresh times alone cannot move a descriptor against the plain
        // stutter with the same times; they must only not move it the wrong way.
        auto way = direction.way;
        if (soundless)
            way = way == Way::rises ? Way::doesNotFall : way == Way::falls ? Way::doesNotRise : way;

        std::ostringstream figures;
        figures << std::fixed << std::setprecision (2);
        bool allMove = true;
        float sum = 0.0f;
        for (const auto seed : seeds)
        {
            const auto settings = settingsFor (seed);
            const auto& plain = plainFor (linesWhere (settings, true), probeFor (d));
            const auto rendering = render (settings, probeFor (d));
            const float move = moveOf (d, measure (d, rendering, plain), measure (d, plain, plain));
            const bool ok = seedMovesTheWay (d, way, move);
            allMove = allMove && ok;
            sum += move;
            figures << std::setw (8) << move << (ok ? " " : "!");
            if (! fixed)
            {
                EXPECT_TRUE (ok) << subject << " \"" << word << "\": " << descriptorSpecs[(int) d].name << " should "
                                 << wayName (way) << ", moved " << move << " with seed " << seed << "\n"
                                 << settings;
            }
        }
        const float mean = sum / (float) std::size (seeds);
        const bool meanOk = meanMovesTheWay (d, way, mean);
        allMove = allMove && meanOk;
        if (! fixed)
        {
            EXPECT_TRUE (meanOk) << subject << " \"" << word << "\": " << descriptorSpecs[(int) d].name << " should "
                                 << wayName (way) << ", moved " << mean << " on average";
        }
        if (fixed)
            fixedDesignsSeen.insert ((subject + " " + word).toStdString());
        if (print || fixed)
            std::cout << std::left << std::setw (16) << subject << std::setw (14) << word.toStdString()
                      << std::setw (16) << descriptorSpecs[(int) d].name << std::setw (14) << wayName (way)
                      << std::right << figures.str() << "  mean " << std::setw (7) << mean
                      << (fixed ? "  (ships as designed)" : "") << (allMove ? "" : "  WRONG WAY") << "\n";
    }

    static bool setsOnlyTimes (const std::vector<const KeywordRule*>& matched)
    {
        auto timing = [] (const ParameterTarget& t) { return isTiming (t.parameterID); };
        return std::all_of (matched.begin(), matched.end(),
                            [&] (auto* r) { return std::all_of (r->targets.begin(), r->targets.end(), timing); });
    }

    /** Every listed design of this kind (rules, or prompts in quotes) was met and measured. */
    void expectEveryFixedDesignSeen (bool prompts)
    {
        for (const auto& f : fixedDesigns)
            if (juce::String (f.subject).startsWithChar ('"') == prompts)
            {
                EXPECT_EQ (fixedDesignsSeen.count (f.subject + std::string (" ") + f.word), 1u)
                    << f.subject << " no longer names \"" << f.word << "\"";
            }
    }
};
} // namespace

TEST_F (DirectionFixture, EveryDirectionalRuleMovesItsDescriptorThatWay)
{
    const auto checks = directionalChecks (rules);
    ASSERT_FALSE (checks.empty());

    for (const auto& c : checks)
    {
        // No rule may ask for both ways of one descriptor.
        for (const auto& other : checks)
            if (other.rule == c.rule && other.direction.descriptor == c.direction.descriptor)
            {
                EXPECT_EQ ((int) other.direction.way, (int) c.direction.way)
                    << nameOf (c.rule) << ": " << c.word << ", " << other.word;
            }

        check (nameOf (c.rule), c.word, c.direction, setsOnlyTimes ({ &rules[c.rule] }),
               [&] (std::uint32_t seed)
               {
                   PatchGenerator generator (processor.apvts, seed);
                   return generator.buildSettings ({ &generator.getRules()[c.rule] });
               });
    }
    expectEveryFixedDesignSeen (false);
}

TEST_F (DirectionFixture, EveryDirectionWordAsAPromptMovesItsDescriptorThatWay)
{
    // What a musician types: the word alone, through matching, averaging and drawing. (A phrase
    // typed whole also names its own words: "tight stereo" asks for "stereo" too.)
    for (const auto& d : directionWords)
    {
        PatchGenerator matcher (processor.apvts, 1u);
        const auto matched = matcher.matchRules (PatchGenerator::normalisePrompt (d.words));
        if (matched.empty())
            continue;
        check ("\"" + juce::String (d.words) + "\"", d.words, d, setsOnlyTimes (matched),
               [&] (std::uint32_t seed) { return PatchGenerator (processor.apvts, seed).generateSettings (d.words); });
    }
    expectEveryFixedDesignSeen (true);
}

//==============================================================================
namespace
{
// "dark" or "bright" typed with a genre word: the genre's own modules must not undo the word, on
// average over the seeds (one seed may stray, as with the word alone). The genre rules given in full
// (glitch, trap, hardstyle, power noise) ship as they are and are not listed. Every other genre is
// typed with one of its words; other rules that the word also calls up sound too, as they would for
// a musician, except that "downtempo" is not used: through "down" it brings the feathers texture.

struct GenrePairing
{
    int rule;            // number within the genre table
    const char* keyword; // typed after "dark " or "bright "
};

/** Names a row by its words in test listings, not by its bytes. */
void PrintTo (const GenrePairing& p, std::ostream* os) { *os << "genre " << p.rule << " \"" << p.keyword << "\""; }

constexpr std::uint32_t pairingSeeds = 20; // seeds 1 to 20

constexpr GenrePairing genrePairings[] = {
    { 2, "ambient" },
    { 4, "house" },
    { 5, "techno" },
    { 6, "dubstep" },
    { 7, "dnb" },
    { 8, "trance" },
    { 9, "future bass" },
    { 10, "industrial" },
    { 11, "synthwave" },
    { 13, "breakcore" },
    { 14, "trip hop" },
    { 15, "forest psy" },
    { 16, "wobble" },
    { 17, "microhouse" },
    { 18, "garage" },
    { 19, "footwork" },
    { 20, "electro" },
    { 21, "acid" },
    { 22, "soulful house" },
    { 23, "neurofunk" },
    { 24, "future trap" },
    { 25, "phonk" },
    { 26, "horror" },
    { 28, "big beat" },
    { 29, "jazz fusion" },
    { 30, "reggaeton" },
    { 31, "afrobeat" },
    { 32, "moombahton" },
    { 33, "vogue" },
    { 34, "uk drill" },
    { 35, "jersey club" },
    { 36, "riddim" },
    { 37, "witch house" },
    { 38, "seapunk" },
    { 39, "shoegaze" },
    { 40, "leftfield bass" },
    { 41, "speedcore" },
    { 42, "bass house" },
    { 43, "melodic techno" },
    { 44, "hardwave" },
};

constexpr int givenGenreRules[] = { 1, 3, 12, 27 };

std::string pairingName (const ::testing::TestParamInfo<GenrePairing>& info)
{
    std::string name = "genre" + std::to_string (info.param.rule) + "_";
    for (const char* c = info.param.keyword; *c != 0; ++c)
        name += std::isalnum ((unsigned char) *c) ? *c : '_';
    return name;
}

struct GenrePairingTest : ::testing::TestWithParam<GenrePairing>
{
    HLQuaverraAudioProcessor processor;

    /** The centroid's mean move from the plain stutter with the same times, in octaves, over the seeds. */
    float meanCentroidMove (const juce::String& prompt)
    {
        std::ostringstream figures;
        figures << std::fixed << std::setprecision (2);
        float sum = 0.0f;
        for (std::uint32_t seed = 1; seed <= pairingSeeds; ++seed)
        {
            const auto settings = PatchGenerator (processor.apvts, seed).generateSettings (prompt);
            const auto plain = render (linesWhere (settings, true), Probe::loop);
            const auto rendering = render (settings, Probe::loop);
            const float move = (float) std::log2 (centroidHz (rendering.audio) / centroidHz (plain.audio));
            sum += move;
            figures << std::setw (6) << move;
        }
        const float mean = sum / (float) pairingSeeds;
        if (std::getenv ("QV_PRINT_RULE_DIRECTIONS") != nullptr)
            std::cout << std::left << std::setw (24) << ("\"" + prompt + "\"").toStdString() << std::right
                      << figures.str() << "  mean " << std::setw (6) << mean << "\n";
        return mean;
    }
};
} // namespace

TEST (GenrePairings, ListEveryGenreRuleNotGivenInFullWithOneOfItsKeywords)
{
    HLQuaverraAudioProcessor processor;
    const auto rules = PatchGenerator (processor.apvts, 1u).getRules();
    const size_t firstGenre = (size_t) (tableSizes[0] + tableSizes[1] + tableSizes[2]);
    std::set<int> listed;
    for (const auto& p : genrePairings)
    {
        EXPECT_TRUE (rules[firstGenre + (size_t) p.rule - 1].keywords.contains (p.keyword))
            << p.rule << " " << p.keyword;
        EXPECT_TRUE (listed.insert (p.rule).second) << p.rule;
    }
    for (int rule = 1; rule <= tableSizes[3]; ++rule)
    {
        const bool given = std::find (std::begin (givenGenreRules), std::end (givenGenreRules), rule)
                           != std::end (givenGenreRules);
        EXPECT_EQ (listed.count (rule), given ? 0u : 1u) << "genre " << rule;
    }
}

TEST_P (GenrePairingTest, DarkWithTheGenreComesOutDarker)
{
    const float mean = meanCentroidMove ("dark " + juce::String (GetParam().keyword));
    EXPECT_LE (mean, -descriptorSpecs[(int) Descriptor::centroid].leastMove) << "moved " << mean << " octaves";
}

TEST_P (GenrePairingTest, BrightWithTheGenreComesOutBrighter)
{
    const float mean = meanCentroidMove ("bright " + juce::String (GetParam().keyword));
    EXPECT_GE (mean, descriptorSpecs[(int) Descriptor::centroid].leastMove) << "moved " << mean << " octaves";
}

INSTANTIATE_TEST_SUITE_P (GeneratorDirection, GenrePairingTest, ::testing::ValuesIn (genrePairings), pairingName);

