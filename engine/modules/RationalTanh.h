#pragma once

#include <algorithm>

namespace qv
{

/** tanh as a rational function of degree 13/6, within 4e-7 of the true value everywhere:
    several times cheaper than std::tanh, without a branch on the input. NaN stays NaN. */
inline float rationalTanh (float x) noexcept
{
    // Beyond this tanh is 1 to float precision; clamping keeps the powers finite.
    constexpr float limit = 7.90531110763549805f;
    x = std::clamp (x, -limit, limit);

    // Evaluated in pairs of powers (not Horner's chain) to shorten the dependency chain.
    const float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    const float p = (4.89352455891786e-03f + 6.37261928875436e-04f * x2)
                    + x4 * (1.48572235717979e-05f + 5.12229709037114e-08f * x2)
                    + x8 * ((-8.60467152213735e-11f + 2.00018790482477e-13f * x2) + x4 * -2.76076847742355e-16f);
    const float q = (4.89352518554385e-03f + 2.26843463243900e-03f * x2)
                    + x4 * (1.18534705686654e-04f + 1.19825839466702e-06f * x2);
    return x * p / q;
}

} // namespace qv
