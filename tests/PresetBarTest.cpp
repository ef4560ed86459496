/*
 * Tests the editor's preset bar, burger menu and effect popup against a real processor, with HOME
 * pointed at a temporary folder and the editor's desktop services replaced by recorders. SetUp
 * redirects HOME and then opens the window. openWindow swaps in hooks that record opened pages,
 * dialog flags and questions, and keep each dialog's result or question's answer as a pending
 * callback. Tests drive the bar through its buttons, box and menu, then resolve what is pending
 * with answer or reply. Each step ends with pump so that posted messages have run before the
 * checks. TearDown closes the window before HOME is restored and the folder deleted.
 */
#include "TestHelpers.h"
#include "UiTestHelpers.h"

#include "core/ParameterStateDocument.h"
#include "params/ParameterIds.h"
#include "ui/ExternalPages.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <iterator>

#include <unistd.h>
#include <optional>
#include <string>

namespace
{
using qvtest::setPlain;
using qvtest::allValues;
using qvtest::valueOf;

// Runs the message loop for the given milliseconds, so results the editor posts, such as dialog
// outcomes and label changes, have taken effect before a test checks them.
void pump (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Serialises the processor's current parameters as a preset file's text; a root other than
// "PARAMETERS" builds a file with the wrong root element.
juce::String stateText (HLQuaverraAudioProcessor& p, const juce::String& root = "PARAMETERS")
{
    auto xml = p.apvts.copyState().createXml();
    // The state tree's own tag is replaced, so the root written is always the one asked for.
    xml->setTagName (root);
    return qv::ParameterStateDocument::toFileText (*xml);
}

/** A window on a processor, with its documents folder in a temporary home and its desktop
    replaced: pages are recorded and file dialogs answered by the test. */
class PresetBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept in an optional so that TearDown can tell an unset HOME, which it unsets again, from
        // one to restore.
        if (const char* h = std::getenv ("HOME"))
            oldHome = h;
        // createTempFile only picks an unused path; createDirectory then turns that path into the
        // home folder.
        home = juce::File::createTempFile ("qvhome");
        ASSERT_TRUE (home.createDirectory());
        // Set before openWindow, so the editor is created with HOME already pointing at the
        // temporary folder that folder() expects.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        openWindow();
    }

    void TearDown() override
    {
        // The window goes first, while HOME still points at the temporary home, and only then is
        // that folder deleted.
        editor.reset();
        if (oldHome)
            setenv ("HOME", oldHome->c_str(), 1);
        else
            unsetenv ("HOME");
        home.deleteRecursively();
    }

    void openWindow()
    {
        // createEditor hands back a raw pointer that the unique_ptr now owns; the cast yields null
        // for any other editor type, which the next assertion catches.
        editor.reset (dynamic_cast<HLQuaverraAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        // Shown on purpose: HiddenWindowIgnoresTheMenu checks that a hidden window ignores menu
        // choices.
        editor->setVisible (true);
        // Pages are recorded as text instead of being opened.
        editor->desktop.openUrl = [this] (const juce::URL& page) { pages.add (page.toString (true)); };
        // Records the dialog's flags and keeps its result callback; the dialog counts as open
        // until answer() calls that callback.
        editor->desktop.launchFileChooser = [this] (DesktopServices::FileDialog& dialog, DesktopServices::FileResult result)
        {
            dialogFlags.add (dialog.flags);
            pendingDialog = std::move (result);
        };
        // Records each question as "Title [First|Second]" from its first two buttons and keeps the
        // answer callback; no real message box is created, hence the nullptr.
        editor->desktop.ask = [this] (juce::Component&, const juce::MessageBoxOptions& question, DesktopServices::Answer a)
        {
            questions.add (question.getTitle() + " [" + question.getButtonText (0) + "|" + question.getButtonText (1) + "]");
            pendingAnswer = std::move (a);
            return nullptr;
        };
        // Lets anything the new window posted at start-up run before a test begins.
        pump();
    }

    /** Answers the open question: true for its first button. */
    void reply (bool replace)
    {
        // Fails the test if no question is open.
        ASSERT_TRUE (pendingAnswer != nullptr);
        // The callback is moved out and the member cleared before it runs, so a new question
        // raised while answering is not wiped afterwards.
        auto a = std::move (pendingAnswer);
        pendingAnswer = nullptr;
        a (replace);
        pump();
    }

    /** Opens the save dialog from its button and answers it. */
    void saveAs (const juce::File& file)
    {
        // Goes through the real button, and the pump lets the click open the dialog before it is
        // answered.
        dynamic_cast<juce::Button*> (editor->findChildWithID ("savePresetButton"))->triggerClick();
        pump();
        answer (file);
    }

    /** The status line's message while it shows, else empty. */
    juce::String status()
    {
        // A hidden label counts as no message, so tests compare against an empty string.
        auto* label = dynamic_cast<juce::Label*> (editor->findChildWithID ("statusLabel"));
        return label->isVisible() ? label->getText() : juce::String();
    }

    /** Every entry of a folder, hidden ones included, with its size. */
    static juce::StringArray entries (const juce::File& dir)
    {
        juce::StringArray found;
        // Directories end in "/" and files carry their size, so a changed file under an unchanged
        // name still shows up as a difference.
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false))
            found.add (f.getFileName() + (f.isDirectory() ? "/" : " " + juce::String (f.getSize())));
        // Sorted case-sensitively, so that two listings compare regardless of the order the file
        // system returns.
        found.sort (false);
        return found;
    }

    /** Closes the open dialog with a file (an empty one: cancelled). */
    void answer (const juce::File& file)
    {
        // Fails the test if no dialog is open; the result is then taken out and the member cleared
        // before the call, as in reply.
        ASSERT_TRUE (pendingDialog != nullptr);
        auto result = std::move (pendingDialog);
        pendingDialog = nullptr;
        result (file);
        pump();
    }

    // Found by component ID; these lookups assume the editor keeps those IDs.
    juce::ComboBox& box() { return *dynamic_cast<juce::ComboBox*> (editor->findChildWithID ("presetBox")); }
    // The preset folder the tests expect under the temporary home's Documents folder.
    juce::File folder() const { return home.getChildFile ("Documents").getChildFile ("HLQuaverra Presets"); }

    // Empty when HOME was unset at the start of the test.
    std::optional<std::string> oldHome;
    juce::File home;
    HLQuaverraAudioProcessor processor;
    std::unique_ptr<HLQuaverraAudioProcessorEditor> editor;
    juce::StringArray pages;
    juce::Array<int> dialogFlags;
    // At most one open dialog is kept; nullptr means none.
    DesktopServices::FileResult pendingDialog;
    juce::StringArray questions;
    // At most one open question is kept; nullptr means none.
    DesktopServices::Answer pendingAnswer;
};

