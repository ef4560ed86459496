#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Knobs draw nothing below this radius: the arcs are a pixel-wide pointer (1 / r radians each
    side), and at r = 0 that angle is endless and the framework's arc builder would never finish. */
inline constexpr float minimumKnobRadius = 1.0f;

/** Fills the ring segment of the ellipse in bounds between two angles (clockwise from 12 o'clock);
    inner proportion 0 gives a pie slice. Draws nothing when an angle is not finite. */
void fillKnobArc (juce::Graphics& g, juce::Rectangle<float> bounds, float fromRadians, float toRadians,
                  float innerProportion, juce::Colour colour);
