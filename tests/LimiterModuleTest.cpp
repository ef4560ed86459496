/*
 * Tests `LimiterModule` by passing sine buffers through `processBlock` in host-sized chunks, then
 * checking peaks, the make-up gain and that results are bit-identical across chunk sizes. Each
 * setting is a pair, a value and its Range, and `setPair` sets both to the same value so the
 * setting stays put. The threshold test passes a block's end position and a sweep length as the
 * second and third arguments of `processBlock`; every other call passes zeros. Further tests cover
 * NaN, infinity and a module that was never prepared.
 */
#include "engine/modules/LimiterModule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr double rate = 44100.0;
constexpr int blockSize = 512;

void setPair (qv::Setting& start, qv::Setting& end, float value)
{
    start = value;
    end = value;
}

// Every channel gets the same sine, with the phase taken from the sample index at 44.1 kHz.
juce::AudioBuffer<float> sine (int samples, float amplitude, double hz, int channels = 2)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return b;
}

/** Runs the signal through in blocks of `hostBlock` samples. */
void runBlocks (qv::LimiterModule& m, juce::AudioBuffer<float>& signal, int hostBlock)
{
    for (int start = 0; start < signal.getNumSamples(); start += hostBlock)
    {
        // The last chunk may be short. For example, 44100 samples in chunks of 2065 give 21 full
        // chunks and a final chunk of 735.
        const int n = std::min (hostBlock, signal.getNumSamples() - start);
        // This buffer refers to the signal's own memory starting at `start` without copying it, so
        // the module's output is written back into `signal`.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
        m.processBlock (block, 0, 0, 0, 0);
    }
}

// Measuring from `from` onwards skips the attack and settling at the start of the signal.
float peak (const juce::AudioBuffer<float>& b, int from)
{
    float p = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = from; i < b.getNumSamples(); ++i)
            p = std::max (p, std::abs (b.getSample (ch, i)));
    return p;
}

} // namespace

TEST (Limiter, LoudInputNeverExceedsFullScale)
{
    // The second size, 2065, is larger than the prepared 512 and is not a multiple of it.
    for (int hostBlock : { blockSize, 4 * blockSize + 17 })
    {
        qv::LimiterModule m;
        m.prepare ({ rate, (juce::uint32) blockSize, 2 });
        setPair (m.mix, m.mixRange, 100.0f);
        // A +12 dB input gain lifts the 0.5 sine to about 1.99 peak before limiting.
        setPair (m.input, m.inputRange, 12.0f);
        auto signal = sine (44100, 0.5f, 220.0);
        runBlocks (m, signal, hostBlock);
        EXPECT_LE (peak (signal, 0), 1.0f) << "host block " << hostBlock;
        // The second half of the signal must still be above 0.5, so the limiter reduced the level
        // rather than silencing it.
        EXPECT_GT (peak (signal, 22050), 0.5f) << "host block " << hostBlock; // limited, not muted
    }
}

struct MakeupCase
{
    float thresholdDb;
};

class LimiterMakeup : public ::testing::TestWithParam<float>
{
};

// Below both stages a quiet sine is only lifted: by 3.75 dB for the first stage's 4:1 ratio
// plus the threshold's depth.
TEST_P (LimiterMakeup, QuietSineIsLiftedByTheMakeup)
{
    const float thresholdDb = GetParam();
    qv::LimiterModule m;
    setPair (m.threshold, m.thresholdRange, thresholdDb);
    m.prepare ({ rate, (juce::uint32) blockSize, 2 });
    setPair (m.mix, m.mixRange, 100.0f);

    auto signal = sine (22050, 0.01f, 440.0);
    runBlocks (m, signal, blockSize);
    // At threshold -12 this gives 0.01 × 10^(15.75/20), about 0.0613. The allowed error is 0.2 %
    // of that.
    const float expected = 0.01f * std::pow (10.0f, (3.75f - thresholdDb) / 20.0f);
    EXPECT_NEAR (peak (signal, 11025), expected, 0.002f * expected) << "threshold " << thresholdDb;
}

