#pragma once

#include "Biquad.h"
#include "FastTanh.h"
#include "ModuleCommon.h"

#include <limits>

namespace qv
{

/** Four floats worked on lane by lane (the compiler's generic vector type: SSE on x86, NEON on
    ARM); each lane rounds exactly as the same float operation on its own. A frame's channels sit
    side by side in them, channel c in lane c, so both channels' filters run in one pass. */
using FloatLanes = float __attribute__ ((vector_size (16)));

/** A lane-by-lane condition, as the lane comparisons give it: all bits set where true; also
    four ints worked on lane by lane. */
using LaneMask = int __attribute__ ((vector_size (16)));

/** Four ints worked on lane by lane: read positions beside FloatLanes. */
using IntLanes = LaneMask;

/** Helpers for a frame's channels in lanes. Each does, lane by lane, exactly the float
    operations of its scalar namesake, so every lane has the scalar result's bits. */
namespace lanes
{

/** v in every lane. */
constexpr FloatLanes splat (float v) noexcept { return FloatLanes { v, v, v, v }; }

/** A left and a right value in lanes 0 and 1, repeated in the spare lanes 2 and 3: state that
    feeds back stays a copy of the real lanes' there, and never drifts into subnormal numbers
    (which slow every operation) on its own. */
constexpr FloatLanes leftRight (float left, float right) noexcept { return FloatLanes { left, right, left, right }; }

inline FloatLanes select (LaneMask m, FloatLanes ifTrue, FloatLanes ifFalse) noexcept
{
    return m ? ifTrue : ifFalse;
}

/** |v|, by clearing the sign bit as std::abs does. */
inline FloatLanes abs (FloatLanes v) noexcept
{
    return (FloatLanes) ((LaneMask) v & std::numeric_limits<int>::max());
}

/** Where the value is finite: x - x is 0 for finite x, NaN for infinity and NaN. */
inline LaneMask isFinite (FloatLanes v) noexcept { return (v - v) == 0.0f; }

/** The lanes of sanitise(): non-finite values become 0. */
inline FloatLanes sanitise (FloatLanes v) noexcept { return select (isFinite (v), v, FloatLanes {}); }

/** The lanes of channels first .. end - 1. */
inline LaneMask ofChannels (int first, int end) noexcept
{
    const LaneMask index { 0, 1, 2, 3 };
    return (index >= first) & (index < end);
}

/** The lanes of the frame's channels. */
inline LaneMask ofFrame (FrameSamples io) noexcept { return ofChannels (io.first, io.end); }

/** The frame's samples in their channels' lanes; the other lanes 0. */
inline FloatLanes load (FrameSamples io) noexcept
{
    if (io.first == 0 && io.end == 2)
        return FloatLanes { io.x[0], io.x[1], 0.0f, 0.0f };
    FloatLanes v {};
    for (int ch = io.first; ch < io.end; ++ch)
        v[ch] = io.x[ch];
    return v;
}

/** Writes the frame's channels back from their lanes. */
inline void store (FrameSamples io, FloatLanes v) noexcept
{
    if (io.first == 0 && io.end == 2)
    {
        io.x[0] = v[0];
        io.x[1] = v[1];
        return;
    }
    for (int ch = io.first; ch < io.end; ++ch)
        io.x[ch] = v[ch];
}

/** juce::jmin (a, b) lane by lane. */
inline FloatLanes min (FloatLanes a, FloatLanes b) noexcept { return b < a ? b : a; }

/** juce::jlimit (lo, hi, v) lane by lane: not a number stays not a number. */
inline FloatLanes limit (float lo, float hi, FloatLanes v) noexcept
{
    return v < splat (lo) ? splat (lo) : min (v, splat (hi));
}

/** fastTanh lane by lane. */
inline FloatLanes fastTanh (FloatLanes x) noexcept
{
    // std::min (std::max (x, -limit), limit), as the scalar one clamps.
    return fastTanhRational (min (x < splat (-fastTanhLimit) ? splat (-fastTanhLimit) : x, splat (fastTanhLimit)));
}

} // namespace lanes

/** A design in every lane, for both channels' sections: no broadcast of a coefficient per sample. */
struct BiquadLaneCoefficients
{
    FloatLanes b0 = lanes::splat (1.0f), b1 {}, b2 {}, a1 {}, a2 {};

    BiquadLaneCoefficients& operator= (const BiquadCoefficients& c) noexcept
    {
        b0 = lanes::splat (c.b0);
        b1 = lanes::splat (c.b1);
        b2 = lanes::splat (c.b2);
        a1 = lanes::splat (c.a1);
        a2 = lanes::splat (c.a2);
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
    FloatLanes z0 {}, z1 {};

    FloatLanes process (const BiquadLaneCoefficients& c, FloatLanes in, LaneMask active) noexcept
    {
        const FloatLanes out = (c.b0 * in) + z0;
        z0 = active ? (c.b1 * in) - (c.a1 * out) + z1 : z0;
        z1 = active ? (c.b2 * in) - (c.a2 * out) : z1;
        return out;
    }

    void reset() noexcept { z0 = z1 = FloatLanes {}; }
};

} // namespace qv
