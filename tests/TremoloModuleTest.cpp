#include "TestHelpers.h"

#include "engine/modules/TremoloModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

void setPair (qv::Setting& start, qv::Setting& end, float value)
{
    start = value;
    end = value;
}

struct DcCase
{
    double rate;
    float speedHz;
    float depth;
};

class TremoloOnDc : public ::testing::TestWithParam<DcCase>
{
};

TEST_P (TremoloOnDc, GainFollowsTheRaisedSineAtTheSpeed)
{
    const auto c = GetParam();
    qv::TremoloModule tremolo;
    tremolo.prepare ({ c.rate, 512, 2 });
    setPair (tremolo.mix, tremolo.mixRange, 100.0f);
    setPair (tremolo.speed, tremolo.speedRange, c.speedHz);
    setPair (tremolo.depth, tremolo.depthRange, c.depth);

    const int frames = (int) (c.rate / c.speedHz) * 2; // two periods
    const float d = c.depth / 100.0f;
    float lowest = 2.0f, highest = -1.0f;
    int lowestAt = -1;
    for (int n = 0; n < frames; ++n)
    {
        const float left = tremolo.processSample (1.0f, 0, n, frames, n, frames);
        const float right = tremolo.processSample (1.0f, 1, n, frames, n, frames);
        ASSERT_EQ (left, right) << "both channels move in step, frame " << n;

        // The phase advances before it is used: frame n sits at (n + 1) x speed / rate.
        const double phase = (n + 1) * (double) c.speedHz / c.rate;
        const double expected = 1.0 - d / 2.0 + d / 2.0 * std::sin (2.0 * juce::MathConstants<double>::pi * phase);
        ASSERT_NEAR (left, expected, 5.0e-3) << "frame " << n;

        if (left < lowest)
        {
            lowest = left;
            lowestAt = n;
        }
        highest = std::max (highest, left);
    }

    EXPECT_NEAR (lowest, 1.0f - d, 1.0e-3f);
    EXPECT_NEAR (highest, 1.0f, 1.0e-3f);
    // The first trough lies three quarters into the first period.
    EXPECT_NEAR (lowestAt, 0.75 * c.rate / c.speedHz - 1.0, 0.002 * c.rate / c.speedHz + 2.0);
}

INSTANTIATE_TEST_SUITE_P (Table, TremoloOnDc,
                          ::testing::Values (DcCase { 44100.0, 4.0f, 100.0f }, DcCase { 48000.0, 1.0f, 100.0f },
                                             DcCase { 96000.0, 20.0f, 100.0f }, DcCase { 44100.0, 7.5f, 50.0f }));

TEST (Tremolo, MonoAdvancesEverySampleAndMixZeroHoldsThePhase)
{
    qv::TremoloModule tremolo;
    tremolo.prepare ({ 44100.0, 512, 1 });
    setPair (tremolo.depth, tremolo.depthRange, 100.0f);
    setPair (tremolo.speed, tremolo.speedRange, 10.0f);
    setPair (tremolo.input, tremolo.inputRange, 6.0f);
    setPair (tremolo.output, tremolo.outputRange, -6.0f);

    // Mix 0: gains only, and the oscillator stands still.
    for (int n = 0; n < 1000; ++n)
        ASSERT_FLOAT_EQ (tremolo.processSample (0.5f, 0, n, 1000, n, 1000),
                         0.5f * qv::dbToGain (6.0f) * qv::dbToGain (-6.0f));

    // Mix 50: the dry half carries the input gain only, the wet half the output gain too.
    setPair (tremolo.mix, tremolo.mixRange, 50.0f);
    const float a = 0.5f * qv::dbToGain (6.0f);
    for (int n = 0; n < 1102; ++n)
    {
        const float y = tremolo.processSample (0.5f, 0, n, 1000, n, 1000);
        const float gain = 0.5f + 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (n + 1) * 10.0 / 44100.0);
        ASSERT_NEAR (y, a + (gain * a * qv::dbToGain (-6.0f) - a) * 0.5f, 1.0e-4f) << "sample " << n;
    }
}

TEST (Tremolo, SpeedSweepAcceleratesTheModulationContinuously)
{
    // Speed 1 -> 20 Hz over a one-second slice, depth 100 on DC: the phase integrates the
    // swept rate, t + 9.5 t^2 cycles after t seconds, so the troughs (phase k + 3/4) fall at
    // t = (sqrt (1 + 38 (k + 3/4)) - 1) / 19 and ten of them fit into the slice.
    constexpr double rate = 44100.0;
    constexpr int slice = 44100;
    qv::TremoloModule tremolo;
    tremolo.prepare ({ rate, 512, 1 });
    setPair (tremolo.mix, tremolo.mixRange, 100.0f);
    setPair (tremolo.depth, tremolo.depthRange, 100.0f);
    tremolo.speed = 1.0f;
    tremolo.speedRange = 20.0f;

    std::vector<int> troughs;
    int lowestAt = -1;
    float lowest = 1.0f;
    for (int n = 0; n < slice; ++n)
    {
        const float g = tremolo.processSample (1.0f, 0, n, slice, n, slice);
        if (g < 0.01f && g < lowest)
        {
            lowest = g;
            lowestAt = n;
        }
        else if (g >= 0.01f && lowestAt >= 0)
        {
            troughs.push_back (lowestAt);
            lowestAt = -1;
            lowest = 1.0f;
        }
    }

    ASSERT_EQ (troughs.size(), 10u);
    for (size_t k = 0; k < troughs.size(); ++k)
    {
        const double t = (std::sqrt (1.0 + 38.0 * ((double) k + 0.75)) - 1.0) / 19.0;
        EXPECT_NEAR (troughs[k], t * rate, 20.0) << "trough " << k; // within 0.5 ms
    }
}

TEST (Tremolo, ThroughThePluginTheRepeatsPulseAtTheSpeed)
{
    qvtest::ProcessorRig rig (44100.0, 256, 2);
    rig.set (qv::ParamID::tremoloMix, 100.0f);
    rig.set (qv::ParamID::tremoloMixRange, 100.0f);
    rig.set (qv::ParamID::tremoloDepth, 100.0f);
    rig.set (qv::ParamID::tremoloDepthRange, 100.0f);
    rig.set (qv::ParamID::tremoloSpeed, 10.0f);
    rig.set (qv::ParamID::tremoloSpeedRange, 10.0f);

    auto signal = qvtest::constantSignal (2, 16000, 0.5f);
    rig.run (signal);

    // Within the first recorded slice (no ramps past 15 ms): 0.5 x the raised sine at 10 Hz,
    // the phase restarting with the playback.
    for (int n = 1000; n < 15800; n += 37)
    {
        const double expected = 0.25 + 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * (n + 1) * 10.0 / 44100.0);
        EXPECT_NEAR (signal.getSample (0, n), expected, 2.0e-3) << "sample " << n;
        EXPECT_EQ (signal.getSample (0, n), signal.getSample (1, n));
    }
}

} // namespace
