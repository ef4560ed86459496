#include "ModuleSignalHelpers.h"

#include "engine/modules/SaturationModule.h"

#include <gtest/gtest.h>

namespace
{

using namespace qvtest;

qv::SaturationModule& setSaturation (qv::SaturationModule& m, float drive, float warmth, float mix)
{
    m.drive = drive;
    m.driveRange = drive;
    m.warmth = warmth;
    m.warmthRange = warmth;
    m.mix = mix;
    m.mixRange = mix;
    return m;
}

TEST (SaturationModule, DriveAndWarmthAtZeroGiveThePlainMakeUp)
{
    // 441 Hz at 44.1 kHz: a period of 100 samples, whose sample 25 sits on the crest.
    qv::SaturationModule m;
    prepareModule (m, 44100.0);
    setSaturation (m, 0.0f, 0.0f, 100.0f);
    float peakOut = 0.0f;
    for (int i = 0; i < 4410; ++i)
    {
        const float x = 0.1f * (float) std::sin (twoPi * (double) i / 100.0);
        peakOut = std::max (peakOut, std::abs (m.processSample (x, 1, i, 4410, i, 4410)));
    }
    EXPECT_NEAR (peakOut, 0.14125f, 1.0e-4f);
}

TEST (SaturationModule, WarmthRaisesTheLowsAndTheMakeUp)
{
    // Small signals: the shelf (+2.818 dB x warmth below 450 Hz) and the make-up
    // 10^0.15 x (1 + 0.3 x warmth) decide the gain; the colour stage adds under 0.01 dB.
    const BandPoint points[] = {
        { 0.0f, 50.0, 3.0 },    { 0.0f, 10000.0, 3.0 },  { 50.0f, 50.0, 5.62 },
        { 50.0f, 10000.0, 4.21 }, { 100.0f, 50.0, 8.10 }, { 100.0f, 10000.0, 5.28 },
    };
    for (const auto& pt : points)
    {
        qv::SaturationModule m;
        prepareModule (m, 44100.0);
        setSaturation (m, 0.0f, pt.setting, 100.0f);
        EXPECT_NEAR (toneGainDb (m, 44100.0, pt.freq, 0.01f), pt.expectedDb, 0.05)
            << "warmth " << pt.setting << " at " << pt.freq << " Hz";
    }
}

TEST (SaturationModule, DriveAddsOddHarmonics)
{
    // Third harmonic of a 0.5 sine at 441 Hz, relative to the fundamental.
    const auto thirdHarmonicDb = [] (float drive) {
        qv::SaturationModule m;
        prepareModule (m, 44100.0);
        setSaturation (m, drive, 0.0f, 100.0f);
        std::vector<float> out (44100);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = m.processSample (0.5f * (float) std::sin (twoPi * 441.0 * (double) i / 44100.0), 0, 0, 0, 0, 0);
        return 20.0 * std::log10 (amplitudeAt (out, 22050, 1323.0, 44100.0) / amplitudeAt (out, 22050, 441.0, 44100.0));
    };
    EXPECT_LT (thirdHarmonicDb (0.0f), -90.0);
    EXPECT_GT (thirdHarmonicDb (50.0f), -40.0);
    EXPECT_GT (thirdHarmonicDb (100.0f), thirdHarmonicDb (50.0f));
}

TEST (SaturationModule, MixZeroUnpreparedAndThirdChannelPassThrough)
{
    qv::SaturationModule mixZero, unprepared, prepared;
    prepareModule (mixZero, 44100.0);
    prepareModule (prepared, 44100.0, 3);
    setSaturation (mixZero, 100.0f, 100.0f, 0.0f);
    mixZero.input = 12.0f;
    mixZero.inputRange = 12.0f;
    setSaturation (unprepared, 100.0f, 100.0f, 100.0f);
    setSaturation (prepared, 100.0f, 100.0f, 100.0f);
    for (int i = 0; i < 100; ++i)
    {
        const float x = 0.9f * std::sin (0.3f * (float) i);
        EXPECT_EQ (mixZero.processSample (x, 0, i, 100, i, 100), x);
        EXPECT_EQ (unprepared.processSample (x, 0, i, 100, i, 100), x);
        EXPECT_EQ (prepared.processSample (x, 2, i, 100, i, 100), x);
    }
}

TEST (SaturationModule, SettingsOutsideTheirRangeActAsTheNearestEndAndSilenceStaysZero)
{
    struct Case
    {
        float drive, warmth, clampedDrive, clampedWarmth;
    };
    for (const auto& c : { Case { -50.0f, 150.0f, 0.0f, 100.0f }, Case { 150.0f, -20.0f, 100.0f, 0.0f } })
    {
        qv::SaturationModule wild, edge;
        prepareModule (wild, 44100.0);
        prepareModule (edge, 44100.0);
        setSaturation (wild, c.drive, c.warmth, 100.0f);
        setSaturation (edge, c.clampedDrive, c.clampedWarmth, 100.0f);
        for (int i = 0; i < 2000; ++i)
        {
            const float x = 0.7f * (float) std::sin (twoPi * 220.0 * (double) i / 44100.0);
            ASSERT_EQ (wild.processSample (x, 0, 0, 0, 0, 0), edge.processSample (x, 0, 0, 0, 0, 0))
                << "drive " << c.drive << ", warmth " << c.warmth << ", sample " << i;
        }
    }

    qv::SaturationModule full;
    prepareModule (full, 44100.0);
    setSaturation (full, 100.0f, 100.0f, 100.0f);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (full.processSample (0.0f, i % 2, 0, 0, 0, 0), 0.0f) << "sample " << i;
}

} // namespace

