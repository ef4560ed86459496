#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The texts of the window's read-outs. Pure functions, so the rules can be tested without a
    window. */
namespace qv::readout
{
/** Two decimals; "0.00" (never "-0.00") when |v| < 0.005. */
juce::String formatValue (float v);

/** Input and output gain: "-inf dB" below -60 dB. */
juce::String formatGain (float db);

/** A module value knob with the given unit suffix: dB at or below the floor (below -60, or at
    -60 too when floorInclusive) reads "-inf dB"; ms and Hz switch to s and kHz from 1000. */
juce::String formatModuleValue (float v, const juce::String& suffix, bool floorInclusive);

/** A free time in milliseconds: "375 ms" below one second, "1.50 s" from there. */
juce::String formatFreeTime (float ms);

/** The sync division name of a time index ("1/128 T" .. "2 BARS"), clamped to the table. */
juce::String formatSyncDivision (float v);

/** "Frozen! Start Time Saved: m:ss.hh" for a host time in samples, or nothing when the rate
    is not positive or the time is not finite. Rounded to hundredths before minutes are split
    off, so 59.996 s reads 1:00.00. */
std::optional<juce::String> formatFreezeMessage (double timeInSamples, double sampleRate);
} // namespace qv::readout
