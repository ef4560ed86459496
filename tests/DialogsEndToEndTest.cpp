// The preset dialogs and the manual link as a user meets them, on a real (virtual) X display.
// tests/dialogs_e2e.sh runs these under xvfb-run; in an ordinary test run they skip.
#include "TestHelpers.h"

#include "core/ParameterStateDocument.h"
#include "ui/ExternalPages.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace
{
// Each test runs only when QV_DIALOG_E2E names its mode ("native" or "framework"); an unset
// variable gives an empty string, which matches neither, so every test skips.
juce::String mode()
{
    const char* m = std::getenv ("QV_DIALOG_E2E");
    return m != nullptr ? juce::String (m) : juce::String();
}

// Runs the message loop in 20 ms slices until done() holds or ms milliseconds pass, then asks
// done() once more, so a condition that turns true in the last slice still counts.
bool waitFor (std::function<bool()> done, int ms = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return done();
}

/** A window over a temporary home, with the desktop left as it is; in the framework's run, its
    file dialogs are the ones shown where no desktop dialog is installed, whatever is installed. */
struct DialogRig
{
    // createTempFile only picks an unused path; the constructor turns it into a directory.
    juce::File home = juce::File::createTempFile ("qvhome");
    std::unique_ptr<HLQuaverraAudioProcessor> processor;
    std::unique_ptr<HLQuaverraAudioProcessorEditor> editor;

    DialogRig()
    {
        home.createDirectory();
        // With HOME on the temporary folder, the preset folder that folder() names lies inside it,
        // and deleting home in the destructor removes every file a test made.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<HLQuaverraAudioProcessor>();
        editor.reset (dynamic_cast<HLQuaverraAudioProcessorEditor*> (processor->createEditor()));
        editor->setVisible (true);
        // In framework mode the editor's chooser hook is swapped for launchOwnDialog, so the
        // dialogs come up as framework components that findDialog can find on the desktop.
        if (mode() == "framework")
            editor->desktop.launchFileChooser = DesktopServices::launchOwnDialog;
    }

    // The editor goes before the processor it was created from; the folder is removed last, once
    // nothing can still write into it.
    ~DialogRig()
    {
        editor.reset();
        processor.reset();
        home.deleteRecursively();
    }

    juce::File folder() const { return home.getChildFile ("Documents/HLQuaverra Presets"); }
    juce::ComboBox& box() { return *dynamic_cast<juce::ComboBox*> (editor->findChildWithID ("presetBox")); }
    juce::String boxText() { return box().getText(); }

    /** The status line's message while it shows, else empty. */
    juce::String status()
    {
        auto* label = dynamic_cast<juce::Label*> (editor->findChildWithID ("statusLabel"));
        // A hidden label counts as no message, so a wait on status().isNotEmpty() fires only once
        // the status line is actually shown.
        return label->isVisible() ? label->getText() : juce::String();
    }

    /** Every file in the documents folder and below, hidden ones included, with its bytes. */
    juce::StringArray files() const
    {
        juce::StringArray found;
        // Each entry is the path relative to home, a space, then the whole file text, so comparing
        // two lists catches any file added, removed or changed.
        for (const auto& f : home.getChildFile ("Documents").findChildFiles (juce::File::findFiles, true))
            found.add (f.getRelativePathFrom (home) + " " + f.loadFileAsString());
        // Sorting (case-sensitive) makes the order independent of how findChildFiles lists the
        // folder, so two snapshots compare equal exactly when their contents match.
        found.sort (false);
        return found;
    }

    // Sets gateMix, writes the full state as a preset file, then puts gateMix back to 0. A later
    // load is therefore visible as gateMix returning to the written value, e.g. writePreset
    // ("Bass.qv2p", 42) and then loading Bass gives 42 again.
    juce::File writePreset (const juce::String& name, float gateMix)
    {
        qvtest::setPlain (*processor, "gateMix", gateMix);
        const auto file = folder().getChildFile (name);
        file.replaceWithText (qv::ParameterStateDocument::toFileText (*processor->apvts.copyState().createXml()));
        qvtest::setPlain (*processor, "gateMix", 0.0f);
        return file;
    }
};

// Depth first: each child is tested before its own children are searched, and the first match in
// child order wins; the default accept takes any T.
template <typename T>
T* findChild (juce::Component& parent, std::function<bool (T&)> accept = [] (T&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child); t != nullptr && accept (*t))
            return t;
        if (auto* t = findChild<T> (*child, accept))
            return t;
    }
    return nullptr;
}

