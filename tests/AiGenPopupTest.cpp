// The generator popup inside a live window: opening, the prompt checks, a run on the worker with
// its status and summary, the close after a successful run, and closing the window mid-run.

#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "UiData.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
using qvtest::child;

// Each test gets a fresh processor and editor. Members are built in declaration order: processor,
// then editor, then the references looked up through child. The editor is also destroyed before
// the processor.
struct PopupFixture : ::testing::Test
{
    HLQuaverraAudioProcessor processor;
    // createEditor returns the base editor type, so the result is cast to the plugin's editor
    // class and owned here.
    std::unique_ptr<HLQuaverraAudioProcessorEditor> editor {
        static_cast<HLQuaverraAudioProcessorEditor*> (processor.createEditor())
    };
    AiGenPopup& popup = child<AiGenPopup> (*editor, "aiGenPopup");
    juce::TextEditor& prompt = child<juce::TextEditor> (popup, "promptEditor");
    juce::TextButton& generate = child<juce::TextButton> (popup, "generateButton");
    juce::Label& message = child<juce::Label> (popup, "messageLabel");
    juce::Label& status = child<juce::Label> (popup, "statusLabel");

    // Uses the freeze button's visibility as the sign that the editor's main controls are showing.
    bool mainControlsShown() { return editor->findChildWithID ("freezeButton")->isVisible(); }

    // Calls onClick directly, so the handler runs at once on this thread without any mouse events.
    void open() { child<juce::Button> (*editor, "aiGenButton").onClick(); }

    void generateWith (const juce::String& text)
    {
        // Passing false sends no text-change notification, so setting the prompt here does not
        // count as typing.
        prompt.setText (text, false);
        generate.onClick();
    }

    /** Pumps the message loop until the condition holds (or two seconds pass). */
    template <typename Condition>
    bool pumpUntil (Condition done)
    {
        // 200 rounds of 10 ms give the two-second limit. The final check lets a condition met
        // during the last round still pass.
        for (int i = 0; i < 200 && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return done();
    }
};
} // namespace

TEST_F (PopupFixture, OpensOverTheWindowWithThePromptAndNoLabels)
{
    EXPECT_FALSE (popup.isVisible());
    open();
    EXPECT_TRUE (popup.isVisible());
    // The popup must cover the whole editor, not just a panel inside it.
    EXPECT_EQ (popup.getBounds(), editor->getLocalBounds());
    EXPECT_FALSE (mainControlsShown());
    EXPECT_EQ (prompt.getText(), juce::String ("Enter your sound description..."));
    EXPECT_TRUE (prompt.isVisible() && generate.isVisible());
    EXPECT_FALSE (message.isVisible() || status.isVisible());
    // In JUCE the last child component is the frontmost one.
    EXPECT_EQ (editor->getIndexOfChildComponent (&popup), editor->getNumChildComponents() - 1) << "in front";

    child<juce::Button> (popup, "closeButton").onClick();
    EXPECT_FALSE (popup.isVisible());
    EXPECT_TRUE (mainControlsShown());
}

TEST_F (PopupFixture, EmptyOrUnchangedPromptAsksForADescription)
{
    open();
    // The untouched initial text, an empty prompt and a whitespace-only prompt are each rejected
    // the same way before any run starts.
    for (auto* text : { "Enter your sound description...", "", "  \n\t \n" })
    {
        generateWith (text);
        EXPECT_TRUE (message.isVisible());
        EXPECT_EQ (message.getText(), juce::String ("Please enter a description"));
        EXPECT_FALSE (status.isVisible());
        EXPECT_TRUE (generate.isEnabled());
        EXPECT_TRUE (popup.isVisible());
    }
}

TEST_F (PopupFixture, RunShowsStatusAppliesAndClosesItself)
{
    open();
    generateWith ("aggressive hardstyle with a wide reverb tail");
    EXPECT_TRUE (status.isVisible());
    EXPECT_EQ (status.getText(), juce::String ("Analyzing your description..."));
    EXPECT_FALSE (generate.isEnabled());
    EXPECT_EQ (generate.getButtonText(), juce::String ("Generating..."));
    EXPECT_FALSE (message.isVisible());

    // The run finishes on a worker, and its completion reaches the popup through the message loop,
    // so the loop must be pumped.
    ASSERT_TRUE (pumpUntil ([&] { return ! popup.isVisible(); }));
    EXPECT_EQ (status.getText(), juce::String ("Generation complete!"));
    EXPECT_TRUE (message.getText().startsWith ("Applied Settings:\n"));
    EXPECT_TRUE (message.getText().contains (" parameters applied:\n")) << message.getText();
    EXPECT_TRUE (message.getText().contains ("distortionDrive = "));
    EXPECT_TRUE (generate.isEnabled());
    EXPECT_EQ (generate.getButtonText(), juce::String ("Generate"));
    EXPECT_TRUE (mainControlsShown());
    // The prompt's words must have raised the drive to at least 70 and the width to 100.
    EXPECT_GE (qvtest::valueOf (processor, "distortionDrive"), 70.0f);
    EXPECT_EQ (qvtest::valueOf (processor, "spreadWidth"), 100.0f);

    // Reopening keeps the text and shows no label.
    open();
    EXPECT_EQ (prompt.getText(), juce::String ("aggressive hardstyle with a wide reverb tail"));
    EXPECT_FALSE (message.isVisible() || status.isVisible());
}

