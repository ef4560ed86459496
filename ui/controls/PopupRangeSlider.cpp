/*
 * Replaces the framework's press handling for the two-thumb popup slider. Each press or drag maps
 * the pointer to a snapped value. A plain gesture moves the setting and brings the end along; Alt
 * moves only the end. The thumbs, rangeEnd, hasSweep and the moved flags are kept in step. paint
 * draws from these, and the onDragEnd handler can read them on release.
 */
#include "PopupRangeSlider.h"

#include "PopupParameterSlider.h"

#include <cmath>

PopupRangeSlider::PopupRangeSlider (const juce::String& componentName) : juce::Slider (componentName)
{
    setSliderStyle (TwoValueHorizontal);
    setTextBoxStyle (NoTextBox, false, 0, 0);
}

void PopupRangeSlider::setThumbs (double value, double end)
{
    // One call: setting the minimum first would clamp it to the old maximum.
    setMinAndMaxValues (value, std::max (value, end), juce::dontSendNotification);
}

void PopupRangeSlider::setValueAndRangeEnd (double value, double end)
{
    const auto range = getRange();
    rangeEnd = range.clipValue (end);
    const double v = range.clipValue (value);
    setThumbs (v, rangeEnd);
    // The end is drawn only when it differs from the setting by more than 0.001.
    hasSweep = std::abs (rangeEnd - v) > 0.001;
    repaint();
}

double PopupRangeSlider::valueAtPointerX (int x)
{
    // Ten pixels are kept at each end. On a 220-pixel slider, x = 120 gives p = 110 / 200 = 0.55.
    const int travel = getWidth() - 20;
    const double p = travel > 0 ? juce::jlimit (0.0, 1.0, (x - 10) / (double) travel) : 0.0;
    const auto range = getRange();
    const double step = getInterval();
    double v = proportionOfLengthToValue (p);
    if (step > 0.0)
        v = range.getStart() + step * std::round ((v - range.getStart()) / step);
    return range.clipValue (v);
}

void PopupRangeSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    // Holding Alt on entry shows the end thumb before any press.
    if (e.mods.isAltDown())
    {
        hasSweep = true;
        repaint();
    }
}

void PopupRangeSlider::moveSettingTo (double v)
{
    hasSweep = false;
    rangeEnd = v;
    setThumbs (v, v);
    movedSetting = true;
    movedEnd = true;
}

void PopupRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    // The framework's press is not used: it would move whichever thumb is nearer, by its own
    // pointer mapping, and report that at once, in the middle of the gesture.
    gestureHeld = true;
    movedSetting = false;
    movedEnd = false;
    altDragActive = e.mods.isAltDown();
    if (altDragActive)
        hasSweep = true; // the setting stays; only a drag moves the end
    else
        moveSettingTo (valueAtPointerX (e.x)); // a click is a drag that never moved
    repaint();
}

void PopupRangeSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! gestureHeld)
        return;

    const double v = valueAtPointerX (e.x);
    // Alt held now, or at the press, makes this an end drag, so a drag that began with Alt stays
    // one after Alt is let go.
    if (! e.mods.isAltDown() && ! altDragActive)
    {
        moveSettingTo (v);
    }
    else
    {
        hasSweep = true;
        rangeEnd = v;
        // The setting thumb stays put. setThumbs keeps the framework's maximum thumb at or above
        // the setting, while rangeEnd holds the true end, even when it lies below.
        setThumbs (getMinValue(), v);
        movedEnd = true;
    }
    repaint();
}

void PopupRangeSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! gestureHeld)
        return;

    gestureHeld = false;
    altDragActive = false;
    // Releasing without Alt hides the end thumb; its value stays in rangeEnd.
    if (! e.mods.isAltDown())
    {
        hasSweep = false;
        repaint();
    }
    if (onDragEnd != nullptr)
        onDragEnd();
}

void PopupRangeSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick != nullptr)
        onDoubleClick();
}

void PopupRangeSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    PopupParameterSlider::paintTrack (g, w, h);

    const float valueX = PopupParameterSlider::trackX (w, valueToProportionOfLength (getMinValue()));
    const float endX = PopupParameterSlider::trackX (w, valueToProportionOfLength (rangeEnd));

    if (hasSweep && std::abs (endX - valueX) > 0.0f)
    {
        // Green when the end lies right of the setting, red when it lies left.
        g.setColour (juce::Colour (endX >= valueX ? 0xFF00FE01 : 0xFFFF0000));
        g.fillRoundedRectangle (std::min (valueX, endX), 0.5f * h - 0.035f * h, std::abs (endX - valueX), 0.07f * h,
                                0.035f * h);
    }

    PopupParameterSlider::paintThumb (g, valueX, h);
    if (hasSweep)
        PopupParameterSlider::paintThumb (g, endX, h);
}
