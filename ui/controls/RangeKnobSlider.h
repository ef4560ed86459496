#pragma once

#include "ui/controls/HoverableSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A module knob that edits a setting and its sweep end (the setting's Range companion): a plain
    drag turns the setting, an Alt drag moves the sweep end, drawn as a coloured band between two
    pointers. Until the musician parts the two with Alt, the sweep end follows the setting, so no
    sweep arises by accident; a double-click or a typed value joins them again. The knob remembers
    the pair as its own last gesture left it: a pair found otherwise was moved by someone else (the
    host, a preset, the generator), and then the sweep end follows only if the two are equal now.
    The setting is bound through the window's slider attachment; the knob writes the Range
    parameter itself. */
class RangeKnobSlider : public HoverableSlider
{
public:
    static constexpr juce::uint32 risingSweepColour = 0xFF00FE01u;
    static constexpr juce::uint32 fallingSweepColour = 0xFFFF0000u;

    RangeKnobSlider (HoverReadoutOwner* window, HoverableLabel* label, juce::AudioProcessorValueTreeState& state,
                     const juce::String& valueID, const juce::String& rangeID);
    ~RangeKnobSlider() override;

    /** Rebinds the knob to another setting and its Range companion; the sweep end follows the
        setting again only if the two are equal now. */
    void setParameterIDs (const juce::String& valueID, const juce::String& rangeID);
    const juce::String& getValueParameterID() const noexcept { return valueParamID; }
    const juce::String& getRangeParameterID() const noexcept { return rangeParamID; }

    /** Puts the sweep end's text into the read-out and shows it. */
    void formatKnobValue();

    /** Moves the sweep end to a value of the setting (a typed value), notifying the host without a
        change gesture; from then on the sweep end follows the setting. Nothing happens unless both
        parameters exist. */
    void collapseRangeTo (double settingValue);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    juce::AudioProcessorValueTreeState* state;
    juce::String valueParamID;
    juce::String rangeParamID;
    bool rangeGestureActive = false;
    bool altDragActive = false;
    bool rangeInSync = true;
    juce::Point<float> lastMousePosition;
    bool lastStepWasAlt = false; // the press or the previous drag step moved the sweep end

    // The pair (normalised) as this knob last wrote or looked at it.
    bool pairSeen = false;
    float seenValue = 0.0f;
    float seenRange = 0.0f;

    juce::RangedAudioParameter* valueParameter() const;
    juce::RangedAudioParameter* rangeParameter() const;
    bool parentIsOwner() const;
    /** The setting and its sweep end are one value now (or the knob has no sweep end). */
    bool pairIsJoined() const;
    /** Notes the pair as it is now, as this knob's own doing. */
    void rememberPair();
    /** When someone else moved the pair since the knob last saw it, the sweep end follows the
        setting only if the two are equal now; otherwise the knob's last decision stands. */
    void lookAgainIfMovedElsewhere();
    juce::String rangeText (float plainValue) const;
    void followSettingWithRange();
};
