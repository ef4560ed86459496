#include "engine/modules/FastTan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace
{

/** Distance in float steps between two positive floats. */
std::int64_t stepsApart (float a, float b)
{
    return std::llabs ((std::int64_t) std::bit_cast<std::int32_t> (a) - (std::int64_t) std::bit_cast<std::int32_t> (b));
}

TEST (FastTan, WithinOneStepOfTheTrueTangentAcrossFilterAngles)
{
    // Every 61st float from 2^-13 (a 20 Hz cutoff at 500 kHz) up to 1.5 (past 0.45 x the rate),
    // against the tangent worked out in long double and rounded once.
    std::int64_t worst = 0, checked = 0;
    for (auto bits = std::bit_cast<std::int32_t> (0x1p-13f); bits < std::bit_cast<std::int32_t> (1.5f); bits += 61)
    {
        const float x = std::bit_cast<float> (bits);
        const float exact = (float) std::tan ((long double) x);
        worst = std::max (worst, stepsApart (qv::fastTan (x), exact));
        ++checked;
    }
    EXPECT_GT (checked, 1000000);
    EXPECT_LE (worst, 1);
}

TEST (FastTan, MatchesTheKnownValuesAroundTheQuarterTurn)
{
    // Both sides of pi/4 (reduction and the addition formula meet there) and the extremes.
    const float angles[] = { 0x1p-13f, 0.1f, 0.6744f, 0.6745f, 0.7853981f, 0.78539819f, 0.7853982f, 1.0f, 1.4137167f, 1.4999999f };
    for (float x : angles)
        EXPECT_LE (stepsApart (qv::fastTan (x), (float) std::tan ((long double) x)), 1) << "x = " << x;
}

TEST (FastTan, AnglesOutsideItsRangeFallBackToTheLibrary)
{
    for (float x : { 0.0f, 1e-6f, 1.5f, 3.0f, 100.0f, -0.5f })
        EXPECT_EQ (qv::fastTan (x), std::tan (x)) << "x = " << x;
    EXPECT_TRUE (std::isnan (qv::fastTan (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (qv::fastTan (std::numeric_limits<float>::infinity())));
}

} // namespace
