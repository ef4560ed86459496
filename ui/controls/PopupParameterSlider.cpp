/*
 * Paints a horizontal slider as a black track with a white thumb. The static helpers are shared
 * with the two-thumb popup slider, so both sliders map values to the same pixels.
 */
#include "PopupParameterSlider.h"

PopupParameterSlider::PopupParameterSlider()
{
    setSliderStyle (LinearHorizontal);
    setTextBoxStyle (NoTextBox, false, 0, 0);
}

float PopupParameterSlider::trackX (float width, double proportion) noexcept
{
    // The track covers 90 % of the width, starting at 5 %. On a 200-pixel slider, proportion 0.5
    // lands at 10 + 90 = 100.
    return 0.05f * width + 0.9f * width * (float) proportion;
}

void PopupParameterSlider::paintTrack (juce::Graphics& g, float width, float height)
{
    g.setColour (juce::Colour (0xFF000000));
    g.fillRoundedRectangle (0.05f * width, 0.5f * height - 0.035f * height, 0.9f * width, 0.07f * height,
                            0.035f * height);
}

void PopupParameterSlider::paintThumb (juce::Graphics& g, float x, float height)
{
    const float r = 0.2f * height;
    const juce::Rectangle<float> thumb (x - r, 0.5f * height - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.fillEllipse (thumb);
    g.setColour (juce::Colour (0xFF555555));
    g.drawEllipse (thumb, 0.035f * height);
}

void PopupParameterSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    paintTrack (g, w, h);
    paintThumb (g, trackX (w, valueToProportionOfLength (getValue())), h);
}
