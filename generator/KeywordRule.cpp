/*
 * Keeps a rule's keywords and weight, then appends each target addTarget receives, in calling
 * order.
 */
#include "KeywordRule.h"

KeywordRule::KeywordRule (juce::StringArray ruleKeywords, float ruleWeight)
    : keywords (std::move (ruleKeywords)), weight (ruleWeight)
{
}

void KeywordRule::addTarget (const juce::String& parameterID, float min, float max, float probability)
{
    targets.push_back ({ parameterID, min, max, probability });
}
