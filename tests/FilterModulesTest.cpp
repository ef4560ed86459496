#include "TestHelpers.h"

#include "engine/modules/HighPassModule.h"
#include "engine/modules/LowPassModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using qv::HighPassModule;
using qv::LowPassModule;

enum class Kind
{
    lowPass,
    highPass
};

const char* kindName (Kind k) { return k == Kind::lowPass ? "LowPass" : "HighPass"; }

/** Stores a value the way the engine's setter does: through the module's own row. */
template <typename M>
void applySetting (M& m, const std::string& id, float value)
{
    for (const auto& row : M::settingRows())
    {
        if (id == row.paramId)
        {
            qv::storeSetting (m, row, value);
            return;
        }
    }
    FAIL() << "no row for " << id;
}

/** Settings of one filter run; IDs are built from the module's prefix. */
struct FilterSettings
{
    float freq = 1000.0f;
    float freqEnd = -1.0f; // < 0: no sweep
    float q = 0.707f;
    int slope = 0;
    float mix = 100.0f;
    float inputDb = 0.0f;
};

template <typename M>
std::unique_ptr<M> makeFilter (double sampleRate, const FilterSettings& s, const std::string& prefix)
{
    auto m = std::make_unique<M>();
    applySetting (*m, prefix + "Freq", s.freq);
    applySetting (*m, prefix + "FreqRange", s.freqEnd < 0.0f ? s.freq : s.freqEnd);
    applySetting (*m, prefix + "Q", s.q);
    applySetting (*m, prefix + "QRange", s.q);
    applySetting (*m, prefix + "Slope", (float) s.slope);
    applySetting (*m, prefix + "Mix", s.mix);
    applySetting (*m, prefix + "MixRange", s.mix);
    applySetting (*m, prefix + "Input", s.inputDb);
    applySetting (*m, prefix + "InputRange", s.inputDb);
    m->prepare ({ sampleRate, 512, 2 });
    return m;
}

/** Runs a mono signal through channel 0; a slice length > 0 makes positions wrap each slice. */
template <typename M>
std::vector<float> runMono (M& m, const std::vector<float>& in, int sliceLength = 0)
{
    std::vector<float> out (in.size());
    for (size_t n = 0; n < in.size(); ++n)
    {
        const int pos = sliceLength > 0 ? (int) (n % (size_t) sliceLength) : 0;
        out[n] = m.processSample (in[n], 0, pos, sliceLength, pos, sliceLength);
    }
    return out;
}

std::vector<float> sine (double freq, double sampleRate, size_t length, float amplitude)
{
    std::vector<float> s (length);
    for (size_t n = 0; n < length; ++n)
        s[n] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * (double) n / sampleRate);
    return s;
}

/** Amplitude of the component at freq in signal[start, start + count): a single DFT bin. */
double toneAmplitude (const std::vector<float>& signal, size_t start, size_t count, double freq, double sampleRate)
{
    std::complex<double> acc = 0.0;
    for (size_t n = start; n < start + count; ++n)
        acc += (double) signal[n]
               * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * freq * (double) n / sampleRate);
    return 2.0 * std::abs (acc) / (double) count;
}

double toDb (double gain) { return 20.0 * std::log10 (gain); }

/** Steady-state gain in dB of a filter at freq: 0.5 s to settle, then a whole second measured
    (whole cycles for integer frequencies, so the bin is exact). */
double measureGainDb (Kind kind, double sampleRate, const FilterSettings& s, double freq, double seconds = 1.0)
{
    const auto settle = (size_t) (0.5 * sampleRate);
    const auto window = (size_t) (seconds * sampleRate);
    const float amplitude = 0.5f; // below the soft clip's knee: the cascade alone is measured
    const auto in = sine (freq, sampleRate, settle + window, amplitude);
    std::vector<float> out;
    if (kind == Kind::lowPass)
        out = runMono (*makeFilter<LowPassModule> (sampleRate, s, "lopass"), in);
    else
        out = runMono (*makeFilter<HighPassModule> (sampleRate, s, "hipass"), in);
    return toDb (toneAmplitude (out, settle, window, freq, sampleRate) / amplitude);
}

/** Butterworth prototype: the slope's second-order sections (Q 0.707) and first-order ones. */
double prototypeDb (Kind kind, int slope, double freq, double cutoff)
{
    static const int secondOrder[] = { 1, 1, 2, 2, 4 };
    static const int firstOrder[] = { 0, 1, 0, 1, 0 };
    const double w = kind == Kind::lowPass ? freq / cutoff : cutoff / freq;
    return -10.0 * secondOrder[slope] * std::log10 (1.0 + std::pow (w, 4.0))
           - 10.0 * firstOrder[slope] * std::log10 (1.0 + w * w);
}

