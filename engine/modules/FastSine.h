#pragma once

namespace qv
{

/** sin (x) for an oscillator phase in radians, within 2e-7 of the true value for |x| up to a
    few turns (the phases here stay within 0..2 pi), without a library call. The phase is
    brought into -pi..pi by whole turns and folded into -pi/2..pi/2, each constant split into
    a float and its remainder so that a phase next to 2 pi or pi keeps its small sine; an odd
    polynomial of degree 9 does the rest. Not a number and infinity give not a number, as
    std::sin does. The same operations serve one float or a frame's values in lanes, with the
    same bits in every lane. */
template <typename T>
inline T fastSinRadians (T x) noexcept
{
    constexpr float twoPiHigh = 6.28318548202514648f;  // 2 pi rounded to float
    constexpr float twoPiLow = -1.74845553146951557e-07f; // 2 pi - twoPiHigh
    constexpr float piHigh = 3.14159274101257324f;
    constexpr float piLow = -8.74227765734758577e-08f;
    constexpr float inverseTwoPi = 0.159154943091895336f;
    // Adding and taking away 1.5 x 2^23 rounds to the nearest whole number (for |x| < 2^22).
    constexpr float roundingShift = 12582912.0f;

    const T turns = (x * inverseTwoPi + roundingShift) - roundingShift;
    T u = (x - turns * twoPiHigh) - turns * twoPiLow; // -pi..pi
    // sin (u) = sin (pi - u) = sin (-pi - u): into -pi/2..pi/2.
    u = u > 1.57079637f ? (piHigh - u) + piLow : u;
    u = u < -1.57079637f ? (-piHigh - u) - piLow : u;

    const T z = u * u;
    const T p = -0.166666570965704860f
                + z * (0.00833301729314444600f + z * (-0.000198066153093448610f + z * 2.60005499108487930e-06f));
    return u + u * z * p;
}

} // namespace qv
