#include "TypedValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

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

// Blanks and letters are told apart in ASCII only: the C library's classes follow the locale
// (a thin space is a blank under de_DE, a capital I has no lower case i under tr_TR).
bool isBlank (char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char lowerCase (char c)
{
    return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
}

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimmed (std::string_view text)
{
    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isBlank (text.back()))
        text.remove_suffix (1);
    return text;
}

bool equalsIgnoringCase (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerCase (a[i]) != lowerCase (b[i]))
            return false;
    return true;
}

/** The units a musician types, in any case, with or without a blank before them. "k" alone is
    kilohertz: "2k" is how a frequency is said. */
std::optional<Unit> unitNamed (std::string_view word)
{
    constexpr Unit seconds { Dimension::time, 1.0 }, milliseconds { Dimension::time, 0.001 };
    constexpr Unit hertz { Dimension::frequency, 1.0 }, kilohertz { Dimension::frequency, 1000.0 };
    static constexpr std::pair<std::string_view, Unit> units[] {
        { "s", seconds },         { "sec", seconds },        { "secs", seconds },
        { "second", seconds },    { "seconds", seconds },
        { "ms", milliseconds },   { "msec", milliseconds },  { "msecs", milliseconds },
        { "millisecond", milliseconds },                     { "milliseconds", milliseconds },
        { "Hz", hertz },          { "hertz", hertz },
        { "kHz", kilohertz },     { "kilohertz", kilohertz }, { "k", kilohertz },
        { "dB", { Dimension::level, 1.0 } },                 { "%", { Dimension::proportion, 1.0 } },
    };
    word = trimmed (word);
    for (const auto& [name, unit] : units)
        if (equalsIgnoringCase (word, name))
            return unit;
    return {};
}

/** Whether a decimal number that is too far from 1 for a double ("1e400", "1e-400", or hundreds
    of digits) lies above 1 in magnitude: its leading digit's power of ten plus its exponent. */
bool isHuge (std::string_view number)
{
    long long power = 0; // of the first significant digit, counted as the point moves
    bool significant = false, afterPoint = false;
    size_t i = 0;
    for (; i < number.size() && (isDigit (number[i]) || number[i] == '.'); ++i)
    {
        if (number[i] == '.')
        {
            afterPoint = true;
        }
        else if (significant)
        {
            if (! afterPoint)
                ++power;
        }
        else
        {
            if (afterPoint)
                --power;
            significant = number[i] != '0';
        }
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E'))
    {
        ++i;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+'))
            ++i;
        long long exponent = 0; // held far beyond any double's exponent, without overflowing
        for (; i < number.size() && isDigit (number[i]); ++i)
            exponent = std::min (exponent * 10 + (number[i] - '0'), 1000000000LL);
        power += negative ? -exponent : exponent;
    }
    return power > 0;
}

/** The number at the start of the text, in C's notation, read the same under every locale and
    whatever its exponent: one too large for a double is infinite, one too small is 0. Nothing
    when the text does not start with a number. */
std::optional<double> leadingNumber (std::string_view text, std::string_view& rest)
{
    const bool negative = ! text.empty() && text.front() == '-';
    auto number = text.substr (! text.empty() && (text.front() == '-' || text.front() == '+') ? 1 : 0);
    if (number.empty() || number.front() == '-' || number.front() == '+')
        return {};

    double value = 0.0;
    const auto [end, error] = std::from_chars (number.data(), number.data() + number.size(), value,
                                               std::chars_format::general);
    if (error == std::errc::invalid_argument)
        return {};
    if (error == std::errc::result_out_of_range)
    {
        const auto matched = number.substr (0, (size_t) (end - number.data()));
        value = isHuge (matched) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    rest = number.substr ((size_t) (end - number.data()));
    return negative ? -value : value;
}

/** The characters of typeset or pasted text that mean a plain one: dashes and the minus sign
    are "-", no-break and thin spaces are blanks, and the infinity sign is "inf". */
juce::String plainCharacters (const juce::String& typed)
{
    juce::String text = typed;
    for (const auto dash : { 0x2212, 0x2012, 0x2013, 0xFE63, 0xFF0D })
        text = text.replaceCharacter ((juce::juce_wchar) dash, '-');
    for (const auto space : { 0x00A0, 0x202F, 0x2009 })
        text = text.replaceCharacter ((juce::juce_wchar) space, ' ');
    return text.replace (juce::String::charToString ((juce::juce_wchar) 0x221E), "inf");
}

constexpr double volumeFloor = -60.1;
} // namespace

std::optional<double> read (const juce::String& typed, const juce::String& unit)
{
    const auto utf8 = plainCharacters (typed).toStdString();
    std::string text (trimmed (utf8));
    // A full stop closing an abbreviated unit ("500 msec.") is no decimal point; one right after
    // a digit ("2.") stays part of the number.
    if (text.size() > 1 && text.back() == '.' && ! isDigit (text[text.size() - 2]))
        text.pop_back();
    if (text.find ('.') == std::string::npos)
        for (auto& c : text)
            if (c == ',')
                c = '.';

    // What follows the number is the typed unit; a text without a leading number reads as 0,
    // and all of it is then taken as the unit.
    std::string_view rest = text;
    double value = leadingNumber (text, rest).value_or (0.0);
    const auto typedUnit = unitNamed (rest);
    const auto ownUnit = unitNamed (unit.toStdString());

    if (ownUnit && ownUnit->dimension == Dimension::level && value == -std::numeric_limits<double>::infinity()
        && (! typedUnit || typedUnit->dimension == Dimension::level))
        return volumeFloor;

    if (typedUnit && ownUnit)
    {
        if (typedUnit->dimension != ownUnit->dimension)
            return {};
        value *= typedUnit->scale / ownUnit->scale;
    }

    if (std::isnan (value))
        return {};
    // An infinite number ("inf", or an exponent beyond any double's) is the end of the range it
    // points to; handed on as the largest finite number, which every control clamps.
    if (std::isinf (value))
        return value > 0.0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
    return value == 0.0 ? 0.0 : value; // "-0" is 0: a negative zero would be stored as typed
}

int wholeNumber (const juce::String& typed)
{
    const auto utf8 = plainCharacters (typed).toStdString();
    auto text = trimmed (utf8);
    const bool negative = ! text.empty() && text.front() == '-';
    if (! text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix (1);
    long long magnitude = 0;
    for (size_t i = 0; i < text.size() && isDigit (text[i]); ++i)
        magnitude = std::min (magnitude * 10 + (text[i] - '0'), (long long) std::numeric_limits<int>::max());
    return (int) (negative ? -magnitude : magnitude);
}

} // namespace qv::TypedValue
