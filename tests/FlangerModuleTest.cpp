#include "engine/modules/FlangerModule.h"
#include "engine/modules/SineLfo.h"
#include "params/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

std::unique_ptr<qv::FlangerModule> preparedFlanger (double sampleRate, float depth, float feedback = 0.0f)
{
    auto f = std::make_unique<qv::FlangerModule>();
    f->prepare ({ sampleRate, 512, 2 });
    f->mix = 100.0f;
    f->mixRange = 100.0f;
    f->depth = depth;
    f->depthRange = depth;
    f->feedback = feedback;
    f->feedbackRange = feedback;
    return f;
}

/** Steady-state RMS gain of a sine through channel 0 (channel 1 fed the same), after a settling time. */
double sineGain (qv::FlangerModule& f, double sampleRate, double hz)
{
    f.reset();
    const int settle = (int) sampleRate;
    const int measure = (int) (0.5 * sampleRate);
    double in = 0.0, out = 0.0;
    for (int n = 0; n < settle + measure; ++n)
    {
        const float x = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * n / sampleRate);
        const float y = f.processSample (x, 0, 0, 0, 0, 0);
        f.processSample (x, 1, 0, 0, 0, 0);
        if (n >= settle)
        {
            in += (double) x * x;
            out += (double) y * y;
        }
    }
    return std::sqrt (out / in);
}

double toDb (double gain) { return 20.0 * std::log10 (gain); }

} // namespace

// Depth 0 holds the delay at 5.05 ms, 222.705 samples at 44.1 kHz: the direct impulse comes
// out at once, the echo is split 0.295 / 0.705 over samples 221 and 222 (the DC blocker
// takes 0.005 x 0.295 off the second).
TEST (FlangerModule, ImpulseAtDepthZeroEchoesAfterFiveMilliseconds)
{
    auto f = preparedFlanger (44100.0, 0.0f);
    std::vector<float> y (300);
    for (int n = 0; n < 300; ++n)
    {
        y[(size_t) n] = f->processSample (n == 0 ? 1.0f : 0.0f, 0, 0, 0, 0, 0);
        f->processSample (0.0f, 1, 0, 0, 0, 0);
    }

    EXPECT_EQ (y[0], 1.0f);
    for (int n = 1; n < 221; ++n)
        ASSERT_EQ (y[(size_t) n], 0.0f) << "sample " << n;
    EXPECT_NEAR (y[221], 0.295f, 1.0e-3f);
    EXPECT_NEAR (y[222], 0.7035f, 1.0e-3f);
    for (int n = 223; n < 300; ++n)
        ASSERT_LT (std::abs (y[(size_t) n]), 0.01f) << "sample " << n;
}

// Feedback turns the 222.7-sample delay into a comb: resonances at multiples of
// 44100 / 222.705 = 198.0 Hz for positive feedback, half-way between for negative feedback.
// With |feedback| 0.95 the recirculated part grows to 1 / 0.05 = 20 at a resonance and
// shrinks to 1 / 1.95 = 0.51 half-way; added to the direct signal that gives about
// +26 dB and -6.2 dB for positive feedback, +25.6 dB and +3.6 dB for negative feedback.
// The interpolated read loses a little loop gain, so the peaks are given 2.5 dB of room.
TEST (FlangerModule, FeedbackSignSelectsCombResonances)
{
    const double sampleRate = 44100.0;
    const double spacing = sampleRate / 222.705;
    const double onComb = 5.0 * spacing;
    const double between = 4.5 * spacing;

    auto positive = preparedFlanger (sampleRate, 0.0f, 0.95f);
    EXPECT_NEAR (toDb (sineGain (*positive, sampleRate, onComb)), 26.0, 2.5);
    EXPECT_NEAR (toDb (sineGain (*positive, sampleRate, between)), -6.2, 0.5);

    auto negative = preparedFlanger (sampleRate, 0.0f, -0.95f);
    EXPECT_NEAR (toDb (sineGain (*negative, sampleRate, between)), 25.6, 2.5);
    EXPECT_NEAR (toDb (sineGain (*negative, sampleRate, onComb)), 3.6, 0.5);
}

