// The factory bank as a user steps through it: every preset plays at about the level of the plain
// stutter with the same timing on a full mix, never much louder on anything else, stays below full
// scale, keeps the character its name promises, every gate preset really gates, and every sweep
// changes the sound.
//
// Six kinds of generated programme material (ProgrammeMaterial.h: a dense mix, sparse drums, a bass
// groove, a voice, a pad and a percussion loop of sharp hits; four bars at 120 BPM), each at two
// input levels 12 dB apart, go through the real processor with a playing host. Loudness is BS.1770
// integrated loudness and true peak from libebur128. On the dense mix a preset plays within 3 LU of
// the plain stutter (6 LU where a gate, fade or sidechain leaves silence between hits); on the other
// kinds it may be quieter, as far as its character takes it (a phone band keeps little of a bass
// groove), but at most 6 LU louder. tools/presets/fit_trims.py fits the designs' trims to the same rule.
//
// Set QV_PRINT_PRESET_LEVELS=1 to print the whole table (and every character figure) while designing presets.
#include "ProgrammeMaterial.h"
#include "TestHelpers.h"

#include "core/FactoryPresetBank.h"
#include "engine/modules/PlatformRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace
{

using namespace qvtest::programme;

constexpr int blockSize = 512;

constexpr double levelTolerance = 3.0;   // LU from the plain stutter on the dense mix
constexpr double silenceTolerance = 6.0; // the same for presets that leave silence between hits
constexpr double mostLouder = 6.0;       // LU above the plain stutter on every other kind
constexpr double truePeakCeiling = 0.0;    // dBTP without the limiter

// Designs the bank must ship exactly as they stand, measured outside the level window (and the
// gate of "20-Gate + LP Sweep" stays open on loud sustained material). Their figures are still printed.
const std::set<std::string> fixedDesignsOutsideTolerance { "20-Gate + LP Sweep", "29-Sidechain In Space",
                                                            "39-Choppy Tape", "93-Presence Bliss" };

// Presets that keep their character at a named cost to the rule. A phone band that keeps 20 dB more
// of the mids than of the lows (and 62's phone colour) loses a dense mix's bass but keeps nearly all
// of a percussion loop's pings, so with the other kinds held at the 6 LU ceiling the mix plays up to
// this much below the plain stutter (LU). So does the Destroyer: fully driven, it lifts a quiet pad
// as far as the ceiling while a dense mix, already dense, gains less; a dry half would tame it.
const std::map<std::string, double> lowestOnTheMix {
    { "61-Dope Phone FX", -7.0 },      { "62-Stable Glitchy Rhythm", -4.5 }, { "65-Phone in a box", -5.3 },
    { "66-Far Away Phone", -6.3 },     { "68-Short Phone Pulses", -7.7 },    { "69-Phone Resonance Sweep", -6.5 },
    { "102-Broken Radio", -6.2 },      { "81-Destroyer", -4.5 },
};

using Input = Loop;

const std::vector<Input>& inputs() { return kindsAtTwoLevels(); }

using Settings = std::vector<std::pair<juce::String, float>>;

/** The settings a factory preset moves away from the processor's defaults. */
Settings presetSettings (int index)
{
    HLQuaverraAudioProcessor defaults;
    Settings s;
    auto xml = juce::parseXML (juce::String::createStringFromData (qv::FactoryPresetBank::text (index),
                                                                   (int) qv::FactoryPresetBank::size (index)));
    for (auto* e : xml->getChildIterator())
    {
        const auto id = e->getStringAttribute ("id");
        const auto value = (float) e->getDoubleAttribute ("value");
        auto* p = defaults.apvts.getParameter (id);
        if (id != "currentPresetIndex" && id != "pageNum" && p != nullptr
            && p->convertFrom0to1 (p->convertTo0to1 (value)) != p->convertFrom0to1 (p->getDefaultValue()))
            s.emplace_back (id, value);
    }
    return s;
}

bool isTiming (const juce::String& id) { return id.startsWith ("stutterTime") || id.startsWith ("refreshTime") || id.endsWith ("Sync"); }

float valueIn (const Settings& s, const juce::String& id, float otherwise)
{
    for (auto& [k, v] : s)
        if (k == id)
            return v;
    return otherwise;
}

/** The engine's slice and refresh cycle in a render, in samples. */
struct Timing
{
    int slice = 0, refresh = 0;
};

/** Plays the input through a fresh processor with these settings, transport running at 120 BPM. */
juce::AudioBuffer<float> render (const Settings& settings, const juce::AudioBuffer<float>& in, bool* limiterOn = nullptr,
                                 Timing* timing = nullptr, bool seedVinyl = false)
{
    qvtest::ProcessorRig rig (rate, blockSize);
    for (auto& [id, value] : settings)
        rig.set (id, value);
    rig.processor->prepareToPlay (rate, blockSize);
    if (seedVinyl)
        rig.processor->engine.module<qv::VinylModule>().random.setSeed (1);
    if (limiterOn != nullptr)
        *limiterOn = rig.processor->engine.isModuleActive (qv::chainIndex<qv::LimiterModule>);
    auto out = in;
    rig.run (out, blockSize);
    if (timing != nullptr)
        *timing = { rig.processor->engine.getSliceLength(), rig.processor->engine.getRefreshPeriod() };
    return out;
}

struct Row
{
    std::string preset, input;
    double offset = 0.0, truePeakDb = 0.0;
    double lowest = -levelTolerance, highest = levelTolerance; // the offsets allowed on this input
    bool limiter = false;
};

/** Loudness of the plain stutter (the timing settings alone) on one input; computed once each. */
double plainLoudness (const Settings& settings, const Input& input)
{
    static std::map<std::string, double> cache;
    Settings timing;
    std::ostringstream key;
    key << input.name;
    for (auto& s : settings)
        if (isTiming (s.first))
        {
            timing.push_back (s);
            key << ' ' << s.first << '=' << s.second;
        }
    if (! cache.count (key.str()))
        cache[key.str()] = measure (render (timing, input.audio)).lufs;
    return cache[key.str()];
}

bool leavesSilence (const Settings& s)
{
    for (auto id : { "gateMix", "gateMixRange", "fadeMix", "fadeMixRange", "sidechainMix", "sidechainMixRange" })
        if (valueIn (s, id, 0.0f) > 0.0f)
            return true;
    return false;
}

bool isDenseMix (const Input& input) { return input.name.rfind ("mix ", 0) == 0; }

Row measurePreset (int index, const Settings& settings, const Input& input)
{
    Row row { qv::FactoryPresetBank::name (index), input.name };
    const auto l = measure (render (settings, input.audio, &row.limiter));
    row.offset = l.lufs - plainLoudness (settings, input);
    row.truePeakDb = l.truePeakDb;
    const double tolerance = leavesSilence (settings) ? silenceTolerance : levelTolerance;
    row.lowest = isDenseMix (input) ? -tolerance : -HUGE_VAL;
    row.highest = isDenseMix (input) ? tolerance : mostLouder;
    if (auto a = lowestOnTheMix.find (row.preset); a != lowestOnTheMix.end() && isDenseMix (input))
        row.lowest = std::min (row.lowest, a->second);
    return row;
}

std::string describe (const Row& r)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision (1) << std::left << std::setw (32) << r.preset << std::setw (12) << r.input
      << " offset " << std::showpos << std::setw (6) << r.offset << " LU (";
    if (std::isfinite (r.lowest))
        s << "within " << std::noshowpos << r.highest;
    else
        s << "at most " << r.highest;
    s << "), true peak " << std::showpos << r.truePeakDb << " dBTP" << (r.limiter ? ", limiter on" : "");
    return s.str();
}

