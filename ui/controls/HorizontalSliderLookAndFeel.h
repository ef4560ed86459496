#pragma once

#include "ui/controls/ScaledLookAndFeel.h"

/** The input, mix and output sliders: a rounded white thumb with two black grip marks over the
    artwork's track; the track and its filled part use the (transparent) track and background colours. */
class HorizontalSliderLookAndFeel : public ScaledLookAndFeel<>
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};
