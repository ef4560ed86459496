/*
 * Compares fastSinRadians with the double-precision sine, both in absolute error over several
 * turns and in relative error next to its zeros. It also checks that the four-lane sine and the
 * four-lane SineLfo::advanced give, lane by lane, the very bits of their scalar forms.
 */
#include "engine/modules/FastSine.h"
#include "engine/modules/SineLfo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace
{

TEST (FastSine, StaysWithinTwoTenMillionthsOfTheSineOverSeveralTurns)
{
    // This covers two full turns on each side of zero, which is about 250,000 points at a step of
    // 1e-4.
    const float turns = 2.0f * juce::MathConstants<float>::twoPi;
    double worst = 0.0;
    for (float x = -turns; x <= turns; x += 1.0e-4f)
        worst = std::max (worst, std::abs ((double) qv::fastSinRadians (x) - std::sin ((double) x)));
    EXPECT_LT (worst, 2.0e-7);
}

TEST (FastSine, KeepsTheSmallSinesNextToItsZerosAndGivesNotANumberForNoNumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Around 0, pi and 2 pi (as floats) the sine is tiny; its relative error stays small there.
    for (const float x : { 1.0e-20f, 3.0e-8f, 1.0e-3f, 3.14159274f, 3.14159250f, 6.28318548f, 6.28318501f })
        EXPECT_NEAR (qv::fastSinRadians (x) / std::sin ((double) x), 1.0, 1.0e-5) << "x " << x;
    // Zero maps exactly to zero, and NaN or either infinity yields NaN rather than a number.
    EXPECT_EQ (qv::fastSinRadians (0.0f), 0.0f);
    for (const float x : { nan, inf, -inf })
        EXPECT_TRUE (std::isnan (qv::fastSinRadians (x))) << "x " << x;
}

TEST (FastSine, LanesGiveTheScalarBits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows mix quarter-turn points, values past a turn, a negative value, a tiny value and
    // NaN. This puts lanes that may take different paths into the same call.
    const qv::FloatLanes cases[] = { { 0.0f, 1.0f, 2.0f, 3.0f },
                                     { 1.5707964f, 4.712389f, 6.2831855f, -0.3f },
                                     { 12.0f, -12.0f, 1.0e-30f, nan } };
    for (const auto& x : cases)
    {
        const qv::FloatLanes y = qv::fastSinRadians (x);
        // Bit patterns are compared rather than values, so NaN lanes must match and a sign
        // difference on zero would be caught.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (std::bit_cast<uint32_t> (y[i]), std::bit_cast<uint32_t> (qv::fastSinRadians (x[i]))) << "x " << x[i];
    }
}

TEST (SineLfo, PhasesAdvancedInLanesMatchTheScalarStep)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float twoPi = juce::MathConstants<float>::twoPi;
    struct Case
    {
        qv::FloatLanes phases, increments;
    };
    const Case cases[] = {
        { { 0.0f, 1.0f, 6.2f, 6.28f }, { 0.001f, 0.01f, 0.1f, 0.0031f } },     // ordinary steps and one wrap
        { { 6.0f, 0.5f, twoPi, 3.0f }, { 20.0f, 100.0f, 0.0f, 1.0e9f } },      // far past a cycle: fmod
        { { nan, 1.0f, inf, 2.0f }, { 0.01f, nan, 0.01f, inf } },               // not finite: back to 0
    };
    for (const auto& c : cases)
    {
        // Each lane must match the scalar step bit for bit. Every result must land in [0, 2π),
        // even when the input phase or increment is not finite.
        const qv::FloatLanes next = qv::SineLfo::advanced (c.phases, c.increments);
        for (int i = 0; i < 4; ++i)
        {
            const float expected = qv::SineLfo::advanced (c.phases[i], c.increments[i]);
            EXPECT_EQ (std::bit_cast<uint32_t> (next[i]), std::bit_cast<uint32_t> (expected)) << "lane " << i;
            EXPECT_GE (next[i], 0.0f);
            EXPECT_LT (next[i], twoPi);
        }
    }
}

} // namespace
