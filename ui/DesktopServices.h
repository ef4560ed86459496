#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** How the window reaches the desktop: opening a web page and showing a file dialog. Both are
    replaceable functions, so the window's handlers can be driven without a desktop. */
struct DesktopServices
{
    /** Receives the chosen file, or an empty one when the dialog was cancelled. */
    using FileResult = std::function<void (const juce::File&)>;

    /** Opens a page in the default browser; a page that cannot be opened is ignored. */
    static void openInDefaultBrowser (const juce::URL& page);

    /** Shows the chooser's dialog asynchronously with FileBrowserComponent flags and reports the
        result on the message thread. Destroying the chooser first drops the result. */
    static void launchAsync (juce::FileChooser& chooser, int flags, FileResult onResult);

    std::function<void (const juce::URL&)> openUrl = openInDefaultBrowser;
    std::function<void (juce::FileChooser&, int, FileResult)> launchFileChooser = launchAsync;
};
