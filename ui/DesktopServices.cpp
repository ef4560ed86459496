#include "DesktopServices.h"

void DesktopServices::openInDefaultBrowser (const juce::URL& page)
{
    page.launchInDefaultBrowser();
}

void DesktopServices::launchAsync (juce::FileChooser& chooser, int flags, FileResult onResult)
{
    // The framework's zenity launcher moves the process into the start folder to show it there;
    // the host's working directory is not ours to change, so it is put back once the dialog runs.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    chooser.launchAsync (flags, [onResult = std::move (onResult)] (const juce::FileChooser& fc)
                         { onResult (fc.getResult()); });
    workingDirectory.setAsCurrentWorkingDirectory();
}
