#include "TestHelpers.h"

#include "engine/modules/SidechainModule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr float fullScale = 32767.0f / 32768.0f;

void setPair (qv::Setting& start, qv::Setting& end, float value)
{
    start = value;
    end = value;
}

/** Mix 100, volume 0 dB, 0 dB gains, prepared at 44.1 kHz, so the output is x times the envelope. */
void setUp (qv::SidechainModule& sc, int shape = 0, int followMode = qv::followStutter)
{
    setPair (sc.mix, sc.mixRange, 100.0f);
    setPair (sc.vol, sc.volRange, 0.0f);
    sc.shape = (float) shape;
    sc.setFollowMode (followMode);
    sc.prepare ({ 44100.0, 512, 2 });
}

/** The envelope at a position of a cycle, read where no de-click ramp acts: the ramps run
    over a 100000-sample slice, the envelope over the given cycle. */
float envelope (qv::SidechainModule& sc, int pos, int cycle)
{
    const int offset = cycle * (50000 / cycle); // whole cycles, so the envelope reads at pos
    return sc.processSample (1.0f, offset + pos, 100000, offset + pos, 100000, true, cycle, cycle);
}

//==============================================================================
struct ShapeRow
{
    int index;
    float start, minimum, minimumMs, halfMs, ninetyMs, fullMs, fullUntilMs;
};

const ShapeRow shapeRows[] {
    { 0, 0.39f, 0.00f, 14, 311, 401, 500, 992 }, { 1, 0.13f, 0.02f, 81, 223, 345, 463, 990 },
    { 2, 0.14f, 0.01f, 58, 192, 328, 460, 995 }, { 3, 0.07f, 0.00f, 19, 178, 276, 427, 995 },
    { 4, 0.07f, 0.01f, 8, 105, 156, 273, 995 },  { 5, 0.24f, 0.00f, 48, 318, 426, 662, 992 },
    { 6, 0.06f, 0.00f, 19, 311, 364, 464, 992 },
};

class SidechainShape : public ::testing::TestWithParam<ShapeRow>
{
};

TEST_P (SidechainShape, EnvelopeOverA441SampleSliceFollowsTheRecording)
{
    // 441 samples at 44.1 kHz: the whole one-second envelope plays in 10 ms, one slice
    // position per 2.27 ms of the recording.
    const auto row = GetParam();
    constexpr int cycle = 441;
    qv::SidechainModule sc;
    setUp (sc, row.index);

    std::vector<float> e (cycle);
    for (int k = 0; k < cycle; ++k)
        e[(size_t) k] = envelope (sc, k, cycle);

    const auto msOf = [] (int k) { return 1000.0f * (float) k / (float) cycle; };
    const auto firstReaching = [&] (float level) {
        for (int k = 0; k < cycle; ++k)
            if (e[(size_t) k] >= level)
                return msOf (k);
        return 2000.0f;
    };

    // The first sample of a cycle is the recording's first value, not its minimum.
    EXPECT_NEAR (e[0], row.start, 0.005f);

    const auto lowest = std::min_element (e.begin(), e.end());
    EXPECT_NEAR (*lowest, row.minimum, 0.005f);
    EXPECT_NEAR (msOf ((int) (lowest - e.begin())), row.minimumMs, 5.0f);

    EXPECT_NEAR (firstReaching (0.5f * fullScale), row.halfMs, 2.5f);
    EXPECT_NEAR (firstReaching (0.9f * fullScale), row.ninetyMs, 2.5f);
    EXPECT_NEAR (firstReaching (fullScale), row.fullMs, 2.5f);
    for (int k = 0; k < cycle; ++k)
    {
        if (msOf (k) >= row.fullMs + 2.5f && msOf (k) <= row.fullUntilMs - 2.5f)
        {
            ASSERT_FLOAT_EQ (e[(size_t) k], fullScale) << "at " << msOf (k) << " ms";
        }
    }

    // Falls back towards the start value at the end, and positions past the cycle wrap.
    EXPECT_LT (e[cycle - 1], 0.75f);
    EXPECT_NEAR (sc.getShape (row.index).getSample (0, 44099), row.start, 0.005f);
    for (int k = 0; k < cycle; k += 7)
        EXPECT_EQ (envelope (sc, k + 3 * cycle, cycle), e[(size_t) k]);
}

INSTANTIATE_TEST_SUITE_P (Table, SidechainShape, ::testing::ValuesIn (shapeRows));

//==============================================================================
struct ClampCase
{
    float shape;
    int index;
};