// The flags a load dialog must be opened with, compared against dialogFlags.
constexpr int loadFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
// The flags a save dialog must be opened with.
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;

//==============================================================================
TEST_F (PresetBar, StepsThroughTheFactoryPresetsWithoutWrapping)
{
    // A new window shows "Default" with no item selected, id 0.
    EXPECT_EQ (box().getText(), "Default");
    EXPECT_EQ (box().getSelectedId(), 0);
    // Item id 1 opens the load dialog (see LoadShowsTheFilesName) and id n+1 holds factory preset
    // n, so 111 items end at "110-Simple Bitcrush".
    EXPECT_EQ (box().getNumItems(), 111);

    // From Default, the next step loads the first factory preset, id 2, while currentPresetIndex
    // counts from zero.
    editor->loadNextPresetStep();
    EXPECT_EQ (box().getText(), "1-Classic Eighths");
    EXPECT_EQ (box().getSelectedId(), 2);
    EXPECT_EQ (valueOf (processor, qv::ParamID::currentPresetIndex), 0.0f);

    const auto loaded = allValues (processor);
    // A step back from the first preset shows "Default" but keeps the loaded values; a further
    // step back stays at "Default".
    editor->loadPreviousPresetStep();
    EXPECT_EQ (box().getText(), "Default");
    EXPECT_EQ (allValues (processor), loaded);
    editor->loadPreviousPresetStep();
    EXPECT_EQ (box().getText(), "Default");

    // From the last preset, a step forward shows "Default" with values kept, and the next step
    // starts again at "1-Classic Eighths".
    box().setSelectedId (111, juce::sendNotificationSync);
    EXPECT_EQ (box().getText(), "110-Simple Bitcrush");
    const auto last = allValues (processor);
    editor->loadNextPresetStep();
    EXPECT_EQ (box().getText(), "Default");
    EXPECT_EQ (allValues (processor), last);
    editor->loadNextPresetStep();
    EXPECT_EQ (box().getText(), "1-Classic Eighths");
}

TEST_F (PresetBar, PickedPresetTurnsThePage)
{
    // With id = preset number + 1, id 21 is preset 20.
    box().setSelectedId (2 + 19, juce::sendNotificationSync); // "20-Gate + LP Sweep" lives on page 2
    EXPECT_EQ (box().getText(), "20-Gate + LP Sweep");
    // The page change is checked only after the pump lets the selection's posted work run.
    pump();
    EXPECT_EQ (valueOf (processor, qv::ParamID::pageNum), 2.0f);
    editor->openFxModulePopup (0);
    EXPECT_EQ (editor->getFxModulePopup()->getTitle(), "LO PASS");
}

