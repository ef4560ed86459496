/*
 * Joins a folder path and a file name as plain text.
 */
#include "FileInFolder.h"

namespace qv
{

juce::File fileInFolder (const juce::File& folder, const juce::String& name)
{
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

} // namespace qv
