#pragma once

namespace qv
{

/** A linear ramp towards a target that steps as juce::SmoothedValue<float,
    juce::ValueSmoothingTypes::Linear> does, except that the step is the distance times a
    reciprocal worked out once per ramp length instead of the distance over the steps: the
    division sat on the chain from one sample's value to the next, which a swept target runs
    through at every sample. The step differs from the division's by a rounding of the step,
    far below the value's own resolution. */
class LinearRamp
{
public:
    /** As SmoothedValue::reset (numSteps): the ramp length; the value jumps to the target. */
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;
        perStep = numSteps > 0 ? 1.0f / (float) numSteps : 0.0f;
        setCurrentAndTarget (target);
    }

    void setCurrentAndTarget (float value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    /** Whether next (value) leaves the ramp as it is: no ramp pending and value its target. */
    bool restsAt (float value) const noexcept { return countdown <= 0 && ! (value != target); }

    /** setTargetValue followed by getNextValue, as one call. */
    float next (float newTarget) noexcept
    {
        if (newTarget != target)
        {
            if (stepsToTarget <= 0)
                setCurrentAndTarget (newTarget);
            else
            {
                target = newTarget;
                countdown = stepsToTarget;
                step = (target - current) * perStep;
            }
        }
        if (countdown <= 0)
            return target;
        --countdown;
        current = countdown > 0 ? current + step : target;
        return current;
    }

private:
    float current = 0.0f, target = 0.0f, step = 0.0f, perStep = 0.0f;
    int countdown = 0, stepsToTarget = 0;
};

} // namespace qv