/** The framework's alert on the desktop whose title is given, or null. */
juce::AlertWindow* findAlert (const juce::String& title)
{
    // Only top-level desktop windows are searched, and the match is on the window's component
    // name.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->getName() == title)
                return alert;
    return nullptr;
}

/** Waits for the alert and presses one of its buttons. */
void answerAlert (const juce::String& title, const juce::String& button)
{
    // Any ASSERT failing here returns from this helper only; the caller carries on, but the
    // failure is recorded.
    juce::AlertWindow* alert = nullptr;
    // The assignment inside the lambda keeps the alert that was found, for the button search
    // below.
    ASSERT_TRUE (waitFor ([&] { return (alert = findAlert (title)) != nullptr; })) << title;
    auto* b = findChild<juce::TextButton> (*alert, [&] (juce::TextButton& t) { return t.getButtonText() == button; });
    ASSERT_NE (b, nullptr) << button;
    b->triggerClick();
    // Waiting for the alert to go, and then running the loop 50 ms more, lets the button's
    // follow-up work finish before the caller checks files or the box.
    ASSERT_TRUE (waitFor ([&] { return findAlert (title) == nullptr; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

//==============================================================================
TEST (DialogsEndToEnd, NativeDialogsAndBrowser)
{
    if (mode() != "native")
        GTEST_SKIP() << "run by tests/dialogs_e2e.sh";
    // The log collects what the dialog program answering as zenity was given, one item per line,
    // and the answer file holds the path it hands back; an empty answer acts as a cancel, as the
    // box returning to "Default" shows later.
    const juce::File log (std::getenv ("QV_FAKE_LOG"));
    const juce::File answer (std::getenv ("QV_FAKE_ANSWER"));
    ASSERT_TRUE (juce::FileChooser::isPlatformDialogAvailable()); // the stand-in zenity

    DialogRig rig;
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    const auto bass = rig.writePreset ("Bass.qv2p", 42.0f);

    answer.replaceWithText (bass.getFullPathName());
    rig.editor->showLoadPresetDialog();
    // The log still reports the preset folder as the dialog's cwd, so that start folder reaches
    // the dialog without changing this process's own working directory.
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory); // the host's, untouched
    ASSERT_TRUE (waitFor ([&] { return rig.boxText() == "Bass"; }));
    EXPECT_EQ (qvtest::valueOf (*rig.processor, "gateMix"), 42.0f);

    // Splitting the log into lines lets contains() match whole arguments, such as "--save", rather
    // than substrings.
    auto calls = juce::StringArray::fromLines (log.loadFileAsString().trim());
    EXPECT_TRUE (calls.contains ("zenity"));
    EXPECT_TRUE (calls.contains ("--file-selection"));
    EXPECT_TRUE (calls.contains ("--title=Load Preset"));
    EXPECT_TRUE (calls.contains ("--file-filter=*.qv2p"));
    EXPECT_FALSE (calls.contains ("--save"));
    EXPECT_TRUE (calls.contains ("cwd=" + rig.folder().getFullPathName())); // the start folder
    log.deleteFile();

    // The answer has no extension; the save adds ".qv2p", as the existence check of Groove.qv2p
    // shows.
    answer.replaceWithText (rig.folder().getChildFile ("Groove").getFullPathName());
    rig.editor->showSavePresetDialog();
    ASSERT_TRUE (waitFor ([&] { return rig.boxText() == "Groove"; }));
    EXPECT_TRUE (rig.folder().getChildFile ("Groove.qv2p").existsAsFile());
    calls = juce::StringArray::fromLines (log.loadFileAsString().trim());
    EXPECT_TRUE (calls.contains ("--save"));
    EXPECT_TRUE (calls.contains ("--title=Save Preset"));
    EXPECT_TRUE (calls.contains ("--file-filter=*.qv2p"));
    EXPECT_TRUE (calls.contains ("cwd=" + rig.folder().getFullPathName()));
    // The desktop dialog is not asked to confirm overwrites; the editor asks its own question, as
    // the next test shows with an alert.
    EXPECT_FALSE (calls.contains ("--confirm-overwrite"));
    log.deleteFile();

    // A dialog still open when the window closes: its answer goes nowhere.
    answer.replaceWithText ("");
    // The load dialog is opened from the menu and the editor is destroyed at once; the 300 ms loop
    // gives any reply time to arrive, and gateMix staying at 42 shows it changed nothing.
    rig.editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::loadPresetItem);
    rig.editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (qvtest::valueOf (*rig.processor, "gateMix"), 42.0f);

    // A fresh rig, with its own temporary home, for the manual link, since the first editor is
    // gone.
    DialogRig second;
    second.editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::manualItem);
    // Opening the manual runs the browser program found on PATH, which leaves a "url=" line in the
    // same log.
    ASSERT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("url="); }));
    // Takes the text between "url=" and the end of that line.
    const auto url = log.loadFileAsString().fromFirstOccurrenceOf ("url=", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_EQ (url, qv::ExternalPages::manualPage().toString (true));
    EXPECT_TRUE (url.endsWith ("Resources/QuaverraManual.html"));
}


