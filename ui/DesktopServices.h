#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** How the window reaches the desktop: opening a web page, showing a file dialog and asking a
    question. All are replaceable functions, so the window's handlers can be driven without a
    desktop. */
struct DesktopServices
{
    /** Receives the chosen file, or an empty one when the dialog was cancelled. */
    using FileResult = std::function<void (const juce::File&)>;
    /** Receives true when the question was answered with its first button. */
    using Answer = std::function<void (bool)>;

    /** A file dialog: what it shows and, once launched, the open dialog. Destroying it closes
        the dialog and drops its result. */
    class FileDialog
    {
    public:
        /** flags are FileBrowserComponent flags; filters are wildcards such as "*.qv2p". */
        FileDialog (const juce::String& title, const juce::File& start, const juce::String& filters, int flags);
        ~FileDialog();

        const juce::String title;
        const juce::File start;
        const juce::String filters;
        const int flags;

    private:
        friend struct DesktopServices;
        class OwnDialog;
        std::unique_ptr<juce::FileChooser> desktopChooser;
        std::unique_ptr<OwnDialog> ownDialog;

        JUCE_DECLARE_NON_COPYABLE (FileDialog)
    };

    /** Opens a page in the default browser; a page that cannot be opened is ignored. */
    static void openInDefaultBrowser (const juce::URL& page);

    /** Shows the desktop's file dialog (zenity or kdialog) asynchronously, or the framework's own
        one (launchOwnDialog) when neither is installed, and reports the result on the message
        thread. */
    static void launchAsync (FileDialog& dialog, FileResult onResult);

    /** Shows a dialog built from the framework's file browser, as its own chooser builds one
        when no desktop dialog is found, asynchronously. The name typed into it is read in the
        folder it shows: a bare name starting with "~" is a file of that name there. */
    static void launchOwnDialog (FileDialog& dialog, FileResult onResult);

    /** Shows the question (title, message, two buttons) in the framework's alert, placed over the
        window, without waiting, and reports the answer on the message thread. Returns the alert:
        the framework deletes it once answered; deleting it first closes it as its second button
        does. */
    static juce::Component* askAsync (juce::Component& window, const juce::MessageBoxOptions& question, Answer onAnswer);

    std::function<void (const juce::URL&)> openUrl = openInDefaultBrowser;
    std::function<void (FileDialog&, FileResult)> launchFileChooser = launchAsync;
    std::function<juce::Component* (juce::Component&, const juce::MessageBoxOptions&, Answer)> ask = askAsync;
};
