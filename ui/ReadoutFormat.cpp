/*
 * Builds the window's read-out texts from plain numbers, with no component state. Free times
 * switch from milliseconds to seconds at 1000 ms. Sync indexes are clamped into a 23-name table.
 * Freeze times become m:ss.hh.
 */
#include "ReadoutFormat.h"

#include "core/NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv::readout
{
juce::String formatFreeTime (float ms)
{
    if (ms < 1000.0f)
    {
        // Trailing zeros are trimmed first and then a bare point, so 375.5 reads "375.5 ms" and
        // 375 reads "375 ms".
        auto text = qv::NumberText::fixed (ms, 3).trimCharactersAtEnd ("0");
        return text.trimCharactersAtEnd (".") + " ms";
    }
    return qv::NumberText::fixed (ms / 1000.0f, 2) + " s";
}

juce::String formatSyncDivision (float v)
{
    static constexpr std::array<const char*, 23> names {
        "1/128 T", "1/128", "1/128 D", "1/64 T", "1/64", "1/64 D", "1/32 T", "1/32",
        "1/32 D",  "1/16 T", "1/16", "1/16 D", "1/8 T", "1/8",  "1/8 D",  "1/4 T",
        "1/4",     "1/4 D", "1/2 T", "1/2",    "1/2 D", "1 BAR", "2 BARS"
    };
    // Clamping before the int cast keeps the cast in range, and NaN or infinity gives index 0. For
    // example, 13.7 truncates to 13, which is "1/8".
    const int index = std::isfinite (v) ? juce::jlimit (0, 22, (int) std::clamp (v, -1.0f, 23.0f)) : 0;
    return names[(size_t) index];
}

std::optional<juce::String> formatFreezeMessage (double timeInSamples, double sampleRate)
{
    if (! (sampleRate > 0.0) || ! std::isfinite (timeInSamples))
        return std::nullopt;
    const double seconds = timeInSamples / sampleRate;
    // A finite sample count divided by a tiny rate can still overflow to infinity.
    if (! std::isfinite (seconds))
        return std::nullopt;

    // For example, 75.5 s gives 7550 hundredths, 1 minute and 15.50, read as "1:15.50".
    const double hundredths = std::round (seconds * 100.0);
    const double minutes = std::floor (hundredths / 6000.0);
    const double rest = (hundredths - minutes * 6000.0) / 100.0;
    return "Frozen! Start Time Saved: " + juce::String ((juce::int64) minutes) + ":"
         + qv::NumberText::fixed (rest, 2).paddedLeft ('0', 5);
}
} // namespace qv::readout