TEST_F (PresetBar, ResetPutsEveryParameterToItsDefault)
{
    // Loads preset 6 (id 7), so that after the reset the next step can show it is remembered.
    box().setSelectedId (2 + 5, juce::sendNotificationSync);
    // Sets each parameter to 0.05 + 0.9 * ((i * 37) % 101) / 100, a spread inside 0.05..0.95; for
    // i = 1 that is 0.05 + 0.9 * 0.37 = 0.383.
    for (int i = 0; i < qv::numParameters; ++i)
        processor.apvts.getParameter (qv::parameterSpecs[(size_t) i].id)->setValueNotifyingHost (0.05f + 0.9f * (float) ((i * 37) % 101) / 100.0f);

    editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::resetItem);
    int atDefault = 0;
    for (auto* p : processor.getParameters())
        atDefault += p->getValue() == p->getDefaultValue() ? 1 : 0;
    // Counts the parameters equal to their defaults after the reset; pageNum must read 1 and
    // currentPresetIndex -1.
    EXPECT_EQ (atDefault, 278);
    EXPECT_EQ (valueOf (processor, qv::ParamID::pageNum), 1.0f);
    EXPECT_EQ (valueOf (processor, qv::ParamID::currentPresetIndex), -1.0f);
    // The box text is checked only after the pump, since the reset's display change comes through
    // messages.
    pump();
    EXPECT_EQ (box().getText(), "Default");

    // Stepping goes on from the preset loaded before the reset.
    editor->loadNextPresetStep();
    // Preset 6 was loaded before the reset, so the next step gives preset 7 rather than the first
    // preset.
    EXPECT_EQ (box().getText(), "7-EDM Synth Intro");
}

TEST_F (PresetBar, SaveWritesAPresetFileUnderTheChosenName)
{
    // Saving from the menu opens exactly one dialog, in save mode.
    editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::savePresetItem);
    ASSERT_EQ (dialogFlags.size(), 1);
    EXPECT_EQ (dialogFlags[0], saveFlags);
    // A name typed without an extension gets ".qv2p" on disk, while the box shows the bare name.
    answer (folder().getChildFile ("Groove"));
    EXPECT_TRUE (folder().getChildFile ("Groove.qv2p").existsAsFile());
    EXPECT_EQ (box().getText(), "Groove");

    // A second save into another folder keeps ".old" as part of the name, appends ".qv2p", and
    // moves the manager's folder to that folder.
    const auto elsewhere = home.getChildFile ("sets");
    ASSERT_TRUE (elsewhere.createDirectory());
    dynamic_cast<juce::Button*> (editor->findChildWithID ("savePresetButton"))->triggerClick();
    pump();
    answer (elsewhere.getChildFile ("Live Set.old"));
    EXPECT_TRUE (elsewhere.getChildFile ("Live Set.old.qv2p").existsAsFile());
    EXPECT_FALSE (elsewhere.getChildFile ("Live Set.old").exists());
    EXPECT_EQ (box().getText(), "Live Set.old");
    EXPECT_EQ (editor->getPresetManager()->getPresetFolder(), elsewhere);
}

TEST_F (PresetBar, SaveKeepsEveryDotOfTheChosenNameAndLeavesOtherFilesAlone)
{
    // Files already in the folder that a name losing its tail would overwrite.
    const juce::StringArray neighbours { "Kick v1.qv2p", "a.b.qv2p", "Kick", "a.b.c" };
    for (const auto& name : neighbours)
        ASSERT_TRUE (folder().getChildFile (name).replaceWithText ("kept: " + name));

    struct Case
    {
        const char* chosen;
        const char* written;
        const char* shown;
    };
    auto& saveButton = *dynamic_cast<juce::Button*> (editor->findChildWithID ("savePresetButton"));
    auto expected = neighbours;
    // Raised for each case, so that the value found in each file shows it came from that save.
    float gateMix = 10.0f;
    // "Kick.QV2P" already ends in the extension in another case, so it is written as it stands and
    // the box drops that extension; it sits beside "Kick.qv2p" as a separate file.
    for (const auto& c : { Case { "Kick", "Kick.qv2p", "Kick" }, Case { "Kick v1.2", "Kick v1.2.qv2p", "Kick v1.2" },
                           Case { "Kick.QV2P", "Kick.QV2P", "Kick" }, Case { "a.b.c", "a.b.c.qv2p", "a.b.c" } })
    {
        SCOPED_TRACE (c.chosen);
        gateMix += 10.0f;
        setPlain (processor, "gateMix", gateMix);
        saveButton.triggerClick();
        pump();
        answer (folder().getChildFile (c.chosen));
        expected.add (c.written);
        // juce::String (gateMix, 1) renders one decimal, for example "20.0" on the first pass.
        EXPECT_TRUE (folder().getChildFile (c.written).loadFileAsString().contains (
            "<PARAM id=\"gateMix\" value=\"" + juce::String (gateMix, 1) + "\"/>"));
        EXPECT_EQ (box().getText(), c.shown);
    }

    // The folder must hold exactly the neighbours plus the four written files, nothing more.
    juce::StringArray found;
    for (const auto& f : folder().findChildFiles (juce::File::findFiles, false))
        found.add (f.getFileName());
    found.sort (false);
    expected.sort (false);
    EXPECT_EQ (found.joinIntoString (" | "), expected.joinIntoString (" | "));
    // Each neighbour still holds the text it was created with.
    for (const auto& name : neighbours)
        EXPECT_EQ (folder().getChildFile (name).loadFileAsString(), "kept: " + name);
}

