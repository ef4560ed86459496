#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The texts of the window's own read-outs (the knob and slider values are in ValueText.h).
    Pure functions, so the rules can be tested without a window. */
namespace qv::readout
{
/** A free time in milliseconds: "375 ms" below one second, "1.50 s" from there. */
juce::String formatFreeTime (float ms);

/** The sync division name of a time index ("1/128 T" .. "2 BARS"), clamped to the table. */
juce::String formatSyncDivision (float v);

/** "Frozen! Start Time Saved: m:ss.hh" for a host time in samples, or nothing when the rate
    is not positive or the time is not finite. Rounded to hundredths before minutes are split
    off, so 59.996 s reads 1:00.00. */
std::optional<juce::String> formatFreezeMessage (double timeInSamples, double sampleRate);
} // namespace qv::readout