TEST_F (PopupFixture, ARunThatChangesNothingKeepsThePopupOpen)
{
    open();
    generateWith ("vocals");
    ASSERT_TRUE (pumpUntil ([&] { return generate.isEnabled(); }));
    // The extra 50 ms lets any completion posted after the button came back arrive, so a late
    // close would show up here.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_FALSE (mainControlsShown());
    EXPECT_TRUE (message.isVisible());
    EXPECT_EQ (message.getText(), juce::String ("No keywords recognized. Parameters unchanged."));
    EXPECT_FALSE (status.isVisible()) << "it would cover the Generate button";

    // A lower-case copy of the initial text is a real prompt that matches nothing.
    generateWith ("enter your sound description...");
    ASSERT_TRUE (pumpUntil ([&] { return generate.isEnabled(); }));
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (message.getText(), juce::String ("No keywords recognized. Parameters unchanged."));
}

TEST_F (PopupFixture, AFailedRunsMessageOutlastsClosingUntilThePersonActs)
{
    const juce::String noKeywords ("No keywords recognized. Parameters unchanged.");
    const auto close = [this] { child<juce::Button> (popup, "closeButton").onClick(); };
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); };

    // Closed while the run is in flight: the run ends unseen, the next opening shows its message.
    open();
    generateWith ("vocals");
    // Closed straight after Generate, before the loop has been pumped at all.
    close();
    ASSERT_TRUE (pumpUntil ([&] { return generate.isEnabled(); }));
    settle();
    EXPECT_FALSE (popup.isVisible());
    open();
    EXPECT_TRUE (message.isVisible());
    EXPECT_EQ (message.getText(), noKeywords);
    EXPECT_FALSE (status.isVisible());

    // It stays through another close and open, and goes when the person types.
    close();
    open();
    EXPECT_TRUE (message.isVisible());
    // Unlike setText with false, inserting at the caret counts as typing and clears the kept
    // message.
    prompt.insertTextAtCaret ("x");
    settle();
    EXPECT_FALSE (message.isVisible());
    close();
    open();
    EXPECT_FALSE (message.isVisible());

    // A failed run seen while open is kept the same way, and pressing Generate again clears it.
    generateWith ("vocals");
    ASSERT_TRUE (pumpUntil ([&] { return generate.isEnabled(); }));
    settle();
    close();
    open();
    EXPECT_TRUE (message.isVisible());
    EXPECT_EQ (message.getText(), noKeywords);
    // An empty prompt replaces the kept failure with the warning, and the warning itself is not
    // kept across a close.
    generateWith ("");
    EXPECT_EQ (message.getText(), juce::String ("Please enter a description"));
    close();
    open();
    EXPECT_FALSE (message.isVisible()) << "the prompt warning is not kept";
}

TEST_F (PopupFixture, ASecondGenerateWhileRunningDoesNothing)
{
    open();
    generateWith ("hardstyle");
    // Pressed while the first run is busy, so the summary must come from the hardstyle run, not
    // from the unmatched vocals prompt.
    generateWith ("vocals");
    ASSERT_TRUE (pumpUntil ([&] { return ! popup.isVisible(); }));
    EXPECT_TRUE (message.getText().startsWith ("Applied Settings:\n8 parameters applied:\n")) << message.getText();
}

