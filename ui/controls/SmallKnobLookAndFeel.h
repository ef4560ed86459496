#pragma once

#include "ui/controls/ScaledLookAndFeel.h"

/** The six module knobs: a short white pointer on the outer part of the radius at the value's angle;
    the range knob draws its sweep over it. */
class SmallKnobLookAndFeel : public ScaledLookAndFeel<>
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float proportion, float startAngle,
                           float endAngle, juce::Slider&) override;
};
