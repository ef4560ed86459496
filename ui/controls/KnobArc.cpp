/*
 * Builds and fills one ring segment for the knob look-and-feels. It returns early on a non-finite
 * angle or empty bounds, so no path is ever built from them.
 */
#include "ui/controls/KnobArc.h"

#include <cmath>

void fillKnobArc (juce::Graphics& g, juce::Rectangle<float> bounds, float fromRadians, float toRadians,
                  float innerProportion, juce::Colour colour)
{
    if (! std::isfinite (fromRadians) || ! std::isfinite (toRadians) || bounds.isEmpty())
        return;

    juce::Path arc;
    arc.addPieSegment (bounds, fromRadians, toRadians, innerProportion);
    g.setColour (colour);
    g.fillPath (arc);
}
