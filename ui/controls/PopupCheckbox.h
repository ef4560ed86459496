#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A drawn check box for on/off settings in the FX popup. */
class PopupCheckbox : public juce::ToggleButton
{
public:
    PopupCheckbox();

    /** The box: a square of 0.8 x the shorter side, centred. */
    static juce::Rectangle<float> boxBounds (float width, float height) noexcept;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupCheckbox)
};
