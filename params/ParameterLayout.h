#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string_view>

namespace qv
{

/** Logarithmic range: proportion 0.5 sits at the geometric mean of the ends; no step. */
juce::NormalisableRange<float> makeLogRange (float start, float end);

/** The 278 parameters in creation order, built from the parameter table. */
juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();

/** The unit a parameter's values are in, as the window's controls write it after a number
    (" dB", " ms", " s", " Hz", " %"), or "" for a count, an index, a ratio or a factor. A
    companion has its setting's unit. */
const char* unitOf (std::string_view id);

/** The three follow choices shared by every module. */
const juce::StringArray& followChoices();

} // namespace qv
