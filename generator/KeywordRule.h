#pragma once

#include "ParameterTarget.h"

#include <vector>

/** Lower-case keywords that, found in a prompt, propose ranges for some parameters. */
struct KeywordRule
{
    KeywordRule (juce::StringArray ruleKeywords, float ruleWeight);

    void addTarget (const juce::String& parameterID, float min, float max, float probability = 1.0f);

    juce::StringArray keywords;
    /** In the order of adding; one ID may occur several times. */
    std::vector<ParameterTarget> targets;
    /** Strength of the rule: added to its score once per keyword found. */
    float weight = 1.0f;
};