//==============================================================================
struct SlopeCase
{
    Kind kind;
    int slope;
};

class FilterSlope : public ::testing::TestWithParam<SlopeCase>
{
};

// Cutoff 500 Hz at 44.1 kHz, Q 0.707: two octaves into the passband, at the cutoff and one
// octave into the stop band. Butterworth prototype within 0.2 dB (the bilinear warping at
// these frequencies is below 0.1 dB).
TEST_P (FilterSlope, MagnitudeFollowsButterworthPrototype)
{
    const auto [kind, slope] = GetParam();
    const double sr = 44100.0, cutoff = 500.0;
    FilterSettings s;
    s.freq = (float) cutoff;
    s.slope = slope;

    const double passband = kind == Kind::lowPass ? cutoff / 4.0 : cutoff * 4.0;
    const double stopOctave = kind == Kind::lowPass ? cutoff * 2.0 : cutoff / 2.0;
    for (double f : { passband, cutoff, stopOctave })
        EXPECT_NEAR (measureGainDb (kind, sr, s, f), prototypeDb (kind, slope, f, cutoff), 0.2)
            << kindName (kind) << " slope " << slope << " at " << f << " Hz";
}

INSTANTIATE_TEST_SUITE_P (AllSlopes, FilterSlope,
                          ::testing::Values (SlopeCase { Kind::lowPass, 0 }, SlopeCase { Kind::lowPass, 1 },
                                             SlopeCase { Kind::lowPass, 2 }, SlopeCase { Kind::lowPass, 3 },
                                             SlopeCase { Kind::lowPass, 4 }, SlopeCase { Kind::highPass, 0 },
                                             SlopeCase { Kind::highPass, 1 }, SlopeCase { Kind::highPass, 2 },
                                             SlopeCase { Kind::highPass, 3 }, SlopeCase { Kind::highPass, 4 }));

// Slope 4 is eight poles: 48 dB per octave far from the cutoff (47.2 dB for the octave from
// 2 to 4 times the cutoff, 48 asymptotically), not the 36 dB its label suggests.
TEST (FilterSlope, SteepestSlopeFallsAbout48DbPerOctave)
{
    FilterSettings s;
    s.freq = 500.0f;
    s.slope = 4;
    const double lowPassDrop = measureGainDb (Kind::lowPass, 44100.0, s, 1000.0)
                               - measureGainDb (Kind::lowPass, 44100.0, s, 2000.0);
    EXPECT_NEAR (lowPassDrop, 47.2, 0.6);

    s.freq = 2000.0f;
    const double highPassDrop = measureGainDb (Kind::highPass, 44100.0, s, 1000.0)
                                - measureGainDb (Kind::highPass, 44100.0, s, 500.0);
    EXPECT_NEAR (highPassDrop, 47.2, 0.6);
}

//==============================================================================
// The cutoff sweeps from 200 Hz to 5 kHz over a 2 s slice and jumps back with the next slice.
// A 1 kHz tone measured over 10 ms windows follows the response at the momentary cutoff
// (slope 2: two Butterworth sections) within 0.5 dB. The cutoff smoother trails a moving
// target by its 441-step ramp: 441 x 4800 / 88200 = 24 Hz behind the sweep.
TEST (FilterSweep, CutoffSweepsOverTheSlice)
{
    const double sr = 44100.0;
    const int sliceLength = 88200;
    FilterSettings s;
    s.freq = 200.0f;
    s.freqEnd = 5000.0f;
    s.slope = 2;
    auto lp = makeFilter<LowPassModule> (sr, s, "lopass");
    const float amplitude = 0.5f;
    const auto out = runMono (*lp, sine (1000.0, sr, (size_t) (2 * sliceLength), amplitude), sliceLength);

    for (double progress : { 0.05, 1.0 / 6.0, 0.5, 0.95 })
    {
        const double cutoff = 200.0 + 4800.0 * progress - 441.0 * 4800.0 / sliceLength;
        for (int slice : { 0, 1 })
        {
            const auto centre = (size_t) (slice * sliceLength + (int) (progress * sliceLength));
            const double gain = toDb (toneAmplitude (out, centre - 220, 441, 1000.0, sr) / amplitude);
            EXPECT_NEAR (gain, prototypeDb (Kind::lowPass, 2, 1000.0, cutoff), 0.5)
                << "progress " << progress << " in slice " << slice;
        }
    }
}