TEST_F (PresetBar, LoadShowsTheFilesName)
{
    setPlain (processor, "gateMix", 42.0f);
    // Upper-case extension: the box must still show "Bass" without it.
    const auto file = folder().getChildFile ("Bass.QV2P");
    ASSERT_TRUE (file.replaceWithText (stateText (processor)));
    // Both values are changed after writing the file, so the load has to bring back gateMix 42 and
    // clear the preset index.
    setPlain (processor, "gateMix", 0.0f);
    setPlain (processor, qv::ParamID::currentPresetIndex, 3.0f);

    // Item id 1 is the box's load entry and opens a dialog in load mode.
    box().setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (dialogFlags.size(), 1);
    EXPECT_EQ (dialogFlags[0], loadFlags);
    answer (file);
    EXPECT_EQ (box().getText(), "Bass");
    // A loaded user file leaves no box item selected and sets currentPresetIndex to -1.
    EXPECT_EQ (box().getSelectedId(), 0);
    EXPECT_EQ (valueOf (processor, "gateMix"), 42.0f);
    EXPECT_EQ (valueOf (processor, qv::ParamID::currentPresetIndex), -1.0f);
}

TEST_F (PresetBar, UnsuitableFilesAndCancelledDialogsSayWhyAndChangeNothing)
{
    // The valid text holds delayMix 30 while the processor is back at 0, so any file wrongly
    // accepted shows up in allValues.
    setPlain (processor, "delayMix", 30.0f);
    const auto valid = stateText (processor);
    setPlain (processor, "delayMix", 0.0f);

    const auto wrongRoot = folder().getChildFile ("Wrong.qv2p");
    // Right parameters under a "PRESET" root element.
    ASSERT_TRUE (wrongRoot.replaceWithText (stateText (processor, "PRESET")));
    const auto directory = folder().getChildFile ("x.qv2p");
    // A directory named like a preset file.
    ASSERT_TRUE (directory.createDirectory());
    const auto oversized = folder().getChildFile ("Huge.qv2p");
    // Valid content padded with 1100 * 1024 spaces, which must be reported as not a preset.
    ASSERT_TRUE (oversized.replaceWithText (valid + juce::String::repeatedString (" ", 1100 * 1024)));
    const auto notAPreset = folder().getChildFile ("Bass.xml");
    // Valid content under the wrong extension.
    ASSERT_TRUE (notAPreset.replaceWithText (valid));
    const auto withDtd = folder().getChildFile ("Entity.qv2p");
    // A document type that defines an entity expanding to the valid value; the file must be
    // rejected, not expanded.
    ASSERT_TRUE (withDtd.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE PARAMETERS [<!ENTITY x \"30\">]>\n"
                                          "<PARAMETERS><PARAM id=\"delayMix\" value=\"&x;\"/></PARAMETERS>\n"));
    const auto text = folder().getChildFile ("Notes.qv2p");
    ASSERT_TRUE (text.replaceWithText ("my favourite settings"));

    const juce::String unreadable = "Not loaded: that file could not be read.";
    const juce::String foreign = "Not loaded: that file is not a Quaverra preset.";
    struct Case
    {
        juce::File file;
        juce::String message; // empty: a cancelled dialog says nothing
    };
    // The directory and a missing file give the "could not be read" message, the other files the
    // "not a Quaverra preset" one; an empty file stands for a cancelled dialog and shows no
    // message.
    const Case cases[] { { wrongRoot, foreign },  { directory, unreadable },  { oversized, foreign },
                         { notAPreset, foreign }, { withDtd, foreign },       { text, foreign },
                         { folder().getChildFile ("Missing.qv2p"), unreadable }, { {}, {} } };

    // From a factory preset, so that the box has an item selected to come back to.
    editor->loadNextPresetStep();
    pump();
    const auto before = allValues (processor);
    const auto folderBefore = editor->getPresetManager()->getPresetFolder();
    // Every case is tried once from the box's load item and once from the menu.
    for (const bool fromTheBox : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.file.getFullPathName() + (fromTheBox ? " from the box" : " from the menu"));
            // None of these files may count as a user preset file.
            EXPECT_EQ (PresetManager::isUserPresetFile (c.file), false);
            editor->timerCallback(); // nothing left from the case before
            // Up to 300 extra ticks, past the 250 after which
            // FailedLoadMessageGoesAfterAFewSeconds sees the message gone.
            for (int tick = 0; tick < 300 && status().isNotEmpty(); ++tick)
                editor->timerCallback();

            // Each time straight from the box: the item must raise a change every time.
            const int dialogs = dialogFlags.size();
            if (fromTheBox)
                box().setSelectedId (1, juce::sendNotificationSync);
            else
                editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::loadPresetItem);
            // Each attempt must open exactly one new dialog.
            ASSERT_EQ (dialogFlags.size(), dialogs + 1);
            answer (c.file);

            // After any failure or cancel the box returns to the preset it showed, id 2, with the
            // index and folder unchanged.
            EXPECT_EQ (box().getText(), "1-Classic Eighths");
            EXPECT_EQ (box().getSelectedId(), 2);
            EXPECT_EQ (status(), c.message);
            EXPECT_EQ (allValues (processor), before);
            EXPECT_EQ (editor->getPresetManager()->getCurrentIndex(), 0);
            EXPECT_EQ (editor->getPresetManager()->getPresetFolder(), folderBefore);
        }
    }

    // A cancelled save writes nothing.
    editor->showSavePresetDialog();
    answer ({});
    // The four .qv2p files are Wrong, Huge, Entity and Notes; x.qv2p is a directory and is not
    // counted.
    EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, false, "*.qv2p").size(), 4);
}

