#pragma once

#include "ChannelLanes.h"
#include "FastTan.h"

#include <bit>

namespace qv::lanes
{

/** The largest angle fastTanSmall takes: below it fastTan's kernel runs its plain series, with no
    argument reduction and no pi/4 addition formula. */
constexpr float fastTanSmallLimit = std::bit_cast<float> (0x3f2ca13f);

/** Whether every lane of x is an angle that fastTanSmall takes (2^-13 <= x <= fastTanSmallLimit). */
inline bool fitsFastTanSmall (FloatLanes x) noexcept
{
    const LaneMask fits = (x >= 0x1p-13f) & (x <= fastTanSmallLimit);
    return (fits[0] & fits[1] & fits[2] & fits[3]) != 0;
}

/** fastTan lane by lane for angles 2^-13 <= x <= fastTanSmallLimit: the kernel's series, operation
    for operation, so every lane has fastTan's bits (and std::tan's, on the GNU C library); two
    prewarped filter frequencies for the cost of one. */
inline FloatLanes fastTanSmall (FloatLanes x) noexcept
{
    constexpr float t0 = 3.3333334327e-01f, t1 = 1.3333334029e-01f, t2 = 5.3968254477e-02f,
                    t3 = 2.1869488060e-02f, t4 = 8.8632395491e-03f, t5 = 3.5920790397e-03f,
                    t6 = 1.4562094584e-03f, t7 = 5.8804126456e-04f, t8 = 2.4646313977e-04f,
                    t9 = 7.8179444245e-05f, t10 = 7.1407252108e-05f, t11 = -1.8558637748e-05f,
                    t12 = 2.5907305826e-05f;
    const FloatLanes y {};
    const FloatLanes z = x * x;
    const FloatLanes w = z * z;
    const FloatLanes r = t1 + w * (t3 + w * (t5 + w * (t7 + w * (t9 + w * t11))));
    const FloatLanes v = z * (t2 + w * (t4 + w * (t6 + w * (t8 + w * (t10 + w * t12)))));
    const FloatLanes s = z * x;
    FloatLanes rr = y + z * (s * (r + v) + y);
    rr += t0 * s;
    return x + rr;
}

} // namespace qv::lanes
