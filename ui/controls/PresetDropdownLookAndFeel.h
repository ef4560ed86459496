#pragma once

#include "ui/controls/ScaledLookAndFeel.h"

/** The preset box and its list, and the burger menu: the box's frame is part of the picture, the
    list is black text on white with grey separators; no ticks, arrows or disabled look. */
class PresetDropdownLookAndFeel : public ScaledLookAndFeel<>
{
public:
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) override {}
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
};
