#include "ModuleSignalHelpers.h"

#include "engine/modules/ExciterModule.h"

#include <gtest/gtest.h>

namespace
{

using namespace qvtest;

qv::ExciterModule& setExciter (qv::ExciterModule& m, float freq, float mix)
{
    m.freq = freq;
    m.freqRange = freq;
    m.mix = mix;
    m.mixRange = mix;
    return m;
}

TEST (ExciterModule, LowsPassNearlyUnchangedHighsAreExcited)
{
    // 5 kHz high-pass at mix 100: the band above it is driven by 12.62 into a tanh and added
    // at half amplitude on top of the input.
    qv::ExciterModule m;
    prepareModule (m, 44100.0);
    setExciter (m, 5000.0f, 100.0f);
    EXPECT_NEAR (toneGainDb (m, 44100.0, 100.0, 0.5f), 0.0, 0.1);
    EXPECT_GT (toneGainDb (m, 44100.0, 10000.0, 0.1f), 10.0);
}

TEST (ExciterModule, ExcitationIsBoundedByHalfTheMix)
{
    // Full-scale high band: the added part never exceeds 0.5 x mix / 100.
    for (float mix : { 100.0f, 40.0f })
    {
        qv::ExciterModule m;
        prepareModule (m, 44100.0);
        setExciter (m, 1000.0f, mix);
        float maxAdded = 0.0f;
        for (int i = 0; i < 44100; ++i)
        {
            const float x = (float) std::sin (twoPi * 15000.0 * (double) i / 44100.0);
            maxAdded = std::max (maxAdded, std::abs (m.processSample (x, 0, 0, 0, 0, 0) - x));
        }
        EXPECT_LE (maxAdded, 0.5f * mix / 100.0f + 1.0e-6f) << "mix " << mix;
        EXPECT_GT (maxAdded, 0.45f * mix / 100.0f) << "mix " << mix;
    }
}

TEST (ExciterModule, FrequencySweepMovesTheExcitedBand)
{
    // 1 kHz -> 20 kHz: a 3 kHz tone is excited at the start of the slice, barely at its end.
    qv::ExciterModule m;
    prepareModule (m, 44100.0);
    setExciter (m, 1000.0f, 100.0f);
    m.freqRange = 20000.0f;
    EXPECT_GT (toneGainDb (m, 44100.0, 3000.0, 0.1f, { 0, 400, 0, 0 }), 10.0);
    EXPECT_LT (toneGainDb (m, 44100.0, 3000.0, 0.1f, { 400, 400, 0, 0 }), 1.0);
}

TEST (ExciterModule, SweepsEvenSettingsCloserThanAThousandth)
{
    // Mix 50 -> 50.0005: at the end of the slice the module acts as a steady mix of 50.0005.
    qv::ExciterModule swept, steady;
    prepareModule (swept, 44100.0);
    prepareModule (steady, 44100.0);
    setExciter (swept, 2000.0f, 50.0f);
    swept.mixRange = 50.0005f;
    setExciter (steady, 2000.0f, 50.0005f);
    bool differsFromStart = false;
    qv::ExciterModule start;
    prepareModule (start, 44100.0);
    setExciter (start, 2000.0f, 50.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float x = 0.8f * (float) std::sin (twoPi * 5000.0 * (double) i / 44100.0);
        const float y = swept.processSample (x, 0, 100, 100, 0, 0);
        EXPECT_EQ (y, steady.processSample (x, 0, 100, 100, 0, 0));
        differsFromStart |= y != start.processSample (x, 0, 100, 100, 0, 0);
    }
    EXPECT_TRUE (differsFromStart);
}

TEST (ExciterModule, MixZeroAppliesOnlyTheGains)
{
    qv::ExciterModule m;
    prepareModule (m, 44100.0);
    setExciter (m, 1000.0f, 0.0f);
    m.input = 6.0f;
    m.inputRange = 6.0f;
    m.output = -12.0f;
    m.outputRange = -12.0f;
    const float gain = std::pow (10.0f, 0.3f) * std::pow (10.0f, -0.6f);
    for (int i = 0; i < 200; ++i)
    {
        const float x = 0.8f * (float) std::sin (twoPi * 9000.0 * (double) i / 44100.0);
        EXPECT_NEAR (m.processSample (x, 0, i, 200, 0, 0), x * gain, 1.0e-6f);
    }
}

TEST (ExciterModule, UnpreparedModuleAndChannelsPassThrough)
{
    qv::ExciterModule unprepared, mono, zeroRate;
    setExciter (unprepared, 1000.0f, 100.0f);
    setExciter (mono, 1000.0f, 100.0f);
    setExciter (zeroRate, 1000.0f, 100.0f);
    prepareModule (mono, 44100.0, 1);
    prepareModule (zeroRate, 0.0, 2);
    for (int i = 0; i < 200; ++i)
    {
        const float x = 0.8f * (float) std::sin (twoPi * 9000.0 * (double) i / 44100.0);
        EXPECT_EQ (unprepared.processSample (x, 0, 0, 0, 0, 0), x);
        EXPECT_EQ (mono.processSample (x, 1, 0, 0, 0, 0), x);
        EXPECT_EQ (zeroRate.processSample (x, 0, 0, 0, 0, 0), x);
    }
}

TEST (ExciterModule, EveryPreparedChannelIsExcitedTheSame)
{
    // Prepared for three channels, the third is filtered on its own state like the first: the
    // same high tone through channels 0 and 2 comes out the same, and louder than it went in.
    qv::ExciterModule m;
    prepareModule (m, 44100.0, 3);
    setExciter (m, 3000.0f, 100.0f);
    float peakIn = 0.0f, peakOut = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = 0.1f * (float) std::sin (twoPi * 9000.0 * (double) i / 44100.0);
        const float y = m.processSample (x, 0, 0, 0, 0, 0);
        m.processSample (-x, 1, 0, 0, 0, 0);
        ASSERT_EQ (m.processSample (x, 2, 0, 0, 0, 0), y) << "sample " << i;
        peakIn = std::max (peakIn, std::abs (x));
        peakOut = std::max (peakOut, std::abs (y));
    }
    EXPECT_GT (peakOut, 2.0f * peakIn);
}

