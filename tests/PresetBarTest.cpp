#include "TestHelpers.h"

#include "core/ParameterStateDocument.h"
#include "params/ParameterIds.h"
#include "ui/ExternalPages.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
using qvtest::setPlain;
using qvtest::allValues;
using qvtest::valueOf;

void pump (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

juce::String stateText (HLQuaverraAudioProcessor& p, const juce::String& root = "PARAMETERS")
{
    auto xml = p.apvts.copyState().createXml();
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
        if (const char* h = std::getenv ("HOME"))
            oldHome = h;
        home = juce::File::createTempFile ("qvhome");
        ASSERT_TRUE (home.createDirectory());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        openWindow();
    }

    void TearDown() override
    {
        editor.reset();
        if (oldHome)
            setenv ("HOME", oldHome->c_str(), 1);
        else
            unsetenv ("HOME");
        home.deleteRecursively();
    }

    void openWindow()
    {
        editor.reset (dynamic_cast<HLQuaverraAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        editor->desktop.openUrl = [this] (const juce::URL& page) { pages.add (page.toString (true)); };
        editor->desktop.launchFileChooser = [this] (juce::FileChooser&, int flags, DesktopServices::FileResult result)
        {
            dialogFlags.add (flags);
            pendingDialog = std::move (result);
        };
        pump();
    }

    /** Closes the open dialog with a file (an empty one: cancelled). */
    void answer (const juce::File& file)
    {
        ASSERT_TRUE (pendingDialog != nullptr);
        auto result = std::move (pendingDialog);
        pendingDialog = nullptr;
        result (file);
        pump();
    }

    juce::ComboBox& box() { return *dynamic_cast<juce::ComboBox*> (editor->findChildWithID ("presetBox")); }
    juce::File folder() const { return home.getChildFile ("Documents").getChildFile ("HLQuaverra Presets"); }

    std::optional<std::string> oldHome;
    juce::File home;
    HLQuaverraAudioProcessor processor;
    std::unique_ptr<HLQuaverraAudioProcessorEditor> editor;
    juce::StringArray pages;
    juce::Array<int> dialogFlags;
    DesktopServices::FileResult pendingDialog;
};

constexpr int loadFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;

//==============================================================================
TEST_F (PresetBar, StepsThroughTheFactoryPresetsWithoutWrapping)
{
    EXPECT_EQ (box().getText(), "Default");
    EXPECT_EQ (box().getSelectedId(), 0);
    EXPECT_EQ (box().getNumItems(), 111);

    editor->loadNextPresetStep();
    EXPECT_EQ (box().getText(), "1-Classic Eighths");
    EXPECT_EQ (box().getSelectedId(), 2);
    EXPECT_EQ (valueOf (processor, qv::ParamID::currentPresetIndex), 0.0f);

    const auto loaded = allValues (processor);
    editor->loadPreviousPresetStep();
    EXPECT_EQ (box().getText(), "Default");
    EXPECT_EQ (allValues (processor), loaded);
    editor->loadPreviousPresetStep();
    EXPECT_EQ (box().getText(), "Default");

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
    box().setSelectedId (2 + 19, juce::sendNotificationSync); // "20-Gate + LP Sweep" lives on page 2
    EXPECT_EQ (box().getText(), "20-Gate + LP Sweep");
    pump();
    EXPECT_EQ (valueOf (processor, qv::ParamID::pageNum), 2.0f);
    editor->openFxModulePopup (0);
    EXPECT_EQ (editor->getFxModulePopup()->getTitle(), "LO PASS");
}

TEST_F (PresetBar, ResetPutsEveryParameterToItsDefault)
{
    box().setSelectedId (2 + 5, juce::sendNotificationSync);
    for (int i = 0; i < qv::numParameters; ++i)
        processor.apvts.getParameter (qv::parameterSpecs[(size_t) i].id)->setValueNotifyingHost (0.05f + 0.9f * (float) ((i * 37) % 101) / 100.0f);

    editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::resetItem);
    int atDefault = 0;
    for (auto* p : processor.getParameters())
        atDefault += p->getValue() == p->getDefaultValue() ? 1 : 0;
    EXPECT_EQ (atDefault, 278);
    EXPECT_EQ (valueOf (processor, qv::ParamID::pageNum), 1.0f);
    EXPECT_EQ (valueOf (processor, qv::ParamID::currentPresetIndex), -1.0f);
    pump();
    EXPECT_EQ (box().getText(), "Default");

    // Stepping goes on from the preset loaded before the reset.
    editor->loadNextPresetStep();
    EXPECT_EQ (box().getText(), "7-EDM Synth Intro");
}