bool levelOk (const Row& r) { return r.offset >= r.lowest && r.offset <= r.highest; }
bool peakOk (const Row& r) { return r.limiter || r.truePeakDb <= truePeakCeiling; }

/** How a gate preset's gate acts: the shares of 10 ms windows, among those where the same preset
    with its gate held open sounds, in which the gate holds the sound 10 dB or more down (closed)
    and within 3 dB of it (open). */
struct GateShares
{
    double closed = 0.0, open = 0.0;
};

GateShares gateShares (Settings settings, const Input& input)
{
    const auto gated = render (settings, input.audio);
    // The lowest threshold (set last, so it wins) opens the gate for anything above -60 dBFS
    // and keeps its gains.
    settings.emplace_back ("gateThreshold", -60.0f);
    settings.emplace_back ("gateThresholdRange", -60.0f);
    const auto ungated = render (settings, input.audio);

    constexpr int window = 441;
    auto rms = [] (const juce::AudioBuffer<float>& b, int start)
    { return std::hypot (b.getRMSLevel (0, start, window), b.getRMSLevel (1, start, window)); };
    double loudest = 0.0;
    for (int start = 0; start + window <= loopSamples; start += window)
        loudest = std::max (loudest, (double) rms (ungated, start));

    int sounding = 0, closed = 0, open = 0;
    for (int start = 0; start + window <= loopSamples; start += window)
    {
        const double without = rms (ungated, start), with = rms (gated, start);
        if (without < loudest * 0.01) // 40 dB below the loudest window: nothing to gate
            continue;
        ++sounding;
        closed += with <= without * 0.316;
        open += with >= without * 0.708;
    }
    return { closed / (double) std::max (1, sounding), open / (double) std::max (1, sounding) };
}

