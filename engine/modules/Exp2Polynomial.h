#pragma once

#include "ChannelLanes.h"
#include "ModuleCommon.h"

#include <bit>
#include <cstdint>
#include <type_traits>

namespace qv
{

/** 2^x for -125 <= x <= 125 (clamped there), within 3e-7 of the exact value relative: the
    nearest integer n goes into the exponent bits, 2^(x - n) comes from its Taylor polynomial
    (degree 7; the polynomial's own error is below 1e-8 on -0.5..0.5). A fraction of the cost
    of std::exp2 or std::pow, the same in every lane, and no branch. */
template <typename Float>
inline Float exp2Polynomial (Float x) noexcept
{
    using Bits = std::conditional_t<std::is_same_v<Float, float>, int32_t, LaneMask>;

    // Adding 1.5 x 2^23 rounds to the nearest integer and leaves it in the low mantissa bits.
    constexpr float roundingShift = 12582912.0f;
    // Constants as whole vectors: the compiler loads each from memory instead of broadcasting it.
    const auto c = [] (float v) constexpr
    {
        if constexpr (std::is_same_v<Float, float>)
            return v;
        else
            return lanes::splat (v);
    };
    // Not a number counts as the bottom of the range, so the exponent arithmetic stays in range.
    if constexpr (std::is_same_v<Float, float>)
        x = std::min (x > -125.0f ? x : -125.0f, 125.0f);
    else
        x = lanes::min (x > lanes::splat (-125.0f) ? x : lanes::splat (-125.0f), lanes::splat (125.0f));
    const Float shifted = x + c (roundingShift);
    const Float n = shifted - c (roundingShift);
    const Bits exponent = std::bit_cast<Bits> (shifted) - std::bit_cast<int32_t> (roundingShift);
    const Float f = x - n;

    Float p = c (1.5252734e-05f);
    p = p * f + c (1.5403530e-04f);
    p = p * f + c (1.3333558e-03f);
    p = p * f + c (9.6181291e-03f);
    p = p * f + c (5.5504109e-02f);
    p = p * f + c (2.4022651e-01f);
    p = p * f + c (6.9314718e-01f);
    p = p * f + c (1.0f);
    return std::bit_cast<Float> (std::bit_cast<Bits> (p) + exponent * (1 << 23));
}

/** dbToGain through exp2Polynomial: 10^(0.05 dB) above -100 dB, else 0; within 2e-6 relative
    of dbToGain down to -100 dB (the rounding of the exponent dominates at the bottom). */
inline float dbToGainPolynomial (float db) noexcept
{
    return db > -100.0f ? exp2Polynomial (dbToLog2 * db) : 0.0f;
}

/** volumeDbToGain through exp2Polynomial: the volume floor (-60.1 dB) is silence. */
inline float volumeDbToGainPolynomial (float db) noexcept
{
    return db <= volumeFloorDb ? 0.0f : dbToGainPolynomial (db);
}

} // namespace qv
