#include "engine/modules/FastTanLanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace
{

using qv::FloatLanes;

TEST (FastTanLanes, EveryLaneHasTheScalarTangentsBits)
{
    // Every 7th float from 2^-13 up to the limit, four at a time in different lanes.
    const auto from = std::bit_cast<std::uint32_t> (0x1p-13f);
    const auto to = std::bit_cast<std::uint32_t> (qv::lanes::fastTanSmallLimit);
    std::int64_t checked = 0;
    for (std::uint32_t bits = from; bits <= to; bits += 28)
    {
        const FloatLanes x { std::bit_cast<float> (bits), std::bit_cast<float> (std::min (bits + 7, to)),
                             std::bit_cast<float> (std::min (bits + 14, to)), std::bit_cast<float> (std::min (bits + 21, to)) };
        ASSERT_TRUE (qv::lanes::fitsFastTanSmall (x));
        const FloatLanes t = qv::lanes::fastTanSmall (x);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ (std::bit_cast<std::uint32_t> (t[i]), std::bit_cast<std::uint32_t> (qv::fastTan (x[i]))) << "x = " << x[i];
        checked += 4;
    }
    EXPECT_GT (checked, 1000000);
}

TEST (FastTanLanes, AnglesOutsideTheSeriesRangeAreRefused)
{
    struct Case
    {
        float x;
        bool fits;
    };
    const Case cases[] = { { 0x1p-13f, true }, { 0.5f, true }, { qv::lanes::fastTanSmallLimit, true },
                           { std::nextafter (qv::lanes::fastTanSmallLimit, 1.0f), false }, { 0x1p-14f, false },
                           { 1.4f, false }, { 0.0f, false }, { -0.1f, false },
                           { std::numeric_limits<float>::quiet_NaN(), false } };
    for (const auto& c : cases)
        EXPECT_EQ (qv::lanes::fitsFastTanSmall (FloatLanes { 0.1f, c.x, 0.2f, 0.3f }), c.fits) << "x = " << c.x;
}

} // namespace
