#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A look-and-feel that draws in design units: its sizes are multiplied by the design-frame scale
    that the owner stores on every layout pass. */
template <typename Base = juce::LookAndFeel_V4>
class ScaledLookAndFeel : public Base
{
public:
    /** Stores the design-frame scale; nothing is repainted here, the owner lays out and repaints. */
    void setScale (float s) noexcept { uiScale = s; }
    float getScale() const noexcept { return uiScale; }

protected:
    float uiScale = 1.0f;
};