INSTANTIATE_TEST_SUITE_P (Limiter, LimiterMakeup, ::testing::Values (-3.0f, -12.0f, -24.0f));

TEST (Limiter, LongHostBlockIsLimitedLikePreparedSizeBlocks)
{
    auto run = [] (int hostBlock)
    {
        qv::LimiterModule m;
        m.prepare ({ rate, (juce::uint32) blockSize, 2 });
        setPair (m.mix, m.mixRange, 70.0f);
        setPair (m.input, m.inputRange, 9.0f);
        auto signal = sine (8 * blockSize, 0.6f, 300.0);
        runBlocks (m, signal, hostBlock);
        return signal;
    };
    // The reference uses the prepared size of 512, and the chunked run passes all 4096 samples in
    // one call. Every sample must be exactly equal.
    const auto reference = run (blockSize);
    const auto chunked = run (8 * blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < reference.getNumSamples(); ++i)
            ASSERT_EQ (chunked.getSample (ch, i), reference.getSample (ch, i)) << "ch " << ch << " sample " << i;
}

// Short runs of samples take the stages sample by sample, long ones envelope first and powers
// four at a time: every host block size gives the same bits, in mono and in stereo, with a
// loud passage that drives both stages and a quiet one that leaves them.
TEST (Limiter, EveryHostBlockSizeGivesTheSameSamples)
{
    for (int channels : { 1, 2 })
    {
        auto run = [channels] (int hostBlock)
        {
            qv::LimiterModule m;
            m.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
            setPair (m.mix, m.mixRange, 100.0f);
            setPair (m.input, m.inputRange, 6.0f);
            setPair (m.threshold, m.thresholdRange, -9.0f);
            // The sine reaches 0.9 and is lifted by 6 dB, which drives both stages. Block 3 is
            // then scaled down by 0.01 to give the quiet passage.
            auto signal = sine (6 * blockSize, 0.9f, 180.0, channels);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 3 * blockSize; i < 4 * blockSize; ++i)
                    signal.setSample (ch, i, 0.01f * signal.getSample (ch, i));
            runBlocks (m, signal, hostBlock);
            return signal;
        };
        // The reference is processed one sample per call, and every other chunk size must match it
        // bit for bit.
        const auto reference = run (1);
        // The sizes sit on either side of 16 and 64, and several of them are not multiples of
        // four.
        for (int hostBlock : { 3, 15, 16, 17, 64, 65, 130, blockSize })
        {
            const auto out = run (hostBlock);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < reference.getNumSamples(); ++i)
                    ASSERT_EQ (out.getSample (ch, i), reference.getSample (ch, i))
                        << channels << " channels, host block " << hostBlock << ", ch " << ch << " sample " << i;
        }
    }
}

TEST (Limiter, MixZeroAppliesOnlyTheGains)
{
    qv::LimiterModule m;
    m.prepare ({ rate, (juce::uint32) blockSize, 2 });
    setPair (m.input, m.inputRange, 12.0f);
    setPair (m.output, m.outputRange, -6.0f);
    auto signal = sine (blockSize, 0.5f, 1000.0);
    const auto original = signal;
    runBlocks (m, signal, blockSize);
    // The expected gain is 10^(12/20) × 10^(-6/20), about 3.98 × 0.501 ≈ 1.995.
    const float gain = std::pow (10.0f, 0.6f) * std::pow (10.0f, -0.3f);
    for (int i = 0; i < blockSize; ++i)
        EXPECT_NEAR (signal.getSample (0, i), original.getSample (0, i) * gain, 1.0e-5f);
}

