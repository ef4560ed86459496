/*
 * Writes doubles as text with std::to_chars, which ignores the locale, in fixed, general or
 * scientific notation. serialised picks the form by magnitude: scientific outside 1e-5 to 1e6, one
 * decimal for whole numbers, and otherwise fixed notation with a decimal count set by the
 * magnitude. reduced then trims trailing zeros from the fraction and leading zeros from the
 * exponent.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace qv::NumberText
{

namespace
{
std::string charsOf (double value, std::chars_format format, int precision)
{
    char text[400]; // room for the widest finite double in fixed notation
    const auto [end, error] = std::to_chars (text, text + sizeof (text), value, format, precision);
    // If the conversion fails, the result is an empty string rather than partial text.
    return error == std::errc() ? std::string (text, end) : std::string();
}

/** Drops the trailing zeros of the fraction (keeping one digit after the point) and of the
    exponent, as the framework does: "1.500000" -> "1.5", "1.000000000000000e+06" -> "1.0e6". */
std::string reduced (const std::string& text)
{
    std::string mantissa = text;
    std::string exponent;
    if (const auto e = text.find_first_of ("eE"); e != std::string::npos)
    {
        mantissa = text.substr (0, e);
        auto digits = text.substr (e + 1);
        const bool negative = ! digits.empty() && digits.front() == '-';
        if (! digits.empty() && (digits.front() == '-' || digits.front() == '+'))
            digits.erase (0, 1);
        // Strips the exponent's leading zeros; an all-zero exponent leaves no digits and is
        // dropped, so "0.000000000000000e+00" becomes "0.0".
        digits.erase (0, digits.find_first_not_of ('0'));
        if (! digits.empty())
            exponent = text.substr (e, 1) + (negative ? "-" : "") + digits;
    }

    if (const auto point = mantissa.find ('.'); point != std::string::npos)
    {
        auto last = mantissa.find_last_not_of ('0');
        if (last == point)
            ++last; // keep one digit after the point
        mantissa.erase (last + 1);
    }
    return mantissa + exponent;
}
} // namespace

juce::String fixed (double value, int decimals)
{
    return juce::String (charsOf (value, std::chars_format::fixed, decimals));
}

juce::String plain (double value)
{
    return juce::String (charsOf (value, std::chars_format::general, 6));
}

juce::String serialised (double value)
{
    const double magnitude = std::abs (value);
    // Zero, non-finite values and magnitudes outside 1e-5 to 1e6 go to scientific notation with 15
    // decimals: 2e6 becomes "2.000000000000000e+06" and is reduced to "2.0e6".
    if (! std::isfinite (value) || magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return juce::String (reduced (charsOf (value, std::chars_format::scientific, 15)));

    // Within this range the int cast cannot overflow, and whole values keep one decimal: 440 gives
    // "440.0".
    if ((double) (int) value == value)
        return fixed (value, 1);

    // The decimal count drops by one for each decade of magnitude: 3.14 gets 15 decimals and 0.05
    // gets 17, and the trailing zeros are trimmed afterwards.
    const int decimals = [magnitude]
    {
        if (magnitude < 1.0)
        {
            if (magnitude >= 1.0e-1) return 16;
            if (magnitude >= 1.0e-2) return 17;
            if (magnitude >= 1.0e-3) return 18;
            if (magnitude >= 1.0e-4) return 19;
            return 20;
        }
        if (magnitude < 1.0e1) return 15;
        if (magnitude < 1.0e2) return 14;
        if (magnitude < 1.0e3) return 13;
        if (magnitude < 1.0e4) return 12;
        if (magnitude < 1.0e5) return 11;
        return 10;
    }();
    return juce::String (reduced (charsOf (value, std::chars_format::fixed, decimals)));
}

} // namespace qv::NumberText