TEST (DialogsEndToEnd, NativeDialogsAskBeforeReplacingAndSayWhy)
{
    if (mode() != "native")
        GTEST_SKIP() << "run by tests/dialogs_e2e.sh";
    const juce::File log (std::getenv ("QV_FAKE_LOG"));
    const juce::File answer (std::getenv ("QV_FAKE_ANSWER"));

    DialogRig rig;
    const auto bass = rig.writePreset ("Bass.qv2p", 42.0f);
    const auto notes = rig.folder().getChildFile ("Notes.qv2p");
    ASSERT_TRUE (notes.replaceWithText ("my favourite settings"));
    // Counts the log lines that are exactly "zenity", one per dialog launched.
    const auto zenityCalls = [&]
    {
        const auto lines = juce::StringArray::fromLines (log.loadFileAsString());
        return (int) std::count (lines.begin(), lines.end(), juce::String ("zenity"));
    };
    // Starts from an empty log, so the count begins at zero.
    log.deleteFile();

    // Cancelled from the box, then chosen again from the box at once.
    answer.replaceWithText ("");
    // A synchronous notification runs the box's handler before this call returns; with an empty
    // answer the dialog is cancelled and the box must fall back to "Default".
    rig.box().setSelectedId (1, juce::sendNotificationSync);
    ASSERT_TRUE (waitFor ([&] { return zenityCalls() == 1 && rig.boxText() == "Default"; }));
    answer.replaceWithText (notes.getFullPathName());
    // Choosing the same item again must launch a second dialog (count 2 below), even though the
    // box already reverted to "Default".
    rig.box().setSelectedId (1, juce::sendNotificationSync);
    ASSERT_TRUE (waitFor ([&] { return rig.status().isNotEmpty(); }));
    EXPECT_EQ (zenityCalls(), 2);
    // Notes.qv2p has the right extension but plain text inside, so the load is refused with this
    // reason and gateMix stays 0.
    EXPECT_EQ (rig.status(), "Not loaded: that file is not a Quaverra preset.");
    EXPECT_EQ (rig.boxText(), "Default");
    EXPECT_EQ (qvtest::valueOf (*rig.processor, "gateMix"), 0.0f);

    // An answer of blanks comes back as the folder itself.
    const auto before = rig.files();
    // The answer is the folder followed by a slash and three blanks; the save must refuse it,
    // write nothing, not save a file named after the folder beside it, and keep the preset folder
    // unchanged.
    answer.replaceWithText (rig.folder().getFullPathName() + "/   ");
    rig.editor->showSavePresetDialog();
    ASSERT_TRUE (waitFor ([&] { return rig.status() == "Not saved: please type a name for the preset."; }));
    EXPECT_EQ (rig.files(), before);
    EXPECT_FALSE (rig.folder().getSiblingFile ("HLQuaverra Presets.qv2p").exists());
    EXPECT_EQ (rig.boxText(), "Default");
    EXPECT_EQ (rig.editor->getPresetManager()->getPresetFolder(), rig.folder());

    // The existing file itself: asked, cancelled, asked again and replaced.
    qvtest::setPlain (*rig.processor, "gateMix", 24.0f);
    answer.replaceWithText (bass.getFullPathName());
    rig.editor->showSavePresetDialog();
    answerAlert ("Replace 'Bass.qv2p'?", "Cancel");
    // After Cancel every file, Bass.qv2p included, is byte for byte as before.
    EXPECT_EQ (rig.files(), before);
    EXPECT_EQ (rig.boxText(), "Default");

    // The answer file still names Bass.qv2p, so this second dialog returns the same file and the
    // question is asked again.
    rig.editor->showSavePresetDialog();
    answerAlert ("Replace 'Bass.qv2p'?", "Replace");
    ASSERT_TRUE (waitFor ([&] { return rig.boxText() == "Bass"; }));
    EXPECT_TRUE (bass.loadFileAsString().contains ("<PARAM id=\"gateMix\" value=\"24.0\"/>"));
    // The replace rewrites the existing file, so the number of files is unchanged.
    EXPECT_EQ (rig.files().size(), before.size());
}

