#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Buttons whose symbol is part of the background picture: they are click areas and draw nothing. */
class InvisibleButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};