TEST_F (PresetBar, FailedLoadMessageGoesAfterAFewSeconds)
{
    // Opened directly rather than from the box, so no selected item is involved.
    editor->showLoadPresetDialog();
    answer (folder().getChildFile ("Missing.qv2p"));
    // The window's own timer ticks as well while the test pumps the messages.
    for (int tick = 0; tick < 240; ++tick)
        editor->timerCallback();
    // After 240 direct ticks the message still shows, and 10 more remove it.
    EXPECT_EQ (status(), "Not loaded: that file could not be read.");
    for (int tick = 0; tick < 10; ++tick)
        editor->timerCallback();
    EXPECT_EQ (status(), "");
}

TEST_F (PresetBar, ExistingPresetIsReplacedOnlyAfterAQuestion)
{
    // The first save to a new name writes at once, without a question.
    const auto kick = folder().getChildFile ("Kick.qv2p");
    setPlain (processor, "gateMix", 11.0f);
    saveAs (kick);
    ASSERT_TRUE (questions.isEmpty());
    const auto kept = kick.loadFileAsString();
    editor->loadNextPresetStep(); // the box shows a factory preset again
    pump();
    setPlain (processor, "gateMix", 22.0f);
    // Listing with sizes taken after the first save, so any later write or stray file changes it.
    const auto files = entries (folder());

    // Typed without ".qv2p" (the dialog never sees the clash), and the file itself.
    for (const auto& chosen : { folder().getChildFile ("Kick"), kick })
    {
        SCOPED_TRACE (chosen.getFullPathName());
        questions.clear();
        saveAs (chosen);
        // Both spellings must raise the same question naming the full file name, with "Replace"
        // first.
        EXPECT_EQ (questions.joinIntoString ("\n"), "Replace 'Kick.qv2p'? [Replace|Cancel]");
        EXPECT_EQ (kick.loadFileAsString(), kept) << "nothing is written while the question is open";
        // false picks the second button, Cancel: the file, folder listing, box and status must all
        // stay as they were.
        reply (false);
        EXPECT_EQ (kick.loadFileAsString(), kept);
        EXPECT_EQ (entries (folder()), files);
        EXPECT_EQ (box().getText(), "1-Classic Eighths");
        EXPECT_EQ (status(), "");
    }

    // Replacing rewrites Kick.qv2p with gateMix 22, adds no entry and shows "Kick" in the box.
    saveAs (folder().getChildFile ("Kick"));
    reply (true);
    EXPECT_TRUE (kick.loadFileAsString().contains ("<PARAM id=\"gateMix\" value=\"22.0\"/>"));
    EXPECT_EQ (entries (folder()).size(), files.size());
    EXPECT_EQ (box().getText(), "Kick");

    // A reply that arrives after the window closed writes nothing.
    setPlain (processor, "gateMix", 33.0f);
    saveAs (kick);
    // The question's answer is kept aside, then the window is closed before it is given.
    auto late = std::move (pendingAnswer);
    pendingAnswer = nullptr;
    editor.reset();
    late (true);
    pump();
    EXPECT_TRUE (kick.loadFileAsString().contains ("<PARAM id=\"gateMix\" value=\"22.0\"/>"));
}