bool usesGate (const Settings& s) { return valueIn (s, "gateMix", 0.0f) > 0.0f || valueIn (s, "gateMixRange", 0.0f) > 0.0f; }

constexpr double minClosedShare = 0.1, minOpenShare = 0.1;

// One test per input, so that they can run side by side.
class FactoryPresetLevelsOnInput : public ::testing::TestWithParam<int>
{
};

TEST_P (FactoryPresetLevelsOnInput, EveryPresetPlaysAtTheLevelOfThePlainStutterWithoutClipping)
{
    const auto& input = inputs()[(size_t) GetParam()];
    const bool printAll = std::getenv ("QV_PRINT_PRESET_LEVELS") != nullptr;
    for (int index = 0; index < qv::FactoryPresetBank::count(); ++index)
    {
        const auto r = measurePreset (index, presetSettings (index), input);
        if (printAll)
            std::cout << (levelOk (r) && peakOk (r) ? "   " : "!! ") << describe (r) << '\n';
        if (fixedDesignsOutsideTolerance.count (r.preset) == 0)
        {
            EXPECT_TRUE (levelOk (r) && peakOk (r)) << describe (r);
        }
    }
}

TEST_P (FactoryPresetLevelsOnInput, EveryGatePresetOpensAndCloses)
{
    const auto& input = inputs()[(size_t) GetParam()];
    int gatePresets = 0;
    for (int index = 0; index < qv::FactoryPresetBank::count(); ++index)
    {
        const auto settings = presetSettings (index);
        if (! usesGate (settings))
            continue;
        ++gatePresets;
        const auto shares = gateShares (settings, input);
        std::ostringstream figures;
        figures << qv::FactoryPresetBank::name (index) << " on " << input.name << ": closed in " << shares.closed * 100.0
                << " %, open in " << shares.open * 100.0 << " % of the sounding time";
        if (fixedDesignsOutsideTolerance.count (qv::FactoryPresetBank::name (index)) == 0)
            EXPECT_TRUE (shares.closed >= minClosedShare && shares.open >= minOpenShare) << figures.str();
        else if (shares.closed < minClosedShare || shares.open < minOpenShare)
            std::cout << figures.str() << '\n';
    }
    EXPECT_GE (gatePresets, 10);
}

INSTANTIATE_TEST_SUITE_P (FactoryPresetLevels, FactoryPresetLevelsOnInput,
                          ::testing::Range (0, countAtTwoLevels()),
                          [] (const auto& info)
                          {
                              auto name = juce::String (nameAtTwoLevels (info.param))
                                              .replace (" -12 dB", "Minus12dB")
                                              .replace (" 0 dB", "FullLevel");
                              return name.toStdString();
                          });

TEST (FactoryPresetLevels, ThePlainStutterMeasuresAtTheLevelOfItsInput)
{
    // The yardstick itself: a loop played as one long slice is as loud as the loop, and the
    // loops leave headroom below full scale.
    for (auto& input : inputs())
    {
        SCOPED_TRACE (input.name);
        const auto in = measure (input.audio);
        const auto out = measure (render ({ { "stutterTimeBpm", 22.0f }, { "refreshTimeBpm", 22.0f } }, input.audio));
        EXPECT_NEAR (out.lufs, in.lufs, 0.5);
        EXPECT_LE (in.truePeakDb, -0.9);
    }
}


