#pragma once

#include "ui/controls/ScaledLookAndFeel.h"

/** The four time knobs: a thin white ring from the start angle to the value, never shorter than a
    pixel, so a knob at its minimum still shows a sliver. */
class LargeKnobLookAndFeel : public ScaledLookAndFeel<>
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float proportion, float startAngle,
                           float endAngle, juce::Slider&) override;
};