TEST (Limiter, NanSampleAtHalfMixComesOutAsZero)
{
    qv::LimiterModule m;
    m.prepare ({ rate, (juce::uint32) blockSize, 2 });
    setPair (m.mix, m.mixRange, 50.0f);
    auto signal = sine (blockSize, 0.3f, 500.0);
    signal.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    runBlocks (m, signal, blockSize);
    // The NaN input sample must come out as exactly zero, and no output sample may be non-finite.
    EXPECT_EQ (signal.getSample (0, 100), 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            EXPECT_TRUE (std::isfinite (signal.getSample (ch, i)));
    // The next block is limited normally again.
    auto next = sine (blockSize, 0.3f, 500.0);
    runBlocks (m, next, blockSize);
    // A fresh block must pass above its 0.3 input level, so the NaN left no lasting state behind.
    EXPECT_GT (peak (next, 0), 0.3f);
}

TEST (Limiter, ThresholdSweepStepsOncePerBlockAtItsEndPosition)
{
    qv::LimiterModule m;
    m.prepare ({ rate, (juce::uint32) blockSize, 2 });
    setPair (m.mix, m.mixRange, 100.0f);
    // The threshold sweeps from 0 dB to -24 dB over a slice of 16 blocks.
    m.threshold = 0.0f;
    m.thresholdRange = -24.0f;
    // Quiet signal: the output level tells the make-up, so the threshold in force.
    const int slice = 16 * blockSize;
    for (int b = 0; b < 16; ++b)
    {
        // At 430.66 Hz one period is about 102.4 samples, so a 512-sample block holds about five
        // periods.
        auto block = sine (blockSize, 0.01f, 430.66); // whole periods-ish; peak is taken
        const int endPos = (b + 1) * blockSize;
        m.processBlock (block, endPos, slice, 0, 0);
        if (b == 7 || b == 15)
        {
            // Block 7 ends at 4096 of 8192 samples, giving -12 dB. Block 15 ends at the end of the
            // slice, giving -24 dB.
            const float thresholdDb = -24.0f * (float) endPos / (float) slice;
            const float expected = 0.01f * std::pow (10.0f, (3.75f - thresholdDb) / 20.0f);
            // the framework ramps its output gain over 1 ms after a change: look past it
            EXPECT_NEAR (peak (block, 64), expected, 0.01f * expected) << "block " << b;
        }
    }
}

TEST (Limiter, UnpreparedModulePassesThrough)
{
    qv::LimiterModule m;
    setPair (m.mix, m.mixRange, 100.0f);
    setPair (m.input, m.inputRange, 12.0f);
    auto signal = sine (256, 0.9f, 700.0);
    const auto original = signal;
    // `prepare` is never called, so the samples must come out unchanged even with a +12 dB input
    // gain.
    m.processBlock (signal, 0, 0, 0, 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (signal.getSample (1, i), original.getSample (1, i));
}

// A wild spike is limited like any loud one: a quarter second later the output matches a
// limiter that never saw it.
TEST (Limiter, WildSpikeDoesNotHoldTheLevelDown)
{
    qv::LimiterModule hit, clean;
    for (auto* m : { &hit, &clean })
    {
        m->prepare ({ rate, (juce::uint32) blockSize, 2 });
        setPair (m->mix, m->mixRange, 100.0f);
    }
    const int blocks = 40;
    auto a = sine (blocks * blockSize, 0.5f, 440.0);
    auto b = a;
    a.setSample (0, 3 * blockSize + 10, 1.0e30f);
    a.setSample (1, 3 * blockSize + 11, std::numeric_limits<float>::infinity());
    runBlocks (hit, a, blockSize);
    runBlocks (clean, b, blockSize);
    // The comparison starts 11025 samples, a quarter second, after the block that holds the
    // spikes. From there every sample must be within 0.01 of the clean run.
    const int from = 3 * blockSize + (int) (0.25 * rate);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            ASSERT_NEAR (a.getSample (ch, i), b.getSample (ch, i), 0.01f) << "ch " << ch << " sample " << i;
}
