#include "ExternalPages.h"

namespace qv::ExternalPages
{

juce::File manualFileFor (const juce::File& pluginBinary)
{
    return pluginBinary.getParentDirectory().getSiblingFile ("Resources").getChildFile (manualFileName);
}

juce::URL manualPage()
{
    // Inside a plug-in this is the shared object itself, not the host's executable.
    return juce::URL (manualFileFor (juce::File::getSpecialLocation (juce::File::currentExecutableFile)));
}

juce::URL helpPage()
{
    return juce::URL (manualPage().toString (false) + "#" + helpSection);
}

} // namespace qv::ExternalPages