TEST_F (PresetBar, SaveThatCannotBeWrittenSaysWhyAndChangesNothing)
{
    // Setup: a file where a folder is expected, a read-only folder, a folder named "Taken.qv2p"
    // and a plain folder "Drums".
    const auto parentOfFolder = folder().getParentDirectory();
    const auto blocker = home.getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder is expected"));
    const auto readOnly = home.getChildFile ("read only");
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_TRUE (readOnly.setReadOnly (true));
    ASSERT_TRUE (folder().getChildFile ("Taken.qv2p").createDirectory());
    ASSERT_TRUE (folder().getChildFile ("Drums").createDirectory());

    const juce::String noName = "Not saved: please type a name for the preset.";
    struct Case
    {
        const char* what;
        juce::File chosen;
        juce::String message;
    };
    // Name limits: 251 letters plus ".qv2p" make 256 bytes; 126 two-byte letters plus ".qv2p" make
    // 257; both exceed the 255 bytes EveryNameTheFileSystemTakesSaves accepts.
    const Case cases[] {
        { "the folder itself (an answer of blanks)", folder(), noName },
        { "the folder with a trailing separator", juce::File (folder().getFullPathName() + "/"), noName },
        { "another folder", folder().getChildFile ("Drums"), noName },
        { "blanks", folder().getChildFile ("   "), noName },
        { "only the extension", folder().getChildFile (".qv2p"), noName },
        { "a folder has the file's name", folder().getChildFile ("Taken"), "Not saved: a folder already has that name." },
        { "one byte over the limit", folder().getChildFile (juce::String::repeatedString ("n", 251)), "Not saved: the name is too long." },
        { "two-byte letters over the limit", folder().getChildFile (juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 126)),
          "Not saved: the name is too long." },
        { "a missing folder", home.getChildFile ("gone").getChildFile ("Bass"), "Not saved: that folder does not exist." },
        { "inside a file", blocker.getChildFile ("Bass"), "Not saved: that folder cannot be written to." },
        { "a read-only folder", readOnly.getChildFile ("Bass"), "Not saved: that folder cannot be written to." },
    };

    editor->loadNextPresetStep();
    pump();
    const auto manager = editor->getPresetManager();
    const auto folderBefore = manager->getPresetFolder();
    // Four folders are listed with sizes, so that no case writes or leaves a file, temporary or
    // partial, anywhere in them.
    const juce::StringArray untouched[] { entries (folder()), entries (parentOfFolder), entries (home), entries (readOnly) };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The effective user id 0 ignores the read-only bit, so that case could not fail as
        // expected and is skipped.
        if (c.chosen.isAChildOf (readOnly) && geteuid() == 0)
        {
            std::cout << "[ NOTE     ] " << c.what << ": skipped as root, which may write anywhere\n";
            continue;
        }
        saveAs (c.chosen);
        EXPECT_EQ (status(), c.message);
        // No failing save may ask a replace question.
        EXPECT_TRUE (questions.isEmpty());
        EXPECT_EQ (box().getText(), "1-Classic Eighths");
        EXPECT_EQ (manager->getCurrentIndex(), 0);
        EXPECT_EQ (manager->getPresetFolder(), folderBefore);
        const juce::StringArray now[] { entries (folder()), entries (parentOfFolder), entries (home), entries (readOnly) };
        for (size_t i = 0; i < std::size (now); ++i)
            EXPECT_EQ (now[i].joinIntoString (" | "), untouched[i].joinIntoString (" | ")) << "nothing written or left";
    }
    // Write permission is given back so TearDown can delete the folder.
    readOnly.setReadOnly (false);
}

TEST_F (PresetBar, MessagesFitTheStatusLineLegiblyAtEverySize)
{
    const auto blocker = home.getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    ASSERT_TRUE (folder().getChildFile ("Taken.qv2p").createDirectory());
    ASSERT_TRUE (folder().getChildFile ("Notes.qv2p").replaceWithText ("my favourite settings"));
    // Each entry ends with a message on the status line: five failed saves and two failed loads.
    const std::function<void()> failures[] {
        [&] { saveAs (folder()); },
        [&] { saveAs (folder().getChildFile ("Taken")); },
        [&] { saveAs (folder().getChildFile (juce::String::repeatedString ("n", 300))); },
        [&] { saveAs (home.getChildFile ("gone").getChildFile ("Bass")); },
        [&] { saveAs (blocker.getChildFile ("Bass")); },
        [&] { editor->showLoadPresetDialog(); answer (folder().getChildFile ("Missing.qv2p")); },
        [&] { editor->showLoadPresetDialog(); answer (folder().getChildFile ("Notes.qv2p")); },
    };

    auto& label = *dynamic_cast<juce::Label*> (editor->findChildWithID ("statusLabel"));
    for (const auto& fail : failures)
    {
        // Waits for the previous message to go first, so the check sees the new one.
        for (int tick = 0; tick < 300 && status().isNotEmpty(); ++tick)
            editor->timerCallback();
        fail();
        ASSERT_TRUE (status().isNotEmpty());
        // Checked at the default size, the small 400 x 300, a tall 500 x 600 and a large 1600 x
        // 1200.
        for (auto [w, h] : { std::pair { 800, 600 }, { 400, 300 }, { 500, 600 }, { 1600, 1200 } })
        {
            SCOPED_TRACE (status() + " at " + juce::String (w) + " x " + juce::String (h));
            editor->setSize (w, h);
            EXPECT_TRUE (editor->getLocalBounds().contains (label.getBounds()));
            // The text must stay at least 9 pixels high at every size.
            EXPECT_GE (label.getFont().getHeight(), 9.0f);

            // Laid out as the label draws it: every letter is there, none squeezed away or
            // replaced by an ellipsis, and all lie inside the label.
            const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();
            juce::GlyphArrangement glyphs;
            // Laid out as the label draws it: at least one line, as many as the area's height
            // holds, and the label's minimum horizontal scale.
            glyphs.addFittedText (label.getFont(), label.getText(), area.getX(), area.getY(), area.getWidth(),
                                  area.getHeight(), label.getJustificationType(),
                                  std::max (1, (int) (area.getHeight() / label.getFont().getHeight())),
                                  label.getMinimumHorizontalScale());
            juce::String drawn;
            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                if (! glyphs.getGlyph (i).isWhitespace())
                    drawn += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
            // Spaces are left out on both sides, so only missing, changed or ellipsis letters make
            // a difference.
            EXPECT_EQ (drawn, label.getText().removeCharacters (" "));
            // A half-pixel slack allows for rounding at the edges.
            EXPECT_TRUE (area.expanded (0.5f).contains (glyphs.getBoundingBox (0, -1, true)));

            // Dark letters on a light plate under the label's middle.
            const auto image = editor->createComponentSnapshot (label.getBounds(), true, 1.0f);
            int dark = 0, light = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto b = image.getPixelAt (x, y).getPerceivedBrightness();
                    dark += b < 0.25f ? 1 : 0;
                    light += b > 0.8f ? 1 : 0;
                }
            // More than 40 dark pixels (brightness under 0.25) and more than half of all pixels
            // light (over 0.8).
            EXPECT_GT (dark, 40);
            EXPECT_GT (light, image.getWidth() * image.getHeight() / 2);
        }
        // Back to the default size before the next message.
        editor->setSize (800, 600);
    }
}