/** One design of the bank, read once. */
const Settings& bankSettings (int number)
{
    static std::map<int, Settings> read;
    if (! read.count (number))
        read[number] = presetSettings (number - 1);
    return read[number];
}

/** Presets whose limiter follows a gate, fade, sidechain or tremolo: it must catch peaks, not the cut. */
std::vector<int> presetsWithALimiterAfterACut()
{
    std::vector<int> numbers;
    for (int index = 0; index < qv::FactoryPresetBank::count(); ++index)
    {
        const auto& s = bankSettings (index + 1);
        auto on = [&s] (const char* module)
        {
            const juce::String m (module);
            return valueIn (s, m + "Mix", 0.0f) > 0.0f || valueIn (s, m + "MixRange", 0.0f) > 0.0f;
        };
        if (on ("limiter") && (on ("gate") || on ("fade") || on ("sidechain") || on ("tremolo")))
            numbers.push_back (index + 1);
    }
    return numbers;
}

//==============================================================================
// Character: what each preset is named for, measured against the plain stutter with the same timing.

/** The test signals of the character table. */
enum class Signal
{
    drone,   // 55 Hz and its harmonics to 15 kHz, -6 dBFS
    sine6,   // 440 Hz at -6 dBFS
    sine18,  // 440 Hz at -18 dBFS
    denseMix // the dense mix at full level
};

const juce::AudioBuffer<float>& signalAudio (Signal s)
{
    static const auto sineAt6 = sine (440.0, -6.0f), sineAt18 = sine (440.0, -18.0f);
    switch (s)
    {
        case Signal::drone:
            return harmonicDrone();
        case Signal::sine6:
            return sineAt6;
        case Signal::sine18:
            return sineAt18;
        case Signal::denseMix:
            break;
    }
    return kinds().front().audio;
}

/** A render with the shared random source and the vinyl's own restarted, so that two renders of
    the same chain (with and without one module) draw the same dither and noise. */
juce::AudioBuffer<float> renderSeeded (const Settings& settings, Signal s, Timing* timing = nullptr)
{
    qv::seedPlatformRand (1);
    return render (settings, signalAudio (s), nullptr, timing, true);
}

Settings timingOf (const Settings& settings)
{
    Settings timing;
    for (auto& s : settings)
        if (isTiming (s.first))
            timing.push_back (s);
    return timing;
}

Settings with (Settings settings, std::initializer_list<std::pair<const char*, float>> changes)
{
    for (auto& [id, value] : changes)
        settings.emplace_back (id, value); // set after the design's own value, so it wins
    return settings;
}

double toDb (double ratio) { return 10.0 * std::log10 (std::max (ratio, 1.0e-12)); }

std::vector<double> spectrumOf (const juce::AudioBuffer<float>& b) { return powerSpectrum (b, 0, b.getNumSamples()); }

/** How much more of band a than of band b the preset keeps, each against the plain stutter (dB). */
double bandOverBand (const Settings& settings, Signal s, double aLow, double aHigh, double bLow, double bHigh)
{
    const auto preset = spectrumOf (renderSeeded (settings, s)), plain = spectrumOf (renderSeeded (timingOf (settings), s));
    return toDb (bandPower (preset, aLow, aHigh) / bandPower (plain, aLow, aHigh))
           - toDb (bandPower (preset, bLow, bHigh) / bandPower (plain, bLow, bHigh));
}

/** The harmonics (660 Hz to 20 kHz) of a 440 Hz sine against its fundamental (330 to 550 Hz), in
    dB. The plain stutter's own splice sidebands stay more than 30 dB below its fundamental. */
double harmonicsOverFundamental (const Settings& settings, Signal s)
{
    const auto p = spectrumOf (renderSeeded (settings, s));
    return toDb (bandPower (p, 660.0, 20000.0) / bandPower (p, 330.0, 550.0));
}

/** The share of the power above a frequency, against the plain stutter's share on the same signal (dB). */
double shareAbove (const Settings& settings, Signal s, double hz)
{
    auto share = [hz] (const std::vector<double>& p) { return bandPower (p, hz, 20000.0) / bandPower (p, 20.0, 20000.0); };
    return toDb (share (spectrumOf (renderSeeded (settings, s)))) - toDb (share (spectrumOf (renderSeeded (timingOf (settings), s))));
}

