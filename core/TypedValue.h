#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** What a value typed by a musician means, for a control or a parameter with a given unit. The
    window's read-outs and the parameters' text-to-value (a host's text entry) both read through
    here, so the two never disagree. */
namespace qv::TypedValue
{

/** The value a typed text means in the unit given (" ms", " s", " Hz", " dB", " %", or "" for a
    control without one), read the same under every locale:

    - the leading number, with a full stop, or a comma when the text holds no full stop
      ("1,5" is 1.5, "1.000,5" is 1), its exponent as large as typed ("1e9999999999" is an
      infinite number); the minus sign U+2212 and the dashes U+2012, U+2013, U+FE63 and U+FF0D
      are a "-", the no-break and thin spaces U+00A0, U+202F and U+2009 are blanks, and the
      infinity sign U+221E is "inf";
    - a unit after it, in any case, with or without a blank and a closing full stop: s, sec,
      secs, second, seconds; ms, msec, msecs, millisecond, milliseconds; Hz, hertz; kHz,
      kilohertz, or k alone ("2k"); dB; %. It converts within its dimension: "500 msec" is 0.5
      in seconds, "2 s" is 2000 in milliseconds, "2.5k" is 2500 in hertz; a unit of another
      dimension ("500 ms" or "2k" on a level) gives nothing; a word that is no unit, or any unit
      on a control without one, is ignored, and the number stands;
    - "-inf" (also "-inf dB") in decibels is the volume floor -60.1;
    - an infinite number ("inf", "1e999") is the largest finite number of its sign, so it sets
      the end of the range it points to;
    - a text without a leading number reads as 0, and "nan" gives nothing. */
std::optional<double> read (const juce::String& typed, const juce::String& unit);

/** The whole number a text starts with, as the framework reads one for a count or a switch
    (digits after an optional sign, the minus typeset or not as above; anything after them dropped;
    0 without digits), held within int's range where the framework's reading overflows. */
int wholeNumber (const juce::String& typed);

} // namespace qv::TypedValue
