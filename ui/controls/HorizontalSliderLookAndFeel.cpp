/*
 * Draws the thumb and grip marks over a track and a filled part.
 */
#include "ui/controls/HorizontalSliderLookAndFeel.h"

void HorizontalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                    float sliderPos, float, float, juce::Slider::SliderStyle style,
                                                    juce::Slider&)
{
    // Other styles and zero widths draw nothing, which also keeps the division by width below from
    // hitting zero.
    if (style != juce::Slider::LinearHorizontal || width <= 0)
        return;

    const float s = uiScale;
    const auto left = (float) x;
    const auto right = (float) (x + width);
    const auto centreY = (float) y + (float) height / 2.0f;

    g.setColour (findColour (juce::Slider::trackColourId));
    g.fillRoundedRectangle (left, centreY - 2.0f * s, (float) width, 4.0f * s, 2.0f * s);

    // The fill is clamped to the track, so a position outside it never draws past either end.
    const auto filledTo = juce::jlimit (left, right, sliderPos);
    g.setColour (findColour (juce::Slider::backgroundColourId));
    g.fillRoundedRectangle (left, centreY - 2.0f * s, filledTo - left, 4.0f * s, 2.0f * s);

    // The thumb travels inside the track, so it stays whole at both ends.
    const float thumbWidth = 18.75f * s;
    const float thumbHeight = 7.9f * s;
    // The thumb's centre maps the track onto a range shortened by one thumb width. With width 200
    // and a scale of 1, the left end gives left + 9.375 and the right end gives right - 9.375.
    const float thumbCentreX = left + thumbWidth / 2.0f + ((float) width - thumbWidth) * (sliderPos - left) / (float) width;
    const auto thumbTop = centreY - thumbHeight / 2.0f;
    g.setColour (findColour (juce::Slider::thumbColourId));
    g.fillRoundedRectangle (thumbCentreX - thumbWidth / 2.0f, thumbTop, thumbWidth, thumbHeight, thumbHeight / 2.0f);

    g.setColour (juce::Colour (0xFF000000u));
    // The two grip marks are each 2 units wide and sit 1 unit either side of the thumb's centre.
    g.fillRect (thumbCentreX - 3.0f * s, thumbTop, 2.0f * s, thumbHeight);
    g.fillRect (thumbCentreX + s, thumbTop, 2.0f * s, thumbHeight);
}
