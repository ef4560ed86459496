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
    // convertTo0to1 snaps to the parameter's legal values.
    param.setValueNotifyingHost (param.convertTo0to1 ((float) plainValue));
}

void RangeSliderParameterAttachment::syncFromParameters()
{
    if (! isBound() || updating)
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
    if (valueParameter == nullptr || updating)
        return;

    const juce::ScopedValueSetter<bool> guard (updating, true);
    setPlainValue (*valueParameter, slider.getMinValue());
}

void RangeSliderParameterAttachment::writeAfterDrag()
{
    if (! isBound() || updating)
        return;

    const juce::ScopedValueSetter<bool> guard (updating, true);
    // An Alt gesture edits only the end: rewriting the setting would snap it (a Q of 0.707 to
    // 0.71) and could switch its module on without the user touching it.
    if (! slider.isSweepEndOnlyEdit())
        setPlainValue (*valueParameter, slider.getMinValue());
    setPlainValue (*rangeParameter, slider.getRangeEnd());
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
