#pragma once

#include <algorithm>

namespace qv
{

/** tanh as a rational function (odd degree 13 over even degree 6) on [-7.9, 7.9], saturating
    beyond: within 3.6e-7 of the true value everywhere, |result| <= 1, tanh (0) = 0, odd, and
    not a number stays not a number. No branch and no library call; the polynomials are
    evaluated in pairs of powers (Estrin) rather than one long chain, so a sample that waits
    on the result waits about half as long. */
/** The rational part of fastTanh, for a value already held within the saturation limit; the
    same operations serve one float or a frame's channels in lanes. */
template <typename T>
inline T fastTanhRational (T v) noexcept
{
    const T z = v * v;
    const T z2 = z * z;
    const T z4 = z2 * z2;
    const T p = (4.89352455891786e-03f + 6.37261928875436e-04f * z)
                + (1.48572235717979e-05f + 5.12229709037114e-08f * z) * z2
                + ((-8.60467152213735e-11f + 2.00018790482477e-13f * z) - 2.76076847742355e-16f * z2) * z4;
    const T q = (4.89352518554385e-03f + 2.26843463243900e-03f * z) + (1.18534705686654e-04f + 1.19825839466702e-06f * z) * z2;
    return v * p / q;
}

/** Beyond this the rational part is 1 to float precision. */
constexpr float fastTanhLimit = 7.90531110763549805f;

inline float fastTanh (float x) noexcept
{
    return fastTanhRational (std::min (std::max (x, -fastTanhLimit), fastTanhLimit));
}

} // namespace qv
