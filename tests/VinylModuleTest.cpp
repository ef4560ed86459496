/*
 * Tests the vinyl module one sample at a time through processSample, using a small fixture that
 * prepares it and sets age and mix together with their range fields. The tests cover the level and
 * channel spread of the noise at full age, and the sine and cosine fades at a slice's edges at age
 * zero. They also cover refresh mode, dry and empty-slice passthrough, how extra channels and mono
 * are handled, the inline generator compared with juce::Random, and an unprepared module.
 */
#include "TestHelpers.h"

#include "params/ParameterIds.h"
#include "engine/modules/PlatformRandom.h"
#include "engine/modules/VinylModule.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Vinyl
{
    qv::VinylModule m;

    // Each setting is written twice, as the value and as its range field, both set to the same
    // number, so the tests see one fixed setting.
    Vinyl (float age, float mix, int channels = 2, double rate = 44100.0)
    {
        m.prepare ({ rate, 512, (juce::uint32) channels });
        m.age = age;
        m.ageRange = age;
        m.mix = mix;
        m.mixRange = mix;
    }
};

TEST (VinylModule, FullAgeOnSilenceGivesDifferentBoundedNoisePerChannel)
{
    // A fixed seed makes the noise sequence, and so the bounds checked below, the same on every
    // run.
    qv::seedPlatformRand (7);
    Vinyl v (100.0f, 100.0f);
    // Mid-slice, away from the fades.
    const int slicePos = 50000, sliceLength = 100000;

    float peak = 0.0f;
    int differing = 0;
    double sumSquares = 0.0;
    const int frames = 2 * 44100;
    for (int i = 0; i < frames; ++i)
    {
        // The last two arguments are the position in the cycle and the cycle length, here twice
        // the slice, so refresh-style fading of the cycle does not come into play.
        const float l = v.m.processSample (0.0f, 0, slicePos, sliceLength, slicePos, 2 * sliceLength);
        const float r = v.m.processSample (0.0f, 1, slicePos, sliceLength, slicePos, 2 * sliceLength);
        peak = std::max ({ peak, std::abs (l), std::abs (r) });
        // At least 99% of frames must differ between left and right, so the two channels must get
        // separate noise.
        differing += l != r ? 1 : 0;
        sumSquares += (double) l * l;
    }
    EXPECT_LT (peak, 0.55f);
    EXPECT_GT (peak, 0.2f); // clicks reach up to 0.25
    EXPECT_GT (differing, frames * 99 / 100);
    // This is the left channel's mean power in dB; for example, a mean square of 0.001 gives -30
    // dB, which lies inside the accepted window.
    const double rmsDb = 10.0 * std::log10 (sumSquares / frames);
    EXPECT_GT (rmsDb, -40.0);
    EXPECT_LT (rmsDb, -10.0);
}

TEST (VinylModule, AgeZeroFadesAConstantInAndOutOverTenMilliseconds)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Vinyl v (0.0f, 100.0f, 2, rate);
        // The ramp is 10 ms of samples: 441 at 44100 Hz, 480 at 48000 Hz and 960 at 96000 Hz. The
        // slice is four ramps long, for example 1764 samples at 44100 Hz.
        const int ramp = (int) (0.01 * rate);
        const int sliceLength = 4 * ramp;
        for (int pos = 0; pos < sliceLength; ++pos)
        {
            float expected = 0.5f;
            // From ramp up to sliceLength - ramp inclusive, neither branch applies and 0.5 is
            // expected unchanged; at pos == ramp the fade-in has already reached 1.
            if (pos < ramp)
                expected *= (float) std::sin (juce::MathConstants<double>::halfPi * pos / ramp);
            else if (pos > sliceLength - ramp)
                expected *= (float) std::cos (juce::MathConstants<double>::halfPi * (pos - (sliceLength - ramp)) / ramp);
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR (v.m.processSample (0.5f, ch, pos, sliceLength, pos, 2 * sliceLength), expected, 2e-6f)
                    << rate << " Hz, position " << pos;
        }
    }
}

TEST (VinylModule, RefreshModeFadesOnlyWhenTheSliceIsShorterThanTheCycle)
{
    Vinyl v (0.0f, 100.0f);
    v.m.followMode = qv::followRefresh;
    // Slice as long as the cycle: no fade at all.
    for (int pos : { 0, 1, 200, 880 })
        EXPECT_EQ (v.m.processSample (0.5f, 0, pos, 1000, pos, 1000), 0.5f);
    // Shorter slice: the cycle's own start is faded in.
    EXPECT_EQ (v.m.processSample (0.5f, 0, 0, 500, 0, 1000), 0.0f);
    // At the default 44100 Hz the ramp is 441 samples, so position 220 lies about halfway up the
    // fade-in.
    EXPECT_NEAR (v.m.processSample (0.5f, 0, 220, 500, 220, 1000), 0.5f * std::sin (juce::MathConstants<float>::halfPi * 220.0f / 441.0f), 2e-6f);
}

