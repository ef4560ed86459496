#pragma once

#include "ChannelLanes.h"

namespace qv
{

/** Four linear ramps side by side, each stepping exactly as juce::SmoothedValue<float,
    juce::ValueSmoothingTypes::Linear> does (the same float operations, so the same bits): one
    division for every ramp whose target moved, instead of one per ramp. Lanes outside the mask
    a call takes stand still. */
class LinearSmootherLanes
{
public:
    /** As SmoothedValue::reset (numSteps): the ramp length, every lane at its target. */
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;
        setCurrentAndTarget (target, allLanes);
    }

    /** As SmoothedValue::setCurrentAndTargetValue, for the lanes in the mask. */
    void setCurrentAndTarget (FloatLanes value, LaneMask which) noexcept
    {
        current = which ? value : current;
        target = which ? value : target;
        countdown = which ? LaneMask {} : countdown;
    }

    /** As SmoothedValue::setTargetValue, for the lanes in the mask. */
    void setTarget (FloatLanes newTarget, LaneMask which) noexcept
    {
        const LaneMask moved = which & (newTarget != target);
        if (! any (moved))
            return;
        if (stepsToTarget <= 0)
        {
            setCurrentAndTarget (newTarget, moved);
            return;
        }
        target = moved ? newTarget : target;
        countdown = moved ? LaneMask {} + stepsToTarget : countdown;
        // Lanes that did not move keep their step (and never divide by a zero countdown).
        const FloatLanes steps = __builtin_convertvector (countdown > 0 ? countdown : LaneMask {} + 1, FloatLanes);
        step = moved ? (target - current) / steps : step;
    }

    /** As SmoothedValue::getNextValue, for the lanes in the mask; other lanes give their target. */
    FloatLanes next (LaneMask which) noexcept
    {
        const LaneMask smoothing = countdown > 0;
        const LaneMask moves = which & smoothing;
        countdown = moves ? countdown - 1 : countdown;
        current = moves ? (countdown > 0 ? current + step : target) : current;
        return smoothing ? current : target;
    }

    static constexpr LaneMask allLanes { -1, -1, -1, -1 };

private:
    static bool any (LaneMask m) noexcept { return (m[0] | m[1] | m[2] | m[3]) != 0; }

    FloatLanes current {}, target {}, step {};
    LaneMask countdown {};
    int stepsToTarget = 0;
};

} // namespace qv
