/*
 * Builds control read-out strings: two-decimal numbers, with " dB", " ms" and " Hz" switched to
 * "-inf", seconds or kHz at their thresholds.
 */
#include "ui/controls/ValueText.h"

#include "core/NumberText.h"

#include <cmath>

juce::String formatValue (float v)
{
    if (std::abs (v) < 0.005f)
        return "0.00";
    return qv::NumberText::fixed (v, 2);
}

juce::String formatUnitValue (float v, const juce::String& suffix, bool minusSixtyReadsInf)
{
    if (suffix == " dB" && (minusSixtyReadsInf ? v <= -60.0f : v < -60.0f))
        return "-inf" + suffix;
    if (suffix == " ms" && v >= 1000.0f)
        return formatValue (v / 1000.0f) + " s";
    if (suffix == " Hz" && v >= 1000.0f)
        return formatValue (v / 1000.0f) + " kHz";
    return formatValue (v) + suffix;
}