/** How much brighter the end of every slice plays than its start: the share of the power above a
    frequency in the last third of each slice against that in its first third, each against the
    plain stutter at the same places, over all the slices (dB). The de-click ramps at the slices'
    ends are left out. On a steady signal only the preset's own motion moves it: the dense mix's
    hits would brighten a fixed exciter's share as they decay. */
double brighteningOverEachSlice (const Settings& settings, Signal s, double hz)
{
    Timing t;
    const auto preset = renderSeeded (settings, s, &t), plain = renderSeeded (timingOf (settings), s);
    constexpr int order = 10; // 23 ms windows: several to each third of a slice
    const int ramp = (int) (0.015 * rate), third = t.slice / 3;
    std::vector<double> early[2], late[2]; // the preset's, then the plain stutter's
    auto add = [] (std::vector<double>& sum, const std::vector<double>& p)
    {
        sum.resize (p.size());
        for (size_t k = 0; k < p.size(); ++k)
            sum[k] += p[k];
    };
    for (int cycle = 0; t.slice > 0 && cycle + t.refresh <= preset.getNumSamples(); cycle += t.refresh)
        for (int start = cycle; start + t.slice <= cycle + t.refresh; start += t.slice)
            for (int k = 0; k < 2; ++k)
            {
                const auto& b = k == 0 ? preset : plain;
                add (early[k], powerSpectrum (b, start + ramp, start + third, order));
                add (late[k], powerSpectrum (b, start + t.slice - third, start + t.slice - ramp, order));
            }
    if (early[0].empty())
        return -HUGE_VAL;
    auto share = [hz] (const std::vector<double>& p) { return bandPower (p, hz, 20000.0) / bandPower (p, 20.0, 20000.0); };
    return toDb (share (late[0]) / share (late[1])) - toDb (share (early[0]) / share (early[1]));
}

/** How deep a gate, fade, sidechain or tremolo cuts: over 10 ms windows, the spread between the
    loud and the quiet tenth of the preset's gain against the plain stutter (dB, gains floored at -60 dB). */
double depth (const Settings& settings, Signal s)
{
    const auto preset = renderSeeded (settings, s), plain = renderSeeded (timingOf (settings), s);
    constexpr int window = 441;
    auto rms = [] (const juce::AudioBuffer<float>& b, int start)
    { return std::hypot (b.getRMSLevel (0, start, window), b.getRMSLevel (1, start, window)); };
    std::vector<double> plainLevels;
    for (int start = 0; start + window <= plain.getNumSamples(); start += window)
        plainLevels.push_back (rms (plain, start));
    auto sorted = plainLevels;
    std::sort (sorted.begin(), sorted.end());
    const double sounding = 0.3 * sorted[sorted.size() / 2]; // leave out the splices' ramps
    std::vector<double> gains;
    for (int start = 0, w = 0; start + window <= plain.getNumSamples(); start += window, ++w)
        if (plainLevels[(size_t) w] > sounding)
            gains.push_back (std::max (-60.0, 20.0 * std::log10 (std::max (1.0e-9, (double) rms (preset, start)) / plainLevels[(size_t) w])));
    std::sort (gains.begin(), gains.end());
    return gains[gains.size() * 9 / 10] - gains[gains.size() / 10];
}

/** How much one module adds: the render minus the same design without that module, against the
    render without it (dB). */
double moduleShare (const Settings& settings, Signal s, const char* followId)
{
    auto withIt = renderSeeded (settings, s);
    const auto without = renderSeeded (with (settings, { { followId, 2.0f } }), s);
    double added = 0.0, rest = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < withIt.getNumSamples(); ++i)
        {
            const double d = withIt.getSample (ch, i) - without.getSample (ch, i);
            added += d * d;
            rest += (double) without.getSample (ch, i) * without.getSample (ch, i);
        }
    return toDb (added / rest);
}

/** One row of the character table: presets (by number), what is measured, and the least figure allowed. */
struct CharacterRow
{
    const char* name; // the test's name
    std::vector<int> presets; // empty: every preset whose limiter follows a cut
    std::function<double (const Settings&)> descriptor;
    const char* what;
    double atLeast;
};

