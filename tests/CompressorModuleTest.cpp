#include "engine/modules/CompressorModule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr double rate = 44100.0;

void setPair (qv::Setting& start, qv::Setting& end, float value)
{
    start = value;
    end = value;
}

qv::CompressorModule& configure (qv::CompressorModule& m, float thresholdDb, float ratio, float mix)
{
    setPair (m.threshold, m.thresholdRange, thresholdDb);
    setPair (m.ratio, m.ratioRange, ratio);
    setPair (m.mix, m.mixRange, mix);
    m.prepare ({ rate, 512, 2 });
    return m;
}

/** Feeds a constant to both channels for `seconds` and returns the last left output. */
float settleOnConstant (qv::CompressorModule& m, float value, double seconds)
{
    float y = 0.0f;
    for (int i = 0; i < (int) (seconds * rate); ++i)
    {
        y = m.processSample (value, 0, 0, 0, 0, 0);
        m.processSample (value, 1, 0, 0, 0, 0);
    }
    return y;
}

struct SettleCase
{
    float thresholdDb, ratio, mix;
    float expected, tolerance;
};

} // namespace

class CompressorSettle : public ::testing::TestWithParam<SettleCase>
{
};

// A steady full-scale input settles where the static curve puts it, lifted by the make-up
// (60 % of the full-scale reduction), mixed with the dry part.
TEST_P (CompressorSettle, FullScaleConstantSettlesOnTheCurve)
{
    const auto c = GetParam();
    qv::CompressorModule m;
    configure (m, c.thresholdDb, c.ratio, c.mix);
    EXPECT_NEAR (settleOnConstant (m, 1.0f, 1.0), c.expected, c.tolerance)
        << "threshold " << c.thresholdDb << " ratio " << c.ratio << " mix " << c.mix;
}

INSTANTIATE_TEST_SUITE_P (
    Compressor, CompressorSettle,
    ::testing::Values (
        // Defaults: 0.380 on the curve, x 1.787 make-up.
        SettleCase { -12.0f, 4.0f, 100.0f, 0.679f, 0.003f },
        // Half dry: 0.5 + 0.5 x 0.679.
        SettleCase { -12.0f, 4.0f, 50.0f, 0.8395f, 0.003f },
        // -60 dB at 20:1: about -56.3 dB on the curve and +33.8 dB make-up, -22.5 dB out.
        SettleCase { -60.0f, 20.0f, 100.0f, 0.0750f, 0.002f }));

TEST (Compressor, DefaultCoefficientsMatchTheKneeDesign)
{
    qv::CompressorModule m;
    configure (m, -12.0f, 4.0f, 100.0f);
    EXPECT_NEAR (20.0f * std::log10 (m.kneeTop), -10.0f, 0.001f);
    EXPECT_NEAR (m.kneeOutputLevel, -10.9f, 0.05f);
    EXPECT_NEAR (20.0f * std::log10 (m.makeup), 5.04f, 0.02f);
    EXPECT_NEAR (m.computeGainReduction (1.0f), 0.380f, 0.002f);

    configure (m, -60.0f, 20.0f, 100.0f);
    EXPECT_GT (m.kneeRate, 9000.0f); // the knee search runs to its upper bound
    EXPECT_NEAR (20.0f * std::log10 (m.makeup), 33.8f, 0.1f);
}

TEST (Compressor, RatioOneAtZeroThresholdIsTransparent)
{
    qv::CompressorModule m;
    configure (m, 0.0f, 1.0f, 100.0f);
    float worst = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        const float x = 0.95f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate);
        for (int ch = 0; ch < 2; ++ch)
            worst = std::max (worst, std::abs (m.processSample (x, ch, 0, 0, 0, 0) - x));
    }
    EXPECT_LT (worst, 1.0e-5f);
}

TEST (Compressor, MixZeroAppliesOnlyTheGainsAndLeavesStateAlone)
{
    qv::CompressorModule m;
    configure (m, -40.0f, 10.0f, 0.0f);
    setPair (m.input, m.inputRange, 6.0f);
    setPair (m.output, m.outputRange, -2.0f);
    const float gain = std::pow (10.0f, 0.3f) * std::pow (10.0f, -0.1f);
    for (int i = 0; i < 1000; ++i)
        EXPECT_NEAR (m.processSample (0.9f, i & 1, 0, 0, 0, 0), 0.9f * gain, 1.0e-6f);
    EXPECT_EQ (m.gainState[0], 1.0f);
    EXPECT_EQ (m.detectorLevel[1], 1.0f);
}

struct ReleaseCase
{
    float releaseMs;
};

class CompressorRelease : public ::testing::TestWithParam<float>
{
};

