/*
 * Checks qv::rationalTanh against std::tanh with a dense sweep bounding the worst error, then
 * spot-checks odd symmetry, ±1 at infinities, NaN passthrough and an exact zero.
 */
#include "engine/modules/RationalTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (RationalTanh, StaysWithinFourTenthsOfAMillionthOfTanh)
{
    double worst = 0.0;
    for (int i = -400000; i <= 400000; ++i)
    {
        // Steps of 5e-5 over ±400000 reach ±20, well into saturation.
        const float x = (float) i * 5.0e-5f; // -20..20
        // The error is measured in double.
        worst = std::max (worst, std::abs ((double) qv::rationalTanh (x) - std::tanh ((double) x)));
    }
    EXPECT_LT (worst, 4.0e-7);
}

TEST (RationalTanh, OddAndBoundedAtTheExtremes)
{
    for (const float x : { 1.0e-30f, 1.0e-4f, 0.3f, 2.0f, 7.0f, 50.0f })
        EXPECT_EQ (qv::rationalTanh (-x), -qv::rationalTanh (x)) << x;

    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_NEAR (qv::rationalTanh (inf), 1.0f, 1.0e-6f);
    EXPECT_NEAR (qv::rationalTanh (-inf), -1.0f, 1.0e-6f);
    EXPECT_TRUE (std::isnan (qv::rationalTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (qv::rationalTanh (0.0f), 0.0f);
}
