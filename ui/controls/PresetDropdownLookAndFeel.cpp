/*
 * Draws the preset box's popup list and positions the box's text. The list gets a white fill with
 * a one-pixel black border, and each item is either plain left-aligned text or a thin separator.
 * The box itself draws nothing, so only its label shows over the picture. Font sizes are 12 design
 * units times uiScale.
 */
#include "ui/controls/PresetDropdownLookAndFeel.h"

void PresetDropdownLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colour (0xFFFFFFFFu));
    g.setColour (juce::Colour (0xFF000000u));
    g.drawRect (0, 0, width, height, 1);
}

void PresetDropdownLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   bool isSeparator, bool, bool isHighlighted, bool, bool,
                                                   const juce::String& text, const juce::String&,
                                                   const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        // A separator is a one-pixel line inset 2 px on each side, at the item's vertical middle;
        // an item 4 px wide or narrower draws nothing, and no text follows.
        const int left = area.getX() + 2;
        const int right = area.getRight() - 2;
        if (right > left)
        {
            g.setColour (juce::Colour (0xFF808080u));
            g.fillRect (left, area.getY() + area.getHeight() / 2, right - left, 1);
        }
        return;
    }

    if (isHighlighted)
    {
        g.setColour (juce::Colour (0x4CADD8E6u));
        g.fillRect (area);
    }

    g.setColour (juce::Colour (0xFF000000u));
    g.setFont (g.getCurrentFont().withHeight (12.0f * uiScale));
    g.drawText (text, area.reduced (5, 0), juce::Justification::centredLeft, true);
}

void PresetDropdownLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The 5 px inset on each side matches the list items' reduced (5, 0), so the box text lines up
    // with the entries.
    label.setBounds (5, 0, box.getWidth() - 10, box.getHeight());
    label.setFont (juce::Font (12.0f * uiScale));
    label.setColour (juce::Label::textColourId, juce::Colour (0xFF000000u));
    label.setJustificationType (juce::Justification::centredLeft);
}
