#pragma once

#include "PassFilterCascade.h" // FloatLanes

namespace qv
{

/** Lane helpers for modules that work on a frame's channels (or a channel's voices) side by
    side. Each one does, lane by lane, exactly the float operations of its scalar namesake, so
    every lane has the scalar result's bits. */

/** Four ints, FloatLanes' partner for read positions. */
using IntLanes = int __attribute__ ((vector_size (16)));

inline FloatLanes splat (float v) noexcept
{
    return FloatLanes { v, v, v, v };
}

/** juce::jmin (a, b) lane by lane. */
inline FloatLanes minLanes (FloatLanes a, FloatLanes b) noexcept
{
    return b < a ? b : a;
}

/** juce::jlimit (lo, hi, v) lane by lane: not a number stays not a number. */
inline FloatLanes limitLanes (float lo, float hi, FloatLanes v) noexcept
{
    return v < splat (lo) ? splat (lo) : minLanes (v, splat (hi));
}

/** fastTanh (FastTanh.h) lane by lane, the same operations in the same order. */
inline FloatLanes fastTanhLanes (FloatLanes x) noexcept
{
    constexpr float limit = 7.90531110763549805f;
    const FloatLanes v = minLanes (x < splat (-limit) ? splat (-limit) : x, splat (limit)); // std::min (std::max (x, -limit), limit)
    const FloatLanes z = v * v;
    const FloatLanes z2 = z * z;
    const FloatLanes z4 = z2 * z2;
    const FloatLanes p = (4.89352455891786e-03f + 6.37261928875436e-04f * z)
                         + (1.48572235717979e-05f + 5.12229709037114e-08f * z) * z2
                         + ((-8.60467152213735e-11f + 2.00018790482477e-13f * z) - 2.76076847742355e-16f * z2) * z4;
    const FloatLanes q = (4.89352518554385e-03f + 2.26843463243900e-03f * z)
                         + (1.18534705686654e-04f + 1.19825839466702e-06f * z) * z2;
    return v * p / q;
}

} // namespace qv
