#pragma once

#include "Biquad.h"
#include "ModuleCommon.h"

#include <algorithm>
#include <limits>

namespace qv
{

/** Biquad coefficients that follow a setting swept linearly from frame to frame, shared by every
    channel of a module. While the sweep runs on, a run of frames costs two exact designs, one at
    each end, and the frames between take the coefficients on the straight line between them; a
    run is kept short enough that the line stays within a few parts in 10^8 of the exact designs.
    Whatever breaks the run (a slice wrap, a new capture, a moved setting) designs on the spot, and
    a value that stands still costs nothing. */
class SweptDesign
{
public:
    static constexpr int longestRun = 16;

    /** The coefficients the channels' filters point at; the object stays put. */
    const BiquadCoefficients& coefficients() const noexcept { return current; }

    /** Makes the coefficients those of `value`, this frame's design value; true when they changed.
        `next (k)` gives the value the sweep reaches k frames on if it runs on unbroken (not a number
        where that value is held at a limit, so no run ends there); `framesLeft` counts the frames
        over which it keeps moving in a straight line; `runFor (step)` how many frames a run may
        span when the value moves by `step` a frame; `design (v)` the exact coefficients of v. */
    template <typename Next, typename RunFor, typename Design>
    bool use (float value, Next&& next, int framesLeft, RunFor&& runFor, Design&& design) noexcept
    {
        if (value == currentValue)
            return false;

        currentValue = value;
        if (step < length && value == expected)
        {
            if (++step < length)
            {
                const float t = (float) step;
                current.b0 = start.b0 + t * slope.b0;
                current.b1 = start.b1 + t * slope.b1;
                current.b2 = start.b2 + t * slope.b2;
                current.a1 = start.a1 + t * slope.a1;
                current.a2 = start.a2 + t * slope.a2;
                expected = next (1);
                return true;
            }
            current = end; // the run's end, designed exactly; the next run starts from it
        }
        else
        {
            current = design (value);
        }

        // A new run from here, when the sweep moves on far enough in a straight line.
        start = current;
        step = length = 0;
        expected = next (1);
        if (! (expected == expected) || framesLeft < 2)
            return true;
        const int frames = std::min ({ framesLeft, runFor (std::abs (expected - value)), longestRun });
        if (frames >= 2)
        {
            const float endValue = next (frames);
            if (endValue == endValue)
            {
                end = design (endValue);
                const float perFrame = 1.0f / (float) frames;
                slope.b0 = (end.b0 - start.b0) * perFrame;
                slope.b1 = (end.b1 - start.b1) * perFrame;
                slope.b2 = (end.b2 - start.b2) * perFrame;
                slope.a1 = (end.a1 - start.a1) * perFrame;
                slope.a2 = (end.a2 - start.a2) * perFrame;
                length = frames;
            }
        }
        return true;
    }

    /** Forgets the designs, for when the design itself changed (a new rate). */
    void forget() noexcept
    {
        currentValue = std::numeric_limits<float>::quiet_NaN();
        step = length = 0;
    }

    /** The frames from `frame` on over which the sweep's progress keeps rising by one step a
        frame: up to the end of the slice or of the refresh cycle. */
    static int framesOfStraightSweep (const FramePosition& frame, int followMode) noexcept
    {
        if (followMode == followStutter)
            return frame.sliceLength > 0 ? std::max (0, frame.sliceLength - frame.slicePos) : 0;
        if (followMode == followRefresh)
            return frame.refreshPeriod > 0 ? std::max (0, frame.refreshPeriod - frame.refreshPos) : 0;
        return 0;
    }

    /** The sweep progress k frames after `frame` when the positions move on by one a frame. */
    static float progressAhead (const FramePosition& frame, int followMode, int k) noexcept
    {
        return getProgress (followMode, frame.slicePos + k, frame.sliceLength, frame.refreshPos + k,
                            frame.refreshPeriod);
    }

private:
    BiquadCoefficients current, start, end, slope;
    float currentValue = std::numeric_limits<float>::quiet_NaN();
    float expected = std::numeric_limits<float>::quiet_NaN();
    int step = 0, length = 0;
};

} // namespace qv