class SidechainShapeClamp : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P (SidechainShapeClamp, ShapeValueSelectsItsRecording)
{
    const auto c = GetParam();
    qv::SidechainModule sc, ref;
    setUp (sc);
    sc.shape = c.shape;
    setUp (ref, c.index);
    // A quarter into the cycle every recording is at a different level.
    EXPECT_EQ (envelope (sc, 11025, 44100), envelope (ref, 11025, 44100));
    EXPECT_NEAR (envelope (sc, 0, 44100), shapeRows[c.index].start, 0.005f);
}

INSTANTIATE_TEST_SUITE_P (Table, SidechainShapeClamp,
                          ::testing::Values (ClampCase { -3.0f, 0 }, ClampCase { -0.5f, 0 }, ClampCase { 1.9f, 1 },
                                             ClampCase { 6.0f, 6 }, ClampCase { 6.9f, 6 }, ClampCase { 7.0f, 6 },
                                             ClampCase { 100.0f, 6 }));

TEST (Sidechain, DecodedRecordingsAreStereoOneSecondAndEqualOnBothChannels)
{
    qv::SidechainModule sc;
    for (int i = 0; i < qv::SidechainModule::numShapes; ++i)
    {
        const auto& b = sc.getShape (i);
        ASSERT_EQ (b.getNumChannels(), 2);
        ASSERT_EQ (b.getNumSamples(), 44100);
        for (int k = 0; k < 44100; ++k)
        {
            ASSERT_EQ (b.getSample (0, k), b.getSample (1, k));
            ASSERT_GE (b.getSample (0, k), 0.0f);
        }
    }
}

//==============================================================================
TEST (Sidechain, VolumeFloorIsSilenceAndJustAboveIsNot)
{
    // Full-scale part of the envelope, away from the ramps.
    qv::SidechainModule silent;
    setUp (silent);
    setPair (silent.vol, silent.volRange, -60.1f);
    silent.reset();
    for (int k = 300; k < 400; ++k)
        ASSERT_EQ (envelope (silent, k, 441), 0.0f);

    qv::SidechainModule quiet;
    setUp (quiet);
    setPair (quiet.vol, quiet.volRange, -60.0f);
    quiet.reset();
    for (int k = 300; k < 400; ++k)
        ASSERT_NEAR (envelope (quiet, k, 441), 0.001f * fullScale, 1.0e-7f);
}

TEST (Sidechain, MixZeroPassesTheInputExactly)
{
    qv::SidechainModule sc;
    setUp (sc);
    setPair (sc.mix, sc.mixRange, 0.0f);
    setPair (sc.input, sc.inputRange, 12.0f);
    sc.prepare ({ 44100.0, 512, 2 });
    const auto tone = qvtest::toneSignal (1, 2000);
    for (int k = 0; k < 2000; ++k)
        ASSERT_EQ (sc.processSample (tone.getSample (0, k), 0, k, 2000, k, 2000), tone.getSample (0, k));
}

TEST (Sidechain, GainsAndMixBlendWithTheInputGainedSignal)
{
    qv::SidechainModule sc;
    setPair (sc.input, sc.inputRange, 6.0f);
    setPair (sc.output, sc.outputRange, -6.0f);
    setPair (sc.vol, sc.volRange, -12.0f);
    setPair (sc.mix, sc.mixRange, 40.0f);
    sc.prepare ({ 44100.0, 512, 2 });

    qv::SidechainModule ref;
    setUp (ref);
    const float env = envelope (ref, 30000, 44100);

    const float a = 0.5f * qv::dbToGain (6.0f);
    const float w = a * env * qv::dbToGain (-12.0f);
    const float y = sc.processSample (0.5f, 44100 + 30000, 100000, 0, 100000, true, 44100, 44100);
    EXPECT_NEAR (y, qv::dbToGain (-6.0f) * (a + 0.4f * (w - a)), 1.0e-6f);
}

TEST (Sidechain, StutterFollowsTheSliceAndRefreshTheCycle)
{
    // A 2000-sample slice read 25..35 % in (the rising part of the recording) while the
    // 10000-sample cycle is 65 % in (full scale): each mode reads its own position and length.
    qv::SidechainModule ref;
    setUp (ref);
    bool differ = false;
    for (const int mode : { qv::followStutter, qv::followRefresh })
    {
        qv::SidechainModule sc;
        setUp (sc, 0, mode);
        for (int n = 500; n < 700; ++n)
        {
            const float y = sc.processSample (1.0f, n, 2000, 6000 + n, 10000, true, 2000, 10000);
            const float inSlice = envelope (ref, n, 2000);
            const float inCycle = envelope (ref, 6000 + n, 10000);
            ASSERT_EQ (y, mode == qv::followStutter ? inSlice : inCycle) << "mode " << mode << ", sample " << n;
            differ = differ || std::abs (inSlice - inCycle) > 0.3f;
        }
    }
    EXPECT_TRUE (differ);
}