auto phoneBand() { return [] (const Settings& s) { return bandOverBand (s, Signal::drone, 500, 2500, 55, 300); }; }
auto lowCut() { return [] (const Settings& s) { return bandOverBand (s, Signal::drone, 500, 5000, 55, 165); }; }
auto harmonicsAt (Signal s) { return [s] (const Settings& settings) { return harmonicsOverFundamental (settings, s); }; }
auto airAbove (double hz) { return [hz] (const Settings& s) { return shareAbove (s, Signal::denseMix, hz); }; }
auto cutDepth() { return [] (const Settings& s) { return depth (s, Signal::drone); }; }

/** The character table. The rows named after one preset hold designs that a stricter level rule
    once watered down to at most 3 dB less than the design before it ("figure - 3.0"): those figures
    were measured once with these same measures from the designs of commit e76d7f3, before the level
    fitting of the bank. */
const std::vector<CharacterRow>& characterTable()
{
    static const std::vector<CharacterRow> rows = {
        { "PhoneAndRadioBand", { 61, 65, 66, 68, 69, 102 }, phoneBand(), "500-2500 Hz over 55-300 Hz on the drone", 20.0 },
        { "HighPassLowCut", { 51, 55, 57 }, lowCut(), "0.5-5 kHz over 55-165 Hz on the drone", 15.0 },
        { "HighPassDownSweepLowCut", { 53 }, lowCut(), "0.5-5 kHz over 55-165 Hz on the drone", 12.0 },
        { "DriveHarmonics", { 81, 83, 84, 86 }, harmonicsAt (Signal::sine6), "harmonics over the fundamental, 440 Hz at -6 dBFS", -3.0 },
        { "DriveHarmonicsOfAQuietSine", { 82 }, harmonicsAt (Signal::sine18), "harmonics over the fundamental, 440 Hz at -18 dBFS", -10.0 },
        { "HarshKeepsItsTop", { 84 }, airAbove (4000.0), "share above 4 kHz on the dense mix", -3.0 },
        // At most 3 dB weaker than the design at e76d7f3.
        { "PhoneColour62", { 62 }, phoneBand(), "500-2500 Hz over 55-300 Hz on the drone", 14.7 - 3.0 },
        { "PhoneColour67", { 67 }, phoneBand(), "500-2500 Hz over 55-300 Hz on the drone", 4.5 - 3.0 },
        { "PhoneColour74", { 74 }, phoneBand(), "500-2500 Hz over 55-300 Hz on the drone", 10.1 - 3.0 },
        { "Drive87", { 87 }, harmonicsAt (Signal::sine6), "harmonics over the fundamental, 440 Hz at -6 dBFS", -12.6 - 3.0 },
        { "Drive88", { 88 }, harmonicsAt (Signal::sine6), "harmonics over the fundamental, 440 Hz at -6 dBFS", -10.7 - 3.0 },
        { "Drive89", { 89 }, harmonicsAt (Signal::sine6), "harmonics over the fundamental, 440 Hz at -6 dBFS", -20.0 - 3.0 },
        { "MetallicComb105", { 105 }, [] (const Settings& s) { return moduleShare (s, Signal::drone, "flangerFollow"); },
          "the flanger's comb against the same design without it, on the drone", -5.6 - 3.0 },
        { "Resonance11", { 11 }, [] (const Settings& s) { return bandOverBand (s, Signal::drone, 400, 3000, 55, 300); },
          "the swept 400-3000 Hz over 55-300 Hz on the drone", 5.8 - 3.0 },
        { "Ducking27", { 27 }, cutDepth(), "ducking depth on the drone", 26.5 - 3.0 },
        { "Exciter91", { 91 }, airAbove (8000.0), "share above 8 kHz on the dense mix", 10.7 - 3.0 },
        { "Exciter92", { 92 }, airAbove (10000.0), "share above 10 kHz on the dense mix", 8.1 - 3.0 },
        { "Exciter94", { 94 }, airAbove (5000.0), "share above 5 kHz on the dense mix", 11.5 - 3.0 },
        { "Exciter95", { 95 }, airAbove (5000.0), "share above 5 kHz on the dense mix", 8.6 - 3.0 },
        { "EverySliceGrowsBrighter94", { 94 }, [] (const Settings& s) { return brighteningOverEachSlice (s, Signal::drone, 4000.0); },
          "share above 4 kHz in each slice's last third over its first, on the drone", 5.0 },
        { "Exciter96", { 96 }, airAbove (6000.0), "share above 6 kHz on the dense mix", 11.7 - 3.0 },
        { "Exciter97", { 97 }, airAbove (4000.0), "share above 4 kHz on the dense mix", 14.5 - 3.0 },
        { "Exciter98", { 98 }, airAbove (9000.0), "share above 9 kHz on the dense mix", 2.7 - 3.0 },
        { "Exciter99", { 99 }, airAbove (7000.0), "share above 7 kHz on the dense mix", -4.2 - 3.0 },
        { "Exciter100", { 100 }, airAbove (3000.0), "share above 3 kHz on the dense mix", 12.8 - 3.0 },
        // A limiter that only catches peaks keeps the cut it follows within 3 dB of the same design without it.
        { "LimiterKeepsTheCut", {},
          [] (const Settings& s) { return depth (s, Signal::drone) - depth (with (s, { { "limiterFollow", 2.0f } }), Signal::drone); },
          "cut depth on the drone, with the limiter less without it", -3.0 },
    };
    return rows;
}

