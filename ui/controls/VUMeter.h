#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** A vertical 21-segment level meter over 60 dB, with a peak marker that holds for about half a
    second and then falls. Fed every 16 ms by the window. */
class VUMeter : public juce::Component, public juce::Timer
{
public:
    static constexpr int numSegments = 21;
    static constexpr int peakHoldTimerTicks = 30;
    static constexpr float peakFallPerTick = 0.95f;
    static constexpr juce::uint32 topSegmentColour = 0xFFFF0021u;

    VUMeter();
    ~VUMeter() override;

    /** Takes a new linear level; a level above the held peak becomes the peak and holds again. */
    void setLevel (float x);
    /** Stores the design-frame scale and repaints. */
    void setScale (float s);
    /** Lit segments for a linear level, 0..21; all light from -3.27 dBFS. */
    static int levelToSegments (float x);

    void setVisible (bool shouldBeVisible) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    std::atomic<float> level { 0.0f };    // linear RMS level of the last block
    std::atomic<float> peak { 0.0f };     // held peak level
    std::atomic<int> peakHoldTicks { 0 }; // ticks left before the peak starts to fall

private:
    float uiScale = 1.0f;
};
