/*
 * Shows a live, formatted value for a linked popup control. A 16 ms timer polls the control and
 * puts new text up when it differs. currentText picks which value to read by the control's type,
 * and formatParameterValue turns it into text by rules keyed on the parameter ID.
 */
#include "PopupValueLabel.h"

#include "core/NumberText.h"

#include "PopupRangeSlider.h"

#include <cmath>

PopupValueLabel::PopupValueLabel()
{
    setJustificationType (juce::Justification::centredRight);
    setColour (juce::Label::textColourId, juce::Colour (0xFF000000));
    startTimer (16);
}

PopupValueLabel::~PopupValueLabel()
{
    stopTimer();
}

juce::String PopupValueLabel::formatParameterValue (double x, const juce::String& id)
{
    // Values within 0.005 of zero print as 0.00.
    const auto twoDecimals = [] (double v) { return std::abs (v) < 0.005 ? juce::String ("0.00") : qv::NumberText::fixed (v, 2); };
    const auto containsAny = [&id] (std::initializer_list<const char*> words)
    {
        for (const auto* w : words)
            if (id.contains (w))
                return true;
        return false;
    };
    // For example, -60 or lower reads -inf dB, and -6 reads -6.00 dB.
    const auto decibels = [&] { return x <= -60.0 ? juce::String ("-inf dB") : twoDecimals (x) + " dB"; };
    const auto scaled = [&] (const char* unit, const char* thousandUnit)
    { return x >= 1000.0 ? qv::NumberText::fixed (x / 1000.0, 2) + thousandUnit : twoDecimals (x) + unit; };

    // First match wins: the exact IDs come before the substring rules they would fall under.
    if (id == "delayFeedback" || id == "delayFeedbackRange")
        return twoDecimals (x);
    if (id == "delayPingPong" || id == "delayPingPongDirection")
        return x > 0.5 ? "On" : "Off";
    if (id == "delayInput" || id == "delayOutput")
        return decibels();
    if (id == "reverbTail")
        return twoDecimals (x) + " s";
    // An ID that matches several lists takes the first one, so an ID holding both freq and Time is
    // formatted in Hz. Matching is case-sensitive, which is why both spellings are listed.
    if (containsAny ({ "freq", "Freq" }))
        return scaled (" Hz", " kHz");
    if (containsAny ({ "time", "Time", "delay", "Delay", "attack", "Attack", "release", "Release" }))
        return scaled (" ms", " s");
    if (containsAny ({ "gain", "Gain", "vol", "Vol", "Input", "input", "Output", "output" }))
        return decibels();
    if (containsAny ({ "mix", "Mix", "depth", "Depth", "tone", "Tone", "warmth", "Warmth", "flutter", "Flutter",
                       "diffuse", "Diffuse" }))
        return twoDecimals (x) + " %";
    return twoDecimals (x);
}

juce::String PopupValueLabel::currentText() const
{
    // The range slider is tested first because it is also a juce::Slider and would otherwise take
    // the plain branch.
    if (auto* range = dynamic_cast<PopupRangeSlider*> (sourceControl.getComponent()))
    {
        // Alt is read at every tick: while it is held the label shows the sweep end, otherwise the
        // setting.
        const bool showEnd = juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
        return formatParameterValue (showEnd ? range->getRangeEnd() : range->getMinValue(), paramID);
    }
    if (auto* slider = dynamic_cast<juce::Slider*> (sourceControl.getComponent()))
        return formatParameterValue (slider->getValue(), paramID);
    if (auto* button = dynamic_cast<juce::Button*> (sourceControl.getComponent()))
        return button->getToggleState() ? "On" : "Off";
    return {};
}

void PopupValueLabel::timerCallback()
{
    // Nothing is shown until both a control and state are linked.
    if (sourceControl == nullptr || state == nullptr)
        return;

    const auto text = currentText();
    if (text != getText())
        setText (text, juce::dontSendNotification);
}
