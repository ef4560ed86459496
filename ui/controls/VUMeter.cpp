/*
 * Shows a level as segments lit from the bottom up, plus a peak marker. setLevel records the level
 * and raises the peak; a 16 ms timer first counts down the hold, then lets the peak decay toward
 * the level, and repaints each tick.
 */
#include "ui/controls/VUMeter.h"

#include <cmath>

namespace
{
constexpr int timerIntervalMs = 16;
}

VUMeter::VUMeter()
{
    setInterceptsMouseClicks (false, false);
    startTimer (timerIntervalMs);
}

VUMeter::~VUMeter()
{
    stopTimer();
}

void VUMeter::setLevel (float x)
{
    level.store (x);
    // A new high restarts the hold of 30 ticks, about half a second at 16 ms per tick.
    if (level.load() > peak.load())
    {
        peak.store (level.load());
        peakHoldTicks.store (peakHoldTimerTicks);
    }
}

void VUMeter::setScale (float s)
{
    uiScale = s;
    repaint();
}

int VUMeter::levelToSegments (float x)
{
    // Zero or negative input maps to -100 dB. For example, x = 0.1 is -20 dB, which becomes -16.73
    // after the offset; then 43.27/60 × 21 + 0.5 = 15.64, which floors to 15 segments.
    double dB = x > 0.0f ? juce::jmax (-100.0, 20.0 * std::log10 ((double) x)) : -100.0;
    dB += 3.27;
    if (dB <= -60.0)
        return 0;
    if (dB >= 0.0)
        return numSegments;
    return (int) std::floor ((dB + 60.0) / 60.0 * numSegments + 0.5);
}

void VUMeter::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);
    if (shouldBeVisible)
        startTimer (timerIntervalMs);
    else
        stopTimer();
}

void VUMeter::resized()
{
    repaint();
}

void VUMeter::timerCallback()
{
    if (peakHoldTicks.load() > 0)
        peakHoldTicks.store (peakHoldTicks.load() - 1);
    else
        peak.store (juce::jmax (level.load(), peak.load() * peakFallPerTick));
    repaint();
}

void VUMeter::paint (juce::Graphics& g)
{
    const float s = uiScale;
    const float segmentWidth = 10.15f * s;
    const float segmentHeight = 5.95f * s;
    const auto height = (float) getHeight();
    // The step is one segment height plus an equal share of the height left over, spreading the 21
    // segments over the component.
    const float step = (height - numSegments * segmentHeight) / numSegments + segmentHeight;

    const int litCount = levelToSegments (level.load());
    const int peakSegments = levelToSegments (peak.load());
    const int peakIndex = juce::jlimit (0, numSegments - 1, peakSegments);

    for (int i = 0; i < numSegments; ++i)
    {
        // The peak marker is one segment at or above the level bar, and only once the peak lights one.
        const bool lit = i < litCount || (peakSegments > 0 && i == peakIndex && peakIndex >= litCount);
        const auto colour = ! lit ? juce::Colour (0xFF000000u)
                                  : juce::Colour (i == numSegments - 1 ? topSegmentColour : 0xFFFFFFFFu);
        // Fades toward the bottom so the quiet end sinks into the artwork.
        const float alpha = i >= 19 ? 1.0f : 1.0f - (float) (19 - i) * 0.05f;
        // Alpha is 0.05 at the bottom segment and rises by 0.05 per segment, reaching 1 from index
        // 19.
        g.setColour (colour.withAlpha ((juce::uint8) juce::roundToInt (alpha * 255.0f)));
        g.fillRect (juce::Rectangle<float> (0.0f, height - (float) (i + 1) * step, segmentWidth, segmentHeight));
    }
}