TEST (Sidechain, NoPlaybackMeansNoEnvelope)
{
    qv::SidechainModule sc;
    setUp (sc);
    EXPECT_EQ (sc.processSample (0.5f, 50000, 100000, 50000, 100000, false, 44100, 44100), 0.5f);
}

TEST (Sidechain, FollowModeChangeResetsTheSmoothersOnceAtTheNextSample)
{
    qv::SidechainModule sc;
    setUp (sc);
    setPair (sc.vol, sc.volRange, -60.1f); // wet path silent: the output shows the smoothed mix
    setPair (sc.mix, sc.mixRange, 0.0f);
    sc.reset();

    // Mix raised while running: the smoother ramps from 0 towards 100 over 50 ms.
    setPair (sc.mix, sc.mixRange, 100.0f);
    const float ramping = envelope (sc, 300, 441);
    EXPECT_NEAR (ramping, 1.0f - 1.0f / 2205.0f, 1.0e-5f);

    // Stutter -> Refresh: the next sample starts from the start values with no ramp.
    sc.setFollowMode (qv::followRefresh);
    EXPECT_EQ (envelope (sc, 300, 441), 0.0f);

    // The same mode again changes nothing: mix back to 0 ramps down from 100 by one step.
    setPair (sc.mix, sc.mixRange, 0.0f);
    sc.setFollowMode (qv::followRefresh);
    EXPECT_NEAR (envelope (sc, 300, 441), 1.0f / 2205.0f, 1.0e-5f);

    // Out-of-range modes clamp: 5 is Inactive, which passes the input through.
    sc.setFollowMode (5);
    EXPECT_EQ (sc.followMode.get(), qv::followInactive);
    EXPECT_EQ (envelope (sc, 300, 441), 1.0f);
    sc.setFollowMode (-4);
    EXPECT_EQ (sc.followMode.get(), qv::followStutter);
}

TEST (Sidechain, SmoothersKeepAdvancingWhileTheMixIsZero)
{
    // Volume moved from the floor to 0 dB while the mix is 0: the input passes exactly, yet
    // the volume glides on, so when the mix rises 50 ms later the wet path is at full level.
    qv::SidechainModule sc;
    setUp (sc);
    setPair (sc.mix, sc.mixRange, 0.0f);
    setPair (sc.vol, sc.volRange, -60.1f);
    sc.reset();
    setPair (sc.vol, sc.volRange, 0.0f);
    for (int n = 0; n < 2205; ++n)
        ASSERT_EQ (envelope (sc, 0, 44100), 1.0f);

    // Mix ramping up over 2205 steps at the envelope's start value 0.39: y = 1 + m (0.39 - 1).
    setPair (sc.mix, sc.mixRange, 100.0f);
    const float e = sc.getShape (0).getSample (0, 0);
    float y = 0.0f;
    for (int n = 0; n < 1000; ++n)
        y = envelope (sc, 0, 44100);
    EXPECT_NEAR (y, 1.0f + (1000.0f / 2205.0f) * (e - 1.0f), 1.0e-4f);
}

TEST (Sidechain, ThroughThePluginEverySliceOrCycleDucksAndSwells)
{
    // Default timing: 16537-sample slices in 22050-sample cycles at 120 BPM. Following the
    // slice, every repetition dips anew; following the refresh cycle, the dip spans the cycle.
    for (const int mode : { qv::followStutter, qv::followRefresh })
    {
        qvtest::ProcessorRig rig;
        rig.set (qv::ParamID::sidechainFollow, (float) mode);
        rig.set (qv::ParamID::sidechainMix, 100.0f);
        rig.set (qv::ParamID::sidechainMixRange, 100.0f);
        rig.set (qv::ParamID::sidechainShape, 2.0f);

        auto signal = qvtest::constantSignal (2, 44100, 0.5f);
        rig.run (signal);

        qv::SidechainModule ref;
        setUp (ref, 2);
        constexpr int slice = 16537, cycle = 22050;
        const int followed = mode == qv::followStutter ? slice : cycle;
        for (const int cycleStart : { 0, cycle })
            for (const int pos : { 1000, 3000, 6000, 9000, 15000 })
            {
                const float expected = 0.5f * envelope (ref, pos, followed);
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_NEAR (signal.getSample (ch, cycleStart + pos), expected, 1.0e-4f)
                        << "mode " << mode << ", cycle at " << cycleStart << ", position " << pos;
            }

        // In the replayed part, 2000 samples into the first repetition.
        const int replayPos = mode == qv::followStutter ? 2000 : slice + 2000;
        EXPECT_NEAR (signal.getSample (0, slice + 2000), 0.5f * envelope (ref, replayPos, followed), 1.0e-4f)
            << "mode " << mode;
    }
}

} // namespace
