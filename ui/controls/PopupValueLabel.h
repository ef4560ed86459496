#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The value read-out at the end of an FX popup row: every 16 ms it shows its control's value
    in the units of its parameter. */
class PopupValueLabel : public juce::Label,
                        private juce::Timer
{
public:
    PopupValueLabel();
    ~PopupValueLabel() override;

    void setSourceControl (juce::Component* control) noexcept { sourceControl = control; }
    void setParameterID (const juce::String& id) { paramID = id; }
    void setValueTreeState (juce::AudioProcessorValueTreeState* s) noexcept { state = s; }

    /** The read-out text of x for the parameter id: two decimals with the unit the ID implies
        (dB with "-inf dB" at -60 and below, ms switching to s and Hz to kHz at 1000, s, %). */
    static juce::String formatParameterValue (double x, const juce::String& id);

    /** The text for the control's present value, as the timer shows it. */
    juce::String currentText() const;

private:
    void timerCallback() override;

    juce::Component::SafePointer<juce::Component> sourceControl;
    juce::String paramID;
    juce::AudioProcessorValueTreeState* state = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupValueLabel)
};
