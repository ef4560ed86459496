#pragma once

#include "PopupRangeSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Binds a PopupRangeSlider to a setting and its sweep end. The slider writes on release what
    the gesture moved, with host notification and without change gestures; parameter changes from
    anywhere come back to the slider through one coalesced update on the message thread, held
    back while a gesture is in progress and applied at its release. Unbound when either parameter
    is missing. */
class RangeSliderParameterAttachment : public juce::AudioProcessorValueTreeState::Listener,
                                       private juce::AsyncUpdater
{
public:
    RangeSliderParameterAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& valueParamID,
                                    const juce::String& rangeParamID, PopupRangeSlider& slider);
    ~RangeSliderParameterAttachment() override;

    /** Reads both parameters into the slider (no notification, no write back); nothing while the
        slider's gesture is held. */
    void syncFromParameters();

    /** Asks for syncFromParameters on the message thread; repeated requests coalesce. */
    void requestSync();

    /** Both parameters to their defaults, as a double-click does. */
    void resetParametersToDefault();

    bool isBound() const noexcept { return valueParameter != nullptr && rangeParameter != nullptr; }

    /** Any thread: only posts a sync. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    void handleAsyncUpdate() override;
    void writeSetting();
    void writeAfterDrag();
    static void setPlainValue (juce::RangedAudioParameter& param, double plainValue);

    juce::AudioProcessorValueTreeState& state;
    const juce::String valueParamID, rangeParamID;
    PopupRangeSlider& slider;
    juce::RangedAudioParameter* valueParameter = nullptr;
    juce::RangedAudioParameter* rangeParameter = nullptr;
    bool updating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeSliderParameterAttachment)
};
