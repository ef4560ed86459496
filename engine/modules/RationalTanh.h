#pragma once

#include <algorithm>

namespace qv
{

/** tanh as a rational function of degree 13/6, within 4e-7 of the true value everywhere (and
    exactly +-1 beyond +-7.9): several times cheaper than std::tanh, with no branch on the
    input. NaN stays NaN. */
inline float rationalTanh (float x) noexcept
{
    // Beyond this the rational form rounds to +-1 anyway; clamping keeps its powers finite.
    constexpr float limit = 7.90531110763549805f;
    x = std::clamp (x, -limit, limit);
    const float x2 = x * x;

    float p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;

    float q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;

    return x * p / q;
}

} // namespace qv