TEST_F (PresetBar, EveryNameTheFileSystemTakesSaves)
{
    // 255 bytes with ".qv2p", the most a file name may hold; the framework's own temporary file
    // failed from about 238.
    for (const auto& name : { juce::String::repeatedString ("n", 250),
                              juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 125),
                              juce::String::repeatedString ("n", 233) })
    {
        SCOPED_TRACE (name.getNumBytesAsUTF8());
        saveAs (folder().getChildFile (name));
        EXPECT_EQ (status(), "");
        EXPECT_EQ (box().getText(), name);
        const auto file = folder().getChildFile (name + ".qv2p");
        EXPECT_TRUE (PresetManager::isUserPresetFile (file));
        // The ".*" pattern matches hidden names, so any temporary file left behind would be
        // counted here.
        EXPECT_EQ (folder().findChildFiles (juce::File::findFilesAndDirectories, false, ".*").size(), 0) << "no temporary file";

        // And the saved file loads again under its name.
        editor->loadNextPresetStep();
        editor->showLoadPresetDialog();
        answer (file);
        EXPECT_EQ (box().getText(), name);
        EXPECT_EQ (status(), "");
    }
}

TEST_F (PresetBar, NamesStartingWithATildeSaveIntoTheChosenFolder)
{
    // Joined as text: a "~" at the start of a name is part of the name, never a home folder.
    const auto inFolder = [this] (const juce::String& name)
    { return juce::File (folder().getFullPathName() + "/" + name); };
    // The folder is created first, since every path here is built from it as text.
    ASSERT_TRUE (folder().createDirectory());

    float gateMix = 0.0f;
    // Each name saves as name + ".qv2p" in the chosen folder, asks no question and keeps that
    // folder as the preset folder.
    for (const auto* name : { "~Pad", "~", "~root" })
    {
        SCOPED_TRACE (name);
        gateMix += 10.0f;
        setPlain (processor, "gateMix", gateMix);
        saveAs (inFolder (name));
        EXPECT_EQ (status(), "");
        EXPECT_TRUE (questions.isEmpty());
        EXPECT_EQ (box().getText(), name);
        EXPECT_TRUE (inFolder (juce::String (name) + ".qv2p").loadFileAsString().contains (
            "<PARAM id=\"gateMix\" value=\"" + juce::String (gateMix, 1) + "\"/>"));
        EXPECT_EQ (editor->getPresetManager()->getPresetFolder(), folder());
    }
    juce::StringArray written;
    for (const auto& f : folder().findChildFiles (juce::File::findFilesAndDirectories, false))
        written.add (f.getFileName());
    written.sort (false);
    // Exactly these three files are written, and nothing outside this folder.
    EXPECT_EQ (written.joinIntoString (" | "), "~.qv2p | ~Pad.qv2p | ~root.qv2p");

    // Saving over "~Pad.qv2p" asks about that file, and replaces it only when told to.
    const auto pad = inFolder ("~Pad.qv2p");
    const auto kept = pad.loadFileAsString();
    setPlain (processor, "gateMix", 77.0f);
    // With or without the extension, the question must name "~Pad.qv2p", and Cancel must leave it
    // unchanged.
    for (const auto& chosen : { inFolder ("~Pad"), pad })
    {
        SCOPED_TRACE (chosen.getFullPathName());
        questions.clear();
        saveAs (chosen);
        EXPECT_EQ (questions.joinIntoString ("\n"), "Replace '~Pad.qv2p'? [Replace|Cancel]");
        reply (false);
        EXPECT_EQ (pad.loadFileAsString(), kept);
    }
    questions.clear();
    // Only the "Replace" answer writes gateMix 77 into "~Pad.qv2p".
    saveAs (inFolder ("~Pad"));
    reply (true);
    EXPECT_TRUE (pad.loadFileAsString().contains ("<PARAM id=\"gateMix\" value=\"77.0\"/>"));
    EXPECT_EQ (box().getText(), "~Pad");
    EXPECT_EQ (status(), "");
}

