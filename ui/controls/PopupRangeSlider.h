#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A horizontal two-thumb slider for a setting and its sweep end. A plain drag moves the setting
    and brings the sweep end along; a drag with Alt held moves only the sweep end. Nothing is
    written while dragging: the attachment writes on release (onDragEnd).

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

    /** True while onDragEnd reports a gesture that began with Alt: only the sweep end was edited. */
    bool isSweepEndOnlyEdit() const noexcept { return sweepEndOnlyEdit; }

    /** The value under a pointer at x pixels: the track's travel spans 10 .. width - 10. */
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

    bool altDragActive = false;
    bool hasSweep = false;
    bool altClickPending = false;
    bool sweepEndOnlyEdit = false;
    double rangeEnd = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupRangeSlider)
};
