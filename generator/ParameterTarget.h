#pragma once

#include <juce_core/juce_core.h>

/** One range that a keyword rule proposes for one parameter, in the parameter's own units. */
struct ParameterTarget
{
    juce::String parameterID;
    float min = 0.0f;
    float max = 0.0f;
    /** Chance (0..1) that the target takes part in a run; 1 means always. */
    float probability = 1.0f;
};
