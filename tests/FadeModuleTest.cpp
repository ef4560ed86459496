#include "TestHelpers.h"

#include "engine/modules/FadeModule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

float ampToDb (float a)
{
    return 20.0f * std::log10 (std::abs (a));
}

void setPair (qv::Setting& start, qv::Setting& end, float s, float e)
{
    start = s;
    end = e;
}

/** A prepared fade at mix 100 with 0 dB gains and volume, in the given follow mode. */
void setUp (qv::FadeModule& fade, int followMode, double rate = 44100.0)
{
    fade.prepare ({ rate, 512, 2 });
    fade.followMode = followMode;
    setPair (fade.vol, fade.volRange, 0.0f, 0.0f);
    setPair (fade.mix, fade.mixRange, 100.0f, 100.0f);
}

//==============================================================================
struct CurveCase
{
    int curve;
    float progress;
    float shaped;
};

// Linear, quadratic and S-curve at a quarter, a half and three quarters of the cycle.
const CurveCase curveCases[] {
    { 0, 0.25f, 0.25f },    { 0, 0.5f, 0.5f },   { 0, 0.75f, 0.75f },         { 1, 0.25f, 0.0625f },
    { 1, 0.5f, 0.25f },     { 1, 0.75f, 0.5625f }, { 2, 0.25f, 0.14644661f }, { 2, 0.5f, 0.5f },
    { 2, 0.75f, 0.85355339f },
};

class FadeCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (FadeCurve, VolumeAndInputFollowTheCurveOverTheRefreshCycle)
{
    const auto c = GetParam();
    constexpr int period = 44100;
    const int refreshPos = (int) std::lround (c.progress * period);
    // The slice runs over another length, so following it would give another level.
    const int sliceLength = 1000, slicePos = refreshPos % sliceLength;

