#pragma once

#include "ui/controls/HoverReadoutOwner.h"

class HoverableLabel;

/** An invisible area over a read-out's spot: hovering it shows the hidden read-out. */
class LabelHoverArea : public juce::Component
{
public:
    /** Links the area to the window that shows the read-out and to the read-out itself. */
    void setOwner (HoverReadoutOwner* window, HoverableLabel* readout);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    HoverReadoutOwner* owner = nullptr;
    HoverableLabel* label = nullptr;
};
