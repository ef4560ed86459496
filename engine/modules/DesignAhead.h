#pragma once

#include "Biquad.h"
#include "ModuleCommon.h"

#include <limits>

namespace qv
{

/** Biquad coefficients that follow a swept setting, shared by every channel of a module, with
    the next frame's design made one frame early. A sweep moves on by one sample a frame, so the
    value the next frame will ask for is known while this frame runs: designed then, where nothing
    waits on it, it is ready when the next frame's samples need it. Any other value (a slice wrap,
    a new capture, a moved setting) is designed on the spot. Either way a value's coefficients are
    exactly what its design gives. */
class DesignAhead
{
public:
    /** The coefficients the channels' filters point at; the object stays put. */
    const BiquadCoefficients& coefficients() const noexcept { return current; }

    /** Makes the coefficients those of `value`: the design made ahead when it was for this
        value, else a new one. `design` maps a value to its coefficients. */
    template <typename Design>
    void use (float value, Design&& design) noexcept
    {
        if (value == currentValue)
            return;
        currentValue = value;
        current = value == nextValue ? next : design (value);
    }

    /** Designs ahead for the value the next frame is expected to ask for. */
    template <typename Design>
    void prepareNext (float value, Design&& design) noexcept
    {
        if (value == nextValue || value == currentValue)
            return;
        nextValue = value;
        next = design (value);
    }

    /** Forgets both designs, for when the design itself changed (a new rate). */
    void forget() noexcept { currentValue = nextValue = std::numeric_limits<float>::quiet_NaN(); }

    /** The sweep progress of the frame after `frame` when the slice and refresh positions move
        on by one: what frame.progress (followMode) will be at the next frame. */
    static float nextProgress (const FramePosition& frame, int followMode) noexcept
    {
        return getProgress (followMode, frame.slicePos + 1, frame.sliceLength, frame.refreshPos + 1,
                            frame.refreshPeriod);
    }

private:
    BiquadCoefficients current, next;
    float currentValue = std::numeric_limits<float>::quiet_NaN();
    float nextValue = std::numeric_limits<float>::quiet_NaN();
};

} // namespace qv
