#pragma once

#include <algorithm>
#include <cmath>

namespace qv
{

/** tanh as a rational function (odd degree-13 over even degree-6 polynomial) on [-7.9, 7.9],
    saturating beyond: within 4.2e-7 of the true value everywhere, a few times cheaper than
    std::tanh. Below 4e-4, x itself lies within 2.2e-11 of tanh (x). Not a number stays not a number. */
inline float fastTanh (float x) noexcept
{
    if (std::abs (x) < 4.0e-4f)
        return x;
    constexpr float limit = 7.90531110763549805f;
    const float v = std::clamp (x, -limit, limit);
    const float v2 = v * v;
    float p = -2.76076847742355e-16f;
    p = p * v2 + 2.00018790482477e-13f;
    p = p * v2 - 8.60467152213735e-11f;
    p = p * v2 + 5.12229709037114e-08f;
    p = p * v2 + 1.48572235717979e-05f;
    p = p * v2 + 6.37261928875436e-04f;
    p = p * v2 + 4.89352455891786e-03f;
    float q = 1.19825839466702e-06f;
    q = q * v2 + 1.18534705686654e-04f;
    q = q * v2 + 2.26843463243900e-03f;
    q = q * v2 + 4.89352518554385e-03f;
    return v * p / q;
}

} // namespace qv
