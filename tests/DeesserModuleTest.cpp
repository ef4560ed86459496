#include "engine/modules/DeesserModule.h"

#include "ModuleSignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

juce::dsp::ProcessSpec stereoSpec (double rate, juce::uint32 channels = 2)
{
    return { rate, 512, channels };
}

/** Runs a stereo sine through the module, both channels interleaved as the engine does,
    and returns the level change in dB over the last half second. */
double sineChangeDb (qv::DeesserModule& m, double rate, double hz, float amplitude)
{
    const int total = (int) rate;
    const int measureFrom = total / 2;
    double inSum = 0.0, outSum = 0.0;
    for (int i = 0; i < total; ++i)
    {
        const float x = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float y = m.processSample (x, ch, 0, 0, 0, 0);
            if (i >= measureFrom)
            {
                inSum += (double) x * x;
                outSum += (double) y * y;
            }
        }
    }
    return 10.0 * std::log10 (outSum / inSum);
}

struct DeesserCase
{
    double rate;
    float crossover;
    double toneHz;
    float threshold;
    double minDb, maxDb;
};

} // namespace

class DeesserLevels : public ::testing::TestWithParam<DeesserCase>
{
};

TEST_P (DeesserLevels, ToneLevelFollowsThreshold)
{
    const auto c = GetParam();
    qv::DeesserModule m;
    m.prepare (stereoSpec (c.rate));
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    m.freq = c.crossover;
    m.freqRange = c.crossover;
    m.threshold = c.threshold;
    m.thresholdRange = c.threshold;
    m.reset();

    const double change = sineChangeDb (m, c.rate, c.toneHz, 0.5f);
    EXPECT_GE (change, c.minDb) << "rate " << c.rate << " tone " << c.toneHz;
    EXPECT_LE (change, c.maxDb) << "rate " << c.rate << " tone " << c.toneHz;
}

INSTANTIATE_TEST_SUITE_P (
    Deesser, DeesserLevels,
    ::testing::Values (
        // Below the threshold the two bands add up to an all-pass: the level stays.
        DeesserCase { 44100.0, 5000.0f, 1000.0, 0.0f, -0.05, 0.05 },
        DeesserCase { 44100.0, 5000.0f, 8000.0, 0.0f, -0.05, 0.05 },
        // Far above the threshold the high band is pulled right down.
        DeesserCase { 44100.0, 5000.0f, 8000.0, -50.0f, -100.0, -10.0 },
        DeesserCase { 96000.0, 5000.0f, 8000.0, -50.0f, -100.0, -10.0 },
        // A crossover above Nyquist at a low rate is pulled below it and stays stable and flat.
        DeesserCase { 16000.0, 10000.0f, 1000.0, 0.0f, -0.05, 0.05 }));

TEST (Deesser, ModerateOvershootReducesLessThanLargeOvershoot)
{
    double previous = 1.0;
    for (float threshold : { -6.0f, -20.0f, -40.0f })
    {
        qv::DeesserModule m;
        m.prepare (stereoSpec (48000.0));
        m.mix = 100.0f;
        m.mixRange = 100.0f;
        m.threshold = threshold;
        m.thresholdRange = threshold;
        m.reset();
        const double change = sineChangeDb (m, 48000.0, 9000.0, 0.5f);
        EXPECT_LT (change, previous) << "threshold " << threshold;
        previous = change;
    }
}

TEST (Deesser, MixZeroAppliesOnlyTheGains)
{
    qv::DeesserModule m;
    m.prepare (stereoSpec (44100.0));
    m.threshold = -50.0f;
    m.thresholdRange = -50.0f;
    m.input = 6.0f;
    m.inputRange = 6.0f;
    m.output = -3.0f;
    m.outputRange = -3.0f;
    const float gain = std::pow (10.0f, 0.05f * 6.0f) * std::pow (10.0f, 0.05f * -3.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float x = 0.5f * std::sin (0.9f * (float) i);
        EXPECT_NEAR (m.processSample (x, i & 1, 0, 0, 0, 0), x * gain, 1.0e-6f);
    }
}

