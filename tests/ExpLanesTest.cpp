/*
 * Checks the lane-wise exponential helpers against std::exp bit for bit. expOfFirstTwoLanes is
 * tested on float ranges walked by bit pattern, and on NaN, infinities and huge arguments, which
 * it holds to the results for -87 and 87. expOfLanes is tested on all four lanes at once with the
 * same clamping.
 */
#include "engine/modules/ExpLanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

TEST (ExpLanes, GivesTheLibraryExpBitForBit)
{
    // Every few hundredth float of each stretch (the knee's arguments lie in -12.5..0; the
    // others run unused in a lane), both lanes, against std::exp of the same float.
    struct Stretch
    {
        float from, to;
        std::uint32_t stride;
    };
    const Stretch stretches[] = { { -1.0e-30f, -1.0f, 397 }, { -1.0f, -14.0f, 101 }, { 1.0e-30f, 18.0f, 499 },
                                  { -14.0f, -87.0f, 1009 }, { 18.0f, 87.0f, 1009 } };
    for (const auto& s : stretches)
    {
        // Walking the raw bits works because, within one sign, a larger magnitude has a larger bit
        // pattern; each stretch runs from its small-magnitude end outward, so bits rises toward
        // last.
        const auto last = std::bit_cast<std::uint32_t> (s.to);
        for (auto bits = std::bit_cast<std::uint32_t> (s.from); bits <= last; bits += s.stride)
        {
            const float x = std::bit_cast<float> (bits);
            // The second lane gets a value of opposite sign and half the size, so both lanes are
            // checked in each call; lanes 2 and 3 hold fillers that are never checked.
            const float y = -x * 0.5f;
            const auto e = qv::expOfFirstTwoLanes (qv::FloatLanes { x, y, 1.0f, 2.0f });
            ASSERT_EQ (std::bit_cast<std::uint32_t> (e[0]), std::bit_cast<std::uint32_t> (std::exp (x))) << x;
            ASSERT_EQ (std::bit_cast<std::uint32_t> (e[1]), std::bit_cast<std::uint32_t> (std::exp (y))) << y;
        }
    }
}

TEST (ExpLanes, HoldsFarArgumentsFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto e = qv::expOfFirstTwoLanes (qv::FloatLanes { nan, inf, 0.0f, 0.0f });
    EXPECT_EQ (e[0], std::exp (-87.0f));
    EXPECT_EQ (e[1], std::exp (87.0f));
    const auto f = qv::expOfFirstTwoLanes (qv::FloatLanes { -inf, -1.0e30f, 0.0f, 0.0f });
    EXPECT_EQ (f[0], std::exp (-87.0f));
    EXPECT_EQ (f[1], std::exp (-87.0f));
}

} // namespace

namespace
{

TEST (ExpLanes, AllFourLanesGiveTheLibrarysNumbers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const qv::FloatLanes cases[] = { { -1.0e-30f, -1.0f, 0.5f, 3.25f },      { -14.0f, 18.0f, -86.5f, 86.5f },
                                     { -0.0123f, 7.77f, -2.0f, 1.0e-30f },   { nan, inf, -inf, -1.0e30f } };
    for (const auto& x : cases)
    {
        const auto e = qv::expOfLanes (x);
        for (int lane = 0; lane < 4; ++lane)
        {
            // NaN must be tested first: fmin and fmax return the other operand when one is NaN,
            // which would turn it into 87 instead of the -87 that the helper gives.
            const float held = std::isnan (x[lane]) ? -87.0f : std::fmax (-87.0f, std::fmin (x[lane], 87.0f));
            ASSERT_EQ (std::bit_cast<std::uint32_t> (e[lane]), std::bit_cast<std::uint32_t> (std::exp (held)))
                << x[lane] << " in lane " << lane;
        }
    }
}

} // namespace
