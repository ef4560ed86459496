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

    /** Opens a page in the default browser; a page that cannot be opened is ignored. */
    static void openInDefaultBrowser (const juce::URL& page);

    /** Shows the chooser's dialog asynchronously with FileBrowserComponent flags and reports the
        result on the message thread. Destroying the chooser first drops the result. */
    static void launchAsync (juce::FileChooser& chooser, int flags, FileResult onResult);

    /** Shows the question (title, message, two buttons) in the framework's alert, placed over the
        window, without waiting, and reports the answer on the message thread. Returns the alert:
        the framework deletes it once answered; deleting it first closes it as its second button
        does. */
    static juce::Component* askAsync (juce::Component& window, const juce::MessageBoxOptions& question, Answer onAnswer);

    std::function<void (const juce::URL&)> openUrl = openInDefaultBrowser;
    std::function<void (juce::FileChooser&, int, FileResult)> launchFileChooser = launchAsync;
    std::function<juce::Component* (juce::Component&, const juce::MessageBoxOptions&, Answer)> ask = askAsync;

private:
    /** The folder a dialog showed and the file name typed into it, as it closed. */
    struct TypedName
    {
        juce::File folder;
        juce::String name;

        /** A bare name starting with "~", which the framework would read as a home folder. */
        bool startsWithTilde() const { return name.startsWithChar ('~') && ! name.containsChar ('/') && folder != juce::File(); }
    };

    static void watchTypedName (const std::shared_ptr<TypedName>& typed);
};
