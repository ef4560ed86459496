#include "engine/modules/VibratoModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr double rate44k = 44100.0;

juce::dsp::ProcessSpec spec (double sampleRate, juce::uint32 channels = 2, juce::uint32 block = 512)
{
    return { sampleRate, block, channels };
}

std::unique_ptr<qv::VibratoModule> preparedVibrato (double sampleRate, juce::uint32 channels = 2)
{
    auto v = std::make_unique<qv::VibratoModule>();
    v->prepare (spec (sampleRate, channels));
    return v;
}

/** Largest relative deviation of the instantaneous frequency from nominal, read from the
    spacing of upward zero crossings (linearly interpolated) after skipping the onset. */
double maxFrequencyDeviation (const std::vector<float>& y, double sampleRate, double nominalHz, int skip)
{
    double lastCrossing = -1.0;
    double worst = 0.0;
    for (size_t n = (size_t) skip + 1; n < y.size(); ++n)
    {
        if (y[n - 1] < 0.0f && y[n] >= 0.0f)
        {
            const double t = (double) (n - 1) + (double) y[n - 1] / (double) (y[n - 1] - y[n]);
            if (lastCrossing >= 0.0)
            {
                const double f = sampleRate / (t - lastCrossing);
                worst = std::max (worst, std::abs (f / nominalHz - 1.0));
            }
            lastCrossing = t;
        }
    }
    return worst;
}

} // namespace

TEST (VibratoModule, DepthZeroIsBitIdenticalToInput)
{
    auto v = preparedVibrato (rate44k);
    v->mix = 100.0f;
    v->mixRange = 100.0f;
    v->depth = 0.0f;
    v->depthRange = 0.0f;
    v->rate = 7.0f;
    v->rateRange = 7.0f;

    juce::Random random (11);
    for (int n = 0; n < 20000; ++n)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = random.nextFloat() * 2.0f - 1.0f;
            const float y = v->processSample (x, ch, n, 20000, n, 20000);
            ASSERT_EQ (y, x) << "sample " << n << " channel " << ch;
        }
    }
}

// The delay swings between 0 and depth x 50 ms, so the frequency deviates by at most
// pi x rate x swing (seconds): 1 Hz at depth 20/50/100 gives 3.1 %, 7.9 %, 15.7 %.
TEST (VibratoModule, PitchDeviationGrowsWithDepth)
{
    const double sampleRate = rate44k;
    const double toneHz = 1000.0;
    const int length = (int) (1.2 * sampleRate);
    const int skip = (int) (0.1 * sampleRate);

    double previous = 0.0;
    for (const float depth : { 20.0f, 50.0f, 100.0f })
    {
        auto v = preparedVibrato (sampleRate);
        v->mix = 100.0f;
        v->mixRange = 100.0f;
        v->rate = 1.0f;
        v->rateRange = 1.0f;
        v->depth = depth;
        v->depthRange = depth;

        std::vector<float> y ((size_t) length);
        for (int n = 0; n < length; ++n)
        {
            const float x = (float) std::sin (juce::MathConstants<double>::twoPi * toneHz * n / sampleRate);
            y[(size_t) n] = v->processSample (x, 0, 0, 0, 0, 0);
            v->processSample (x, 1, 0, 0, 0, 0);
        }

        const double expected = juce::MathConstants<double>::pi * 1.0 * (depth / 100.0 * 0.05);
        const double measured = maxFrequencyDeviation (y, sampleRate, toneHz, skip);
        EXPECT_NEAR (measured, expected, 0.1 * expected) << "depth " << depth;
        EXPECT_GT (measured, previous * 1.5) << "depth " << depth;
        previous = measured;
    }
}

TEST (VibratoModule, UnpreparedModulePassesInputThrough)
{
    qv::VibratoModule v;
    v.mix = 100.0f;
    v.mixRange = 100.0f;
    v.depth = 100.0f;
    v.depthRange = 100.0f;
    v.input = 6.0f;
    v.inputRange = 6.0f;

    for (int n = 0; n < 1000; ++n)
    {
        const float x = std::sin (0.05f * (float) n);
        ASSERT_EQ (v.processSample (x, n % 3, 0, 0, 0, 0), x);
    }
}

// After a mono prepare the second channel still has a ring of its own: silence on channel 1
// stays silent while channel 0 carries a loud tone.
TEST (VibratoModule, MonoPrepareKeepsChannelsApart)
{
    auto v = preparedVibrato (rate44k, 1);
    v->mix = 100.0f;
    v->mixRange = 100.0f;
    v->depth = 100.0f;
    v->depthRange = 100.0f;

    float channel0Peak = 0.0f;
    for (int n = 0; n < 10000; ++n)
    {
        channel0Peak = std::max (channel0Peak, std::abs (v->processSample (std::sin (0.1f * (float) n), 0, 0, 0, 0, 0)));
        ASSERT_EQ (v->processSample (0.0f, 1, 0, 0, 0, 0), 0.0f) << "sample " << n;
    }
    EXPECT_GT (channel0Peak, 0.9f);
}

// At mix 0 the ring stands still and only the gains act: +6 dB in, -6 dB out.
TEST (VibratoModule, MixZeroAppliesOnlyTheGains)
{
    auto v = preparedVibrato (48000.0);
    v->input = 6.0f;
    v->inputRange = 6.0f;
    v->output = -6.0f;
    v->outputRange = -6.0f;
    for (int n = 0; n < 1000; ++n)
    {
        const float x = std::sin (0.03f * (float) n);
        EXPECT_NEAR (v->processSample (x, n % 2, 0, 0, 0, 0), x, 1.0e-6f);
    }
}

// At 0.741315305 Hz, depth 100, the LFO's trough falls on the sample where the write index wraps
// to 0 (44612 samples at 44.1 kHz with 512-sample blocks), with a delay of a few thousandths of a
// sample: the read position rounds up to the ring's end. That sample must still be the one just
// written; reading a whole ring back would bring the loud burst of the first samples back.
TEST (VibratoModule, NearZeroDelayAtRingWrapReadsTheNewestSample)
{
    auto v = preparedVibrato (rate44k);
    v->mix = 100.0f;
    v->mixRange = 100.0f;
    v->depth = 100.0f;
    v->depthRange = 100.0f;
    v->rate = 0.741315305f;
    v->rateRange = 0.741315305f;

    const int wrap = 512 + 44100;
    for (int n = 0; n < wrap + 50; ++n)
    {
        const float x = n < 64 ? 1.0f : 0.5f * std::sin (0.001f * (float) n);
        const float y = v->processSample (x, 0, 0, 0, 0, 0);
        v->processSample (0.0f, 1, 0, 0, 0, 0);
        if (n >= wrap - 50)
        {
            ASSERT_NEAR (y, x, 1.0e-3f) << "sample " << n;
        }
    }
}