class FactoryPresetCharacter : public ::testing::TestWithParam<int>
{
};

TEST_P (FactoryPresetCharacter, KeepsWhatItsNamePromises)
{
    const auto& row = characterTable()[(size_t) GetParam()];
    const bool printAll = std::getenv ("QV_PRINT_PRESET_LEVELS") != nullptr;
    const auto presets = row.presets.empty() ? presetsWithALimiterAfterACut() : row.presets;
    ASSERT_FALSE (presets.empty());
    for (int number : presets)
    {
        const auto figure = row.descriptor (bankSettings (number));
        std::ostringstream text;
        text << std::fixed << std::setprecision (1) << "CHARACTER " << row.name << ' '
             << qv::FactoryPresetBank::name (number - 1) << ": " << row.what << ' ' << std::showpos << figure
             << " dB (at least " << row.atLeast << ")";
        if (printAll)
            std::cout << text.str() << '\n';
        EXPECT_GE (figure, row.atLeast) << text.str();
    }
}

INSTANTIATE_TEST_SUITE_P (FactoryPresetCharacters, FactoryPresetCharacter,
                          ::testing::Range (0, (int) characterTable().size()),
                          [] (const auto& info) { return std::string (characterTable()[(size_t) info.param].name); });

TEST (FactoryPresetCharacters, TheYardsticksMeasureNothingOnThePlainStutter)
{
    // The plain stutter keeps every band as it is, adds no harmonics to a sine and cuts nothing.
    const Settings plain { { "stutterTimeBpm", 13.0f } };
    EXPECT_NEAR (bandOverBand (plain, Signal::drone, 500, 2500, 55, 300), 0.0, 0.1);
    EXPECT_NEAR (shareAbove (plain, Signal::denseMix, 4000.0), 0.0, 0.1);
    EXPECT_LT (harmonicsOverFundamental (plain, Signal::sine6), -30.0);
    EXPECT_LT (depth (plain, Signal::drone), 0.5);
    // and sees a real cut and a real drive.
    EXPECT_GT (bandOverBand (with (plain, { { "hipassFreq", 1000.0f }, { "hipassFreqRange", 1000.0f }, { "hipassMix", 100.0f }, { "hipassMixRange", 100.0f } }),
                             Signal::drone, 500, 5000, 55, 165), 30.0);
    EXPECT_GT (harmonicsOverFundamental (with (plain, { { "distortionDrive", 100.0f }, { "distortionDriveRange", 100.0f }, { "distortionMix", 100.0f }, { "distortionMixRange", 100.0f } }),
                                         Signal::sine6), -10.0);
    EXPECT_GT (depth (with (plain, { { "gateMix", 100.0f }, { "gateMixRange", 100.0f }, { "gateThreshold", -30.0f }, { "gateThresholdRange", 0.0f } }),
                      Signal::drone), 15.0);
}

