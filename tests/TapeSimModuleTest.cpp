#include "engine/modules/PlatformRandom.h"
#include "engine/modules/TapeSimModule.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Tape
{
    qv::TapeSimModule m;

    Tape (float wow, float flutter, float mix = 100.0f, double rate = 44100.0)
    {
        m.prepare ({ rate, 512, 2 });
        m.wow = wow;
        m.wowRange = wow;
        m.flutter = flutter;
        m.flutterRange = flutter;
        m.mix = mix;
        m.mixRange = mix;
    }

    float process (float x, int channel, int i) { return m.processSample (x, channel, i % 10000, 10000, i, 20000); }

    /** Runs a mono signal through channel 0. */
    std::vector<float> run (const std::vector<float>& in)
    {
        std::vector<float> out;
        for (size_t i = 0; i < in.size(); ++i)
            out.push_back (process (in[i], 0, (int) i));
        return out;
    }
};

std::vector<float> sine (double freq, double rate, int n, float amplitude = 0.5f)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back (amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * freq * i / rate));
    return v;
}

double rms (const std::vector<float>& v, size_t from)
{
    double s = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        s += (double) v[i] * v[i];
    return std::sqrt (s / (double) (v.size() - from));
}

TEST (TapeSimModule, FullWowOnSilenceGivesFaintNoise)
{
    qv::seedPlatformRand (99);
    Tape t (100.0f, 25.0f);
    float peak = 0.0f;
    for (float y : t.run (std::vector<float> (44100, 0.0f)))
        peak = std::max (peak, std::abs (y));
    EXPECT_GT (peak, 0.04f);
    EXPECT_LE (peak, 0.05f + 1e-6f);

    Tape still (0.0f, 25.0f);
    for (float y : still.run (std::vector<float> (4410, 0.0f)))
        ASSERT_EQ (y, 0.0f);
}

TEST (TapeSimModule, WithoutWowAndFlutterAnImpulseComesOutOneSampleLate)
{
    Tape t (0.0f, 0.0f);
    std::vector<float> in (64, 0.0f);
    in[0] = 1.0f;
    const auto out = t.run (in);

    // Nothing at the impulse itself; the band-limited impulse starts one sample later.
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_GT (out[1], 0.3f);

    // The same band (35 Hz high-pass, then 15 kHz low-pass) without the delay, for reference.
    juce::dsp::IIR::Filter<float> hp (juce::dsp::IIR::Coefficients<float>::makeHighPass (44100.0, 35.0, 0.707));
    juce::dsp::IIR::Filter<float> lp (juce::dsp::IIR::Coefficients<float>::makeLowPass (44100.0, 15000.0, 0.707));
    for (size_t i = 0; i + 1 < out.size(); ++i)
        EXPECT_NEAR (out[i + 1], lp.processSample (hp.processSample (in[i])), 1e-6f) << i;
}

TEST (TapeSimModule, BandIsLimitedToThirtyFiveHertzToFifteenKilohertz)
{
    struct Case
    {
        double rate, freq, expectedDb, toleranceDb;
    };
    // Second-order Butterworth edges: -3 dB at the corners; the low-pass corner drops to
    // 0.45 x the rate where 15 kHz would not fit.
    for (const auto& k : { Case { 44100.0, 1000.0, 0.0, 0.1 }, Case { 44100.0, 35.0, -3.01, 0.3 },
                           Case { 44100.0, 15000.0, -3.01, 0.3 }, Case { 44100.0, 10.0, -21.8, 1.0 },
                           Case { 96000.0, 15000.0, -3.01, 0.3 }, Case { 22050.0, 1000.0, 0.0, 0.2 },
                           Case { 22050.0, 0.45 * 22050.0, -3.01, 0.3 } })
    {
        Tape t (0.0f, 0.0f, 100.0f, k.rate);
        const int n = (int) k.rate * 2;
        const auto in = sine (k.freq, k.rate, n);
        const auto out = t.run (in);
        const double db = 20.0 * std::log10 (rms (out, (size_t) n / 2) / rms (in, (size_t) n / 2));
        EXPECT_NEAR (db, k.expectedDb, k.toleranceDb) << k.freq << " Hz at " << k.rate;
    }
}

TEST (TapeSimModule, DefaultsSaturateFullScaleSoftly)
{
    Tape t (25.0f, 25.0f);
    const auto out = t.run (sine (1000.0, 44100.0, 44100, 1.0f));
    float peak = 0.0f;
    for (size_t i = 4410; i < out.size(); ++i)
        peak = std::max (peak, std::abs (out[i]));
    // tanh (1.75 t) / 1.125 stays below 1 / 1.125; the noise adds at most 0.0125.
    EXPECT_LT (peak, 1.0f / 1.125f + 0.0125f);
    EXPECT_GT (peak, 0.8f);
}

TEST (TapeSimModule, FlutterMovesBothChannelsAlikeOncePerFrame)
{
    // No wow, so no noise: with the same input the two channels must match bit for bit,
    // which they would not if the second channel advanced the oscillators too.
    Tape t (0.0f, 100.0f);
    Tape plain (0.0f, 0.0f);
    const auto in = sine (440.0, 44100.0, 8820);
    double deviation = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const float l = t.process (in[i], 0, (int) i);
        const float r = t.process (in[i], 1, (int) i);
        ASSERT_EQ (l, r) << i;
        deviation = std::max (deviation, (double) std::abs (l - plain.process (in[i], 0, (int) i)));
    }
    // Flutter bends the tone (a delay swing of up to 22 samples) and drives the saturation.
    EXPECT_GT (deviation, 0.3);
}

TEST (TapeSimModule, MixZeroAppliesOnlyTheGains)
{
    Tape t (100.0f, 100.0f, 0.0f);
    t.m.input = 6.0f;
    t.m.inputRange = 6.0f;
    t.m.output = -6.0f;
    t.m.outputRange = -6.0f;
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR (t.process (0.3f, 0, i), 0.3f, 1e-6f);
}

TEST (TapeSimModule, UnpreparedAndExtraChannelsPassThrough)
{
    qv::TapeSimModule m;
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    EXPECT_EQ (m.processSample (0.37f, 0, 10, 100, 10, 200), 0.37f);

    Tape t (100.0f, 100.0f);
    EXPECT_EQ (t.process (0.37f, 2, 5), 0.37f);
}

} // namespace
