#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The gear buttons: click areas over the gear symbols; they paint transparent black only. */
class GearButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button&, const juce::Colour&, bool, bool) override
    {
        g.fillAll (juce::Colour (0x00000000u));
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton&, bool, bool) override
    {
        g.fillAll (juce::Colour (0x00000000u));
    }
};
