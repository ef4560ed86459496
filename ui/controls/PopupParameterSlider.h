#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A plain horizontal slider in the FX popup's style, for a setting without a sweep end. Its
    mouse handling and binding are the framework's. */
class PopupParameterSlider : public juce::Slider
{
public:
    PopupParameterSlider();

    void paint (juce::Graphics& g) override;

    /** The popup sliders' track: a thin black bar over the middle 90 % of the width. */
    static void paintTrack (juce::Graphics& g, float width, float height);
    /** The popup sliders' thumb: a white disc with a grey rim, centred at x. */
    static void paintThumb (juce::Graphics& g, float x, float height);
    /** Where a proportion of the slider's length lies on the drawn track. */
    static float trackX (float width, double proportion) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupParameterSlider)
};