TEST (Deesser, UnpreparedModulePassesThrough)
{
    qv::DeesserModule m;
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    m.threshold = -50.0f;
    m.thresholdRange = -50.0f;
    for (int i = 0; i < 64; ++i)
    {
        const float x = 0.7f * std::sin (2.5f * (float) i);
        EXPECT_EQ (m.processSample (x, i & 1, 0, 0, 0, 0), x);
    }
}

TEST (Deesser, MonoSpecServesEveryChannelFromOneState)
{
    qv::DeesserModule m;
    m.prepare (stereoSpec (44100.0, 1));
    EXPECT_EQ (m.numChannels, 1);
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    m.threshold = -50.0f;
    m.thresholdRange = -50.0f;
    m.reset();
    // Channel 3 lands on the single state: an 8 kHz tone fed there is still cut.
    double inSum = 0.0, outSum = 0.0;
    for (int i = 0; i < 44100; ++i)
    {
        const float x = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 8000.0 * i / 44100.0);
        const float y = m.processSample (x, 3, 0, 0, 0, 0);
        if (i > 22050)
        {
            inSum += (double) x * x;
            outSum += (double) y * y;
        }
    }
    EXPECT_LT (10.0 * std::log10 (outSum / inSum), -10.0);
}

// A sample near the float limit must not overflow the crossover into a permanent NaN.
TEST (Deesser, NearOverflowSampleLeavesTheFiltersUsable)
{
    qv::DeesserModule m;
    m.prepare (stereoSpec (44100.0));
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    for (int ch = 0; ch < 2; ++ch)
        m.processSample (3.0e38f, ch, 0, 0, 0, 0);
    float peak = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        const float x = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 44100.0);
        const float y = m.processSample (x, 0, 0, 0, 0, 0);
        m.processSample (x, 1, 0, 0, 0, 0);
        if (i > 40000)
            peak = std::isfinite (y) ? std::max (peak, std::abs (y)) : 100.0f;
    }
    EXPECT_NEAR (peak, 0.5f, 0.01f);
}

// The detector reads the high band before the reduction, so every dB the threshold drops
// takes three quarters of a dB off the tone; a detector after the gain would give 0.43.
TEST (Deesser, ReductionIsThreeQuartersOfTheOvershoot)
{
    auto toneDb = [] (float threshold)
    {
        qv::DeesserModule m;
        m.prepare (stereoSpec (48000.0));
        m.mix = 100.0f;
        m.mixRange = 100.0f;
        m.freq = 2000.0f; // the 9 kHz tone leaves almost nothing in the low band
        m.freqRange = 2000.0f;
        m.threshold = threshold;
        m.thresholdRange = threshold;
        m.reset();
        return qvtest::toneGainDb (m, 48000.0, 9000.0, 0.5f);
    };
    const double at30 = toneDb (-30.0f);
    const double at38 = toneDb (-38.0f);
    EXPECT_NEAR (at30 - at38, 0.75 * 8.0, 0.3);
    // The envelope of a 0.5 sine sits just under -6 dB: about 24 dB over -30, cut by about 18.
    EXPECT_NEAR (at30, -0.75 * (-6.0 + 30.0), 1.0);
}

// Prepared for one channel, both channels of a frame run through the one state in turn: a
// whole frame gives exactly what the two channels give one after the other.
TEST (Deesser, MonoSpecFrameMatchesChannelByChannel)
{
    qv::DeesserModule byFrame, byChannel;
    for (auto* m : { &byFrame, &byChannel })
    {
        m->prepare (stereoSpec (44100.0, 1));
        m->mix = 100.0f;
        m->mixRange = 60.0f;
        m->freq = 3000.0f;
        m->freqRange = 9000.0f;
        m->threshold = -45.0f;
        m->thresholdRange = -10.0f;
        m->reset();
    }
    juce::Random r (7);
    for (int i = 0; i < 4410; ++i)
    {
        const auto at = qv::FramePosition::at (i % 3000, 3000, i % 5000, 5000);
        float s[2] = { r.nextFloat() - 0.5f, 0.8f * (r.nextFloat() - 0.5f) };
        const float y0 = byChannel.process (s[0], 0, at);
        const float y1 = byChannel.process (s[1], 1, at);
        byFrame.processFrame ({ s, 0, 2 }, at);
        ASSERT_EQ (s[0], y0) << "frame " << i;
        ASSERT_EQ (s[1], y1) << "frame " << i;
    }
}
