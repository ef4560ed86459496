#include "ModuleSignalHelpers.h"

#include "engine/modules/DistortionModule.h"

#include <gtest/gtest.h>

namespace
{

using namespace qvtest;

qv::DistortionModule& setDistortion (qv::DistortionModule& m, float drive, float tone, float mix)
{
    m.drive = drive;
    m.driveRange = drive;
    m.tone = tone;
    m.toneRange = tone;
    m.mix = mix;
    m.mixRange = mix;
    return m;
}

TEST (DistortionModule, ToneTiltsTheBand)
{
    // Drive 0 with the high-passed signal near 0.1 peak: below the knee (0.3) and mostly above
    // the expander (0.01), so the three tone filters decide the gain. Expected: their designed
    // magnitude responses at 44.1 kHz. Frequencies the high-pass cuts are fed louder.
    struct Point
    {
        float tone;
        double freq;
        float amplitude;
        double expectedDb;
    };
    const Point points[] = {
        { 0.0f, 100.0, 0.1f, 2.34 },    { 0.0f, 500.0, 0.1f, -5.86 },  { 0.0f, 12000.0, 0.1f, -6.02 },
        { 50.0f, 100.0, 1.0f, -17.18 }, { 50.0f, 2000.0, 0.1f, -0.32 }, { 50.0f, 8000.0, 0.1f, -6.02 },
        { 100.0f, 100.0, 2.0f, -27.02 }, { 100.0f, 3500.0, 0.1f, 1.21 }, { 100.0f, 8000.0, 0.1f, -14.89 },
    };
    for (const auto& pt : points)
    {
        qv::DistortionModule m;
        prepareModule (m, 44100.0);
        setDistortion (m, 0.0f, pt.tone, 100.0f);
        EXPECT_NEAR (toneGainDb (m, 44100.0, pt.freq, pt.amplitude), pt.expectedDb, 0.2)
            << "tone " << pt.tone << " at " << pt.freq << " Hz";
    }
}

TEST (DistortionModule, ToneFollowsTheSweepToItsEndValue)
{
    qv::DistortionModule m;
    prepareModule (m, 44100.0);
    setDistortion (m, 0.0f, 0.0f, 100.0f);
    m.toneRange = 100.0f;
    EXPECT_NEAR (toneGainDb (m, 44100.0, 8000.0, 0.1f, { 0, 0, 300, 300 }), -2.36, 0.2); // Stutter: start
    EXPECT_NEAR (toneGainDb (m, 44100.0, 8000.0, 0.1f, { 300, 300, 0, 0 }), -14.89, 0.2); // Stutter: end
}

TEST (DistortionModule, LowPassStaysStableAt22kHz)
{
    // Tone 0 asks for a 12 kHz low-pass, above Nyquist at 22.05 kHz; it is designed at
    // 0.45 x 22050 = 9922.5 Hz.
    const BandPoint points[] = { { 0.0f, 1000.0, -0.59 }, { 0.0f, 5000.0, -0.17 }, { 0.0f, 9000.0, -2.18 } };
    for (const auto& pt : points)
    {
        qv::DistortionModule m;
        prepareModule (m, 22050.0);
        setDistortion (m, 0.0f, pt.setting, 100.0f);
        EXPECT_NEAR (toneGainDb (m, 22050.0, pt.freq, 0.1f), pt.expectedDb, 0.2) << pt.freq << " Hz";
    }
}

TEST (DistortionModule, DriveAddsHarmonicsAndStaysBounded)
{
    // A 0.2 sine at 441 Hz, tone 50 (flat peak filter, 280 Hz high-pass, 8 kHz low-pass): at
    // drive 0 it stays below the knee and comes out clean.
    struct Result
    {
        double thirdDb, peak;
    };
    const auto run = [] (float drive) {
        qv::DistortionModule m;
        prepareModule (m, 44100.0);
        setDistortion (m, drive, 50.0f, 100.0f);
        std::vector<float> out (44100);
        double peak = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            out[i] = m.processSample (0.2f * (float) std::sin (twoPi * 441.0 * (double) i / 44100.0), 1, 0, 0, 0, 0);
            peak = std::max (peak, (double) std::abs (out[i]));
        }
        return Result { 20.0 * std::log10 (amplitudeAt (out, 22050, 1323.0, 44100.0) / amplitudeAt (out, 22050, 441.0, 44100.0)),
                        peak };
    };
    const auto clean = run (0.0f), mid = run (50.0f), full = run (100.0f);
    EXPECT_LT (clean.thirdDb, -60.0);
    EXPECT_GT (mid.thirdDb, -25.0);
    EXPECT_GT (full.thirdDb, -25.0);
    // The shaper holds the wet path near unity whatever the drive: about 1.5 x 0.7 makeup at most.
    EXPECT_LT (full.peak, 1.2);
    EXPECT_LT (mid.peak, 1.2);
}

TEST (DistortionModule, MixZeroUnpreparedAndThirdChannelPassTheRawInput)
{
    qv::DistortionModule mixZero, unprepared, prepared;
    prepareModule (mixZero, 44100.0);
    prepareModule (prepared, 44100.0, 3);
    setDistortion (mixZero, 100.0f, 0.0f, 0.0005f);
    mixZero.input = 12.0f;
    mixZero.inputRange = 12.0f;
    setDistortion (unprepared, 100.0f, 0.0f, 100.0f);
    setDistortion (prepared, 100.0f, 0.0f, 100.0f);
    for (int i = 0; i < 100; ++i)
    {
        const float x = 0.9f * std::sin (0.3f * (float) i);
        EXPECT_EQ (mixZero.processSample (x, 0, i, 100, i, 100), x);
        EXPECT_EQ (unprepared.processSample (x, 0, i, 100, i, 100), x);
        EXPECT_EQ (prepared.processSample (x, 2, i, 100, i, 100), x);
    }
}

TEST (DistortionModule, QuietSignalsAreExpandedEvenAtDriveZero)
{
    // Drive 0, tone 50: at and below 0.01 the expander multiplies by (|t| / 0.01)^3, so a sine
    // of amplitude A <= 0.01 keeps 0.679 x (A / 0.01)^3 of its fundamental (0.679 = the first
    // Fourier coefficient of sin |sin|^3); louder sines pass at the tone filters' -0.32 dB.
    // Expected: that factor with the high-pass gain (+0.11 dB at 2 kHz) before the expander
    // and the three filters' gain after it.
    struct Point
    {
        float amplitude;
        double expectedDb;
    };
    for (const auto& pt : { Point { 0.005f, -21.41 }, Point { 0.008f, -9.16 }, Point { 0.1f, -0.32 } })
    {
        qv::DistortionModule m;
        prepareModule (m, 44100.0);
        setDistortion (m, 0.0f, 50.0f, 100.0f);
        EXPECT_NEAR (toneGainDb (m, 44100.0, 2000.0, pt.amplitude), pt.expectedDb, 0.2) << "amplitude " << pt.amplitude;
    }
}

} // namespace
