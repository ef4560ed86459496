#include "engine/modules/ChorusModule.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

std::unique_ptr<qv::ChorusModule> preparedChorus (double sampleRate, juce::uint32 channels = 2)
{
    auto c = std::make_unique<qv::ChorusModule>();
    c->prepare ({ sampleRate, 512, channels });
    c->mix = 100.0f;
    c->mixRange = 100.0f;
    return c;
}

void setDepth (qv::ChorusModule& c, float depth)
{
    c.depth = depth;
    c.depthRange = depth;
}

/** Impulse response of one channel; the other channel is fed silence alongside. */
std::vector<float> impulseResponse (qv::ChorusModule& c, int channel, int length, float amplitude)
{
    std::vector<float> y ((size_t) length);
    for (int n = 0; n < length; ++n)
    {
        const float x = n == 0 ? amplitude : 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float out = c.processSample (ch == channel ? x : 0.0f, ch, 0, 0, 0, 0);
            if (ch == channel)
                y[(size_t) n] = out;
        }
    }
    return y;
}

} // namespace

// At depth 0 the earliest voice sits at a fixed 15 ms; a delay of D samples is heard from
// sample ceil(D) - 1 on (a delay of 1 reads the sample just written).
TEST (ChorusModule, ImpulseAtDepthZeroArrivesAfterFifteenMilliseconds)
{
    struct Case
    {
        double sampleRate;
        int firstSound;
    };
    for (const auto& tc : { Case { 44100.0, 660 }, Case { 48000.0, 719 }, Case { 96000.0, 1439 } })
    {
        auto c = preparedChorus (tc.sampleRate);
        setDepth (*c, 0.0f);
        const auto y = impulseResponse (*c, 0, tc.firstSound + 50, 1.0f);

        for (int n = 0; n < tc.firstSound; ++n)
            ASSERT_EQ (y[(size_t) n], 0.0f) << tc.sampleRate << " Hz, sample " << n;
        EXPECT_GT (std::abs (y[(size_t) tc.firstSound]), 0.05f) << tc.sampleRate << " Hz";
    }
}

// The first voice (15 ms) is heard alone for the 13 samples before the second (15.3 ms)
// arrives, so its share of a small impulse's response shows the voice weights: mono
// 0.8 / 1.4, stereo left 0.8 / 1.265, stereo right 0.56 / 1.115. A small impulse keeps
// the tanh stage linear (slope 1.3 / 1.15), and the low pass has unity gain at DC.
TEST (ChorusModule, VoiceWeightsFollowChannelLayout)
{
    struct Case
    {
        juce::uint32 channels;
        int channel;
        double firstVoiceShare;
    };
    const float amplitude = 1.0e-3f;
    for (const auto& tc : { Case { 1, 0, 0.8 / 1.4 }, Case { 2, 0, 0.8 / 1.265 }, Case { 2, 1, 0.56 / 1.115 } })
    {
        auto c = preparedChorus (44100.0, tc.channels);
        setDepth (*c, 0.0f);
        const auto y = impulseResponse (*c, tc.channel, 2000, amplitude);

        double firstVoice = 0.0;
        double total = 0.0;
        for (size_t n = 0; n < y.size(); ++n)
        {
            total += y[n];
            if (n >= 660 && n <= 672)
                firstVoice += y[n];
        }
        const double linearGain = 1.3 / 1.15;
        EXPECT_NEAR (total, amplitude * linearGain, amplitude * linearGain * 1.0e-3) << tc.channels << "/" << tc.channel;
        EXPECT_NEAR (firstVoice / total, tc.firstVoiceShare, 2.0e-3) << tc.channels << "/" << tc.channel;
    }
}

// Depth 100 swings every voice by 8 ms: the first voice's trough brings the earliest echo
// to 15 - 8 = 7 ms (308.7 samples at 44.1 kHz, heard from sample 308).
TEST (ChorusModule, FullDepthSwingsTheDelayByEightMilliseconds)
{
    auto c = preparedChorus (44100.0);
    setDepth (*c, 100.0f);
    c->rate = 0.6f;
    c->rateRange = 0.6f;

    const int spacing = 2048;
    int earliest = spacing;
    int latestFirstArrival = 0;
    for (int k = 0; k < 70; ++k)
    {
        int arrival = -1;
        for (int n = 0; n < spacing; ++n)
        {
            const float y = c->processSample (n == 0 ? 0.5f : 0.0f, 0, 0, 0, 0, 0);
            c->processSample (0.0f, 1, 0, 0, 0, 0);
            if (arrival < 0 && n > 0 && std::abs (y) > 1.0e-9f)
                arrival = n;
        }
        ASSERT_GT (arrival, 0);
        earliest = std::min (earliest, arrival);
        latestFirstArrival = std::max (latestFirstArrival, arrival);
    }
    EXPECT_NEAR (earliest, 308, 2);
    // Without the swing every echo would start at sample 660.
    EXPECT_GT (latestFirstArrival - earliest, 250);
}