    // Volume 0 -> -48 dB.
    {
        qv::FadeModule fade;
        setUp (fade, qv::followRefresh);
        fade.curve = (float) c.curve;
        setPair (fade.vol, fade.volRange, 0.0f, -48.0f);
        const float y = fade.processSample (0.5f, 0, slicePos, sliceLength, refreshPos, period);
        EXPECT_NEAR (ampToDb (y / 0.5f), -48.0f * c.shaped, 0.01f) << "volume, curve " << c.curve;
    }
    // Input 0 -> -24 dB: the curve shapes every pair, not only the volume.
    {
        qv::FadeModule fade;
        setUp (fade, qv::followRefresh);
        fade.curve = (float) c.curve;
        setPair (fade.input, fade.inputRange, 0.0f, -24.0f);
        const float y = fade.processSample (0.5f, 1, slicePos, sliceLength, refreshPos, period);
        EXPECT_NEAR (ampToDb (y / 0.5f), -24.0f * c.shaped, 0.01f) << "input, curve " << c.curve;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, FadeCurve, ::testing::ValuesIn (curveCases));

//==============================================================================
struct RampCase
{
    int followMode;
    double rate;
    int pos;      // position in the followed segment
    float factor; // expected gain of the wet path
};

// 10 ms ramps: 441 samples at 44.1 kHz, 480 at 48 kHz. Segments are 10000 samples long.
const RampCase rampCases[] {
    { qv::followStutter, 44100.0, 0, 0.0f },
    { qv::followStutter, 44100.0, 220, std::sin (1.5707964f * 220.0f / 441.0f) },
    { qv::followStutter, 44100.0, 5000, 1.0f },
    { qv::followStutter, 44100.0, 10000 - 220, std::cos (1.5707964f * 221.0f / 441.0f) },
    { qv::followStutter, 48000.0, 240, std::sin (1.5707964f * 0.5f) },
    // Refresh: the cycle's end is faded twice, cos squared.
    { qv::followRefresh, 44100.0, 0, 0.0f },
    { qv::followRefresh, 44100.0, 5000, 1.0f },
    { qv::followRefresh, 44100.0, 10000 - 220, std::pow (std::cos (1.5707964f * 221.0f / 441.0f), 2.0f) },
    { qv::followRefresh, 48000.0, 10000 - 240, 0.5f },
};

class FadeRamp : public ::testing::TestWithParam<RampCase>
{
};

TEST_P (FadeRamp, SegmentEdgesAreDeclicked)
{
    const auto c = GetParam();
    qv::FadeModule fade;
    setUp (fade, c.followMode, c.rate);

    // The other segment sits mid-way so only the followed one can ramp.
    const bool stutter = c.followMode == qv::followStutter;
    const int slicePos = stutter ? c.pos : 5000;
    const int refreshPos = stutter ? 5000 : c.pos;
    const float y = fade.processSample (0.8f, 0, slicePos, 10000, refreshPos, 10000);
    EXPECT_NEAR (y, 0.8f * c.factor, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Table, FadeRamp, ::testing::ValuesIn (rampCases));

//==============================================================================
TEST (Fade, FloorVolumeIsSilenceAndMixBlendsWithTheInputGainedSignal)
{
    qv::FadeModule fade;
    setUp (fade, qv::followStutter);
    setPair (fade.vol, fade.volRange, -60.1f, -60.1f);
    setPair (fade.output, fade.outputRange, 6.0f, 6.0f);
    EXPECT_EQ (fade.processSample (0.7f, 0, 5000, 10000, 5000, 10000), 0.0f);

    // -60 dB is not the floor: a gain of 0.001.
    setPair (fade.vol, fade.volRange, -60.0f, -60.0f);
    setPair (fade.output, fade.outputRange, 0.0f, 0.0f);
    EXPECT_NEAR (fade.processSample (0.7f, 0, 5000, 10000, 5000, 10000), 0.0007f, 1.0e-7f);

    // Mix 25 %, input +6 dB, volume -6 dB, output -3 dB: out = g_out x (a + (w - a) x 0.25).
    setPair (fade.mix, fade.mixRange, 25.0f, 25.0f);
    setPair (fade.input, fade.inputRange, 6.0f, 6.0f);
    setPair (fade.vol, fade.volRange, -6.0f, -6.0f);
    setPair (fade.output, fade.outputRange, -3.0f, -3.0f);
    const float a = 0.5f * qv::dbToGain (6.0f);
    const float w = a * qv::dbToGain (-6.0f);
    EXPECT_NEAR (fade.processSample (0.5f, 1, 5000, 10000, 5000, 10000),
                 qv::dbToGain (-3.0f) * (a + (w - a) * 0.25f), 1.0e-6f);
}

TEST (Fade, MixZeroAppliesOnlyTheGainsWithoutRamps)
{
    qv::FadeModule fade;
    setUp (fade, qv::followStutter);
    setPair (fade.mix, fade.mixRange, 0.0f, 0.0f);
    setPair (fade.vol, fade.volRange, -60.1f, -60.1f);
    setPair (fade.input, fade.inputRange, 6.0f, 6.0f);
    setPair (fade.output, fade.outputRange, -12.0f, -12.0f);

    // Position 0 would be silent under the ramp; at mix 0 only the gains act.
    const float expected = qv::dbToGain (-12.0f) * qv::dbToGain (6.0f) * 0.3f;
    EXPECT_FLOAT_EQ (fade.processSample (0.3f, 0, 0, 10000, 0, 10000), expected);
    EXPECT_FLOAT_EQ (fade.processSample (0.3f, 0, 9999, 10000, 9999, 10000), expected);
}

TEST (Fade, EmptySegmentsPassTheInput)
{
    qv::FadeModule fade;
    setUp (fade, qv::followStutter);
    setPair (fade.vol, fade.volRange, -60.1f, -60.1f);
    EXPECT_EQ (fade.processSample (0.3f, 0, 0, 0, 10, 100), 0.3f);
    EXPECT_EQ (fade.processSample (0.3f, 0, 0, 100, 0, 0), 0.3f);
}

TEST (Fade, ShortRefreshCycleGetsBothRampsAtItsStart)
{
    // A 600-sample cycle at 44.1 kHz is shorter than two 441-sample ramps: 400 samples in,
    // the rising quarter sine (0.990) and the cycle-end fade that began at sample 159 (0.654)
    // both act.
    qv::FadeModule fade;
    setUp (fade, qv::followRefresh);
    const float y = fade.processSample (0.8f, 0, 5000, 10000, 400, 600);
    const float rising = std::sin (1.5707964f * 400.0f / 441.0f);
    const float falling = std::cos (1.5707964f * 241.0f / 441.0f);
    EXPECT_NEAR (falling, 0.654f, 0.001f);
    EXPECT_NEAR (y, 0.8f * rising * falling, 1.0e-5f);
}

TEST (Fade, ThroughThePluginEachRepetitionFadesFromFullToSilence)
{
    // 1/16 slices (5512 samples at 120 BPM) in 1/4 cycles: recorded once, then repeated.
    qvtest::ProcessorRig rig;
    rig.set (qv::ParamID::stutterTimeBpm, 10.0f);
    rig.set (qv::ParamID::fadeMix, 100.0f);
    rig.set (qv::ParamID::fadeMixRange, 100.0f);
    rig.set (qv::ParamID::fadeCurve, 0.0f);
    rig.set (qv::ParamID::fadeVolRange, -60.1f);

    auto signal = qvtest::constantSignal (2, 22050, 0.5f);
    rig.run (signal);

    constexpr int slice = 5512;
    for (int repetition = 0; repetition < 3; ++repetition)
        for (const int pos : { 1000, 2756, 4500 })
        {
            const int i = repetition * slice + pos;
            const float expectedDb = -60.1f * (float) pos / (float) slice;
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (ampToDb (signal.getSample (ch, i) / 0.5f), expectedDb, 0.05f)
                    << "repetition " << repetition << ", position " << pos;
        }
}

} // namespace
