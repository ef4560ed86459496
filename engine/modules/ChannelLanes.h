#pragma once

#include "ModuleCommon.h"

#include <limits>

namespace qv
{

/** Four floats worked on lane by lane (the compiler's generic vector type: SSE on x86, NEON on
    ARM); each lane rounds exactly as the same float operation on its own. A frame's channels sit
    side by side in them, channel c in lane c, so both channels' filters run in one pass. */
using FloatLanes = float __attribute__ ((vector_size (16)));

/** A lane-by-lane condition, as the lane comparisons give it: all bits set where true. */
using LaneMask = int __attribute__ ((vector_size (16)));

/** Helpers for a frame's channels in lanes. */
namespace lanes
{

inline FloatLanes splat (float v) noexcept { return FloatLanes {} + v; }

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

/** The lanes of the frame's channels. */
inline LaneMask ofFrame (FrameSamples io) noexcept
{
    const LaneMask index { 0, 1, 2, 3 };
    return (index >= io.first) & (index < io.end);
}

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

} // namespace lanes
} // namespace qv
