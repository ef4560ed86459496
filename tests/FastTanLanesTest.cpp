// The four-lane tangent against the scalar one it stands for: the same bits in every lane, over
// the whole range of prewarped filter angles, with lanes on different kernel branches side by side.
#include "engine/modules/FastTanLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{

TEST (FastTanLanes, EveryLaneHasTheScalarTangentsBits)
{
    struct Span
    {
        float from, to;
        int steps;
    };
    const Span spans[] = {
        { 0.0f, 1.6f, 400000 },                // every branch, and past the kernel's range
        { 0.6744f, 0.6745f, 20000 },           // where the kernel folds about pi/4
        { 0.78539f, 0.7854f, 20000 },          // pi/4, where the argument is reduced
        { 0.8970f, 0.8972f, 20000 },           // the reduced angle's fold
        { 1.0e-4f, 1.3e-4f, 20000 },           // 2^-13, the kernel's lower end
    };
    // Lane i takes the angle i steps ahead, so that neighbouring lanes straddle each boundary.
    for (const auto& span : spans)
        for (int n = 0; n < span.steps; ++n)
        {
            qv::FloatLanes angles;
            for (int i = 0; i < 4; ++i)
                angles[i] = span.from + (span.to - span.from) * (float) (n + 97 * i) / (float) span.steps;
            const qv::FloatLanes got = qv::fastTanLanes (angles);
            for (int i = 0; i < 4; ++i)
            {
                const float expected = qv::fastTan (angles[i]);
                ASSERT_EQ (std::bit_cast<std::uint32_t> (got[i]), std::bit_cast<std::uint32_t> (expected))
                    << "angle " << angles[i] << " in lane " << i;
            }
        }
}

TEST (FastTanLanes, NonFiniteAnglesGiveWhatTheScalarGives)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const qv::FloatLanes angles { nan, 0.3f, inf, 1.2f };
    const qv::FloatLanes got = qv::fastTanLanes (angles);
    EXPECT_TRUE (std::isnan (got[0]));
    EXPECT_EQ (got[1], qv::fastTan (0.3f));
    EXPECT_TRUE (std::isnan (got[2]));
    EXPECT_EQ (got[3], qv::fastTan (1.2f));
}

} // namespace