// Each channel's echo position follows its own LFO; the two run half a cycle apart, so the
// two delays always add up to twice the 5.05 ms centre (2 x 222.7 samples, heard one sample
// early each) while each one swings by +-218 samples at depth 100.
TEST (FlangerModule, ChannelsSweepInOppositePhase)
{
    auto f = preparedFlanger (44100.0, 100.0f);
    f->rate = 0.1f;
    f->rateRange = 0.1f;
    const int spacing = 1024;
    int lowest = spacing, highest = 0;
    for (int k = 0; k < 431; ++k)
    {
        int peak[2] = { 0, 0 };
        float best[2] = { 0.0f, 0.0f };
        for (int n = 0; n < spacing; ++n)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const float y = f->processSample (n == 0 ? 1.0f : 0.0f, ch, 0, 0, 0, 0);
                if (n > 0 && y > best[ch])
                {
                    best[ch] = y;
                    peak[ch] = n;
                }
            }
        }
        EXPECT_NEAR (peak[0] + peak[1], 2.0 * 221.7, 3.0) << "impulse " << k;
        lowest = std::min (lowest, peak[0]);
        highest = std::max (highest, peak[0]);
    }
    EXPECT_NEAR (lowest, 3, 3);
    EXPECT_NEAR (highest, 440, 3);
}

// At a rate where the 5.05 ms delay lands just above a whole number of samples, the read
// position wraps to exactly the end of the ring once per cycle; that read must still fetch
// the right sample: a sine comes out without a glitch over several ring cycles.
TEST (FlangerModule, ReadPositionWrapsWithoutGlitch)
{
    double sampleRate = 0.0;
    for (int sr = 30000; sr < 200000 && sampleRate == 0.0; ++sr)
    {
        const float delay = 5.05f / 1000.0f * (float) sr;
        const float frac = delay - std::floor (delay);
        if (frac > 0.0f && frac < 1.0e-4f && delay < 4000.0f)
            sampleRate = sr;
    }
    ASSERT_GT (sampleRate, 0.0);

    auto f = preparedFlanger (sampleRate, 0.0f);
    const double hz = 500.0;
    float y1 = 0.0f, y2 = 0.0f;
    double worst = 0.0;
    for (int n = 0; n < 4 * 4096; ++n)
    {
        const float x = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * n / sampleRate);
        const float y = f->processSample (x, 0, 0, 0, 0, 0);
        f->processSample (x, 1, 0, 0, 0, 0);
        if (n >= 2000)
            worst = std::max (worst, (double) std::abs (y - 2.0f * y1 + y2));
        y2 = y1;
        y1 = y;
    }
    // A smooth 500 Hz sine of amplitude <= 1 has second differences below 1 x (2 pi 500 / rate)^2.
    const double w = juce::MathConstants<double>::twoPi * hz / sampleRate;
    EXPECT_LT (worst, 1.2 * w * w) << sampleRate << " Hz";
}

// The rate setter takes rates up to 20 Hz, beyond the parameter's 10.
TEST (FlangerModule, RateRowClampsToTwentyHertz)
{
    qv::FlangerModule f;
    const qv::SettingRow<qv::FlangerModule>* rateRow = nullptr;
    for (const auto& row : qv::FlangerModule::settingRows())
        if (juce::String (row.paramId) == qv::ParamID::flangerRate)
            rateRow = &row;
    ASSERT_NE (rateRow, nullptr);
    ASSERT_NE (rateRow->store, nullptr);

    for (const auto& [value, stored] : { std::pair { 30.0f, 20.0f }, std::pair { 15.0f, 15.0f }, std::pair { 0.01f, 0.1f } })
    {
        rateRow->store (f, value);
        EXPECT_EQ (f.rate.get(), stored) << value;
    }
}

TEST (FlangerModule, UnpreparedModulePassesInputThrough)
{
    qv::FlangerModule f;
    f.mix = 100.0f;
    f.mixRange = 100.0f;
    f.feedback = 0.9f;
    f.feedbackRange = 0.9f;
    for (int n = 0; n < 1000; ++n)
    {
        const float x = std::sin (0.07f * (float) n);
        ASSERT_EQ (f.processSample (x, n % 2, 0, 0, 0, 0), x);
    }
}

TEST (SineLfo, FollowsItsRateOverManyCycles)
{
    qv::SineLfo lfo;
    lfo.sampleRate = 48000.0f;
    lfo.setRate (7.0f);
    double worst = 0.0;
    for (int n = 0; n < 48000 * 3; ++n)
    {
        const double expected = std::sin (juce::MathConstants<double>::twoPi * 7.0 * n / 48000.0);
        worst = std::max (worst, std::abs ((double) lfo.next() - expected));
        ASSERT_GE (lfo.phase, 0.0f);
        ASSERT_LT (lfo.phase, juce::MathConstants<float>::twoPi);
    }
    EXPECT_LT (worst, 0.01);
}