TEST (VinylModule, MixZeroAndEmptySlicePassTheSignal)
{
    Vinyl dry (100.0f, 0.0f);
    dry.m.input = 6.0f;
    dry.m.inputRange = 6.0f;
    dry.m.output = -6.0f;
    dry.m.outputRange = -6.0f;
    // Mix 0 is expected to return the input within 1e-6 even with +6 input and -6 output settings.
    EXPECT_NEAR (dry.m.processSample (0.4f, 0, 500, 1000, 500, 2000), 0.4f, 1e-6f);

    Vinyl wet (100.0f, 100.0f);
    // A slice length of zero on this line, and a cycle length of zero on the next, must both
    // return the input exactly.
    EXPECT_EQ (wet.m.processSample (0.4f, 0, 0, 0, 500, 2000), 0.4f);
    EXPECT_EQ (wet.m.processSample (0.4f, 0, 0, 1000, 500, 0), 0.4f);
}

TEST (VinylModule, EveryChannelAfterTheFirstGetsTheRightNoiseOfTheSameFrame)
{
    Vinyl v (100.0f, 100.0f, 3);
    int differentFrames = 0;
    float lastLeft = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const float l = v.m.processSample (0.0f, 0, 5000, 10000, 5000, 20000);
        const float r = v.m.processSample (0.0f, 1, 5000, 10000, 5000, 20000);
        const float third = v.m.processSample (0.0f, 2, 5000, 10000, 5000, 20000);
        // With three channels, every channel after the first must match channel 1's sample for the
        // same frame.
        ASSERT_EQ (third, r);
        differentFrames += l != lastLeft ? 1 : 0;
        lastLeft = l;
    }
    // At least 1980 of the 2000 left samples must differ from the one before, so each frame draws
    // fresh noise.
    EXPECT_GT (differentFrames, 1980); // the hiss moves on every frame
}

TEST (VinylModule, MonoMakesFreshNoiseOnEveryCallAndIsNotClamped)
{
    Vinyl v (100.0f, 100.0f, 1);
    float last = 0.0f;
    int changes = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const float y = v.m.processSample (0.0f, 0, 5000, 10000, 5000, 20000);
        changes += y != last ? 1 : 0;
        last = y;
    }
    EXPECT_GT (changes, 990);
    // Mono output may exceed 1.0, while the same input in stereo is expected to stay at or below
    // 1.0.
    EXPECT_GT (v.m.processSample (1.5f, 0, 5000, 10000, 5000, 20000), 1.2f);

    Vinyl stereo (100.0f, 100.0f, 2);
    EXPECT_LE (stereo.m.processSample (1.5f, 0, 5000, 10000, 5000, 20000), 1.0f);
}

TEST (VinylModule, NoiseKeepsMovingWithOneSampleBlocks)
{
    qvtest::ProcessorRig rig (44100.0, 512, 2);
    rig.set (qv::ParamID::vinylAge, 100.0f);
    rig.set (qv::ParamID::vinylMix, 100.0f);

    auto signal = qvtest::constantSignal (2, 8192, 0.0f);
    // The whole processor runs with one-sample blocks, so any per-block state the noise depends on
    // is exercised 8192 times.
    rig.run (signal, 1);

    // Frozen noise would only creep with the fades; the hiss moves by far more than 0.001.
    int changes = 0;
    // Only the second half is checked; more than 3276 of its 4096 steps must move by over 0.001.
    for (int i = 4096; i < 8192; ++i)
        changes += std::abs (signal.getSample (0, i) - signal.getSample (0, i - 1)) > 1.0e-3f ? 1 : 0;
    EXPECT_GT (changes, 4096 * 8 / 10);
}

// For each start seed, including zero, a large positive and a negative one, nextRandomFloat must
// match juce::Random over 10000 draws and leave the same seed.
TEST (VinylModule, InlineGeneratorStepsAsTheFrameworkRandomDoes)
{
    for (const juce::int64 start : { (juce::int64) 0, (juce::int64) 5, (juce::int64) 0x7fffffffffffLL, (juce::int64) -123456789 })
    {
        juce::Random reference (start);
        juce::int64 seed = start;
        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ (qv::nextRandomFloat (seed), reference.nextFloat()) << "seed " << start << ", draw " << i;
        EXPECT_EQ (seed, reference.getSeed());
    }
}

TEST (VinylModule, UnpreparedPassesThrough)
{
    qv::VinylModule m;
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    m.age = 100.0f;
    m.ageRange = 100.0f;
    // Without prepare, full age and mix must still return the input exactly.
    EXPECT_EQ (m.processSample (0.37f, 0, 1000, 2000, 1000, 4000), 0.37f);
}

} // namespace
