#pragma once

#include "Biquad.h"

namespace qv
{

/** A frame's two channels side by side (lane 0 channel 0, lane 1 channel 1; lanes 2 and 3 are
    spare or hold other values of the same frame), in the compiler's generic four-float vector:
    each lane rounds exactly as the same float operation on its own. */
using ChannelLanes = float __attribute__ ((vector_size (16)));
/** Per-lane truth of a comparison of ChannelLanes: all bits set or none. */
using ChannelLaneMask = int __attribute__ ((vector_size (16)));

/** v in every lane. */
constexpr ChannelLanes allLanes (float v) noexcept
{
    return ChannelLanes { v, v, v, v };
}

/** A left and a right value in lanes 0 and 1, repeated in the spare lanes 2 and 3: state that
    feeds back stays a copy of the real lanes' there, and never drifts into subnormal numbers
    (which slow every operation) on its own. */
inline ChannelLanes leftRight (float left, float right) noexcept
{
    return ChannelLanes { left, right, left, right };
}

/** The lanes of channels first .. end - 1. */
inline ChannelLaneMask activeLanes (int first, int end) noexcept
{
    const ChannelLaneMask lane { 0, 1, 2, 3 };
    return (lane >= first) & (lane < end);
}

/** Non-finite lanes count as silence, as sanitise() does for one sample. */
inline ChannelLanes sanitiseLanes (ChannelLanes x) noexcept
{
    return (x - x) == 0.0f ? x : ChannelLanes {};
}

/** A design in every lane, for both channels' sections: no broadcast of a coefficient per sample. */
struct BiquadLaneCoefficients
{
    ChannelLanes b0 = allLanes (1.0f), b1 {}, b2 {}, a1 {}, a2 {};

    BiquadLaneCoefficients& operator= (const BiquadCoefficients& c) noexcept
    {
        b0 = allLanes (c.b0);
        b1 = allLanes (c.b1);
        b2 = allLanes (c.b2);
        a1 = allLanes (c.a1);
        a2 = allLanes (c.a2);
        return *this;
    }

    /** Takes a design of the framework's coefficient makers, normalised as BiquadCoefficients does. */
    BiquadLaneCoefficients& operator= (const std::array<float, 6>& v) noexcept
    {
        BiquadCoefficients c;
        c = v;
        return *this = c;
    }
};

/** Both channels of a second-order section on the coefficients they share: BiquadFilter's
    arithmetic lane by lane. Only the active lanes' state moves. */
struct BiquadLanes
{
    ChannelLanes z0 {}, z1 {};

    ChannelLanes process (const BiquadLaneCoefficients& c, ChannelLanes in, ChannelLaneMask active) noexcept
    {
        const ChannelLanes out = (c.b0 * in) + z0;
        z0 = active ? (c.b1 * in) - (c.a1 * out) + z1 : z0;
        z1 = active ? (c.b2 * in) - (c.a2 * out) : z1;
        return out;
    }

    void reset() noexcept { z0 = z1 = ChannelLanes {}; }
};

} // namespace qv