TEST_F (PopupFixture, ClosingThePopupDuringARunStillAppliesAndLeavesTheWindowAlone)
{
    open();
    generateWith ("hardstyle");
    child<juce::Button> (popup, "closeButton").onClick();
    EXPECT_TRUE (mainControlsShown());
    // Hides the controls again, the way another popup opening during the run would.
    editor->hideMainControls(); // as another popup opened meanwhile would
    ASSERT_TRUE (pumpUntil ([&] { return generate.isEnabled(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_FALSE (mainControlsShown()) << "the late close must not bring the controls back under the other popup";
    EXPECT_GE (qvtest::valueOf (processor, "distortionDrive"), 80.0f);
}

// Named for the thread-sanitizer run: the worker sets parameters while the window goes.
using GeneratorPopupThreading = PopupFixture;

TEST_F (GeneratorPopupThreading, ClosingTheWindowRightAfterGenerateIsSafe)
{
    // Repeats the close-mid-run sequence five times to give the thread sanitizer more chances to
    // see a race.
    for (int round = 0; round < 5; ++round)
    {
        // The first round uses the fixture's editor; each later round builds a new one because the
        // last round destroyed it.
        if (editor == nullptr)
        {
            editor.reset (static_cast<HLQuaverraAudioProcessorEditor*> (processor.createEditor()));
        }
        auto& p = child<AiGenPopup> (*editor, "aiGenPopup");
        child<juce::Button> (*editor, "aiGenButton").onClick();
        child<juce::TextEditor> (p, "promptEditor").setText ("hardstyle", false);
        // Zeroes the drive first so the check below can only pass if this round's run set it.
        qvtest::setPlain (processor, "distortionDrive", 0.0f);
        child<juce::TextButton> (p, "generateButton").onClick();
        // The check right after the reset shows the run's parameters are already set once the
        // editor is gone.
        editor.reset(); // the window closes with the run pending
        EXPECT_GE (qvtest::valueOf (processor, "distortionDrive"), 80.0f) << "the run finished before the window went";
        // Pumps the loop so any completion posted by the run is delivered after the popup no
        // longer exists.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the posted completion finds nothing
    }
}

// The expected rectangles scale by the smaller of width/1600 and height/1200, measured from the
// top-left corner. For example, 1000x600 gives min(0.625, 0.5) = 0.5, so the prompt at 350,360
// moves to 175,180. At 400x300 the factor is 0.25, so 87.5 becomes 87.
TEST_F (PopupFixture, LayoutScalesFromTheTopLeftCorner)
{
    open();
    const auto& close = *popup.findChildWithID ("closeButton");
    editor->setSize (400, 300);
    EXPECT_EQ (prompt.getBounds(), juce::Rectangle<int> (87, 90, 225, 75));
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (300, 62, 12, 12));
    editor->setSize (1600, 1200);
    EXPECT_EQ (prompt.getBounds(), juce::Rectangle<int> (350, 360, 900, 300));
    EXPECT_EQ (generate.getBounds(), juce::Rectangle<int> (680, 690, 240, 60));
    EXPECT_EQ (message.getBounds(), juce::Rectangle<int> (350, 770, 900, 200));
    EXPECT_EQ (status.getBounds(), juce::Rectangle<int> (500, 700, 600, 60));
    editor->setSize (1000, 600);
    EXPECT_EQ (prompt.getBounds(), juce::Rectangle<int> (175, 180, 450, 150));
    // The background and blocker are not scaled: they always fill the whole popup.
    EXPECT_EQ (popup.findChildWithID ("backgroundComponent")->getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_EQ (popup.findChildWithID ("blocker")->getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
}

TEST (AiGenPopupPicture, DimmedWindowWhitePanelOutlineAndCloseCross)
{
    // The picture is stored at four times the 800x600 coordinates used below, so the helper
    // multiplies each point by four.
    const auto image = juce::ImageFileFormat::loadFrom (UiData::generator_popup_png, (size_t) UiData::generator_popup_pngSize);
    ASSERT_EQ (image.getWidth(), 3200);
    ASSERT_EQ (image.getHeight(), 2400);
    ASSERT_TRUE (image.hasAlphaChannel());
    const auto at = [&image] (float x, float y) { return image.getPixelAt ((int) (x * 4.0f), (int) (y * 4.0f)); };

    for (auto [x, y] : { std::pair { 10.0f, 10.0f }, { 790.0f, 590.0f }, { 100.0f, 300.0f }, { 400.0f, 550.0f } })
    {
        // Points outside the white panel must be the translucent black dimming layer.
        EXPECT_EQ (at (x, y).getAlpha(), 204) << x << "," << y;
        EXPECT_EQ (at (x, y).getBrightness(), 0.0f);
    }
    for (auto [x, y] : { std::pair { 400.0f, 300.0f }, { 200.0f, 450.0f }, { 620.0f, 480.0f } })
        EXPECT_EQ (at (x, y), juce::Colour (0xFFFFFFFFu)) << x << "," << y;
    EXPECT_EQ (at (151.0f, 300.0f), juce::Colour (0xFF000000u)) << "outline";
    EXPECT_EQ (at (400.0f, 499.0f), juce::Colour (0xFF000000u)) << "outline";
    // One pixel on the cross's stroke and one just above it, between its arms, check that the
    // close cross is drawn at its corner of the panel.
    EXPECT_EQ (at (612.5f, 137.5f), juce::Colour (0xFF000000u)) << "close cross";
    EXPECT_EQ (at (612.5f, 129.0f), juce::Colour (0xFFFFFFFFu)) << "between the arms";
}