TEST_F (PresetBar, SaveWritesAPresetFileUnderTheChosenName)
{
    editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::savePresetItem);
    ASSERT_EQ (dialogFlags.size(), 1);
    EXPECT_EQ (dialogFlags[0], saveFlags);
    answer (folder().getChildFile ("Groove"));
    EXPECT_TRUE (folder().getChildFile ("Groove.qv2p").existsAsFile());
    EXPECT_EQ (box().getText(), "Groove");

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
    float gateMix = 10.0f;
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
        EXPECT_TRUE (folder().getChildFile (c.written).loadFileAsString().contains (
            "<PARAM id=\"gateMix\" value=\"" + juce::String (gateMix, 1) + "\"/>"));
        EXPECT_EQ (box().getText(), c.shown);
    }

    juce::StringArray found;
    for (const auto& f : folder().findChildFiles (juce::File::findFiles, false))
        found.add (f.getFileName());
    found.sort (false);
    expected.sort (false);
    EXPECT_EQ (found.joinIntoString (" | "), expected.joinIntoString (" | "));
    for (const auto& name : neighbours)
        EXPECT_EQ (folder().getChildFile (name).loadFileAsString(), "kept: " + name);
}

TEST_F (PresetBar, LoadShowsTheFilesName)
{
    setPlain (processor, "gateMix", 42.0f);
    const auto file = folder().getChildFile ("Bass.QV2P");
    ASSERT_TRUE (file.replaceWithText (stateText (processor)));
    setPlain (processor, "gateMix", 0.0f);
    setPlain (processor, qv::ParamID::currentPresetIndex, 3.0f);

    box().setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (dialogFlags.size(), 1);
    EXPECT_EQ (dialogFlags[0], loadFlags);
    answer (file);
    EXPECT_EQ (box().getText(), "Bass");
    EXPECT_EQ (box().getSelectedId(), 0);
    EXPECT_EQ (valueOf (processor, "gateMix"), 42.0f);
    EXPECT_EQ (valueOf (processor, qv::ParamID::currentPresetIndex), -1.0f);
}

TEST_F (PresetBar, UnsuitableFilesAndCancelledDialogsChangeNothing)
{
    setPlain (processor, "delayMix", 30.0f);
    const auto valid = stateText (processor);
    setPlain (processor, "delayMix", 0.0f);

    const auto wrongRoot = folder().getChildFile ("Wrong.qv2p");
    ASSERT_TRUE (wrongRoot.replaceWithText (stateText (processor, "PRESET")));
    const auto directory = folder().getChildFile ("x.qv2p");
    ASSERT_TRUE (directory.createDirectory());
    const auto oversized = folder().getChildFile ("Huge.qv2p");
    ASSERT_TRUE (oversized.replaceWithText (valid + juce::String::repeatedString (" ", 1100 * 1024)));
    const auto notAPreset = folder().getChildFile ("Bass.xml");
    ASSERT_TRUE (notAPreset.replaceWithText (valid));
    const auto withDtd = folder().getChildFile ("Entity.qv2p");
    ASSERT_TRUE (withDtd.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE PARAMETERS [<!ENTITY x \"30\">]>\n"
                                          "<PARAMETERS><PARAM id=\"delayMix\" value=\"&x;\"/></PARAMETERS>\n"));

    const auto before = allValues (processor);
    for (const auto& file : { wrongRoot, directory, oversized, notAPreset, withDtd, folder().getChildFile ("Missing.qv2p"),
                              juce::File() })
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_FALSE (PresetManager::isUserPresetFile (file));
        editor->handleBurgerMenuResult (HLQuaverraAudioProcessorEditor::loadPresetItem);
        answer (file);
        EXPECT_EQ (box().getText(), "Default");
        EXPECT_EQ (allValues (processor), before);
    }

    // A dialog opened from the box leaves its item showing when cancelled.
    box().setSelectedId (1, juce::sendNotificationSync);
    answer ({});
    EXPECT_EQ (box().getText(), "Load Custom Preset...");
    EXPECT_EQ (allValues (processor), before);

    editor->showSavePresetDialog();
    answer ({});
    EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, false, "*.qv2p").size(), 3);
}