// Release is multiplicative, 5 dB of the gain state per release time: from the default
// settle point (gain state 0.248) to 0.904, where the output is within 0.1 dB of its final
// value, is 11.2 dB, i.e. 2.25 release times.
TEST_P (CompressorRelease, RecoveryTakesFiveDecibelsPerReleaseTime)
{
    const float releaseMs = GetParam();
    qv::CompressorModule m;
    setPair (m.release, m.releaseRange, releaseMs);
    configure (m, -12.0f, 4.0f, 100.0f);
    settleOnConstant (m, 1.0f, 0.5);

    const float quiet = 0.01f;
    const float finalOut = quiet * m.makeup;
    const float within = finalOut * std::pow (10.0f, -0.1f / 20.0f);
    int samplesToRecover = -1;
    for (int i = 0; i < (int) (2.0 * rate) && samplesToRecover < 0; ++i)
    {
        if (m.processSample (quiet, 0, 0, 0, 0, 0) >= within)
            samplesToRecover = i;
        m.processSample (quiet, 1, 0, 0, 0, 0);
    }
    ASSERT_GE (samplesToRecover, 0);
    const double ms = samplesToRecover * 1000.0 / rate;
    const double expectedMs = releaseMs * 20.0 * std::log10 (0.904 / 0.2481) / 5.0;
    EXPECT_NEAR (ms, expectedMs, 0.05 * expectedMs + 5.0) << "release " << releaseMs;
}

INSTANTIATE_TEST_SUITE_P (Compressor, CompressorRelease, ::testing::Values (50.0f, 100.0f, 400.0f));

TEST (Compressor, SettersStoreDerivedValues)
{
    qv::CompressorModule m;
    auto rows = qv::CompressorModule::settingRows();
    for (const auto& row : rows)
    {
        const std::string id = row.paramId;
        if (id == "compressorRatio")
        {
            ASSERT_NE (row.store, nullptr);
            row.store (m, 40.0f);
            EXPECT_EQ ((float) m.ratio, 20.0f);
            EXPECT_FLOAT_EQ ((float) m.inverseRatio, 0.05f);
        }
        else if (id == "compressorThreshold")
        {
            ASSERT_NE (row.store, nullptr);
            row.store (m, -20.0f);
            EXPECT_EQ ((float) m.threshold, -20.0f);
            EXPECT_FLOAT_EQ ((float) m.linearThreshold, 0.1f);
            row.store (m, -80.0f);
            EXPECT_EQ ((float) m.threshold, -60.0f);
        }
        else
        {
            EXPECT_EQ (row.store, nullptr) << id;
        }
    }
}

TEST (Compressor, UnpreparedModulePassesThrough)
{
    qv::CompressorModule m;
    setPair (m.mix, m.mixRange, 100.0f);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (m.processSample (1.0f, i & 1, 0, 0, 0, 0), 1.0f);
}

struct KneeSweepCase
{
    float fromDb, toDb, fromRatio, toRatio;
};

class CompressorKneeSweep : public ::testing::TestWithParam<KneeSweepCase>
{
};

// While threshold and ratio glide, each redesign starts from the last knee rate; it must land
// on the very rate a design from scratch finds for the same values.
TEST_P (CompressorKneeSweep, GlidingDesignMatchesAFreshDesign)
{
    const auto c = GetParam();
    qv::CompressorModule gliding;
    configure (gliding, c.fromDb, c.fromRatio, 100.0f);
    constexpr int steps = 3000;
    int mismatches = 0;
    for (int i = 0; i <= steps; ++i)
    {
        const float p = (float) i / (float) steps;
        const float thresholdDb = c.fromDb + (c.toDb - c.fromDb) * p;
        const float ratio = c.fromRatio + (c.toRatio - c.fromRatio) * p;
        gliding.updateCoefficients (1.0f, ratio, thresholdDb);

        qv::CompressorModule fresh;
        configure (fresh, thresholdDb, ratio, 100.0f);
        if (gliding.kneeRate != fresh.kneeRate || gliding.kneeOutputLevel != fresh.kneeOutputLevel)
            ++mismatches;
    }
    EXPECT_EQ (mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P (Compressor, CompressorKneeSweep,
                          ::testing::Values (KneeSweepCase { -45.0f, -15.0f, 5.75f, 15.25f },
                                             KneeSweepCase { -60.0f, 0.0f, 2.0f, 20.0f },
                                             KneeSweepCase { 0.0f, -60.0f, 20.0f, 1.5f },
                                             KneeSweepCase { -30.0f, -30.0f, 1.0f, 20.0f },
                                             KneeSweepCase { -12.0f, -12.0f, 20.0f, 1.0f }));

// Settings are read once per frame, at its first channel: a change between frames reaches both
// channels of the next frame even while the sweep position stands still.
TEST (Compressor, SettingChangedBetweenFramesReachesBothChannels)
{
    qv::CompressorModule m;
    configure (m, -40.0f, 10.0f, 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (m.processSample (0.5f, ch, 0, 0, 0, 0), 0.5f);

    setPair (m.output, m.outputRange, -6.0f);
    const float gain = std::pow (10.0f, -0.3f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (m.processSample (0.5f, ch, 0, 0, 0, 0), 0.5f * gain, 1.0e-6f) << "channel " << ch;

    // Fully wet, the first samples carry nearly the whole make-up (+28 dB here): the gain state
    // has barely started to fall.
    setPair (m.mix, m.mixRange, 100.0f);
    const float left = m.processSample (0.5f, 0, 0, 0, 0, 0);
    const float right = m.processSample (0.5f, 1, 0, 0, 0, 0);
    EXPECT_GT (left, 0.5f * gain * 0.9f * m.makeup);
    EXPECT_EQ (right, left);
}
