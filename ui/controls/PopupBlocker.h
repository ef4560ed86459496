#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An invisible full-size component behind a popup's content: every mouse event that reaches it
    ends here, so nothing behind the popup can be clicked, dragged or scrolled. */
class PopupBlocker : public juce::Component
{
public:
    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0x00000000u)); }
};