TEST_F (PresetBar, ResultsArrivingAfterTheWindowClosedAreDropped)
{
    const auto file = folder().getChildFile ("Late.qv2p");
    setPlain (processor, "reverbMix", 55.0f);
    ASSERT_TRUE (file.replaceWithText (stateText (processor)));
    setPlain (processor, "reverbMix", 0.0f);

    editor->showLoadPresetDialog();
    auto late = std::move (pendingDialog);
    pendingDialog = nullptr;
    editor.reset();
    late (file);
    pump();
    EXPECT_EQ (valueOf (processor, "reverbMix"), 0.0f);

    // The same when the result is already posted and the window closes before it runs.
    openWindow();
    editor->showLoadPresetDialog();
    late = std::move (pendingDialog);
    late (file);
    editor.reset();
    pump();
    EXPECT_EQ (valueOf (processor, "reverbMix"), 0.0f);
}

TEST_F (PresetBar, HiddenWindowIgnoresTheMenu)
{
    setPlain (processor, "gateMix", 10.0f);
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
    editor->handleBurgerMenuResult (0); // closed without a choice
    ASSERT_EQ (pages.size(), 2);
    EXPECT_EQ (pages[0], qv::ExternalPages::manualPage().toString (true));
    EXPECT_TRUE (pages[0].startsWith ("file://"));
    EXPECT_TRUE (pages[0].endsWith ("/Resources/QuaverraManual.html"));
    EXPECT_EQ (pages[1], pages[0] + "#getting-help");
}

#ifdef QV_VST3_PATH
TEST (Manual, ShipsInTheBundleWithAHelpSection)
{
    const auto binary = juce::File (QV_VST3_PATH).getChildFile ("Contents/x86_64-linux/Quaverra.so");
    const auto manual = qv::ExternalPages::manualFileFor (binary);
    EXPECT_EQ (manual, juce::File (QV_VST3_PATH).getChildFile ("Contents/Resources/QuaverraManual.html"));
    ASSERT_TRUE (manual.existsAsFile());
    const auto text = manual.loadFileAsString();
    EXPECT_TRUE (text.contains ("id=\"getting-help\""));
    for (auto* topic : { "Alt", "Generator", "Presets", "Follow", "Freeze" })
        EXPECT_TRUE (text.contains (topic)) << topic;
}
#endif

TEST_F (PresetBar, GearOpensThePopupOverTheWindow)
{
    setPlain (processor, qv::ParamID::pageNum, 6.0f);
    dynamic_cast<juce::Button*> (editor->findChildWithID ("gearButtons[1]"))->triggerClick();
    pump();
    auto* popup = editor->getFxModulePopup();
    ASSERT_TRUE (popup->isPopupOpen());
    EXPECT_EQ (popup->getTitle(), "FLANGER");
    EXPECT_EQ (popup->getBounds(), editor->getLocalBounds());
    EXPECT_FALSE (box().isVisible());

    popup->getCloseButton().triggerClick();
    pump();
    EXPECT_FALSE (popup->isPopupOpen());
    EXPECT_FALSE (popup->isVisible());
    EXPECT_TRUE (box().isVisible());
}
} // namespace
