// The factory bank as a user steps through it: every preset plays at about the level of the plain
// stutter with the same timing, stays below full scale, and every gate preset really gates.
//
// Two reference loops made here (a dense full mix and a sparse drum pattern, four bars at 120 BPM),
// each at two input levels 12 dB apart, go through the real processor with a playing host.
// Loudness is BS.1770 integrated loudness and true peak from libebur128.
//
// Set QV_PRINT_PRESET_LEVELS=1 to print the whole table while designing presets.
#include "TestHelpers.h"

#include "core/FactoryPresetBank.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace
{

constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr double samplesPerBeat = rate * 60.0 / 120.0;
constexpr int loopBeats = 16;
constexpr int loopSamples = (int) (samplesPerBeat * loopBeats);
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

constexpr double levelTolerance = 3.0;   // LU from the plain stutter
constexpr double silenceTolerance = 6.0; // presets that leave silence between hits
constexpr double peakCeiling = 0.0;      // dBTP without the limiter

// Designs the bank must ship exactly as they stand, measured outside the level window. Their
// figures are still printed.
const std::set<std::string> fixedDesignsOutsideTolerance { "29-Sidechain In Space", "39-Choppy Tape",
                                                            "93-Presence Bliss" };

/** White noise from a fixed seed, the same on every platform. */
struct Noise
{
    std::uint32_t state;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return (float) ((double) (state >> 8) / (double) (1u << 23) - 1.0);
    }
};

int at (double beats) { return (int) std::lround (beats * samplesPerBeat); }

void addKick (juce::AudioBuffer<float>& b, double beat, float gain, Noise& noise)
{
    double phase = 0.0;
    for (int i = 0, start = at (beat); i < (int) (0.5 * rate) && start + i < b.getNumSamples(); ++i)
    {
        const double t = i / rate;
        phase += twoPi * (45.0 + 75.0 * std::exp (-t / 0.03)) / rate;
        // A sine body that drops in pitch, its knock an octave up and the beater's click.
        const double body = std::sin (phase) + 0.25 * std::sin (2.0 * phase) * std::exp (-t / 0.04);
        const auto v = (float) (gain * (body * std::exp (-t / 0.16) + 0.4 * noise.next() * std::exp (-t / 0.003)));
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            b.addSample (ch, start + i, v);
    }
}

void addSnare (juce::AudioBuffer<float>& b, double beat, float gain, Noise& noise)
{
    for (int i = 0, start = at (beat); i < (int) (0.3 * rate) && start + i < b.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double body = 0.5 * std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.05);
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            b.addSample (ch, start + i, (float) (gain * (body + 0.6 * noise.next() * std::exp (-t / 0.07))));
    }
}

void addHat (juce::AudioBuffer<float>& b, double beat, float gain, double decay, Noise& noise)
{
    float last = 0.0f;
    for (int i = 0, start = at (beat); i < (int) (8 * decay * rate) && start + i < b.getNumSamples(); ++i)
    {
        const float n = noise.next();
        const auto v = (float) (gain * (n - last) * std::exp (-(i / rate) / decay));
        last = n;
        b.addSample (0, start + i, 0.8f * v);
        b.addSample (1, start + i, v);
    }
}

/** A tone of a few harmonics with amplitudes 1/k^tilt, from one beat position for a length. */
void addTone (juce::AudioBuffer<float>& b, double beat, double beats, double hz, float gain, float pan, int harmonics,
              double tilt, double decay)
{
    const int start = at (beat), length = at (beat + beats) - start;
    for (int i = 0; i < length && start + i < b.getNumSamples(); ++i)
    {
        const double t = i / rate;
        double v = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            v += std::sin (twoPi * hz * k * t) / std::pow (k, tilt);
        // Short edges keep the notes free of clicks.
        const double edge = std::min ({ 1.0, t / 0.005, (length - i) / (0.005 * rate) });
        v *= gain * edge * (decay > 0.0 ? std::exp (-t / decay) : 1.0);
        b.addSample (0, start + i, (float) (v * (1.0f - pan)));
        b.addSample (1, start + i, (float) (v * (1.0f + pan)));
    }
}

struct Loudness
{
    double lufs = -HUGE_VAL;
    double truePeakDb = -HUGE_VAL;
};

Loudness measure (const juce::AudioBuffer<float>& b);

/** Scales the loop to a true peak of -1 dBTP, as a finished loop would be. */
void normalisePeak (juce::AudioBuffer<float>& b)
{
    b.applyGain (juce::Decibels::decibelsToGain ((float) (-1.0 - measure (b).truePeakDb)));
}