//==============================================================================
// The clip leaves |y| <= 0.667 alone, follows 1.5|y| - 0.5|y|^3 up to 1 and holds +-1 above,
// where the bare cubic would turn over (3 would give -9). DC through the low pass (unity
// gain at DC, all-pass stages included) sets y directly.
TEST (FilterSoftClip, CurveAndHoldOnDc)
{
    struct ClipCase
    {
        float in, out;
    };
    const ClipCase cases[] = { { 0.5f, 0.5f },   { 0.7f, 0.8785f }, { 0.8f, 0.944f }, { 0.95f, 0.9963125f },
                               { 1.0f, 1.0f },   { 1.5f, 1.0f },    { 3.0f, 1.0f },   { 18.0f, 1.0f },
                               { -3.0f, -1.0f }, { -0.8f, -0.944f } };
    for (const auto& c : cases)
    {
        FilterSettings s;
        s.freq = 8000.0f;
        auto lp = makeFilter<LowPassModule> (44100.0, s, "lopass");
        const auto out = runMono (*lp, std::vector<float> (4410, c.in));
        EXPECT_NEAR (out.back(), c.out, 1.0e-4) << "DC " << c.in;
    }
}

// Q 18 at the cutoff with +24 dB input drives the resonance hundreds of times past full scale:
// the output stays within +-1 (held by the clip) and does reach it.
TEST (FilterSoftClip, ResonantOverdriveStaysBounded)
{
    for (Kind kind : { Kind::lowPass, Kind::highPass })
    {
        const double sr = 44100.0;
        FilterSettings s;
        s.freq = 1000.0f;
        s.q = 18.0f;
        s.inputDb = 24.0f;
        const auto in = sine (1000.0, sr, 22050, 1.0f);
        const auto out = kind == Kind::lowPass ? runMono (*makeFilter<LowPassModule> (sr, s, "lopass"), in)
                                               : runMono (*makeFilter<HighPassModule> (sr, s, "hipass"), in);
        float peak = 0.0f;
        for (float v : out)
        {
            ASSERT_TRUE (std::isfinite (v));
            peak = std::max (peak, std::abs (v));
        }
        EXPECT_LE (peak, 1.0f + 1.0e-5f) << kindName (kind); // the dry/wet sum rounds
        EXPECT_GT (peak, 0.999f) << kindName (kind);
    }
}

//==============================================================================
// An 18 kHz cutoff is designed at no more than 0.45 x the sample rate: at 32 kHz at 14.4 kHz,
// at 22.05 kHz at 9922.5 Hz. A second-order Butterworth is -3.01 dB at its cutoff, so the
// gain measured there (within 0.2 dB) shows where the design landed, and that it is stable.
TEST (FilterDesign, CutoffClampedBelowNyquist)
{
    struct RateCase
    {
        Kind kind;
        double sampleRate;
        double designed;
    };
    const RateCase cases[] = { { Kind::lowPass, 32000.0, 14400.0 },
                               { Kind::lowPass, 22050.0, 9922.5 },
                               { Kind::highPass, 32000.0, 14400.0 },
                               { Kind::highPass, 22050.0, 9922.5 } };
    for (const auto& c : cases)
    {
        FilterSettings s;
        s.freq = 18000.0f;
        EXPECT_NEAR (measureGainDb (c.kind, c.sampleRate, s, c.designed, 2.0), -3.01, 0.2)
            << kindName (c.kind) << " at " << c.sampleRate;
    }
}

TEST (FilterDesign, ZeroSampleRatePassesThrough)
{
    FilterSettings s;
    auto lp = makeFilter<LowPassModule> (0.0, s, "lopass");
    auto hp = makeFilter<HighPassModule> (0.0, s, "hipass");
    const auto in = sine (1000.0, 44100.0, 512, 0.9f);
    EXPECT_EQ (runMono (*lp, in), in);
    EXPECT_EQ (runMono (*hp, in), in);
}

