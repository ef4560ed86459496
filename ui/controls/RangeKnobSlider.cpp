#include "ui/controls/RangeKnobSlider.h"

#include "ui/controls/HoverableLabel.h"
#include "ui/controls/KnobArc.h"
#include "ui/controls/ValueText.h"

#include <cmath>

namespace
{
// Two normalised values closer than this are one value: no sweep, and no move by someone else
// (a value the knob wrote may come back from a host through a double).
constexpr float sameValueTolerance = 1.0e-6f;
} // namespace

RangeKnobSlider::RangeKnobSlider (HoverReadoutOwner* window, HoverableLabel* label,
                                  juce::AudioProcessorValueTreeState& parameterState, const juce::String& valueID,
                                  const juce::String& rangeID)
    : HoverableSlider (window, label), state (&parameterState), valueParamID (valueID), rangeParamID (rangeID)
{
}

RangeKnobSlider::~RangeKnobSlider()
{
    if (rangeGestureActive)
        if (auto* range = rangeParameter())
            range->endChangeGesture();
}

juce::RangedAudioParameter* RangeKnobSlider::valueParameter() const
{
    return valueParamID.isEmpty() ? nullptr : state->getParameter (valueParamID);
}

juce::RangedAudioParameter* RangeKnobSlider::rangeParameter() const
{
    return rangeParamID.isEmpty() ? nullptr : state->getParameter (rangeParamID);
}

bool RangeKnobSlider::parentIsOwner() const
{
    return owner != nullptr && getParentComponent() != nullptr
           && getParentComponent() == dynamic_cast<juce::Component*> (owner);
}

juce::String RangeKnobSlider::rangeText (float plainValue) const
{
    return formatUnitValue (plainValue, getTextValueSuffix(), true);
}

void RangeKnobSlider::setParameterIDs (const juce::String& valueID, const juce::String& rangeID)
{
    valueParamID = valueID;
    rangeParamID = rangeID;

    auto* value = valueParameter();
    if (value != nullptr && rangeParameter() != nullptr)
        setValue (value->convertFrom0to1 (value->getValue()), juce::dontSendNotification);
    rangeInSync = pairIsJoined();
    rememberPair();
    repaint();
}

bool RangeKnobSlider::pairIsJoined() const
{
    auto* value = valueParameter();
    auto* range = rangeParameter();
    return value == nullptr || range == nullptr
           || std::abs (value->getValue() - range->getValue()) < sameValueTolerance;
}

void RangeKnobSlider::rememberPair()
{
    auto* value = valueParameter();
    auto* range = rangeParameter();
    pairSeen = value != nullptr && range != nullptr;
    if (pairSeen)
    {
        seenValue = value->getValue();
        seenRange = range->getValue();
    }
}

void RangeKnobSlider::lookAgainIfMovedElsewhere()
{
    auto* value = valueParameter();
    auto* range = rangeParameter();
    const bool asLeft = pairSeen && value != nullptr && range != nullptr
                        && std::abs (value->getValue() - seenValue) < sameValueTolerance
                        && std::abs (range->getValue() - seenRange) < sameValueTolerance;

    // A pair the musician's own drag or wheel brought together keeps its sweep; one the host, a
    // preset or the generator moved is taken as it is now.
    if (! asLeft)
        rangeInSync = pairIsJoined();
}

void RangeKnobSlider::formatKnobValue()
{
    auto* range = rangeParameter();
    if (range == nullptr || hoverLabel == nullptr)
        return;

    hoverLabel->setText (rangeText (range->convertFrom0to1 (range->getValue())), juce::dontSendNotification);
    hoverLabel->setVisible (true);
    hoverLabel->toFront (false);
}

void RangeKnobSlider::collapseRangeTo (double settingValue)
{
    auto* value = valueParameter();
    auto* range = rangeParameter();
    if (value == nullptr || range == nullptr)
        return;

    range->setValueNotifyingHost (value->convertTo0to1 ((float) settingValue));
    rangeInSync = true;
    rememberPair();
    repaint();
}

void RangeKnobSlider::followSettingWithRange()
{
    if (! rangeInSync)
        return;
    if (auto* range = rangeParameter())
        range->setValueNotifyingHost (range->convertTo0to1 ((float) getValue()));
}

void RangeKnobSlider::mouseEnter (const juce::MouseEvent& e)
{
    if (! parentIsOwner() || hoverLabel == nullptr)
        return;

    if (e.mods.isAltDown() && rangeParameter() != nullptr)
        formatKnobValue();
    else
        owner->updateHoverValueText (hoverLabel);
}

