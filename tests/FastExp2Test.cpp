/*
 * Checks the scalar and four-lane fastExp2, fastExp2Near0 and fastLog2 against std::exp2 and
 * std::log2. Tests cover relative error, exact results at integer powers, and the out-of-range and
 * NaN inputs.
 */
#include "engine/modules/FastExp2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

struct Range
{
    float from, to, step;
};

TEST (FastExp2, PowersOfTwoStayWithinTwoTenMillionthsRelative)
{
    // The first range sweeps almost the whole float exponent range in steps of 2^-10, and the
    // second sweeps finely around zero, where most gain factors fall.
    for (const Range r : { Range { -126.0f, 127.0f, 0.0009765625f }, Range { -0.5f, 0.5f, 1.0e-5f } })
    {
        double worst = 0.0;
        for (float x = r.from; x < r.to; x += r.step)
        {
            const double exact = std::exp2 ((double) x);
            worst = std::max (worst, std::abs (qv::fastExp2 (x) - exact) / exact);
        }
        EXPECT_LT (worst, 2.0e-7) << "from " << r.from;
    }
    EXPECT_EQ (qv::fastExp2 (0.0f), 1.0f);
    EXPECT_EQ (qv::fastExp2 (10.0f), 1024.0f);
    // These inputs lie outside the tested ranges: -200 underflows to 0 and 200 overflows to
    // infinity. NaN is expected to give 0, not NaN.
    EXPECT_EQ (qv::fastExp2 (-200.0f), 0.0f);
    EXPECT_EQ (qv::fastExp2 (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_TRUE (std::isinf (qv::fastExp2 (200.0f)));
}

TEST (FastExp2, SmallPowersRoundLikeTheLibrary)
{
    // Gain factors a hair above or below 1 feed long products: they must round as exp2 does.
    int differing = 0, total = 0;
    // Roughly 200,000 points lie between -1e-3 and 1e-3, so fewer than about 200 may differ from
    // exp2.
    for (float x = -1.0e-3f; x <= 1.0e-3f; x += 1.0e-8f, ++total)
        differing += qv::fastExp2 (x) != std::exp2 (x) ? 1 : 0;
    EXPECT_LT (differing, total / 1000);
    // Within ±0.49, the near-zero variant must give exactly the general function's result.
    for (float x = -0.49f; x < 0.49f; x += 0.001f)
        EXPECT_EQ (qv::fastExp2Near0 (x), qv::fastExp2 (x)) << "x " << x;
}

TEST (FastExp2, LogarithmsStayWithinOneAndAHalfTenMillionths)
{
    double worst = 0.0;
    // A step of 0 selects a geometric sweep, multiplying by 1.0007 from 1e-30 up to 1e30.
    for (const Range r : { Range { 0.5f, 2.0f, 1.0e-6f }, Range { 1.0e-30f, 1.0e30f, 0.0f } })
        for (float x = r.from; x < r.to; x = r.step > 0.0f ? x + r.step : x * 1.0007f)
        {
            const double exact = std::log2 ((double) x);
            // The error is divided by at least 1, so it is absolute near x = 1, where log2
            // approaches 0.
            worst = std::max (worst, std::abs (qv::fastLog2 (x) - exact) / std::max (1.0, std::abs (exact)));
        }
    EXPECT_LT (worst, 1.5e-7);
    EXPECT_EQ (qv::fastLog2 (1.0f), 0.0f);
    EXPECT_EQ (qv::fastLog2 (0.25f), -2.0f);
}

TEST (FastExp2, LanesGiveTheFloatsBits)
{
    const qv::FloatLanes x { -3.7f, 0.0123f, 1.5f, 40.25f };
    // Squaring and adding 1 keeps every log argument at 1 or above.
    const auto e = qv::fastExp2 (x), l = qv::fastLog2 (x * x + 1.0f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (e[i], qv::fastExp2 (x[i]));
        EXPECT_EQ (l[i], qv::fastLog2 (x[i] * x[i] + 1.0f));
    }
}

} // namespace