TEST_F (PresetBar, ResultsArrivingAfterTheWindowClosedAreDropped)
{
    const auto file = folder().getChildFile ("Late.qv2p");
    setPlain (processor, "reverbMix", 55.0f);
    ASSERT_TRUE (file.replaceWithText (stateText (processor)));
    setPlain (processor, "reverbMix", 0.0f);

    // First case: the window closes before the dialog's result is delivered.
    editor->showLoadPresetDialog();
    auto late = std::move (pendingDialog);
    pendingDialog = nullptr;
    editor.reset();
    late (file);
    pump();
    // reverbMix stays 0, so the file's 55 was never applied.
    EXPECT_EQ (valueOf (processor, "reverbMix"), 0.0f);

    // The same when the result is already posted and the window closes before it runs.
    openWindow();
    editor->showLoadPresetDialog();
    late = std::move (pendingDialog);
    // Second case: the result is delivered first and the window closes before the pump runs what
    // it posted.
    late (file);
    editor.reset();
    pump();
    EXPECT_EQ (valueOf (processor, "reverbMix"), 0.0f);
}

TEST_F (PresetBar, HiddenWindowIgnoresTheMenu)
{
    setPlain (processor, "gateMix", 10.0f);
    // Hidden, the window must leave the reset and manual choices without effect: no value reset
    // and no page opened.
    editor->setVisible (false);
    editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::resetItem);
    editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::manualItem);
    pump();
    EXPECT_EQ (valueOf (processor, "gateMix"), 10.0f);
    EXPECT_TRUE (pages.isEmpty());
}

//==============================================================================
TEST_F (PresetBar, MenuOpensTheBundledManualAndItsHelpSection)
{
    // The menu is built statically; each entry is listed as its id and text, or "-" for a
    // separator, and every item must be enabled and unticked.
    const auto menu = HLQuaverraAudioProcessorEditor::createBurgerMenu();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.add (item.isSeparator ? "-" : juce::String (item.itemID) + " " + item.text);
        EXPECT_TRUE (item.isSeparator || (item.isEnabled && ! item.isTicked));
    }
    EXPECT_EQ (items.joinIntoString ("|"), "1 Reset|-|2 Save Preset|3 Load Preset|-|4 Manual|5 Help");

    editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::manualItem);
    editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::helpItem);
    // A result of 0 must open nothing, so exactly two pages are recorded.
    editor->handleBurgerMenuResult (0); // closed without a choice
    ASSERT_EQ (pages.size(), 2);
    EXPECT_EQ (pages[0], qv::ExternalPages::manualPage().toString (true));
    EXPECT_TRUE (pages[0].startsWith ("file://"));
    EXPECT_TRUE (pages[0].endsWith ("/Resources/QuaverraManual.html"));
    EXPECT_EQ (pages[1], pages[0] + "#getting-help");
}

#ifdef QV_VST3_PATH
// Compiled only when QV_VST3_PATH is defined, to check a built bundle.
TEST (Manual, ShipsInTheBundleWithAHelpSection)
{
    const auto binary = juce::File (QV_VST3_PATH).getChildFile ("Contents/x86_64-linux/Quaverra.so");
    // manualFileFor maps the binary inside the bundle to Contents/Resources/QuaverraManual.html.
    const auto manual = qv::ExternalPages::manualFileFor (binary);
    EXPECT_EQ (manual, juce::File (QV_VST3_PATH).getChildFile ("Contents/Resources/QuaverraManual.html"));
    ASSERT_TRUE (manual.existsAsFile());
    const auto text = manual.loadFileAsString();
    EXPECT_TRUE (text.contains ("id=\"getting-help\""));
    // Each topic's text must appear somewhere in the manual.
    for (auto* topic : { "Alt", "Generator", "Presets", "Follow", "Freeze" })
        EXPECT_TRUE (text.contains (topic)) << topic;
}
#endif

TEST_F (PresetBar, GearOpensThePopupOverTheWindow)
{
    // On page 6 the second gear opens the "FLANGER" popup.
    setPlain (processor, qv::ParamID::pageNum, 6.0f);
    dynamic_cast<juce::Button*> (editor->findChildWithID ("gearButtons[1]"))->triggerClick();
    pump();
    auto* popup = editor->getFxModulePopup();
    ASSERT_TRUE (popup->isPopupOpen());
    EXPECT_EQ (popup->getTitle(), "FLANGER");
    // The open popup covers the whole window and hides the preset box, which the close button
    // shows again.
    EXPECT_EQ (popup->getBounds(), editor->getLocalBounds());
    EXPECT_FALSE (box().isVisible());

    popup->getCloseButton().triggerClick();
    pump();
    EXPECT_FALSE (popup->isPopupOpen());
    EXPECT_FALSE (popup->isVisible());
    EXPECT_TRUE (box().isVisible());
}
} // namespace