// With no mix the filter is skipped; the low pass applies the output start value unswept,
// the high pass the swept output (here at the slice's end: -20 dB).
TEST (FilterMix, ZeroMixGains)
{
    auto lp = std::make_unique<LowPassModule>();
    auto hp = std::make_unique<HighPassModule>();
    lp->prepare ({ 44100.0, 512, 2 });
    hp->prepare ({ 44100.0, 512, 2 });
    applySetting (*lp, "lopassInput", 6.0f);
    applySetting (*hp, "hipassInput", 6.0f);
    applySetting (*lp, "lopassInputRange", 6.0f);
    applySetting (*hp, "hipassInputRange", 6.0f);
    applySetting (*lp, "lopassOutputRange", -20.0f);
    applySetting (*hp, "hipassOutputRange", -20.0f);
    const float inGain = std::pow (10.0f, 6.0f / 20.0f);
    EXPECT_NEAR (lp->processSample (0.5f, 0, 100, 100, 100, 100), 0.5f * inGain, 1.0e-6f);
    EXPECT_NEAR (hp->processSample (0.5f, 0, 100, 100, 100, 100), 0.05f * inGain, 1.0e-6f);
}

// While the mix is 0 the filter stands still: a low pass fed DC at mix 0 for a while and then
// opened to mix 100 answers exactly like one that never saw the DC.
TEST (FilterMix, ZeroMixLeavesTheFilterStill)
{
    FilterSettings s;
    s.freq = 500.0f;
    auto held = makeFilter<LowPassModule> (44100.0, s, "lopass");
    auto fresh = makeFilter<LowPassModule> (44100.0, s, "lopass");
    applySetting (*held, "lopassMix", 0.0f);
    applySetting (*held, "lopassMixRange", 0.0f);
    runMono (*held, std::vector<float> (2000, 0.7f));
    applySetting (*held, "lopassMix", 100.0f);
    applySetting (*held, "lopassMixRange", 100.0f);
    const auto in = sine (1000.0, 44100.0, 2000, 0.5f);
    EXPECT_EQ (runMono (*held, in), runMono (*fresh, in));
}

// A slope change alone waits for the next redesign: one octave past a 500 Hz cutoff the
// response stays slope 0's (-12.3 dB) until a reset designs slope 4 (-49.2 dB).
TEST (FilterDesign, SlopeChangeWaitsForRedesign)
{
    const double sr = 44100.0;
    FilterSettings s;
    s.freq = 500.0f;
    auto lp = makeFilter<LowPassModule> (sr, s, "lopass");
    applySetting (*lp, "lopassSlope", 4.0f);
    const float amplitude = 0.5f;
    const auto in = sine (1000.0, sr, 66150, amplitude);

    auto out = runMono (*lp, in);
    EXPECT_NEAR (toDb (toneAmplitude (out, 22050, 44100, 1000.0, sr) / amplitude), -12.30, 0.2);

    lp->reset();
    out = runMono (*lp, in);
    EXPECT_NEAR (toDb (toneAmplitude (out, 22050, 44100, 1000.0, sr) / amplitude), -49.22, 0.2);
}

//==============================================================================
// Moving a tested setting off its default switches the module on; the slope and the Range
// companions do not. Frequencies are stored up to 20 kHz, beyond the parameters' 18 kHz.
TEST (FilterRows, ActivationAndClamps)
{
    struct ActivationCase
    {
        const char* id;
        float value;
        int module;
        bool active;
    };
    const int lp = qv::chainIndex<LowPassModule>, hp = qv::chainIndex<HighPassModule>;
    const ActivationCase cases[] = {
        { "lopassQ", 2.0f, lp, true },          { "lopassFreq", 1000.0f, lp, true },
        { "lopassSlope", 4.0f, lp, false },     { "lopassFreqRange", 1000.0f, lp, false },
        { "hipassQ", 2.0f, hp, true },          { "hipassOutput", -3.0f, hp, true },
        { "hipassSlope", 3.0f, hp, false },     { "hipassQRange", 5.0f, hp, false },
    };
    for (const auto& c : cases)
    {
        qvtest::ProcessorRig rig;
        rig.set (c.id, c.value);
        EXPECT_EQ (rig.processor->engine.isModuleActive (c.module), c.active) << c.id;
    }

    LowPassModule m;
    applySetting (m, "lopassFreq", 19500.0f);
    EXPECT_EQ (m.freq.get(), 19500.0f);
    applySetting (m, "lopassFreq", 30000.0f);
    EXPECT_EQ (m.freq.get(), 20000.0f);
    applySetting (m, "lopassQ", 40.0f);
    EXPECT_EQ (m.q.get(), 18.0f);
}

} // namespace

