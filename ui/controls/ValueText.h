#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Two decimals in fixed notation; "0.00" for magnitudes below 0.005, so no "-0.00" appears. */
juce::String formatValue (float v);

/** A read-out text by the control's unit suffix: " dB" at the floor reads "-inf dB", " ms" from
    1000 on reads seconds, " Hz" from 1000 on reads kHz, every other suffix is appended as it is.
    minusSixtyReadsInf says whether -60 itself reads "-inf" (the hover and sweep-end texts) or only
    values below it (the texts refreshed on a value change). */
juce::String formatUnitValue (float v, const juce::String& suffix, bool minusSixtyReadsInf);

/** The value a typed read-out text means for a control with the given unit suffix: units may be
    left out or typed in another scale ("1.5 s" on a millisecond control is 1500, "2.5khz" is 2500),
    "-inf dB" is the volume floor -60.1. Texts that read as no finite number ("nan", "inf", "1e999")
    give nothing, so they never reach a parameter. */
std::optional<double> parseTypedValue (const juce::String& typed, const juce::String& suffix);