void RangeKnobSlider::mouseDown (const juce::MouseEvent& e)
{
    altDragActive = e.mods.isAltDown() && rangeParameter() != nullptr;
    lastStepWasAlt = altDragActive;

    if (altDragActive)
    {
        // The setting stays where it is: the framework's press (and its drag of the setting) is
        // skipped. The pair parts at the first Alt step; an Alt click only shows the sweep end.
        lastMousePosition = e.position;
        if (parentIsOwner())
            formatKnobValue();
        return;
    }

    lookAgainIfMovedElsewhere();
    HoverableSlider::mouseDown (e);
    rememberPair();
}

void RangeKnobSlider::mouseDrag (const juce::MouseEvent& e)
{
    auto* range = rangeParameter();

    if ((e.mods.isAltDown() || altDragActive) && range != nullptr)
    {
        rangeInSync = false;

        // Alt pressed in the middle of a plain drag: measure from here, not from an old Alt position.
        if (! lastStepWasAlt)
            lastMousePosition = e.position;
        lastStepWasAlt = true;

        const auto height = (float) getHeight();
        const float delta = height > 0.0f ? (lastMousePosition.y - e.position.y) / height : 0.0f;
        lastMousePosition = e.position;

        // A drag by the knob's full height moves the sweep end by half of the parameter's range.
        const float r = juce::jlimit (0.0f, 1.0f, range->getValue() + 0.5f * delta);

        if (! rangeGestureActive)
        {
            range->beginChangeGesture();
            rangeGestureActive = true;
        }
        range->setValueNotifyingHost (r);

        if (parentIsOwner() && hoverLabel != nullptr && hoverLabel->isVisible())
            hoverLabel->setText (rangeText (range->convertFrom0to1 (r)), juce::dontSendNotification);

        rememberPair();
        repaint();
        return;
    }

    lastStepWasAlt = false;

    if (parentIsOwner() && hoverLabel != nullptr)
        owner->updateHoverValueText (hoverLabel);

    if (isEnabled())
        juce::Slider::mouseDrag (e);

    followSettingWithRange();
    rememberPair();
}

void RangeKnobSlider::mouseUp (const juce::MouseEvent& e)
{
    if (rangeGestureActive)
    {
        if (auto* range = rangeParameter())
            range->endChangeGesture();
        rangeGestureActive = false;
    }

    // After an Alt press the read-out keeps the sweep end's text until the mouse leaves the knob.
    if (! altDragActive)
        HoverableSlider::mouseUp (e);

    altDragActive = false;
}

void RangeKnobSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isEnabled())
        juce::Slider::mouseDoubleClick (e);

    auto* value = valueParameter();
    auto* range = rangeParameter();
    if (value == nullptr || range == nullptr)
        return;

    range->beginChangeGesture();
    range->setValueNotifyingHost (value->getDefaultValue());
    range->endChangeGesture();
    rangeInSync = true;
    rememberPair();
    repaint();
}

void RangeKnobSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel turns the setting and, as a plain drag does, carries a joined pair's sweep end.
    lookAgainIfMovedElsewhere();
    juce::Slider::mouseWheelMove (e, wheel);
    followSettingWithRange();
    rememberPair();
}

void RangeKnobSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);

    auto* value = valueParameter();
    auto* range = rangeParameter();
    if (value == nullptr || range == nullptr)
        return;

    const float valueNorm = value->getValue();
    const float rangeNorm = range->getValue();
    if (! (std::abs (valueNorm - rangeNorm) > sameValueTolerance))
        return;

    const float r = (float) juce::jmin (getWidth(), getHeight()) * 0.5f * 0.95f;
    if (! (r >= minimumKnobRadius))
        return;

    const auto rotary = getRotaryParameters();
    const float a0 = rotary.startAngleRadians;
    const float a1 = rotary.endAngleRadians;
    const float valueAngle = a0 + (a1 - a0) * valueNorm;
    const float rangeAngle = a0 + (a1 - a0) * rangeNorm;
    const juce::Rectangle<float> bounds ((float) getWidth() * 0.5f - r, (float) getHeight() * 0.5f - r, 2.0f * r,
                                         2.0f * r);

    fillKnobArc (g, bounds, rangeAngle - 1.0f / r, rangeAngle + 1.0f / r, 0.6f, juce::Colour (0xFFFFFFFFu));
    fillKnobArc (g, bounds, juce::jmin (valueAngle, rangeAngle), juce::jmax (valueAngle, rangeAngle), 0.6f,
                 juce::Colour (rangeNorm > valueNorm ? risingSweepColour : fallingSweepColour));
}