namespace
{

//==============================================================================
/** Levels (dB against the input tone) of a 20 Hz low or high pass at Q q on a tone, set through
    the processor's parameters and played at the given rate. */
struct PassLevels
{
    double tone = 0.0; // the tone's own component
    double rms = 0.0;  // the whole output: the tone, noise and anything the filter adds
};

/** The slice and the refresh cycle last 10 s, so the 3 s render is all first capture: the live
    input through the filter. The tone fades in over 0.5 s (no start transient to ring the
    resonance) and is measured over the last second, whole cycles of 5 Hz and 1 kHz. Not a
    number if any sample is not finite. */
PassLevels twentyHertzPassLevels (Kind kind, float q, double tone, double rate)
{
    qvtest::ProcessorRig rig (rate, 512);
    rig.set (qv::ParamID::stutterSync, 0.0f);
    rig.set (qv::ParamID::stutterTimeFree, 10000.0f);
    rig.set (qv::ParamID::refreshSync, 0.0f);
    rig.set (qv::ParamID::refreshTimeFree, 10000.0f);
    const juce::String prefix = kind == Kind::lowPass ? "lopass" : "hipass";
    for (const auto& [suffix, value] : { std::pair { "Freq", 20.0f }, std::pair { "FreqRange", 20.0f },
                                         std::pair { "Q", q }, std::pair { "QRange", q },
                                         std::pair { "Mix", 100.0f }, std::pair { "MixRange", 100.0f } })
        rig.set (prefix + suffix, value);

    const int samples = (int) (3.0 * rate), measured = (int) rate;
    const double amplitude = 0.1, fade = 0.5 * rate;
    juce::AudioBuffer<float> signal (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        const double envelope = i < fade ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / fade) : 1.0;
        const float x = (float) (amplitude * envelope * std::sin (juce::MathConstants<double>::twoPi * tone * i / rate));
        signal.setSample (0, i, x);
        signal.setSample (1, i, x);
    }
    rig.run (signal);
    const int module = kind == Kind::lowPass ? qv::chainIndex<LowPassModule> : qv::chainIndex<HighPassModule>;
    EXPECT_TRUE (rig.processor->engine.isModuleActive (module));
    EXPECT_GE (rig.processor->engine.getSliceLength(), samples);

    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0, toneSum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* y = signal.getReadPointer (ch);
        const std::vector<float> channel (y, y + samples);
        for (int i = 0; i < samples; ++i)
        {
            if (! std::isfinite (y[i]))
                return { notANumber, notANumber };
            if (i >= samples - measured)
                sum += (double) y[i] * y[i];
        }
        toneSum += std::pow (toneAmplitude (channel, (size_t) (samples - measured), (size_t) measured, tone, rate), 2.0);
    }
    return { toDb (std::sqrt (toneSum / 2.0) / amplitude),
             toDb (std::sqrt (sum / (2.0 * measured)) / (amplitude / std::sqrt (2.0))) };
}

// A 20 Hz low or high pass keeps its response at every rate a host may run, at Q 0.707 and at the
// resonant Q 18, on a tone in its passband (5 Hz low pass, 1 kHz high pass) and in its stop band:
// all finite, the tone's level within 1 dB of its level at 44.1 kHz and the whole output no more
// than 1 dB louder than there. In single precision the low pass was 3 dB off at 5 Hz at 192 kHz
// and ran away at 384 kHz, pinning a 1 kHz tone near full scale.
TEST (FilterSampleRates, TwentyHertzFiltersHoldTheirLevelsUpTo384kHz)
{
    for (const Kind kind : { Kind::lowPass, Kind::highPass })
        for (const float q : { 0.707f, 18.0f })
            for (const double tone : { 5.0, 1000.0 })
            {
                const auto reference = twentyHertzPassLevels (kind, q, tone, 44100.0);
                ASSERT_TRUE (std::isfinite (reference.tone));
                for (const double rate : { 96000.0, 192000.0, 384000.0 })
                {
                    const auto levels = twentyHertzPassLevels (kind, q, tone, rate);
                    const auto name = [&] {
                        return std::string (kindName (kind)) + " Q " + juce::String (q, 3).toStdString() + ", "
                               + std::to_string ((int) tone) + " Hz at " + std::to_string ((int) rate) + " Hz";
                    };
                    ASSERT_TRUE (std::isfinite (levels.tone)) << name();
                    EXPECT_NEAR (levels.tone, reference.tone, 1.0) << name() << " (44.1 kHz: " << reference.tone << " dB)";
                    EXPECT_LE (levels.rms, reference.rms + 1.0) << name() << " (44.1 kHz: " << reference.rms << " dB RMS)";
                }
            }
}

} // namespace
