/*
 * Draws two white bars on an overlay that ignores the mouse. The setters clamp their input and
 * store it in atomics, so another thread can feed them; a 16 ms timer repaints while the overlay
 * is visible.
 */
#include "ui/controls/ProgressIndicator.h"

namespace
{
constexpr int timerIntervalMs = 16;

/** 0..1, and 0 for a value that is not a number. */
float clampUnit (float p)
{
    // NaN fails both comparisons and so becomes 0; 1.3 gives 1 and -0.2 gives 0.
    return p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f;
}
} // namespace

ProgressIndicator::ProgressIndicator()
{
    startTimer (timerIntervalMs);
    setSize (800, 600);
    setAlpha (1.0f);
    setInterceptsMouseClicks (false, false);
}

ProgressIndicator::~ProgressIndicator()
{
    stopTimer();
}

void ProgressIndicator::setStutterProgress (float p)
{
    stutterProgress.store (clampUnit (p));
}

void ProgressIndicator::setRefreshProgress (float p)
{
    refreshProgress.store (clampUnit (p));
}

void ProgressIndicator::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);
    // The timer runs only while the overlay is shown, so a hidden overlay schedules no repaints.
    if (shouldBeVisible)
        startTimer (timerIntervalMs);
    else
        stopTimer();
}

void ProgressIndicator::resized()
{
    repaint();
}

void ProgressIndicator::timerCallback()
{
    repaint();
}

void ProgressIndicator::paint (juce::Graphics& g)
{
    const float s = uiScale;
    g.setColour (juce::Colour (0xFFFFFFFFu));
    // Values written straight into the fields may lie outside 0..1; a bar never leaves its length.
    g.fillRect (juce::Rectangle<float> (152.7f * s, 372.25f * s, 137.2f * s * clampUnit (stutterProgress.load()),
                                        5.85f * s));
    // At full progress a bar is 137.2 design units long: at scale 2 and progress 0.5 it is 137.2
    // px wide.
    g.fillRect (juce::Rectangle<float> (514.05f * s, 372.25f * s, 137.2f * s * clampUnit (refreshProgress.load()),
                                        5.85f * s));
}
