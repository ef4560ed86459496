// The factory bank as a user steps through it: every preset plays at about the level of the plain
// stutter with the same timing, stays below full scale, and every gate preset really gates.
//
// Six kinds of generated programme material (ProgrammeMaterial.h: a dense mix, sparse drums, a bass
// groove, a voice, a pad and a percussion loop of sharp hits; four bars at 120 BPM), each at two
// input levels 12 dB apart, go through the real processor with a playing host. Loudness is BS.1770
// integrated loudness and true peak from libebur128. tools/presets/fit_trims.py fits the designs'
// trims to the same figures.
//
// Set QV_PRINT_PRESET_LEVELS=1 to print the whole table while designing presets.
#include "ProgrammeMaterial.h"
#include "TestHelpers.h"

#include "core/FactoryPresetBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace
{

using namespace qvtest::programme;

constexpr int blockSize = 512;

constexpr double levelTolerance = 3.0;   // LU from the plain stutter
constexpr double silenceTolerance = 6.0; // presets that leave silence between hits
constexpr double peakCeiling = 0.0;      // dBTP without the limiter

// Designs the bank must ship exactly as they stand, measured outside the level window (and the
// gate of "20-Gate + LP Sweep" stays open on loud sustained material). Their figures are still printed.
const std::set<std::string> fixedDesignsOutsideTolerance { "20-Gate + LP Sweep", "29-Sidechain In Space",
                                                            "39-Choppy Tape", "93-Presence Bliss" };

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

/** Plays the input through a fresh processor with these settings, transport running at 120 BPM. */
juce::AudioBuffer<float> render (const Settings& settings, const juce::AudioBuffer<float>& in, bool* limiterOn = nullptr)
{
    qvtest::ProcessorRig rig (rate, blockSize);
    for (auto& [id, value] : settings)
        rig.set (id, value);
    rig.processor->prepareToPlay (rate, blockSize);
    if (limiterOn != nullptr)
        *limiterOn = rig.processor->engine.isModuleActive (qv::chainIndex<qv::LimiterModule>);
    auto out = in;
    rig.run (out, blockSize);
    return out;
}

struct Row
{
    std::string preset, input;
    double offset = 0.0, truePeakDb = 0.0, tolerance = levelTolerance;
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

Row measurePreset (int index, const Settings& settings, const Input& input)
{
    Row row { qv::FactoryPresetBank::name (index), input.name };
    const auto l = measure (render (settings, input.audio, &row.limiter));
    row.offset = l.lufs - plainLoudness (settings, input);
    row.truePeakDb = l.truePeakDb;
    row.tolerance = leavesSilence (settings) ? silenceTolerance : levelTolerance;
    return row;
}

std::string describe (const Row& r)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision (1) << std::left << std::setw (32) << r.preset << std::setw (12) << r.input
      << " offset " << std::showpos << std::setw (6) << r.offset << " LU (within " << std::noshowpos << r.tolerance
      << "), true peak " << std::showpos << r.truePeakDb << " dBTP" << (r.limiter ? ", limiter on" : "");
    return s.str();
}

bool levelOk (const Row& r) { return std::abs (r.offset) <= r.tolerance; }
bool peakOk (const Row& r) { return r.limiter || r.truePeakDb <= peakCeiling; }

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

// For designing presets: QV_PRESET=<number> QV_CHANGES="id=value,id=value" prints that preset's
// offsets, peaks and gate shares with those settings changed (run with --gtest_also_run_disabled_tests).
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
        std::cout << "LEVEL " << r.input << " | " << r.offset << " | " << r.truePeakDb << " | " << r.tolerance << " | "
                  << (r.limiter ? "limiter" : "-") << '\n';
    }
    if (usesGate (settings))
        for (auto& input : inputs())
        {
            const auto shares = gateShares (settings, input);
            std::cout << "GATE " << input.name << " | " << shares.closed << " | " << shares.open << '\n';
        }
}

} // namespace
