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

std::optional<double> parseTypedValue (const juce::String& typed, const juce::String& suffix)
{
    auto t = typed.trim();

    if ((t.equalsIgnoreCase ("-inf") || t.equalsIgnoreCase ("-inf db")) && suffix == " dB")
        return -60.1;

    const bool hasKHz = t.containsIgnoreCase ("khz");
    const bool hasSeconds = t.containsIgnoreCase ("s") && ! t.containsIgnoreCase ("ms");

    for (auto* unit : { " %", " dB", " ms", " Hz", " kHz", " s" })
        t = t.replace (unit, "");

    auto value = t.trim().getDoubleValue();
    if (hasKHz)
        value *= 1000.0;
    if (hasSeconds && suffix != " s")
        value *= 1000.0;

    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}
