// The preset dialogs and the manual link as a user meets them, on a real (virtual) X display.
// tests/dialogs_e2e.sh runs these under xvfb-run; in an ordinary test run they skip.
#include "TestHelpers.h"

#include "core/ParameterStateDocument.h"
#include "ui/ExternalPages.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
juce::String mode()
{
    const char* m = std::getenv ("QV_DIALOG_E2E");
    return m != nullptr ? juce::String (m) : juce::String();
}

bool waitFor (std::function<bool()> done, int ms = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return done();
}

/** A window over a temporary home, with the desktop left as it is. */
struct DialogRig
{
    juce::File home = juce::File::createTempFile ("qvhome");
    std::unique_ptr<HLQuaverraAudioProcessor> processor;
    std::unique_ptr<HLQuaverraAudioProcessorEditor> editor;

    DialogRig()
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<HLQuaverraAudioProcessor>();
        editor.reset (dynamic_cast<HLQuaverraAudioProcessorEditor*> (processor->createEditor()));
        editor->setVisible (true);
    }

    ~DialogRig()
    {
        editor.reset();
        processor.reset();
        home.deleteRecursively();
    }

    juce::File folder() const { return home.getChildFile ("Documents/HLQuaverra Presets"); }
    juce::String boxText() { return dynamic_cast<juce::ComboBox*> (editor->findChildWithID ("presetBox"))->getText(); }

    juce::File writePreset (const juce::String& name, float gateMix)
    {
        qvtest::setPlain (*processor, "gateMix", gateMix);
        const auto file = folder().getChildFile (name);
        file.replaceWithText (qv::ParameterStateDocument::toFileText (*processor->apvts.copyState().createXml()));
        qvtest::setPlain (*processor, "gateMix", 0.0f);
        return file;
    }
};

//==============================================================================
TEST (DialogsEndToEnd, NativeDialogsAndBrowser)
{
    if (mode() != "native")
        GTEST_SKIP() << "run by tests/dialogs_e2e.sh";
    const juce::File log (std::getenv ("QV_FAKE_LOG"));
    const juce::File answer (std::getenv ("QV_FAKE_ANSWER"));
    ASSERT_TRUE (juce::FileChooser::isPlatformDialogAvailable()); // the stand-in zenity

    DialogRig rig;
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    const auto bass = rig.writePreset ("Bass.qv2p", 42.0f);

    answer.replaceWithText (bass.getFullPathName());
    rig.editor->showLoadPresetDialog();
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory); // the host's, untouched
    ASSERT_TRUE (waitFor ([&] { return rig.boxText() == "Bass"; }));
    EXPECT_EQ (qvtest::valueOf (*rig.processor, "gateMix"), 42.0f);

    auto calls = juce::StringArray::fromLines (log.loadFileAsString().trim());
    EXPECT_TRUE (calls.contains ("zenity"));
    EXPECT_TRUE (calls.contains ("--file-selection"));
    EXPECT_TRUE (calls.contains ("--title=Load Preset"));
    EXPECT_TRUE (calls.contains ("--file-filter=*.qv2p"));
    EXPECT_FALSE (calls.contains ("--save"));
    EXPECT_TRUE (calls.contains ("cwd=" + rig.folder().getFullPathName())); // the start folder
    log.deleteFile();

    answer.replaceWithText (rig.folder().getChildFile ("Groove").getFullPathName());
    rig.editor->showSavePresetDialog();
    ASSERT_TRUE (waitFor ([&] { return rig.boxText() == "Groove"; }));
    EXPECT_TRUE (rig.folder().getChildFile ("Groove.qv2p").existsAsFile());
    calls = juce::StringArray::fromLines (log.loadFileAsString().trim());
    EXPECT_TRUE (calls.contains ("--save"));
    EXPECT_TRUE (calls.contains ("--title=Save Preset"));
    EXPECT_TRUE (calls.contains ("--file-filter=*.qv2p"));
    EXPECT_TRUE (calls.contains ("cwd=" + rig.folder().getFullPathName()));
    EXPECT_FALSE (calls.contains ("--confirm-overwrite"));
    log.deleteFile();

    // A dialog still open when the window closes: its answer goes nowhere.
    answer.replaceWithText ("");
    rig.editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::loadPresetItem);
    rig.editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (qvtest::valueOf (*rig.processor, "gateMix"), 42.0f);

    DialogRig second;
    second.editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::manualItem);
    ASSERT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("url="); }));
    const auto url = log.loadFileAsString().fromFirstOccurrenceOf ("url=", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_EQ (url, qv::ExternalPages::manualPage().toString (true));
    EXPECT_TRUE (url.endsWith ("Resources/QuaverraManual.html"));
}

//==============================================================================
juce::Component* findDialog (const juce::String& title)
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)))
            if (box->getName() == title)
                return box;
    return nullptr;
}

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

/** Types a file name into the framework's dialog and presses its action button. */
void choose (juce::Component& dialog, const juce::String& fileName, const juce::String& verb)
{
    auto* browser = findChild<juce::FileBrowserComponent> (dialog);
    ASSERT_NE (browser, nullptr);
    browser->setFileName (fileName);
    auto* button = findChild<juce::TextButton> (dialog, [&] (juce::TextButton& b) { return b.getButtonText() == verb; });
    ASSERT_NE (button, nullptr);
    ASSERT_TRUE (waitFor ([&] { return button->isEnabled(); }, 2000));
    button->triggerClick();
}

TEST (DialogsEndToEnd, FrameworkDialogs)
{
    if (mode() != "framework")
        GTEST_SKIP() << "run by tests/dialogs_e2e.sh";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "zenity or kdialog is installed: the framework's own dialog is not used";

    DialogRig rig;
    rig.writePreset ("Bass.qv2p", 42.0f);

    rig.editor->showLoadPresetDialog();
    juce::Component* dialog = nullptr;
    ASSERT_TRUE (waitFor ([&] { return (dialog = findDialog ("Load Preset")) != nullptr; }));
    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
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
    choose (*dialog, "Kick v1.2", "Save");
    ASSERT_TRUE (waitFor ([&] { return rig.boxText() == "Kick v1.2"; }));
    EXPECT_TRUE (rig.folder().getChildFile ("Kick v1.2.qv2p").existsAsFile());
    EXPECT_EQ (neighbour.loadFileAsString(), neighbourText);

    // Closing the window closes its dialog; nothing arrives later.
    rig.editor->showLoadPresetDialog();
    ASSERT_TRUE (waitFor ([&] { return findDialog ("Load Preset") != nullptr; }));
    rig.editor.reset();
    EXPECT_TRUE (waitFor ([&] { return findDialog ("Load Preset") == nullptr; }, 2000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}
} // namespace
