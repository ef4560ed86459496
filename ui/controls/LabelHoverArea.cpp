#include "ui/controls/LabelHoverArea.h"

#include "ui/controls/HoverableLabel.h"

void LabelHoverArea::setOwner (HoverReadoutOwner* window, HoverableLabel* readout)
{
    owner = window;
    label = readout;
}

void LabelHoverArea::mouseEnter (const juce::MouseEvent&)
{
    if (owner != nullptr && label != nullptr)
        owner->updateHoverValueText (label);
}

void LabelHoverArea::mouseExit (const juce::MouseEvent& e)
{
    // The shown read-out covers this area, so moving onto it leaves the area but keeps it showing.
    if (owner != nullptr && label != nullptr && ! label->isBeingEdited() && ! isPointerOver (*label, e))
        label->hideReadout();
}