TEST (ChorusModule, UnpreparedModulePassesInputThrough)
{
    auto c = std::make_unique<qv::ChorusModule>();
    c->mix = 100.0f;
    c->mixRange = 100.0f;
    c->input = -6.0f;
    c->inputRange = -6.0f;
    for (int n = 0; n < 1000; ++n)
    {
        const float x = std::sin (0.07f * (float) n);
        ASSERT_EQ (c->processSample (x, n % 2, 0, 0, 0, 0), x);
    }
}

// Each channel's voices stand alone: the order the channels come in, or leaving one out, must
// not change what the other hears, with rate and depth sweeping so the voices retune every frame.
TEST (ChorusModule, ChannelsDoNotDependOnEachOtherOrTheirOrder)
{
    auto sweeping = [] {
        auto c = preparedChorus (48000.0);
        c->depth = 20.0f;
        c->depthRange = 90.0f;
        c->rate = 0.3f;
        c->rateRange = 4.0f;
        return c;
    };
    auto leftFirst = sweeping();
    auto rightFirst = sweeping();
    auto rightOnly = sweeping();

    juce::Random random (7);
    const int length = 6000, sliceLength = 1500;
    for (int n = 0; n < length; ++n)
    {
        const float left = random.nextFloat() * 2.0f - 1.0f;
        const float right = random.nextFloat() * 2.0f - 1.0f;
        const int pos = n % sliceLength;

        const float a0 = leftFirst->processSample (left, 0, pos, sliceLength, 0, 0);
        const float a1 = leftFirst->processSample (right, 1, pos, sliceLength, 0, 0);
        const float b1 = rightFirst->processSample (right, 1, pos, sliceLength, 0, 0);
        const float b0 = rightFirst->processSample (left, 0, pos, sliceLength, 0, 0);
        const float c1 = rightOnly->processSample (right, 1, pos, sliceLength, 0, 0);

        ASSERT_EQ (a0, b0) << "sample " << n;
        ASSERT_EQ (a1, b1) << "sample " << n;
        ASSERT_EQ (a1, c1) << "sample " << n;
    }
}

// A stereo frame whose channels' voices stand in the same state works both channels out side by
// side; one whose channels fell out of step (the left fed alone for a while) goes channel by
// channel. Whole frames must give the bits of channel-by-channel calls either way, with rate and
// depth sweeping so the voices retune every frame.
TEST (ChorusModule, WholeFramesMatchChannelByChannelInAndOutOfStep)
{
    for (const int leftAlone : { 0, 37 })
    {
        auto byFrame = preparedChorus (44100.0);
        auto byChannel = preparedChorus (44100.0);
        for (auto* c : { byFrame.get(), byChannel.get() })
        {
            c->depth = 10.0f;
            c->depthRange = 100.0f;
            c->rate = 0.2f;
            c->rateRange = 5.0f;
        }

        juce::Random random (3);
        const int length = 5000, sliceLength = 1200;
        for (int n = 0; n < length; ++n)
        {
            const auto frame = qv::FramePosition::at (n % sliceLength, sliceLength, 0, 0);
            float x[2] = { random.nextFloat() * 2.0f - 1.0f, random.nextFloat() * 2.0f - 1.0f };
            if (n < leftAlone)
            {
                ASSERT_EQ (std::bit_cast<uint32_t> (byFrame->process (x[0], 0, frame)),
                           std::bit_cast<uint32_t> (byChannel->process (x[0], 0, frame)));
                continue;
            }
            const float y0 = byChannel->process (x[0], 0, frame);
            const float y1 = byChannel->process (x[1], 1, frame);
            byFrame->processFrame ({ x, 0, 2 }, frame);
            ASSERT_EQ (std::bit_cast<uint32_t> (x[0]), std::bit_cast<uint32_t> (y0)) << leftAlone << ", frame " << n;
            ASSERT_EQ (std::bit_cast<uint32_t> (x[1]), std::bit_cast<uint32_t> (y1)) << leftAlone << ", frame " << n;
        }
    }
}
