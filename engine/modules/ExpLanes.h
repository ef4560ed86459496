#pragma once

#include "ChannelLanes.h"

#include <bit>
#include <cstdint>

namespace qv
{

namespace expLanesDetail
{
/** 2^(i/32) for i = 0..31 as double bit patterns, each less i << 47, so that adding k << 47 for
    a whole k gives 2^(k/32) directly. */
inline constexpr std::uint64_t powersOfTwo[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

using DoubleLanes = double __attribute__ ((vector_size (16)));
using WordLanes = std::uint64_t __attribute__ ((vector_size (16)));

/** e^x of two arguments already held to -87..87, in double lanes, not yet rounded to float: the
    method of expOfFirstTwoLanes below. */
inline DoubleLanes expOfPair (DoubleLanes xd) noexcept
{
    constexpr double n = 32.0;
    constexpr double invLn2N = 0x1.71547652b82fep+0 * n;
    constexpr double shift = 0x1.8p+52;
    constexpr double c0 = 0x1.c6af84b912394p-5 / n / n / n, c1 = 0x1.ebfce50fac4f3p-3 / n / n,
                     c2 = 0x1.62e42ff0c52d6p-1 / n;

    const DoubleLanes z = invLn2N * xd;
    // Adding 1.5 x 2^52 rounds z to a whole k, which lands in the low bits of the pattern.
    DoubleLanes kd = z + shift;
    const auto ki = (WordLanes) kd;
    kd -= shift;
    const DoubleLanes r = z - kd;
    WordLanes t { powersOfTwo[ki[0] % 32], powersOfTwo[ki[1] % 32] };
    t += ki << 47;
    const auto s = (DoubleLanes) t;
    const DoubleLanes cubic = c0 * r + c1;
    const DoubleLanes r2 = r * r;
    DoubleLanes y = c2 * r + 1.0;
    y = cubic * r2 + y;
    return y * s;
}

/** The arguments held to -87..87 (not a number counts as -87), where the method needs no special case. */
inline FloatLanes heldForExp (FloatLanes x) noexcept
{
    x = x > lanes::splat (-87.0f) ? x : lanes::splat (-87.0f);
    return x < lanes::splat (87.0f) ? x : lanes::splat (87.0f);
}
} // namespace expLanesDetail

/** e^x for lanes 0 and 1 (lanes 2 and 3 give 0), inline and without a library call, with the
    very numbers of the GNU C library's float exp: the same method (Szabolcs Nagy's, from Arm's
    optimized-routines, MIT licence): x / ln 2 split into k / 32 + r / 32, 2^(k/32) from a table
    and 2^(r/32) from a cubic, all in double, rounded to float once. A drive stage whose output is
    held to the library's numbers bit for bit can take it; checked against std::exp for every
    float from -14 to 18. Arguments are held to -87..87 first (not a number counts as -87), where
    the method needs no special case. */
inline FloatLanes expOfFirstTwoLanes (FloatLanes x) noexcept
{
    using namespace expLanesDetail;
    x = heldForExp (x);
    const DoubleLanes y = expOfPair (DoubleLanes { (double) x[0], (double) x[1] });
    return FloatLanes { (float) y[0], (float) y[1], 0.0f, 0.0f };
}

/** e^x in all four lanes, each with expOfFirstTwoLanes' numbers. */
inline FloatLanes expOfLanes (FloatLanes x) noexcept
{
    using namespace expLanesDetail;
    x = heldForExp (x);
    const DoubleLanes low = expOfPair (DoubleLanes { (double) x[0], (double) x[1] });
    const DoubleLanes high = expOfPair (DoubleLanes { (double) x[2], (double) x[3] });
    return FloatLanes { (float) low[0], (float) low[1], (float) high[0], (float) high[1] };
}

} // namespace qv
