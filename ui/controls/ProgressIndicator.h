#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** An overlay the size of the design frame with two thin white bars: the position in the current
    slice and in the current refresh cycle. */
class ProgressIndicator : public juce::Component, public juce::Timer
{
public:
    ProgressIndicator();
    ~ProgressIndicator() override;

    /** Position in the current slice, 0..1 (clamped). */
    void setStutterProgress (float p);
    /** Position in the current refresh cycle, 0..1 (clamped). */
    void setRefreshProgress (float p);

    void setVisible (bool shouldBeVisible) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    std::atomic<float> stutterProgress { 0.0f };
    std::atomic<float> refreshProgress { 0.0f };

private:
    float uiScale = 1.0f;
};
