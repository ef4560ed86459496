#pragma once

#include <juce_core/juce_core.h>

/** Numbers as text with a full stop and no digit grouping, whatever locale the host process or
    anything else in it has set (the C locale, and the C++ global locale, which the framework's
    own number texts follow). */
namespace qv::NumberText
{

/** Fixed notation with the given number of decimals: fixed (10.5, 2) is "10.50". */
juce::String fixed (double value, int decimals);

/** Six significant digits, as juce::String (double) writes them in the C locale: "15000",
    "0.333333", "1.23457e+06". */
juce::String plain (double value);

/** The shortest form the framework gives a double in a document (var::toString()), byte for
    byte as it writes it in the C locale: "0.5", "440.0", "1.0e-6". */
juce::String serialised (double value);

} // namespace qv::NumberText