TEST (FactoryPresetCharacters, EverySweepChangesTheSound)
{
    // A sweep on a setting whose end value the sound never reads (the exciter's amount, the
    // reverb's tail, pre-delay and diffusion) promises motion that never comes: holding each sweep
    // at its start value must change what the dense mix plays.
    HLQuaverraAudioProcessor defaults;
    const auto applied = [&defaults] (const Settings& s, const juce::String& id)
    {
        auto* p = defaults.apvts.getParameter (id);
        return p->convertFrom0to1 (p->convertTo0to1 (valueIn (s, id, p->convertFrom0to1 (p->getDefaultValue()))));
    };
    constexpr double leastChange = -60.0; // dB of the designed render's power
    int sweeps = 0;
    for (int index = 0; index < qv::FactoryPresetBank::count(); ++index)
    {
        const std::string name = qv::FactoryPresetBank::name (index);
        const auto& settings = bankSettings (index + 1);
        std::optional<juce::AudioBuffer<float>> designed;
        for (const auto& spec : qv::parameterSpecs)
        {
            const juce::String endId (spec.id);
            if (! endId.endsWith ("Range"))
                continue;
            const auto startId = endId.dropLastCharacters (5);
            const float start = applied (settings, startId), end = applied (settings, endId);
            if (start == end)
                continue;
            ++sweeps;
            if (! designed)
                designed = renderSeeded (settings, Signal::denseMix);
            auto heldSettings = settings;
            heldSettings.emplace_back (endId, start); // set last, so it wins
            const auto held = renderSeeded (heldSettings, Signal::denseMix);
            double difference = 0.0, power = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < held.getNumSamples(); ++i)
                {
                    const double d = designed->getSample (ch, i);
                    difference += (d - held.getSample (ch, i)) * (d - held.getSample (ch, i));
                    power += d * d;
                }
            const double change = toDb (difference / power);
            if (std::getenv ("QV_PRINT_PRESET_LEVELS") != nullptr)
                std::cout << "SWEEP " << name << ' ' << startId << ' ' << start << " -> " << end << ": " << change << " dB\n";
            EXPECT_GT (change, leastChange) << name << ": " << startId << " sweeps from " << start << " to " << end
                                            << ", but held at its start the sound changes by only " << change << " dB";
        }
    }
    EXPECT_GE (sweeps, 40);
}

// For designing presets: QV_PRESET=<number> QV_CHANGES="id=value,id=value" prints that preset's
// offsets, peaks, gate shares and character figures with those settings changed (run with --gtest_also_run_disabled_tests).
// tools/presets/fit_trims.py reads its LEVEL lines.
TEST (FactoryPresetLevels, DISABLED_MeasureOnePresetWithChanges)
{
    const char* number = std::getenv ("QV_PRESET");
    ASSERT_NE (number, nullptr);
    const int index = std::atoi (number) - 1;
    ASSERT_TRUE (index >= 0 && index < qv::FactoryPresetBank::count());
    auto settings = presetSettings (index);
    const char* changesText = std::getenv ("QV_CHANGES");
    for (auto& change : juce::StringArray::fromTokens (changesText != nullptr ? changesText : "", ",", ""))
    {
        const auto id = change.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = change.fromFirstOccurrenceOf ("=", false, false).getFloatValue();
        if (id.isEmpty())
            continue;
        bool found = false;
        for (auto& s : settings)
            if (s.first == id)
                {
                s.second = value;
                found = true;
            }
        if (! found)
            settings.emplace_back (id, value);
    }
    for (auto& input : inputs())
    {
        const auto r = measurePreset (index, settings, input);
        std::cout << "LEVEL " << r.input << " | " << r.offset << " | " << r.truePeakDb << " | " << r.lowest << " | "
                  << r.highest << " | " << (r.limiter ? "limiter" : "-") << '\n';
    }
    if (usesGate (settings))
        for (auto& input : inputs())
        {
            const auto shares = gateShares (settings, input);
            std::cout << "GATE " << input.name << " | " << shares.closed << " | " << shares.open << '\n';
        }
    const auto limited = presetsWithALimiterAfterACut();
    for (auto& row : characterTable())
    {
        const auto& presets = row.presets.empty() ? limited : row.presets;
        if (std::find (presets.begin(), presets.end(), index + 1) != presets.end())
            std::cout << "CHARACTER " << row.name << " | " << row.descriptor (settings) << " | " << row.atLeast << '\n';
    }
}

} // namespace
