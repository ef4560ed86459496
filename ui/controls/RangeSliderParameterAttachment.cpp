#include "RangeSliderParameterAttachment.h"

RangeSliderParameterAttachment::RangeSliderParameterAttachment (juce::AudioProcessorValueTreeState& s,
                                                                const juce::String& valueID,
                                                                const juce::String& rangeID, PopupRangeSlider& sl)
    : state (s), valueParamID (valueID), rangeParamID (rangeID), slider (sl),
      valueParameter (s.getParameter (valueID)), rangeParameter (s.getParameter (rangeID))
{
    if (! isBound())
        return;

    state.addParameterListener (valueParamID, this);
    state.addParameterListener (rangeParamID, this);
    syncFromParameters();

    slider.onValueChange = [this] { writeSetting(); };
    slider.onDragEnd = [this] { writeAfterDrag(); };
    slider.onDoubleClick = [this] { resetParametersToDefault(); };
}

RangeSliderParameterAttachment::~RangeSliderParameterAttachment()
{
    if (! isBound())
        return;

    // Once removed, no other thread can post again; the updater's destructor drops what is queued.
    state.removeParameterListener (valueParamID, this);
    state.removeParameterListener (rangeParamID, this);
    cancelPendingUpdate();
    slider.onValueChange = nullptr;
    slider.onDragEnd = nullptr;
    slider.onDoubleClick = nullptr;
}

void RangeSliderParameterAttachment::setPlainValue (juce::RangedAudioParameter& param, double plainValue)
{
    // convertTo0to1 snaps to the parameter's legal values; an unchanged value is not reported.
    const float normalised = param.convertTo0to1 ((float) plainValue);
    if (normalised != param.getValue())
        param.setValueNotifyingHost (normalised);
}

void RangeSliderParameterAttachment::syncFromParameters()
{
    // While the mouse is down the thumbs show the gesture; its release syncs again.
    if (! isBound() || updating || slider.isGestureHeld())
        return;

    const juce::ScopedValueSetter<bool> guard (updating, true);
    const double v = valueParameter->convertFrom0to1 (valueParameter->getValue());
    const double r = rangeParameter->convertFrom0to1 (rangeParameter->getValue());
    slider.setValueAndRangeEnd (v, r);
}

void RangeSliderParameterAttachment::requestSync()
{
    triggerAsyncUpdate();
}

void RangeSliderParameterAttachment::handleAsyncUpdate()
{
    syncFromParameters();
}

void RangeSliderParameterAttachment::writeSetting()
{
    if (valueParameter == nullptr || updating || slider.isGestureHeld())
        return;

    const juce::ScopedValueSetter<bool> guard (updating, true);
    setPlainValue (*valueParameter, slider.getMinValue());
}

void RangeSliderParameterAttachment::writeAfterDrag()
{
    if (! isBound() || updating)
        return;

    {
        const juce::ScopedValueSetter<bool> guard (updating, true);
        // Only what the gesture moved: rewriting a setting an Alt gesture left alone would snap it
        // (a Q of 0.707 to 0.71), could switch its module on, and would undo host automation.
        if (slider.gestureMovedSetting())
            setPlainValue (*valueParameter, slider.getMinValue());
        if (slider.gestureMovedEnd())
            setPlainValue (*rangeParameter, slider.getRangeEnd());
    }
    // Back to the stored pair, including what changed it while the mouse was down.
    syncFromParameters();
}

void RangeSliderParameterAttachment::resetParametersToDefault()
{
    if (! isBound())
        return;

    valueParameter->setValueNotifyingHost (valueParameter->getDefaultValue());
    rangeParameter->setValueNotifyingHost (rangeParameter->getDefaultValue());
}

void RangeSliderParameterAttachment::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID == valueParamID || parameterID == rangeParamID)
        triggerAsyncUpdate();
}
