/*
 * Checks qv::fastTanh against std::tanh computed in double: over -20 to 20 the largest error stays
 * under 4e-7, the output never leaves ±1 and is odd-symmetric, tiny arguments keep their relative
 * accuracy, and zero, both infinities and NaN behave as expected.
 */
#include "engine/modules/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

TEST (FastTanh, StaysWithinFourTenMillionthsOfTanhAndKeepsItsShape)
{
    double worst = 0.0;
    // The step is 2^-10, which float holds exactly from -20 to 20, so x walks a uniform grid of
    // 40961 points without rounding drift.
    for (float x = -20.0f; x <= 20.0f; x += 0.0009765625f)
    {
        const float y = qv::fastTanh (x);
        worst = std::max (worst, std::abs ((double) y - std::tanh ((double) x)));
        ASSERT_LE (std::abs (y), 1.0f) << "x " << x;
        ASSERT_EQ (y, -qv::fastTanh (-x)) << "x " << x;
    }
    EXPECT_LT (worst, 4.0e-7);

    // Tiny arguments keep their relative accuracy.
    for (float x = 1.0e-30f; x < 1.0e-3f; x *= 3.0f)
        EXPECT_NEAR (qv::fastTanh (x) / x, 1.0f, 4.0e-7f) << "x " << x;

    EXPECT_EQ (qv::fastTanh (0.0f), 0.0f);
    EXPECT_EQ (qv::fastTanh (std::numeric_limits<float>::infinity()), qv::fastTanh (100.0f));
    EXPECT_NEAR (qv::fastTanh (1.0e30f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (qv::fastTanh (-std::numeric_limits<float>::infinity()), -1.0f, 1.0e-6f);
    EXPECT_TRUE (std::isnan (qv::fastTanh (std::numeric_limits<float>::quiet_NaN())));
}

} // namespace
