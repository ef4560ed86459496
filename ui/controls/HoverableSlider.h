#pragma once

#include "ui/controls/HoverReadoutOwner.h"

class HoverableLabel;

/** A slider that shows its read-out while the mouse is over it or a button is held on it. */
class HoverableSlider : public juce::Slider
{
public:
    HoverableSlider() = default;
    HoverableSlider (HoverReadoutOwner* window, HoverableLabel* label);

    /** Links the slider to the window that shows its read-out and to the read-out. */
    void setOwner (HoverReadoutOwner* window, HoverableLabel* label);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    HoverReadoutOwner* owner = nullptr;
    HoverableLabel* hoverLabel = nullptr;

    /** Asks the window to show the read-out (when both links are set). */
    void showReadout();
    /** Hides the read-out when the pointer is no longer over the slider (when both links are set). */
    void hideReadoutUnlessOver (const juce::MouseEvent&);
};
