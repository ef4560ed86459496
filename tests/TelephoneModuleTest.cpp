/*
 * Checks the telephone band module through the shared signal helpers: the measured tone gain at
 * fixed peak settings, an out-of-range peak acting as the nearest end, the band following a peak
 * sweep to its end value under both follow modes, mix zero applying only the input gain,
 * pass-through for an unprepared module and for channel 2, and stable gains at an 8 kHz rate. Each
 * case builds a fresh module, so no filter state carries over from one measurement to the next.
 */
#include "ModuleSignalHelpers.h"

#include "engine/modules/TelephoneModule.h"

#include <gtest/gtest.h>

namespace
{

using namespace qvtest;

// Peak and its range are set equal, so the band stays fixed while each tone is measured; at peak
// 100 the gain is -4.67 dB at 1 kHz but +18.17 dB at 2 kHz.
TEST (TelephoneModule, BandNarrowsAndSharpensAcrossThePeakRange)
{
    // Expected values: the product of the three designed stages' magnitude responses at 44.1 kHz.
    const BandPoint points[] = {
        { 0.0f, 100.0, -30.09 },  { 0.0f, 1000.0, 1.12 },    { 0.0f, 10000.0, -16.33 },
        { 50.0f, 100.0, -42.25 }, { 50.0f, 1200.0, 6.62 },   { 50.0f, 3000.0, 8.08 },   { 50.0f, 10000.0, -21.60 },
        { 100.0f, 1000.0, -4.67 }, { 100.0f, 2000.0, 18.17 }, { 100.0f, 5000.0, -12.32 },
    };
    for (const auto& pt : points)
    {
        qv::TelephoneModule m;
        prepareModule (m, 44100.0);
        m.peak = pt.setting;
        m.peakRange = pt.setting;
        m.mix = 100.0f;
        m.mixRange = 100.0f;
        EXPECT_NEAR (toneGainDb (m, 44100.0, pt.freq, 0.1f), pt.expectedDb, 0.2)
            << "peak " << pt.setting << " at " << pt.freq << " Hz";
    }
}

// The expected values are the table's ends: 250 gives the peak 100 gain at 2 kHz, and -40 gives
// the peak 0 gain at 1 kHz.
TEST (TelephoneModule, PeakOutsideItsRangeActsAsTheNearestEnd)
{
    qv::TelephoneModule m;
    prepareModule (m, 44100.0);
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    m.peak = 250.0f;
    m.peakRange = 250.0f;
    EXPECT_NEAR (toneGainDb (m, 44100.0, 2000.0, 0.01f), 18.17, 0.2);
    m.peak = -40.0f;
    m.peakRange = -40.0f;
    EXPECT_NEAR (toneGainDb (m, 44100.0, 1000.0, 0.1f), 1.12, 0.2);
}

TEST (TelephoneModule, BandFollowsTheSweepToItsEndValue)
{
    // Peak swept 0 -> 100: at the end of the slice (or refresh cycle) the band is the 100 % band.
    for (int follow : { qv::followStutter, qv::followRefresh })
    {
        qv::TelephoneModule m;
        prepareModule (m, 44100.0);
        m.followMode = follow;
        m.peak = 0.0f;
        m.peakRange = 100.0f;
        m.mix = 100.0f;
        m.mixRange = 100.0f;
        // The stutter case places the measurement at the last slice position, and the refresh case
        // at the end of the refresh cycle.
        const Positions atEnd = follow == qv::followStutter ? Positions { 1000, 1000, 0, 0 } : Positions { 0, 0, 500, 500 };
        EXPECT_NEAR (toneGainDb (m, 44100.0, 2000.0, 0.01f, atEnd), 18.17, 0.2) << "follow " << follow;
        // With default positions the sweep is at its start, so 1 kHz shows the peak 0 gain of 1.12
        // dB.
        EXPECT_NEAR (toneGainDb (m, 44100.0, 1000.0, 0.1f, {}), 1.12, 0.2) << "follow " << follow;
    }
}

TEST (TelephoneModule, MixZeroAppliesOnlyTheGains)
{
    qv::TelephoneModule m;
    prepareModule (m, 44100.0);
    m.peak = 100.0f;
    m.peakRange = 100.0f;
    m.input = 6.0f;
    m.inputRange = 6.0f;
    // The amplitude factor for +6 dB: 10^(6/20) = 10^0.3, about 1.995; with mix left at zero even
    // peak 100 must not colour the output.
    const float gain = std::pow (10.0f, 0.3f);
    for (int i = 0; i < 200; ++i)
    {
        const float x = 0.3f * std::sin (0.05f * (float) i);
        EXPECT_FLOAT_EQ (m.processSample (x, 0, i, 200, i, 400), x * gain);
    }
}

TEST (TelephoneModule, ThirdChannelAndUnpreparedModulePassThrough)
{
    qv::TelephoneModule unprepared;
    unprepared.mix = 100.0f;
    unprepared.mixRange = 100.0f;
    unprepared.input = 12.0f;
    unprepared.inputRange = 12.0f;

    qv::TelephoneModule prepared;
    // Prepared for three channels, yet channel 2 must come out unchanged; the unprepared module
    // must do the same despite its +12 dB input gain.
    prepareModule (prepared, 44100.0, 3);
    prepared.mix = 100.0f;
    prepared.mixRange = 100.0f;

    for (int i = 0; i < 100; ++i)
    {
        const float x = 0.5f * std::sin (0.3f * (float) i);
        EXPECT_EQ (unprepared.processSample (x, 0, i, 100, i, 100), x);
        EXPECT_EQ (prepared.processSample (x, 2, i, 100, i, 100), x);
    }
}

TEST (TelephoneModule, StaysStableWhereTheBandReachesNyquist)
{
    // At 8 kHz the 4.4 kHz low-pass of peak 0 lies above Nyquist; the design is held below it.
    qv::TelephoneModule m;
    prepareModule (m, 8000.0);
    m.peak = 0.0f;
    m.peakRange = 0.0f;
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    // Expected: the stages designed with the low-pass at 0.45 x 8 kHz = 3.6 kHz.
    EXPECT_NEAR (toneGainDb (m, 8000.0, 1000.0, 0.5f), 0.87, 0.2);
    // 3 kHz is still near flat (0.74 dB) because the low-pass corner is held at 3.6 kHz.
    EXPECT_NEAR (toneGainDb (m, 8000.0, 3000.0, 0.5f), 0.74, 0.2);
}

} // namespace
