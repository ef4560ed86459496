/*
 * Draws the sync button as a 12-unit round lamp inset 2 units, filled according to the toggle
 * state and ringed in black with a 2-unit stroke.
 */
#include "ui/controls/SyncButtonLookAndFeel.h"

void SyncButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                  bool)
{
    const float s = uiScale;
    const juce::Rectangle<float> lamp (2.0f * s, 2.0f * s, 12.0f * s, 12.0f * s);
    g.setColour (juce::Colour (button.getToggleState() ? onColour : offColour));
    g.fillEllipse (lamp);
    g.setColour (juce::Colour (0xFF000000u));
    g.drawEllipse (lamp, 2.0f * s);
}
