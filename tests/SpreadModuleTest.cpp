#include "engine/modules/SpreadModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

constexpr double rate = 44100.0;
constexpr int settleFrames = 2000; // well past the 20 ms ramps

void prepareSpread (qv::SpreadModule& m, float width, float mix, juce::uint32 channels = 2)
{
    m.width = width;
    m.widthRange = width;
    m.mix = mix;
    m.mixRange = mix;
    m.prepare ({ rate, 512, channels });
}

/** Feeds `frames` frames to the module, every channel carrying the same signal, and returns
    the outputs per channel. */
std::vector<std::vector<float>> runFrames (qv::SpreadModule& m, int channels, const std::vector<float>& signal)
{
    std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> (signal.size()));
    for (size_t i = 0; i < signal.size(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            out[(size_t) ch][i] = m.processSample (signal[i], ch, 0, 0, 0, 0);
    return out;
}

struct ImpulseCase
{
    float width;
    int channels;
    int frameOffset;          // frames after the impulse
    std::vector<float> expected; // output of each channel at that frame
};

} // namespace

class SpreadImpulse : public ::testing::TestWithParam<ImpulseCase>
{
};

// The line steps once per call, so in stereo the mono sum enters it twice per frame:
// (left + previous right) / 2, then (left + right) / 2. Width 0 delays by 88.2 line steps
// (44.1 frames), width 100 by 374.85 steps (187.4 frames); a mono spec steps once per frame.
TEST_P (SpreadImpulse, DelayedSumLandsWhereTheWidthSays)
{
    const auto c = GetParam();
    qv::SpreadModule m;
    prepareSpread (m, c.width, 100.0f, (juce::uint32) c.channels);

    std::vector<float> signal ((size_t) (settleFrames + 600), 0.0f);
    signal[(size_t) settleFrames] = 1.0f;
    const auto out = runFrames (m, c.channels, signal);

    const auto frame = (size_t) (settleFrames + c.frameOffset);
    for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_NEAR (out[(size_t) ch][frame], c.expected[(size_t) ch], 0.01f)
            << "width " << c.width << " channel " << ch << " frame +" << c.frameOffset;

    // Nothing of the delayed copy arrives early.
    for (int k = 1; k < c.frameOffset - 1; ++k)
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_LT (std::abs (out[(size_t) ch][(size_t) (settleFrames + k)]), 0.01f) << "frame +" << k;
}

INSTANTIATE_TEST_SUITE_P (
    Spread, SpreadImpulse,
    ::testing::Values (ImpulseCase { 0.0f, 2, 44, { 0.4f, -0.9f } },
                       ImpulseCase { 0.0f, 2, 45, { 0.6f, -0.1f } },
                       ImpulseCase { 100.0f, 2, 187, { 0.075f, -0.575f } },
                       ImpulseCase { 100.0f, 2, 188, { 0.925f, -0.425f } },
                       ImpulseCase { 0.0f, 1, 88, { 0.8f } },
                       ImpulseCase { 0.0f, 1, 89, { 0.2f } }));

// Left and right read consecutive steps of the delay line, d0 and d1, so with identical
// channels L + R = 2g + M (d0 - d1), not 2g; the delayed copies interleave into one smooth
// delayed stream.
TEST (Spread, IdenticalChannelsSumToTwiceInputPlusStepDifference)
{
    qv::SpreadModule m;
    prepareSpread (m, 50.0f, 100.0f);

    const int frames = 8000;
    std::vector<float> signal ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        signal[(size_t) i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
    const auto out = runFrames (m, 2, signal);

    // The delayed stream, one value per line step: d0 = L - g, d1 = g - R.
    std::vector<float> d;
    for (int i = settleFrames; i < frames; ++i)
    {
        d.push_back (out[0][(size_t) i] - signal[(size_t) i]);
        d.push_back (signal[(size_t) i] - out[1][(size_t) i]);
    }

    float maxSumError = 0.0f, maxCurvature = 0.0f, peak = 0.0f;
    for (size_t k = 0; k + 2 < d.size(); k += 2)
    {
        const size_t i = (size_t) settleFrames + k / 2;
        maxSumError = std::max (maxSumError, std::abs (out[0][i] + out[1][i] - 2.0f * signal[i]));
        // d1 sits halfway between d0 of this frame and d0 of the next one.
        maxCurvature = std::max (maxCurvature, std::abs (d[k + 1] - 0.5f * (d[k] + d[k + 2])));
        peak = std::max (peak, std::abs (d[k]));
    }
    EXPECT_NEAR (peak, 0.5f, 0.02f);          // the delayed copy arrives at full mix
    EXPECT_GT (maxSumError, 0.02f);           // L + R departs from 2g by the step difference
    EXPECT_LT (maxCurvature, 0.005f);         // and d0, d1 are neighbours of one smooth stream
}

TEST (Spread, MixZeroAfterRampIsTransparent)
{
    qv::SpreadModule m;
    prepareSpread (m, 100.0f, 0.0f);
    std::vector<float> signal (4000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.8f * std::sin (0.05f * (float) i);
    const auto out = runFrames (m, 2, signal);
    for (size_t i = 0; i < signal.size(); ++i)
    {
        EXPECT_EQ (out[0][i], signal[i]);
        EXPECT_EQ (out[1][i], signal[i]);
    }
}

TEST (Spread, ResetGlidesTheMixInOverTwentyMillisecondsOfCalls)
{
    qv::SpreadModule m;
    prepareSpread (m, 0.0f, 100.0f);
    // A 1 kHz tone on the left only: the right output is -M x d, so its level follows the ramp.
    std::vector<float> right;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
        m.processSample (x, 0, 0, 0, 0, 0);
        right.push_back (std::abs (m.processSample (0.0f, 1, 0, 0, 0, 0)));
    }
    auto peakIn = [&] (int from, int to)
    {
        float p = 0.0f;
        for (int i = from; i < to; ++i)
            p = std::max (p, right[(size_t) i]);
        return p;
    };
    // 882 calls are 441 stereo frames: at frames 200..240 the mix is about half way.
    EXPECT_NEAR (peakIn (200, 240), 0.5f * 0.25f, 0.03f);
    EXPECT_NEAR (peakIn (1000, 2000), 0.25f, 0.01f);
}

TEST (Spread, UnpreparedModulePassesThrough)
{
    qv::SpreadModule m;
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    for (int i = 0; i < 64; ++i)
    {
        const float x = std::sin (1.3f * (float) i);
        EXPECT_EQ (m.processSample (x, i & 1, 0, 0, 0, 0), x);
    }
}
