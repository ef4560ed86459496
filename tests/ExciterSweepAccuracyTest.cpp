// The exciter shares its high-pass designs over short runs of frames while its frequency sweeps;
// its output stays within -80 dB of designing every frame exactly.
#include "ModuleSignalHelpers.h"

#include "engine/modules/ExciterModule.h"

#include <gtest/gtest.h>

namespace
{

using namespace qvtest;

/** The exciter of one channel as its definition reads: the high-pass designed anew at every
    sample from the swept frequency (in double), driven by 2 x 10^0.8 into tanh, added at half
    the mix on top of the input. */
struct ExactExciter
{
    double rate;
    double z0 = 0.0, z1 = 0.0;

    float process (float x, float frequency, float mix)
    {
        const double f = std::min (std::clamp ((double) frequency, 1000.0, 20000.0), 0.45 * rate);
        const double n = std::tan (juce::MathConstants<double>::pi * f / rate);
        const double invQ = 1.0 / 0.7;
        const double c1 = 1.0 / (1.0 + invQ * n + n * n);
        const double b0 = c1, b1 = -2.0 * c1, b2 = c1;
        const double a1 = c1 * 2.0 * (n * n - 1.0), a2 = c1 * (1.0 - invQ * n + n * n);
        const double h = b0 * x + z0;
        z0 = b1 * x - a1 * h + z1;
        z1 = b2 * x - a2 * h;
        return (float) (x + 0.5 * std::tanh (2.0 * std::pow (10.0, 0.8) * h) * mix / 100.0);
    }
};

struct SweepCase
{
    double rate;
    float from, to;
    int sliceLength;
};

TEST (ExciterSweepAccuracy, SweptFrequencyStaysWithinMinus80DbOfExactDesigns)
{
    // Slow and fast sweeps up and down, some through the 1 kHz and 20 kHz limits; full-scale noise.
    const SweepCase cases[] = {
        { 44100.0, 1000.0f, 20000.0f, 1000 }, { 44100.0, 20000.0f, 1000.0f, 300 }, { 44100.0, 1200.0f, 1500.0f, 4000 },
        { 96000.0, 1000.0f, 20000.0f, 2000 }, { 96000.0, 500.0f, 3000.0f, 9000 },  { 48000.0, 5750.0f, 15250.0f, 9000 },
        { 44100.0, 800.0f, 30000.0f, 20000 }, { 96000.0, 1000.0f, 2000.0f, 2000 },  { 96000.0, 1000.0f, 1100.0f, 3000 },
        { 96000.0, 1000.0f, 3000.0f, 500 },
    };
    for (const auto& c : cases)
    {
        qv::ExciterModule m;
        prepareModule (m, c.rate, 1);
        m.freq = c.from;
        m.freqRange = c.to;
        m.mix = 100.0f;
        m.mixRange = 100.0f;
        ExactExciter exact { c.rate };
        juce::Random random (7);
        double worst = 0.0;
        for (int i = 0; i < 3 * c.sliceLength + 100; ++i)
        {
            const int pos = i % c.sliceLength;
            const float x = random.nextFloat() * 2.0f - 1.0f;
            const float progress = (float) pos / (float) c.sliceLength;
            const float f = c.from + (c.to - c.from) * progress;
            const float y = m.processSample (x, 0, pos, c.sliceLength, 0, 0);
            worst = std::max (worst, (double) std::abs (y - exact.process (x, f, 100.0f)));
        }
        EXPECT_LT (worst, 1.0e-4) << c.rate << " Hz, " << c.from << " -> " << c.to << " over " << c.sliceLength;
    }
}

} // namespace

namespace
{

TEST (ExciterSweepAccuracy, MovedSweepEndAndJumpsDesignOnTheSpot)
{
    // The sweep's end moves in the middle of a run, and the position jumps about (a new capture):
    // every frame still sounds as designed exactly for its own frequency.
    const double rate = 48000.0;
    const int sliceLength = 4000;
    qv::ExciterModule m;
    qvtest::prepareModule (m, rate, 1);
    m.freq = 1500.0f;
    m.freqRange = 6000.0f;
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    ExactExciter exact { rate };
    juce::Random random (11);
    double worst = 0.0;
    int pos = 0;
    float end = 6000.0f;
    for (int i = 0; i < 12000; ++i)
    {
        if (i == 1003)
        {
            end = 9000.0f;
            m.freqRange = end;
        }
        if (i == 5007 || i == 8011)
            pos = (pos * 7 + 1234) % sliceLength; // a jump back or ahead
        const float x = random.nextFloat() * 2.0f - 1.0f;
        const float f = 1500.0f + (end - 1500.0f) * ((float) pos / (float) sliceLength);
        const float y = m.processSample (x, 0, pos, sliceLength, 0, 0);
        worst = std::max (worst, (double) std::abs (y - exact.process (x, f, 100.0f)));
        pos = (pos + 1) % sliceLength;
    }
    EXPECT_LT (worst, 1.0e-4);
}

} // namespace
