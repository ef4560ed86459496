/*
 * Draws the FX popup's toggle as a white box with a black rim, a tick when on, and a light blue
 * wash while hovered. Clicking flips the state through the framework's toggle handling.
 */
#include "PopupCheckbox.h"

PopupCheckbox::PopupCheckbox() : juce::ToggleButton (juce::String())
{
    setClickingTogglesState (true);
}

juce::Rectangle<float> PopupCheckbox::boxBounds (float width, float height) noexcept
{
    // For example, a 30 x 20 button gives a 16-pixel box at (7, 2).
    const float size = std::min (width, height) * 0.8f;
    return { width / 2.0f - size / 2.0f, height / 2.0f - size / 2.0f, size, size };
}

void PopupCheckbox::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto box = boxBounds ((float) getWidth(), (float) getHeight());
    const float size = box.getWidth();

    g.setColour (juce::Colour (0xFFFFFFFF));
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (juce::Colour (0xFF000000));
    g.drawRoundedRectangle (box, 2.0f, 1.0f);

    if (getToggleState())
    {
        // The tick lies in the middle 60 % of the box and is stroked in the rim's black. It starts
        // half-way down the left side, dips to 80 % down at the centre, and rises to the top
        // right.
        const float inner = 0.6f * size;
        const float x0 = box.getX() + 0.2f * size;
        const float y0 = box.getY() + 0.2f * size;
        juce::Path tick;
        tick.startNewSubPath (x0, y0 + 0.5f * inner);
        tick.lineTo (x0 + 0.5f * inner, y0 + 0.8f * inner);
        tick.lineTo (x0 + inner, y0);
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Drawn last, so the translucent wash also covers the tick.
    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (juce::Colour (0x4CADD8E6));
        g.fillRoundedRectangle (box, 2.0f);
    }
}