//==============================================================================
juce::Component* findDialog (const juce::String& title)
{
    // Same search as findAlert, but for the framework's file chooser window.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)))
            if (box->getName() == title)
                return box;
    return nullptr;
}

/** Types a file name into the framework's dialog and presses its action button. */
void choose (juce::Component& dialog, const juce::String& fileName, const juce::String& verb)
{
    auto* browser = findChild<juce::FileBrowserComponent> (dialog);
    ASSERT_NE (browser, nullptr);
    // The name goes straight into the browser's file name field, as if typed.
    browser->setFileName (fileName);
    auto* button = findChild<juce::TextButton> (dialog, [&] (juce::TextButton& b) { return b.getButtonText() == verb; });
    ASSERT_NE (button, nullptr);
    // The action button can start greyed until the browser takes the typed name; it is given up to
    // 2 s to enable.
    ASSERT_TRUE (waitFor ([&] { return button->isEnabled(); }, 2000));
    button->triggerClick();
}

TEST (DialogsEndToEnd, FrameworkDialogs)
{
    if (mode() != "framework")
        GTEST_SKIP() << "run by tests/dialogs_e2e.sh";

    DialogRig rig;
    rig.writePreset ("Bass.qv2p", 42.0f);

    rig.editor->showLoadPresetDialog();
    juce::Component* dialog = nullptr;
    ASSERT_TRUE (waitFor ([&] { return (dialog = findDialog ("Load Preset")) != nullptr; }));
    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    // The dialog opens on the preset folder and offers only files matching *.qv2p.
    EXPECT_EQ (browser->getRoot(), rig.folder());
    EXPECT_TRUE (browser->isFileSuitable (rig.folder().getChildFile ("Bass.qv2p")));
    EXPECT_FALSE (browser->isFileSuitable (rig.folder().getChildFile ("Bass.xml")));
    choose (*dialog, "Bass.qv2p", "Open");
    ASSERT_TRUE (waitFor ([&] { return rig.boxText() == "Bass"; }));
    EXPECT_EQ (qvtest::valueOf (*rig.processor, "gateMix"), 42.0f);

    rig.editor->showSavePresetDialog();
    ASSERT_TRUE (waitFor ([&] { return (dialog = findDialog ("Save Preset")) != nullptr; }));
    choose (*dialog, "Groove", "Save");
    ASSERT_TRUE (waitFor ([&] { return rig.boxText() == "Groove"; }));
    EXPECT_TRUE (rig.folder().getChildFile ("Groove.qv2p").existsAsFile());

    // A dot inside the typed name stays, and the preset whose name it shares up to that dot is
    // left as it was.
    const auto neighbour = rig.writePreset ("Kick v1.qv2p", 17.0f);
    const auto neighbourText = neighbour.loadFileAsString();
    rig.editor->showSavePresetDialog();
    ASSERT_TRUE (waitFor ([&] { return (dialog = findDialog ("Save Preset")) != nullptr; }));
    // "Kick v1.2" must save as "Kick v1.2.qv2p": the ".2" is not read as an extension to replace,
    // and "Kick v1.qv2p" is left alone.
    choose (*dialog, "Kick v1.2", "Save");
    ASSERT_TRUE (waitFor ([&] { return rig.boxText() == "Kick v1.2"; }));
    EXPECT_TRUE (rig.folder().getChildFile ("Kick v1.2.qv2p").existsAsFile());
    EXPECT_EQ (neighbour.loadFileAsString(), neighbourText);

    // Closing the window closes its dialog; nothing arrives later.
    rig.editor->showLoadPresetDialog();
    ASSERT_TRUE (waitFor ([&] { return findDialog ("Load Preset") != nullptr; }));
    rig.editor.reset();
    // Destroying the editor must take its open dialog down within 2 s; the extra 200 ms loop gives
    // any late callback a chance to act, and none should.
    EXPECT_TRUE (waitFor ([&] { return findDialog ("Load Preset") == nullptr; }, 2000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}

// The dialog shown without a desktop dialog looks as the framework's own chooser shows it, pixel
// for pixel, in load and save mode.
TEST (DialogsEndToEnd, FrameworkDialogsLookAsTheFrameworksOwn)
{
    if (mode() != "framework")
        GTEST_SKIP() << "run by tests/dialogs_e2e.sh";

    DialogRig rig;
    rig.writePreset ("Bass.qv2p", 42.0f);
    // Waits for the titled dialog, allows 300 ms for the folder listing to fill, then records its
    // bounds and a picture of it; if no dialog appears it returns an invalid image, so the later
    // validity check fails instead of dereferencing null.
    const auto snapshot = [] (const juce::String& title, juce::Rectangle<int>& bounds)
    {
        juce::Component* dialog = nullptr;
        EXPECT_TRUE (waitFor ([&] { return (dialog = findDialog (title)) != nullptr; }));
        if (dialog == nullptr)
            return juce::Image();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300); // the folder listed
        bounds = dialog->getBounds();
        return dialog->createComponentSnapshot (dialog->getLocalBounds());
    };

    for (const auto loading : { true, false })
    {
        const juce::String title = loading ? "Load Preset" : "Save Preset";
        SCOPED_TRACE (title);
        // Both launches get the same flags: file selection plus open or save mode.
        const int flags = juce::FileBrowserComponent::canSelectFiles
                          | (loading ? juce::FileBrowserComponent::openMode : juce::FileBrowserComponent::saveMode);

        juce::Rectangle<int> frameworkBounds, ownBounds;
        juce::Image framework, own;
        {
            // The chooser is destroyed at the end of this block, which closes its dialog; the wait
            // below makes sure the next findDialog cannot return that old window.
            juce::FileChooser chooser (title, rig.folder(), "*.qv2p", false);
            chooser.launchAsync (flags, [] (const juce::FileChooser&) {});
            framework = snapshot (title, frameworkBounds);
        }
        ASSERT_TRUE (waitFor ([&] { return findDialog (title) == nullptr; }, 2000));
        {
            // Same title, folder, pattern and flags as the framework chooser above.
            DesktopServices::FileDialog dialog (title, rig.folder(), "*.qv2p", flags);
            DesktopServices::launchOwnDialog (dialog, [] (const juce::File&) {});
            own = snapshot (title, ownBounds);
        }
        ASSERT_TRUE (framework.isValid() && own.isValid());
        EXPECT_EQ (ownBounds, frameworkBounds);
        // Every pixel must match; the count runs over the framework image, whose size equals the
        // own dialog's when the bounds agree.
        int differing = 0;
        for (int y = 0; y < framework.getHeight(); ++y)
            for (int x = 0; x < framework.getWidth(); ++x)
                differing += framework.getPixelAt (x, y) != own.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

TEST (DialogsEndToEnd, FrameworkDialogsAskBeforeReplacingAndSayWhy)
{
    if (mode() != "framework")
        GTEST_SKIP() << "run by tests/dialogs_e2e.sh";

    DialogRig rig;
    const auto kick = rig.writePreset ("Kick.qv2p", 42.0f);
    const auto notes = rig.folder().getChildFile ("Notes.qv2p");
    ASSERT_TRUE (notes.replaceWithText ("my favourite settings"));

    // Cancelled from the box, then chosen again from the box at once.
    juce::Component* dialog = nullptr;
    // Item 1 opens the framework's load dialog; pressing its Cancel must close it and bring the
    // box back to "Default".
    rig.box().setSelectedId (1, juce::sendNotificationSync);
    ASSERT_TRUE (waitFor ([&] { return (dialog = findDialog ("Load Preset")) != nullptr; }));
    auto* cancel = findChild<juce::TextButton> (*dialog, [] (juce::TextButton& b) { return b.getButtonText() == "Cancel"; });
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    ASSERT_TRUE (waitFor ([&] { return findDialog ("Load Preset") == nullptr && rig.boxText() == "Default"; }));
    rig.box().setSelectedId (1, juce::sendNotificationSync);
    ASSERT_TRUE (waitFor ([&] { return (dialog = findDialog ("Load Preset")) != nullptr; }));
    // Notes.qv2p passes the *.qv2p filter but holds plain text, so the load is refused with the
    // reason below.
    choose (*dialog, "Notes.qv2p", "Open");
    ASSERT_TRUE (waitFor ([&] { return rig.status().isNotEmpty(); }));
    EXPECT_EQ (rig.status(), "Not loaded: that file is not a Quaverra preset.");
    EXPECT_EQ (rig.boxText(), "Default");

    // "Kick" typed while "Kick.qv2p" exists: asked, cancelled, asked again and replaced.
    const auto before = rig.files();
    qvtest::setPlain (*rig.processor, "gateMix", 24.0f);
    // Two rounds of the same save: Cancel must leave every file and the box as they were, then
    // Replace goes through.
    for (const auto* reply : { "Cancel", "Replace" })
    {
        rig.editor->showSavePresetDialog();
        ASSERT_TRUE (waitFor ([&] { return (dialog = findDialog ("Save Preset")) != nullptr; }));
        choose (*dialog, "Kick", "Save");
        // "Kick" is asked about as "Kick.qv2p", the file the added extension would overwrite.
        answerAlert ("Replace 'Kick.qv2p'?", reply);
        if (juce::String (reply) == "Cancel")
        {
            EXPECT_EQ (rig.files(), before);
            EXPECT_EQ (rig.boxText(), "Default");
        }
    }
    ASSERT_TRUE (waitFor ([&] { return rig.boxText() == "Kick"; }));
    EXPECT_TRUE (kick.loadFileAsString().contains ("<PARAM id=\"gateMix\" value=\"24.0\"/>"));
    // The replace rewrites Kick.qv2p in place, adding no file.
    EXPECT_EQ (rig.files().size(), before.size());

    // The longest name the file system takes saves; one byte more says why and leaves nothing.
    const auto longest = juce::String::repeatedString ("n", 250);
    rig.editor->showSavePresetDialog();
    ASSERT_TRUE (waitFor ([&] { return (dialog = findDialog ("Save Preset")) != nullptr; }));
    choose (*dialog, longest, "Save");
    ASSERT_TRUE (waitFor ([&] { return rig.boxText() == longest; }));
    EXPECT_TRUE (rig.folder().getChildFile (longest + ".qv2p").existsAsFile());

    const auto saved = rig.files();
    rig.editor->showSavePresetDialog();
    ASSERT_TRUE (waitFor ([&] { return (dialog = findDialog ("Save Preset")) != nullptr; }));
    choose (*dialog, longest + "n", "Save");
    ASSERT_TRUE (waitFor ([&] { return rig.status() == "Not saved: the name is too long."; }));
    EXPECT_EQ (rig.files(), saved);
    // The refused save leaves the box on the last name that saved.
    EXPECT_EQ (rig.boxText(), longest);

    // Closing the window closes its question; nothing is written later.
    qvtest::setPlain (*rig.processor, "gateMix", 66.0f);
    rig.editor->showSavePresetDialog();
    ASSERT_TRUE (waitFor ([&] { return (dialog = findDialog ("Save Preset")) != nullptr; }));
    choose (*dialog, "Kick", "Save");
    ASSERT_TRUE (waitFor ([&] { return findAlert ("Replace 'Kick.qv2p'?") != nullptr; }));
    rig.editor.reset();
    EXPECT_TRUE (waitFor ([&] { return findAlert ("Replace 'Kick.qv2p'?") == nullptr; }, 2000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_TRUE (kick.loadFileAsString().contains ("<PARAM id=\"gateMix\" value=\"24.0\"/>"));
}

TEST (DialogsEndToEnd, NamesStartingWithATildeSaveIntoTheChosenFolder)
{
    if (mode() != "native" && mode() != "framework")
        GTEST_SKIP() << "run by tests/dialogs_e2e.sh";

    DialogRig rig;
    ASSERT_TRUE (rig.folder().createDirectory());
    // Joins folder and name as one string, so the name, tilde included, stays the last part of the
    // path exactly as typed.
    const auto inFolder = [&] (const juce::String& name) { return juce::File (rig.folder().getFullPathName() + "/" + name); };

    // The dialog answered with the name typed into the folder it shows.
    const auto saveAs = [&] (const juce::String& name)
    {
        // Native mode answers through the answer file with the full path in the folder; framework
        // mode types the name into the dialog.
        if (mode() == "native")
        {
            juce::File (std::getenv ("QV_FAKE_ANSWER")).replaceWithText (inFolder (name).getFullPathName());
            rig.editor->showSavePresetDialog();
            return;
        }
        juce::Component* dialog = nullptr;
        rig.editor->showSavePresetDialog();
        ASSERT_TRUE (waitFor ([&] { return (dialog = findDialog ("Save Preset")) != nullptr; }));
        choose (*dialog, name, "Save");
    };

    // The framework's own dialog will not take "~" or "~root" at all: it reads them as existing
    // folders and keeps its Save button greyed.
    const auto names = mode() == "native" ? juce::StringArray { "~Pad", "~", "~root", "~Lead.qv2p" }
                                          : juce::StringArray { "~Pad", "~Lead.qv2p" };
    // Read as a home folder of a user that does not exist, a name landed at the top of the file
    // system (where root may write).
    const auto strayFile = [] (const juce::String& preset) { return juce::File ("/" + preset + ".qv2p"); };
    // A file already at the top of the file system would make the checks below meaningless, so the
    // test stops before saving anything.
    for (const auto& name : names)
        ASSERT_FALSE (strayFile (name.upToLastOccurrenceOf (".qv2p", false, false)).exists()) << "left by another run";
    // A failing run takes away what it left there.
    const juce::ScopeGuard removeStrays { [&]
    {
        for (const auto& name : names)
            strayFile (name.upToLastOccurrenceOf (".qv2p", false, false)).deleteFile();
    } };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        // The expected preset name drops a trailing ".qv2p": "~Lead.qv2p" gives "~Lead", while "~"
        // and "~root" stay as they are.
        const auto preset = name.upToLastOccurrenceOf (".qv2p", false, false);
        saveAs (name);
        // Waits for either success (the box shows the name) or a status message, then requires
        // that no message appeared.
        ASSERT_TRUE (waitFor ([&] { return rig.boxText() == preset || rig.status().isNotEmpty(); }));
        EXPECT_EQ (rig.status(), "");
        EXPECT_TRUE (inFolder (preset + ".qv2p").existsAsFile());
        EXPECT_FALSE (strayFile (preset).exists());
    }
    // Exactly one file per name ends up in the documents folder, and no other.
    EXPECT_EQ (rig.files().size(), names.size());

    // Saving over "~Pad.qv2p" asks about that file first.
    const auto pad = inFolder ("~Pad.qv2p");
    const auto kept = pad.loadFileAsString();
    qvtest::setPlain (*rig.processor, "gateMix", 55.0f);
    // Saving over "~Pad" must ask about "~Pad.qv2p" in the chosen folder; Cancel keeps its text,
    // Replace writes gateMix 55.
    saveAs ("~Pad");
    answerAlert ("Replace '~Pad.qv2p'?", "Cancel");
    EXPECT_EQ (pad.loadFileAsString(), kept);
    saveAs ("~Pad");
    answerAlert ("Replace '~Pad.qv2p'?", "Replace");
    ASSERT_TRUE (waitFor ([&] { return pad.loadFileAsString().contains ("<PARAM id=\"gateMix\" value=\"55.0\"/>"); }));
    EXPECT_EQ (rig.files().size(), names.size());
    EXPECT_FALSE (strayFile ("~Pad").exists());
    // In framework mode the log file must not exist at all, since no desktop dialog program should
    // have been started.
    if (const char* log = std::getenv ("QV_FAKE_LOG"); mode() == "framework" && log != nullptr)
    {
        EXPECT_FALSE (juce::File (log).exists()) << "the desktop's dialog was asked";
    }
}
} // namespace
