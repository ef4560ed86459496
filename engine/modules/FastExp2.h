#pragma once

#include "ChannelLanes.h"
#include "ModuleCommon.h"

#include <bit>
#include <cstdint>

namespace qv
{

/** Powers of two and base-2 logarithms as short polynomials, inline and without a library call,
    for the per-sample level work of the dynamics modules. Each works on one float or on a
    frame's channels in lanes, with the same operations, so a lane has the float's bits. */
namespace fastexp2
{

inline std::int32_t bitsOf (float x) noexcept { return std::bit_cast<std::int32_t> (x); }
inline IntLanes bitsOf (FloatLanes x) noexcept { return (IntLanes) x; }
inline float fromBits (std::int32_t b) noexcept { return std::bit_cast<float> (b); }
inline FloatLanes fromBits (IntLanes b) noexcept { return (FloatLanes) b; }
inline float toFloat (std::int32_t i) noexcept { return (float) i; }
inline FloatLanes toFloat (IntLanes i) noexcept { return __builtin_convertvector (i, FloatLanes); }
/** a - b, wrapping around as the processor does (a pattern of any float may come in). */
inline std::int32_t minusWrapping (std::int32_t a, std::int32_t b) noexcept
{
    return (std::int32_t) ((std::uint32_t) a - (std::uint32_t) b);
}
inline IntLanes minusWrapping (IntLanes a, std::int32_t b) noexcept
{
    return (IntLanes) ((__attribute__ ((vector_size (16))) unsigned) a - (unsigned) b);
}

/** 2^f - 1 = f P(f) for |f| <= 1/2 (the classic single-precision minimax fit), the polynomial
    taken in pairs of powers so its terms do not wait on one another. */
template <typename F>
inline F minusOneSmall (F f) noexcept
{
    const F f2 = f * f;
    const F f4 = f2 * f2;
    const F p = (6.931472028550421e-1f + 2.402264791363012e-1f * f) + (5.550332471162809e-2f + 9.618437357674640e-3f * f) * f2
                + (1.339887440266574e-3f + 1.535336188319500e-4f * f) * f4;
    return f * p;
}

/** Adding this rounds a float of magnitude under 2^22 to an integer, which then sits in the low
    bits of the sum's pattern (whose value alone is 0x4b400000). */
constexpr float roundingShift = 12582912.0f; // 1.5 x 2^23
constexpr std::int32_t roundingShiftBits = 0x4b400000;

} // namespace fastexp2

/** 2^x within about 1.5e-7 of the true value, relative. Where x is small the result is formed as
    1 + (2^x - 1) from an accurate 2^x - 1, so it rounds like a correctly rounded 2^x almost
    always. Under -127 it gives 0, from 128 on infinity; not a number gives 0. */
template <typename F>
inline F fastExp2 (F x) noexcept
{
    using namespace fastexp2;
    x = x > -127.0f ? x : F {} - 127.0f; // also takes NaN
    x = x < 128.0f ? x : F {} + 128.0f;
    const F shifted = x + roundingShift;
    const F n = shifted - roundingShift; // x rounded to the nearest integer
    const F f = x - n;                   // exact, |f| <= 1/2
    const F scale = fromBits ((bitsOf (shifted) - (roundingShiftBits - 127)) << 23);
    return (1.0f + minusOneSmall (f)) * scale;
}

/** fastExp2 (x) for |x| < 1/2, without the range reduction: the same result, sooner. */
template <typename F>
inline F fastExp2Near0 (F x) noexcept
{
    return 1.0f + fastexp2::minusOneSmall (x);
}

/** e^x through fastExp2. */
template <typename F>
inline F fastExp (F x) noexcept
{
    return fastExp2 (x * 1.44269504f);
}

/** log2 (x) for a positive normal x, within about 1e-7 of the true value (absolute for x near 1,
    relative elsewhere). Zero, negative, subnormal and non-finite x give no meaningful result:
    callers keep those apart. */
template <typename F>
inline F fastLog2 (F x) noexcept
{
    using namespace fastexp2;
    // x = m 2^e with m in [sqrt (1/2), sqrt (2)), so ln (m) stays small: counted from the bits of
    // sqrt (1/2), the exponent field is e and the rest is m's mantissa.
    constexpr std::int32_t sqrtHalfBits = 0x3f3504f3;
    const auto shifted = minusWrapping (bitsOf (x), sqrtHalfBits);
    const F e = toFloat (shifted >> 23);
    const F m = fromBits ((shifted & 0x007fffff) + sqrtHalfBits);
    const F t = m - 1.0f;
    const F z = t * t;
    const F z2 = z * z;
    const F z4 = z2 * z2;
    // ln (1 + t) = t - t^2 / 2 + t^3 Q(t) (the classic single-precision fit on this interval).
    F y = t * z
          * (((3.3333331174e-1f - 2.4999993993e-1f * t) + (2.0000714765e-1f - 1.6668057665e-1f * t) * z)
             + ((1.4249322787e-1f - 1.2420140846e-1f * t) + (1.1676998740e-1f - 1.1514610310e-1f * t) * z) * z2
             + 7.0376836292e-2f * z4);
    y -= 0.5f * z;
    // Times log2 (e) = 1 + 0.44269504..., the 1 kept apart to keep the small terms' precision.
    constexpr float log2eMinusOne = 0.44269504088896340736f;
    return ((y * log2eMinusOne + t * log2eMinusOne) + y) + (t + e);
}

/** dbToGain through fastExp2, for levels that sweep: within 2e-6 relative of it down to -100 dB,
    below which it is silence. */
inline float fastDbToGain (float db) noexcept
{
    return db > -100.0f ? fastExp2 (dbToLog2 * db) : 0.0f;
}

/** volumeDbToGain through fastExp2: the volume floor is silence. */
inline float fastVolumeDbToGain (float db) noexcept
{
    return db <= volumeFloorDb ? 0.0f : fastDbToGain (db);
}

/** fastDbToGain lane by lane. */
inline FloatLanes fastDbToGain (FloatLanes db) noexcept
{
    return db > -100.0f ? fastExp2 (dbToLog2 * db) : FloatLanes {};
}

/** fastVolumeDbToGain lane by lane. */
inline FloatLanes fastVolumeDbToGain (FloatLanes db) noexcept
{
    return db <= volumeFloorDb ? FloatLanes {} : fastDbToGain (db);
}

} // namespace qv