TEST (SaturationModule, SweptWarmthSoundsTheSameWithTheShelfDesignedAheadOrOnTheSpot)
{
    // Channel 1 designs the next frame's shelf ahead; a module fed only channel 0 designs every
    // frame on the spot. Channel 0 must come out the same, bit for bit, across slice wraps too.
    qv::SaturationModule stereo, mono;
    for (auto* m : { &stereo, &mono })
    {
        prepareModule (*m, 96000.0);
        setSaturation (*m, 30.0f, 0.0f, 100.0f);
        m->warmthRange = 100.0f;
        m->driveRange = 70.0f;
    }
    const int sliceLength = 700;
    for (int i = 0; i < 3000; ++i)
    {
        const float x = 0.6f * (float) std::sin (twoPi * 90.0 * (double) i / 96000.0);
        const int pos = i % sliceLength;
        const float y = stereo.processSample (x, 0, pos, sliceLength, i, 3000);
        stereo.processSample (-x, 1, pos, sliceLength, i, 3000);
        ASSERT_EQ (y, mono.processSample (x, 0, pos, sliceLength, i, 3000)) << "frame " << i;
    }
}

TEST (SaturationModule, EachChannelOfAFrameSoundsAsItDoesAlone)
{
    // Both channels run side by side, and the knee, limit and overflow steps run when either
    // channel needs them: the other channel must come out as if it had been processed alone.
    struct Case
    {
        const char* name;
        float left, right; // amplitudes of two sines at different frequencies
        float drive;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { "quiet beside loud", 0.05f, 1.5f, 60.0f },
        { "loud beside quiet", 1.5f, 0.05f, 60.0f },
        { "overflow beside music", inf, 0.5f, 40.0f },
        { "music beside overflow", 0.5f, inf, 40.0f },
        { "silence beside loud, no drive", 0.0f, 2.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        qv::SaturationModule stereo, left, right;
        for (auto* m : { &stereo, &left, &right })
        {
            prepareModule (*m, 48000.0);
            setSaturation (*m, c.drive, 70.0f, 100.0f);
            m->driveRange = 100.0f; // sweeps, so the drive and the knee move from frame to frame
        }
        for (int i = 0; i < 4000; ++i)
        {
            // The overflow arrives now and then, between stretches of ordinary signal.
            const bool overflowNow = i % 500 == 250;
            const auto sample = [&] (float amplitude, double hz) {
                if (std::isinf (amplitude))
                    return overflowNow ? amplitude : 0.4f * (float) std::sin (twoPi * hz * i / 48000.0);
                return amplitude * (float) std::sin (twoPi * hz * i / 48000.0);
            };
            float frame[2] = { sample (c.left, 110.0), sample (c.right, 370.0) };
            const float aloneLeft = left.processSample (frame[0], 0, i % 900, 900, i, 4000);
            // (Fed as channel 0, so a lane mix-up cannot hide on both sides.)
            const float aloneRight = right.processSample (frame[1], 0, i % 900, 900, i, 4000);
            stereo.processFrame ({ frame, 0, 2 }, qv::FramePosition::at (i % 900, 900, i, 4000));
            // (An overflow itself comes out as it came in, dry: not a number both ways.)
            const auto same = [] (float a, float b) { return a == b || (std::isnan (a) && std::isnan (b)); };
            ASSERT_TRUE (same (frame[0], aloneLeft)) << c.name << ", frame " << i << ": " << frame[0] << " vs " << aloneLeft;
            ASSERT_TRUE (same (frame[1], aloneRight)) << c.name << ", frame " << i << ": " << frame[1] << " vs " << aloneRight;
        }
    }
}
