// The modules' own building blocks that stand in for framework or library ones: they must give
// the same numbers (the delay line) or stay within a stated error (tanh).
#include "engine/modules/GateModule.h"
#include "engine/modules/LinearDelayLine.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace
{

/** Swept, jumping and whole-sample delays, read before and after the push as the modules do. */
TEST (LinearDelayLine, ReadsExactlyWhatTheFrameworkLineReads)
{
    constexpr int maximum = 300;
    for (bool pushFirst : { false, true })
    {
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> framework;
        framework.prepare ({ 48000.0, 512, 1 });
        framework.setMaximumDelayInSamples (maximum);
        qv::LinearDelayLine line;
        line.prepare (maximum);

        juce::Random random (7);
        for (int i = 0; i < 5000; ++i)
        {
            const float x = random.nextFloat() * 2.0f - 1.0f;
            // A slow sweep over the whole range, a jump every 700 samples, whole values now and then.
            float delay = 1.0f + (float) (maximum - 2) * (0.5f + 0.5f * std::sin ((float) i * 0.003f));
            if (i % 700 < 50)
                delay = (float) (i % 97) + 1.0f;
            framework.setDelay (delay);
            const auto split = line.delayOf (delay);
            if (pushFirst)
            {
                framework.pushSample (0, x);
                line.push (x);
            }
            const float expected = framework.popSample (0);
            const float actual = line.pop (split);
            ASSERT_EQ (expected, actual) << "sample " << i << (pushFirst ? " (push first)" : " (pop first)");
            if (! pushFirst)
            {
                framework.pushSample (0, x);
                line.push (x);
            }
        }
    }
}

TEST (LinearDelayLine, OutOfRangeDelaysAreClamped)
{
    qv::LinearDelayLine line;
    line.prepare (100);
    struct Case
    {
        float delay;
        int whole;
        float fraction;
    };
    for (const auto& c : { Case { -3.0f, 0, 0.0f }, Case { 250.5f, 100, 0.0f }, Case { 12.25f, 12, 0.25f },
                           Case { std::nanf (""), 0, 0.0f } })
    {
        const auto split = line.delayOf (c.delay);
        EXPECT_EQ (split.whole, c.whole) << c.delay;
        EXPECT_EQ (split.fraction, c.fraction) << c.delay;
    }
}

/** The gate's threshold decision against the logarithm it stands in for: at thresholds over the
    whole range and beyond, on magnitudes right at each threshold (float by float), across the
    range, and at the edges (floor, zero, infinity, not a number). */
TEST (GateDetector, DecidesExactlyAsTheLogarithm)
{
    const auto exact = [] (float magnitude, float thresholdDb) {
        const float level = magnitude > 1.0e-8f ? 20.0f * std::log10 (magnitude) : -100.0f;
        return level > thresholdDb;
    };
    std::vector<float> thresholds { -100.0f, -80.0f, -60.0f, -30.0f, -12.5f, -0.001f, 0.0f, 24.0f };
    for (float t = -80.0f; t <= 0.0f; t += 0.0371f)
        thresholds.push_back (t);

    juce::Random random (3);
    int checked = 0;
    for (const float t : thresholds)
    {
        std::vector<float> magnitudes { 0.0f, 1.0e-8f, std::nextafter (1.0e-8f, 1.0f), 1.0f, 1.0e30f,
                                        std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::quiet_NaN() };
        float m = std::pow (10.0f, t / 20.0f);
        for (int i = 0; i < 200; ++i)
            m = std::nextafter (m, 0.0f);
        for (int i = 0; i < 400; ++i, m = std::nextafter (m, 2.0f))
            magnitudes.push_back (m);
        for (int i = 0; i < 200; ++i)
            magnitudes.push_back (std::pow (10.0f, random.nextFloat() * 6.0f - 5.0f));
        for (const float magnitude : magnitudes)
        {
            ASSERT_EQ (qv::GateModule::isAboveThreshold (magnitude, t), exact (magnitude, t))
                << "magnitude " << magnitude << " threshold " << t;
            ++checked;
        }
    }
    EXPECT_GT (checked, 1000000);
}

} // namespace
