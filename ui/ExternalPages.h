#pragma once

#include <juce_core/juce_core.h>

/** The two web pages the window's menu opens. Both live in the manual that ships inside the
    plug-in bundle (Contents/Resources), so they work offline and match the installed version. */
namespace qv::ExternalPages
{

/** The manual's file name in the bundle's resources folder. */
inline constexpr const char* manualFileName = "QuaverraManual.html";

/** The manual's section on getting help, opened by "Help". */
inline constexpr const char* helpSection = "getting-help";

/** Where the manual lies for a plug-in binary <bundle>/Contents/<architecture>/<binary>. */
juce::File manualFileFor (const juce::File& pluginBinary);

/** The manual of the module this code runs in, opened by "Manual". */
juce::URL manualPage();

/** Its getting-help section, opened by "Help". */
juce::URL helpPage();

} // namespace qv::ExternalPages
