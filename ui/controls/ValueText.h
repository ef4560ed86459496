#pragma once

#include <juce_core/juce_core.h>

/** Two decimals in fixed notation; "0.00" for magnitudes below 0.005, so no "-0.00" appears. */
juce::String formatValue (float v);

/** A read-out text by the control's unit suffix: " dB" at the floor reads "-inf dB", " ms" from
    1000 on reads seconds, " Hz" from 1000 on reads kHz, every other suffix is appended as it is.
    minusSixtyReadsInf says whether -60 itself reads "-inf" (the hover and sweep-end texts) or only
    values below it (the texts refreshed on a value change). */
juce::String formatUnitValue (float v, const juce::String& suffix, bool minusSixtyReadsInf);
