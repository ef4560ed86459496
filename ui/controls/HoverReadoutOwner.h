#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HoverableLabel;

/** The window side of the hover read-outs: the read-outs, their hover areas and their controls ask
    it to show a read-out; it knows which control each read-out shows and in which unit. */
class HoverReadoutOwner
{
public:
    virtual ~HoverReadoutOwner() = default;

    /** When the read-out is hidden: sets its text from its control, makes it visible and brings it
        to the front without taking focus. A visible read-out is left as it is. */
    virtual void updateHoverValueText (HoverableLabel* label) = 0;

    /** Sets the read-out's text from its control, as when it comes up, whether it shows or not. */
    virtual void showControlValue (HoverableLabel* label) = 0;
};

/** Whether the pointer of a mouse event lies over the component itself: not over one of its
    children and not over a sibling in front of it. */
inline bool isPointerOver (juce::Component& component, const juce::MouseEvent& e)
{
    auto* top = component.getTopLevelComponent();
    const auto local = e.getEventRelativeTo (&component).position;
    return component.getLocalBounds().toFloat().contains (local)
           && top->getComponentAt (top->getLocalPoint (&component, local)) == &component;
}
