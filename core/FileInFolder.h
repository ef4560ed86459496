#pragma once

#include <juce_core/juce_core.h>

namespace qv
{

/** The file of that name inside the folder, joined as text. The framework's child and sibling
    calls read a name starting with "~" as a user's home folder; here "~Pad" stays a file named
    "~Pad" in the folder. */
juce::File fileInFolder (const juce::File& folder, const juce::String& name);

} // namespace qv