TEST (ExciterModule, TopOfTheRangeStaysStableAt22kHz)
{
    // 20 kHz lies above Nyquist at 22.05 kHz; the high-pass is designed at 0.45 x 22050 Hz
    // instead, so a 10 kHz tone is still excited and nothing runs away.
    qv::ExciterModule m;
    prepareModule (m, 22050.0);
    setExciter (m, 20000.0f, 100.0f);
    float peak = 0.0f;
    for (int i = 0; i < 22050; ++i)
    {
        const float y = m.processSample (0.1f * (float) std::sin (twoPi * 500.0 * (double) i / 22050.0), 0, 0, 0, 0, 0);
        ASSERT_TRUE (std::isfinite (y)) << "sample " << i;
        peak = std::max (peak, std::abs (y));
    }
    EXPECT_NEAR (peak, 0.1f, 0.01f);
    EXPECT_GT (toneGainDb (m, 22050.0, 10000.0, 0.1f), 6.0);
}

TEST (ExciterModule, FrequencyBelowTheRangeActsAsItsBottomAndSilenceStaysSilent)
{
    qv::ExciterModule low, bottom;
    prepareModule (low, 44100.0);
    prepareModule (bottom, 44100.0);
    setExciter (low, 200.0f, 100.0f);
    setExciter (bottom, 1000.0f, 100.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float x = 0.2f * (float) std::sin (twoPi * 500.0 * (double) i / 44100.0);
        ASSERT_EQ (low.processSample (x, 0, 0, 0, 0, 0), bottom.processSample (x, 0, 0, 0, 0, 0)) << "sample " << i;
    }

    qv::ExciterModule silent;
    prepareModule (silent, 44100.0);
    setExciter (silent, 3000.0f, 100.0f);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (silent.processSample (0.0f, i % 2, 0, 0, 0, 0), 0.0f) << "sample " << i;
}

} // namespace

TEST (ExciterModule, SweptFrequencySoundsTheSameWithTheFilterDesignedAheadOrOnTheSpot)
{
    // The last channel designs the next frame's high-pass ahead; a module fed only channel 0
    // designs every frame on the spot. Channel 0 must come out the same, bit for bit, across
    // slice wraps too.
    qv::ExciterModule stereo, mono;
    for (auto* m : { &stereo, &mono })
    {
        prepareModule (*m, 44100.0);
        setExciter (*m, 1000.0f, 100.0f);
        m->freqRange = 20000.0f;
    }
    const int sliceLength = 500;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = 0.5f * (float) std::sin (twoPi * 3000.0 * (double) i / 44100.0);
        const int pos = i % sliceLength;
        const float y = stereo.processSample (x, 0, pos, sliceLength, 0, 0);
        stereo.processSample (-x, 1, pos, sliceLength, 0, 0);
        ASSERT_EQ (y, mono.processSample (x, 0, pos, sliceLength, 0, 0)) << "frame " << i;
    }
}
