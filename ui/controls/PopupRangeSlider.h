#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A horizontal two-thumb slider for a setting and its sweep end. A plain press or drag puts the
    setting under the pointer and brings the sweep end along; a drag with Alt held moves only the
    sweep end. Nothing is written while the mouse is down: the attachment writes on release
    (onDragEnd), and until then the thumbs show the gesture, not the parameters.

    The framework's minimum thumb holds the setting; its maximum thumb holds max(setting, end),
    because it cannot lie below the minimum; the true end is rangeEnd. */
class PopupRangeSlider : public juce::Slider
{
public:
    explicit PopupRangeSlider (const juce::String& componentName = {});

    /** Both thumbs and the sweep end at once, without notification, each clamped to the range. */
    void setValueAndRangeEnd (double value, double end);
    double getRangeEnd() const noexcept { return rangeEnd; }
    bool isSweepShown() const noexcept { return hasSweep; }

    /** True from a press to its release. */
    bool isGestureHeld() const noexcept { return gestureHeld; }

    /** What the last gesture moved, for onDragEnd: the setting (plain steps) and the sweep end
        (plain and Alt steps). An Alt click that never dragged moved neither. */
    bool gestureMovedSetting() const noexcept { return movedSetting; }
    bool gestureMovedEnd() const noexcept { return movedEnd; }

    /** The value under a pointer at x pixels, on the slider's step grid: the track's travel spans
        10 .. width - 10. */
    double valueAtPointerX (int x);

    std::function<void()> onDoubleClick;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void setThumbs (double value, double end);
    /** A plain step: the setting to v, the sweep end with it. */
    void moveSettingTo (double v);

    bool altDragActive = false;
    bool hasSweep = false;
    bool gestureHeld = false;
    bool movedSetting = false;
    bool movedEnd = false;
    double rangeEnd = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupRangeSlider)
};
