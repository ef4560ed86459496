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
    FloatLanes rr;
    return fastTanDetail::series (x, FloatLanes {}, rr);
}

} // namespace qv::lanes
