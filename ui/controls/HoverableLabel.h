#pragma once

#include "ui/controls/HoverReadoutOwner.h"

/** A value read-out: a white rounded box with black text, shown while the mouse is over it or its
    control, and editable; a typed value (with or without its unit) goes to the control. */
class HoverableLabel : public juce::Label
{
public:
    HoverableLabel();

    /** Links the read-out to the window that shows it and to the control typed values go to. */
    void setOwner (HoverReadoutOwner* window, juce::Slider* control);

    /** Hides the read-out when it is showing. */
    void hideReadout();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void textWasEdited() override;
    void editorShown (juce::TextEditor*) override;
    void editorAboutToBeHidden (juce::TextEditor*) override;

private:
    HoverReadoutOwner* owner = nullptr;
    juce::Slider* slider = nullptr;
    juce::Colour backgroundColour { 0xFFFFFFFFu };
    juce::Colour textColour { 0xFF000000u };
    juce::Colour outlineColour { 0xFF000000u };
    float cornerRadius = 4.0f;

    void styleEditor (juce::TextEditor&, juce::Colour background) const;
};
