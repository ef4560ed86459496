#include "ui/controls/HoverableLabel.h"

#include "core/TypedValue.h"
#include "ui/controls/RangeKnobSlider.h"

HoverableLabel::HoverableLabel() : juce::Label ({}, {}) {}

void HoverableLabel::setOwner (HoverReadoutOwner* window, juce::Slider* control)
{
    owner = window;
    slider = control;
}

void HoverableLabel::hideReadout()
{
    if (isVisible())
        setVisible (false);
}

void HoverableLabel::mouseEnter (const juce::MouseEvent&)
{
    if (owner != nullptr)
        owner->updateHoverValueText (this);
}

void HoverableLabel::mouseExit (const juce::MouseEvent&)
{
    if (owner != nullptr && ! isBeingEdited())
        hideReadout();
}

void HoverableLabel::paint (juce::Graphics& g)
{
    const auto box = getLocalBounds().toFloat();
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (box, cornerRadius);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (box, cornerRadius, 1.0f);

    if (isBeingEdited())
        return;

    g.setColour (isEnabled() ? textColour : textColour.withMultipliedAlpha (0.5f));
    const auto font = getFont();
    g.setFont (font);
    const int maxLines = juce::jmax (1, (int) ((float) getHeight() / font.getHeight()));
    g.drawFittedText (getText(), 0, 0, getWidth(), getHeight(), getJustificationType(), maxLines,
                      getMinimumHorizontalScale());
}

void HoverableLabel::styleEditor (juce::TextEditor& editor, juce::Colour background) const
{
    editor.setColour (juce::TextEditor::backgroundColourId, background);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000u));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000u));
}

juce::TextEditor* HoverableLabel::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();
    styleEditor (*editor, backgroundColour);
    editor->setBorder (juce::BorderSize<int> (0));
    editor->setJustification (getJustificationType());
    return editor;
}

void HoverableLabel::editorShown (juce::TextEditor* editor)
{
    juce::Label::editorShown (editor);
    if (owner != nullptr)
        owner->updateHoverValueText (this);
    // The read-out's own box shows through the editor. Setting the text of a hidden read-out closes
    // its editor, so ask for the one that is open now.
    if (auto* current = getCurrentTextEditor())
        styleEditor (*current, juce::Colour (0x00000000u));
}

void HoverableLabel::editorAboutToBeHidden (juce::TextEditor* editor)
{
    juce::Label::editorAboutToBeHidden (editor);
    if (owner != nullptr && ! isMouseOver (true))
        hideReadout();
}

void HoverableLabel::textWasEdited()
{
    if (slider == nullptr)
        return;

    auto value = qv::TypedValue::read (getText(), slider->getTextValueSuffix());
    const auto before = slider->getValue();
    if (value)
    {
        // Held within the control's range before it reaches the sweep end too.
        value = juce::jlimit (slider->getMinimum(), slider->getMaximum(), *value);
        slider->setValue (*value, juce::sendNotificationSync);

        // A typed value is both ends of the sweep.
        if (auto* knob = dynamic_cast<RangeKnobSlider*> (slider); knob != nullptr && owner != nullptr)
            knob->collapseRangeTo (*value);
    }

    // A new value rewrites the read-out; a refused text, or one that leaves the value where it
    // was, must not stay on show as if it had been taken.
    if (owner != nullptr && (! value || slider->getValue() == before))
        owner->showControlValue (this);
}
