/*
 * Draws a large knob as a white ring from the start angle to the value. Knobs whose radius is
 * under the minimum are skipped.
 */
#include "ui/controls/LargeKnobLookAndFeel.h"

#include "ui/controls/KnobArc.h"

void LargeKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float proportion, float startAngle, float endAngle, juce::Slider&)
{
    const float r = (float) juce::jmin (width / 2, height / 2) * 0.95f;
    if (! (r >= minimumKnobRadius))
        return;

    auto angle = startAngle + proportion * (endAngle - startAngle);
    // The arc is never shorter than 1 / r radians, which is about one pixel along the ring: with r
    // = 20, a knob at its minimum still spans 0.05 radians.
    if (angle - startAngle < 1.0f / r)
        angle = startAngle + 1.0f / r;

    const juce::Rectangle<float> bounds ((float) (x + width / 2) - r, (float) (y + height / 2) - r, 2.0f * r + 1.0f,
                                         2.0f * r + 1.0f);
    fillKnobArc (g, bounds, startAngle, angle, 0.9f, juce::Colour (0xFFFFFFFFu));
}
