#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qv
{

/** Logarithmic range: proportion 0.5 sits at the geometric mean of the ends; no step. */
juce::NormalisableRange<float> makeLogRange (float start, float end);

/** The 278 parameters in creation order, built from the parameter table. */
juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();

/** The three follow choices shared by every module. */
const juce::StringArray& followChoices();

} // namespace qv