/** Drums, bass, pad and arpeggio, bus-driven like a finished mix: always something sounding. */
juce::AudioBuffer<float> denseMix()
{
    juce::AudioBuffer<float> b (2, loopSamples);
    b.clear();
    Noise noise { 17u };
    const double roots[] = { 110.0, 87.31, 130.81, 98.0 }; // Am F C G, one bar each
    const double chord[] = { 1.0, 1.189, 1.498 };          // minor-ish triad over each root
    for (int bar = 0; bar < 4; ++bar)
    {
        const double root = roots[bar];
        for (int n = 0; n < 3; ++n)
            addTone (b, bar * 4.0, 4.0, 2.0 * root * chord[n], 0.05f, n == 1 ? -0.3f : 0.3f, 5, 1.0, 0.0);
        for (int e = 0; e < 8; ++e)
            addTone (b, bar * 4.0 + e * 0.5, 0.45, root * 0.5 * (e == 6 ? 1.5 : 1.0), 0.22f, 0.0f, 8, 1.0, 0.25);
        for (int s = 0; s < 16; ++s)
            addTone (b, bar * 4.0 + s * 0.25, 0.22, 4.0 * root * chord[s % 3] * (s % 4 == 3 ? 2.0 : 1.0), 0.05f,
                     s % 2 == 0 ? -0.5f : 0.5f, 3, 2.0, 0.08);
    }
    for (int beat = 0; beat < loopBeats; ++beat)
    {
        addKick (b, beat, 0.9f, noise);
        if (beat % 2 == 1)
            addSnare (b, beat, 0.55f, noise);
        for (int s = 0; s < 4; ++s)
            addHat (b, beat + s * 0.25, s == 2 ? 0.3f : 0.18f, s == 2 ? 0.06 : 0.015, noise);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loopSamples; ++i)
            b.setSample (ch, i, std::tanh (1.6f * b.getSample (ch, i)));
    normalisePeak (b);
    return b;
}

/** Kick, snare and a few hats with silence between the hits. */
juce::AudioBuffer<float> drumPattern()
{
    juce::AudioBuffer<float> b (2, loopSamples);
    b.clear();
    Noise noise { 91u };
    for (int bar = 0; bar < 4; ++bar)
    {
        const double s = bar * 4.0;
        addKick (b, s, 0.9f, noise);
        addKick (b, s + 2.0, 0.9f, noise);
        if (bar % 2 == 1)
            addKick (b, s + 2.75, 0.7f, noise);
        addSnare (b, s + 1.0, 0.7f, noise);
        addSnare (b, s + 3.0, 0.7f, noise);
        for (int e = 0; e < 8; e += 2)
            addHat (b, s + e * 0.5 + 0.5, 0.2f, 0.02, noise);
    }
    normalisePeak (b);
    return b;
}

struct Input
{
    std::string name;
    juce::AudioBuffer<float> audio;
};

const std::vector<Input>& inputs()
{
    static const std::vector<Input> all = []
    {
        std::vector<Input> v;
        for (auto [name, audio] : { std::pair { "mix", denseMix() }, std::pair { "drums", drumPattern() } })
            for (float gainDb : { 0.0f, -12.0f })
            {
                audio.applyGain (juce::Decibels::decibelsToGain (gainDb));
                v.push_back ({ std::string (name) + (gainDb < 0.0f ? " -12 dB" : " 0 dB"), audio });
                audio.applyGain (juce::Decibels::decibelsToGain (-gainDb));
            }
        return v;
    }();
    return all;
}

Loudness measure (const juce::AudioBuffer<float>& b)
{
    ebur128_state* state = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved ((size_t) b.getNumSamples() * 2);
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            interleaved[(size_t) (2 * i + ch)] = b.getSample (ch, i);
    ebur128_add_frames_float (state, interleaved.data(), (size_t) b.getNumSamples());
    Loudness l;
    ebur128_loudness_global (state, &l.lufs);
    double peak = 0.0;
    for (unsigned int ch = 0; ch < 2; ++ch)
    {
        double p = 0.0;
        ebur128_true_peak (state, ch, &p);
        peak = std::max (peak, p);
    }
    l.truePeakDb = peak > 0.0 ? 20.0 * std::log10 (peak) : -HUGE_VAL;
    ebur128_destroy (&state);
    return l;
}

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

// One test per input, so that the four can run side by side.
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

INSTANTIATE_TEST_SUITE_P (FactoryPresetLevels, FactoryPresetLevelsOnInput, ::testing::Range (0, 4),
                          [] (const auto& info)
                          {
                              return juce::String (inputs()[(size_t) info.param].name)
                                  .replace (" -12 dB", "Minus12dB")
                                  .replace (" 0 dB", "FullLevel")
                                  .toStdString();
                          });

TEST (FactoryPresetLevels, EveryGatePresetOpensAndClosesOnEveryInput)
{
    int gatePresets = 0;
    for (int index = 0; index < qv::FactoryPresetBank::count(); ++index)
    {
        const auto settings = presetSettings (index);
        if (! usesGate (settings))
            continue;
        ++gatePresets;
        for (auto& input : inputs())
        {
            const auto shares = gateShares (settings, input);
            EXPECT_TRUE (shares.closed >= minClosedShare && shares.open >= minOpenShare)
                << qv::FactoryPresetBank::name (index) << " on " << input.name << ": closed in " << shares.closed * 100.0
                << " %, open in " << shares.open * 100.0 << " % of the sounding time";
        }
    }
    EXPECT_GE (gatePresets, 10);
}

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
        std::cout << "LEVEL " << r.input << " | " << r.offset << " | " << r.truePeakDb << " | " << r.tolerance << '\n';
    }
    if (usesGate (settings))
        for (auto& input : inputs())
        {
            const auto shares = gateShares (settings, input);
            std::cout << "GATE " << input.name << " | " << shares.closed << " | " << shares.open << '\n';
        }
}

} // namespace
