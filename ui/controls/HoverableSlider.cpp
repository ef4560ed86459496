/*
 * Ties a slider's mouse events to its read-out. Entering or pressing asks the owner window to show
 * the read-out. Leaving or releasing hides it, unless a button is held or the pointer is still
 * over the slider. Each handler runs the framework's slider handling first, and nothing happens
 * until both the window and the read-out are linked.
 */
#include "ui/controls/HoverableSlider.h"

#include "ui/controls/HoverableLabel.h"

HoverableSlider::HoverableSlider (HoverReadoutOwner* window, HoverableLabel* label) : owner (window), hoverLabel (label)
{
}

void HoverableSlider::setOwner (HoverReadoutOwner* window, HoverableLabel* label)
{
    owner = window;
    hoverLabel = label;
}

void HoverableSlider::showReadout()
{
    if (owner != nullptr && hoverLabel != nullptr)
        owner->updateHoverValueText (hoverLabel);
}

void HoverableSlider::hideReadoutUnlessOver (const juce::MouseEvent& e)
{
    if (owner != nullptr && hoverLabel != nullptr && ! isPointerOver (*this, e))
        hoverLabel->hideReadout();
}

void HoverableSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    showReadout();
}

void HoverableSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    // Leaving during a drag keeps the read-out up; the release in mouseUp then decides whether it
    // goes.
    if (owner != nullptr && hoverLabel != nullptr && ! e.mods.isAnyMouseButtonDown())
        hoverLabel->hideReadout();
}

void HoverableSlider::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider::mouseDown (e);
    showReadout();
}

void HoverableSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    hideReadoutUnlessOver (e);
}
