/*
 * Draws only a short white pointer on the knob's outer ring at the value's angle, with no body or
 * track. A knob whose radius is below minimumKnobRadius draws nothing.
 */
#include "ui/controls/SmallKnobLookAndFeel.h"

#include "ui/controls/KnobArc.h"

void SmallKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float proportion, float startAngle, float endAngle, juce::Slider&)
{
    const float r = juce::jmin ((float) width * 0.5f, (float) height * 0.5f) * 0.95f;
    if (! (r >= minimumKnobRadius))
        return;

    const auto angle = startAngle + proportion * (endAngle - startAngle);
    const juce::Rectangle<float> bounds ((float) x + (float) width * 0.5f - r, (float) y + (float) height * 0.5f - r,
                                         2.0f * r, 2.0f * r);
    // The span of ±1/r radians gives roughly a two-pixel arc at radius r, whatever the knob size.
    fillKnobArc (g, bounds, angle - 1.0f / r, angle + 1.0f / r, 0.6f, juce::Colour (0xFFFFFFFFu));
}
