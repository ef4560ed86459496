/*
 * Gives the FX popup's combo boxes and menus a black-on-white look. The constructor sets the
 * colour IDs that the drawing reads back through findColour. One scaled font serves both the box
 * and the list. The draw methods paint the closed box, the menu frame and each row.
 */
#include "ui/controls/PopupDropdownLookAndFeel.h"

namespace
{
const juce::Colour white (0xFFFFFFFFu);
const juce::Colour black (0xFF000000u);
} // namespace

PopupDropdownLookAndFeel::PopupDropdownLookAndFeel()
{
    setColour (juce::ComboBox::backgroundColourId, white);
    setColour (juce::ComboBox::textColourId, black);
    setColour (juce::ComboBox::outlineColourId, black);
    setColour (juce::PopupMenu::backgroundColourId, white);
    setColour (juce::PopupMenu::textColourId, black);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFFD3D3D3u));
    setColour (juce::PopupMenu::highlightedTextColourId, black);
}

juce::Font PopupDropdownLookAndFeel::getPopupMenuFont()
{
    // The size is 14 times uiScale, so a scale of 1.5 gives 21.
    return juce::Font (14.0f * uiScale, juce::Font::plain);
}

juce::Font PopupDropdownLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    // The closed box uses the list's font, so its text matches the rows.
    return getPopupMenuFont();
}

void PopupDropdownLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                             juce::ComboBox& box)
{
    // Inset by one pixel on each side so the 1-pixel rim is not cut at the edges; jmax stops a box
    // under 2 pixels from getting a negative size.
    const juce::Rectangle<float> frame (1.0f, 1.0f, (float) juce::jmax (0, box.getWidth() - 2),
                                        (float) juce::jmax (0, box.getHeight() - 2));
    const auto outline = box.findColour (juce::ComboBox::outlineColourId);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (frame, 2.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (frame, 2.0f, 1.0f);

    const auto w = (float) width;
    const auto h = (float) height;
    juce::Path arrow;
    // A down-pointing triangle sized by the height, filled in the outline colour still set from
    // the rim. With w = 100 and h = 20 its base runs from x 91 to 97 at y 8, and its tip is at
    // (94, 12).
    arrow.addTriangle (w - 0.45f * h, 0.4f * h, w - 0.3f * h, 0.6f * h, w - 0.15f * h, 0.4f * h);
    g.fillPath (arrow);
}

void PopupDropdownLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (black);
    g.drawRect (0, 0, width, height, 1);
}

void PopupDropdownLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  bool isSeparator, bool, bool isHighlighted, bool isTicked,
                                                  bool hasSubMenu, const juce::String& text, const juce::String&,
                                                  const juce::Drawable*, const juce::Colour* textColour)
{
    g.setFont (getPopupMenuFont());
    const int cy = area.getY() + area.getHeight() / 2;
    const auto h = (float) area.getHeight();
    const auto ax = (float) area.getX();

    if (isSeparator)
    {
        // A separator is a half-transparent line in the text colour, inset 4 pixels, across the
        // middle of the row.
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x80));
        g.drawLine (ax + 4.0f, (float) cy, ax + (float) area.getWidth() - 4.0f, (float) cy, 1.0f);
        return;
    }

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area);
    }

    if (isTicked)
    {
        juce::Path tick;
        // The tick sits in a square slot at the left, as wide as the row is high, starting at the
        // slot's centre.
        tick.startNewSubPath (ax + h / 2.0f, (float) cy);
        tick.lineTo (ax + h / 2.0f + 0.12f * h, (float) cy + 0.15f * h);
        tick.lineTo (ax + h / 2.0f + 0.3f * h, (float) cy - 0.15f * h);
        g.setColour (black);
        g.strokePath (tick, juce::PathStrokeType (1.0f));
    }

    // A colour passed in for the item wins over the menu's text colour.
    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    g.setColour (colour);
    // Text starts after the row-height slot plus 4 pixels, and the same width is kept free on the
    // right for a sub-menu arrow. A 200 x 24 row gives text from x + 28, 144 wide.
    const int textLeft = area.getX() + area.getHeight() + 4;
    const int textWidth = juce::jmax (0, area.getWidth() - 2 * (area.getHeight() + 4));
    g.drawText (text, textLeft, area.getY(), textWidth, area.getHeight(), juce::Justification::centredLeft, true);

    if (hasSubMenu)
    {
        const auto right = (float) area.getRight();
        juce::Path arrow;
        arrow.addTriangle (right - 10.0f, (float) cy - 4.0f, right - 10.0f, (float) cy + 4.0f, right - 5.0f,
                           (float) cy);
        g.fillPath (arrow);
    }
}
