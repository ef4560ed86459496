#include "TypedValue.h"

#include <cmath>
#include <limits>

namespace qv::TypedValue
{

namespace
{
enum class Dimension
{
    time,
    frequency,
    level,
    proportion
};

struct Unit
{
    Dimension dimension;
    double scale; // in the dimension's base unit
};

/** The units a musician types, in any case, with or without a blank before them. "k" alone is
    kilohertz: "2k" is how a frequency is said. */
std::optional<Unit> unitNamed (const juce::String& word)
{
    constexpr Unit seconds { Dimension::time, 1.0 }, milliseconds { Dimension::time, 0.001 };
    constexpr Unit hertz { Dimension::frequency, 1.0 }, kilohertz { Dimension::frequency, 1000.0 };
    static const std::pair<const char*, Unit> units[] {
        { "s", seconds },         { "sec", seconds },        { "secs", seconds },
        { "second", seconds },    { "seconds", seconds },
        { "ms", milliseconds },   { "msec", milliseconds },  { "msecs", milliseconds },
        { "millisecond", milliseconds },                     { "milliseconds", milliseconds },
        { "Hz", hertz },          { "kHz", kilohertz },      { "k", kilohertz },
        { "dB", { Dimension::level, 1.0 } },                 { "%", { Dimension::proportion, 1.0 } },
    };
    const auto trimmed = word.trim();
    for (const auto& [name, unit] : units)
        if (trimmed.equalsIgnoreCase (name))
            return unit;
    return {};
}

constexpr double volumeFloor = -60.1;
} // namespace

std::optional<double> read (const juce::String& typed, const juce::String& unit)
{
    // The minus sign of typeset text, as copied from a manual or a chat, is a minus.
    auto text = typed.trim().replaceCharacter ((juce::juce_wchar) 0x2212, '-');
    // A full stop closing an abbreviated unit ("500 msec.") is no decimal point; one right after
    // a digit ("2.") stays part of the number.
    if (text.length() > 1 && text.getLastCharacter() == '.'
        && ! juce::CharacterFunctions::isDigit (text[text.length() - 2]))
        text = text.dropLastCharacters (1);
    if (! text.containsChar ('.'))
        text = text.replaceCharacter (',', '.');

    // The framework's reading of the leading number, which ignores the locale; what follows it
    // is the typed unit.
    auto rest = text.getCharPointer();
    double value = juce::CharacterFunctions::readDoubleValue (rest);
    const auto typedUnit = unitNamed (juce::String (rest));
    const auto ownUnit = unitNamed (unit);

    if (ownUnit && ownUnit->dimension == Dimension::level && value == -std::numeric_limits<double>::infinity()
        && (! typedUnit || typedUnit->dimension == Dimension::level))
        return volumeFloor;

    if (typedUnit && ownUnit)
    {
        if (typedUnit->dimension != ownUnit->dimension)
            return {};
        value *= typedUnit->scale / ownUnit->scale;
    }

    if (! std::isfinite (value))
        return {};
    return value == 0.0 ? 0.0 : value; // "-0" is 0: a negative zero would be stored as typed
}

} // namespace qv::TypedValue
