// The plug-in window: layout at several sizes, hit areas, read-outs, pages, freeze, painting,
// and opening and closing while parameters are automated from another thread.

#include "TestHelpers.h"
#include "params/ParameterLayout.h"
#include "ui/PluginEditor.h"
#include "ui/ReadoutFormat.h"
#include "ui/controls/DisplayTypeface.h"
#include "ui/controls/RangeKnobSlider.h"
#include "ui/controls/ValueText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace
{
using qvtest::ProcessorRig;
using qvtest::setPlain;

// Bundles a processor rig with the editor it creates. The rig is declared before the editor, so
// the editor is destroyed first and never outlives the processor it draws from.
struct WindowRig
{
    ProcessorRig rig;
    // Held as the concrete editor type so the tests can call its own members:
    // updateHoverValueText, toggleFreeze, timerCallback, hideMainControls and showMainControls.
    std::unique_ptr<HLQuaverraAudioProcessorEditor> editor;

    // The default 800 x 600 is the design size; the slice-bar test scales its design coordinates
    // by width / 800.
    explicit WindowRig (int width = 800, int height = 600)
    {
        // createEditor returns the base editor type; the dynamic_cast recovers the concrete type
        // the tests drive.
        editor.reset (dynamic_cast<HLQuaverraAudioProcessorEditor*> (rig.processor->createEditor()));
        editor->setSize (width, height);
        editor->setVisible (true); // as a host shows it; hit tests look at visible components only
    }

    HLQuaverraAudioProcessor& processor() { return *rig.processor; }

    // Looks up a component by its component ID among the editor's direct children. Throwing with
    // the ID in the message makes a missing child fail the test by name instead of dereferencing
    // null.
    juce::Component& child (const juce::String& id)
    {
        auto* c = editor->findChildWithID (id);
        if (c == nullptr)
            throw std::runtime_error (("no child " + id).toStdString());
        return *c;
    }

    // Typed lookup; the reference dynamic_cast throws std::bad_cast if the child with that ID is
    // of another class.
    template <typename T>
    T& child (const juce::String& id)
    {
        return dynamic_cast<T&> (child (id));
    }

    // Runs the message loop for 20 ms so that updates posted by parameter listeners are delivered
    // before the next check. This matters most when the parameter was changed on another thread.
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    // Clipped to the editor's bounds at scale 1.0, so image pixels line up one for one with editor
    // coordinates.
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }
};

// Each colour channel must be above 240, which tolerates slight antialiasing at the probe point;
// alpha is not looked at.
bool isWhite (juce::Colour c)
{
    return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240;
}

//==============================================================================
struct BoundsCase
{
    // Window size to set before reading the bounds, the component ID, and the bounds expected in
    // editor coordinates.
    int width, height;
    const char* id;
    juce::Rectangle<int> expected;
};

// Two cases show the scaling. The output slider at 400 x 300 is roughly half its 800 x 600
// rectangle (568 becomes 284, 8 becomes 4). At 1600 x 600 the 200 x 30 status label keeps its size
// and moves from x 300 to 700, keeping its centre on the window's centre.
TEST (EditorWindowTest, ControlsSitOnTheirScaledDesignRectangles)
{
    const BoundsCase cases[] {
        { 800, 600, "outputSlider", { 568, 565, 129, 8 } },
        { 800, 600, "gearButtons[0]", { 80, 434, 14, 14 } },
        { 800, 600, "gearButtons[2]", { 543, 433, 14, 14 } },
        { 800, 600, "inputMeters[0]", { 43, 117, 10, 210 } },
        { 800, 600, "inputMeters[1]", { 55, 117, 10, 210 } },
        { 800, 600, "outputMeters[0]", { 735, 117, 10, 210 } },
        { 800, 600, "outputMeters[1]", { 747, 117, 10, 210 } },
        { 800, 600, "statusLabel", { 300, 250, 200, 30 } },
        { 800, 600, "inputLabel", { 135, 540, 64, 20 } },
        { 800, 600, "moduleValueLabels[0]", { 68, 515, 84, 20 } },
        { 800, 600, "moduleMixLabels[2]", { 648, 515, 84, 20 } },
        { 1000, 1200, "freezeButton", { 521, 633, 55, 59 } },
        { 1600, 600, "statusLabel", { 700, 250, 200, 30 } },
        { 1600, 600, "freezeButton", { 817, 327, 44, 47 } },
        { 400, 300, "outputSlider", { 284, 282, 65, 4 } },
        { 1600, 1200, "stutterTimeBpmKnob", { 295, 259, 296, 296 } },
    };
    // One window is resized from case to case, so every expected rectangle must depend on the
    // current size alone, not on the size before it.
    WindowRig w;
    for (const auto& c : cases)
    {
        w.editor->setSize (c.width, c.height);
        EXPECT_EQ (w.child (c.id).getBounds(), c.expected) << c.id << " at " << c.width << " x " << c.height;
    }
}

TEST (EditorWindowTest, ClicksReachTheArtworkButtonsAndNeverTheOverlay)
{
    WindowRig w;
    // These points are in 800 x 600 coordinates. Each must land on the named button itself rather
    // than on a component above it.
    EXPECT_EQ (w.editor->getComponentAt (439, 350), &w.child ("freezeButton"));
    EXPECT_EQ (w.editor->getComponentAt (361, 350), &w.child ("aiGenButton"));
    EXPECT_EQ (w.editor->getComponentAt (40, 480), &w.child ("pageButtons[0]"));

    auto& overlay = w.child ("progressIndicator");
    EXPECT_EQ (w.editor->getChildren().getLast(), &overlay); // front-most, yet transparent to clicks
    // The probe points include the window's centre and a corner; none may resolve to the overlay.
    for (auto p : { juce::Point<int> (200, 375), { 400, 300 }, { 600, 200 }, { 10, 10 } })
        EXPECT_NE (w.editor->getComponentAt (p), &overlay) << p.toString();
}

TEST (EditorWindowTest, TheTimeTypefaceFitsItsLongestReadoutAtDoubleSize)
{
    // At 1600 x 1200, twice the design size, the time read-out is checked for its typeface, its
    // height and its fit.
    WindowRig w (1600, 1200);
    auto& label = w.child<juce::Label> ("stutterTimeBpmLabel");
    const auto font = label.getFont();
    EXPECT_EQ (font.getTypefacePtr(), getDisplayTypeface());
    EXPECT_NEAR (font.getHeight(), 36.0f, 0.01f);
    // Room is the label's width after its border is subtracted. "1/128 T" is the read-out that
    // must fit in it.
    const int room = label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
    EXPECT_LE (font.getStringWidthFloat ("1/128 T"), (float) room);
}

//==============================================================================
TEST (EditorWindowTest, TimeReadoutsFollowTheParametersAndTheirSync)
{
    // Plain milliseconds and their read-out. Below 1000 the time shows as whole ms; from 1000 it
    // shows as seconds with two decimals.
    const std::pair<float, const char*> freeTimes[] { { 375, "375 ms" }, { 5, "5 ms" }, { 999, "999 ms" },
                                                       { 1000, "1.00 s" }, { 10000, "10.00 s" } };
    // Sync division index to read-out; index 14 is "1/8 D", the text the stutter read-out shows
    // when the window opens.
    const std::pair<float, const char*> divisions[] { { 14, "1/8 D" }, { 16, "1/4" }, { 22, "2 BARS" }, { 0, "1/128 T" } };

    WindowRig w;
    auto& freeLabel = w.child<juce::Label> ("stutterTimeFreeLabel");
    auto& bpmLabel = w.child<juce::Label> ("refreshTimeBpmLabel");
    // With stutter sync on at start, the free-time label and knob are hidden and the synced
    // read-outs show their divisions.
    EXPECT_FALSE (freeLabel.isVisible());
    EXPECT_FALSE (w.child ("stutterTimeFreeKnob").isVisible());
    EXPECT_EQ (w.child<juce::Label> ("stutterTimeBpmLabel").getText(), "1/8 D");
    EXPECT_EQ (bpmLabel.getText(), "1/4");

    // Turning stutter sync off swaps only the stutter pair; the refresh controls stay on their
    // synced knob.
    setPlain (w.processor(), qv::ParamID::stutterSync, 0.0f);
    w.pump();
    EXPECT_TRUE (freeLabel.isVisible());
    EXPECT_TRUE (w.child ("stutterTimeFreeKnob").isVisible());
    EXPECT_FALSE (w.child ("stutterTimeBpmKnob").isVisible());
    EXPECT_TRUE (w.child ("refreshTimeBpmKnob").isVisible());

    for (auto [ms, text] : freeTimes)
    {
        setPlain (w.processor(), qv::ParamID::stutterTimeFree, ms);
        w.pump();
        EXPECT_EQ (freeLabel.getText(), text);
    }
    for (auto [index, text] : divisions)
    {
        setPlain (w.processor(), qv::ParamID::refreshTimeBpm, index);
        w.pump();
        EXPECT_EQ (bpmLabel.getText(), text);
    }
    // Out-of-range indices clamp to the ends: 40 reads as "2 BARS" like index 22, and -3 reads as
    // "1/128 T" like index 0.
    EXPECT_EQ (qv::readout::formatSyncDivision (40.0f), "2 BARS");
    EXPECT_EQ (qv::readout::formatSyncDivision (-3.0f), "1/128 T");
}

TEST (EditorWindowTest, ModuleReadoutsShowTheBoundSettingInItsUnit)
{
    struct Case
    {
        // Page and column pick which module read-out shows the parameter; value is the plain value
        // to store.
        int page, column;
        const char* id;
        float value;
        const char* text;
    };
    // The unit follows the parameter: a delay time of 999 reads "999.00 ms" while 1500 reads "1.50
    // s". A sidechain level of -60.1 reads as "-inf dB".
    const Case cases[] {
        { 7, 1, qv::ParamID::delayTime, 1500, "1.50 s" },     { 7, 1, qv::ParamID::delayTime, 999, "999.00 ms" },
        { 7, 2, qv::ParamID::reverbTail, 2, "2.00 s" },       { 2, 0, qv::ParamID::lopassFreq, 12000, "12.00 kHz" },
        { 1, 1, qv::ParamID::sidechainVol, -60.1f, "-inf dB" }, { 4, 0, qv::ParamID::bitcrusherBit, 16, "16.00" },
    };
    WindowRig w;
    for (const auto& c : cases)
    {
        setPlain (w.processor(), qv::ParamID::pageNum, (float) c.page);
        setPlain (w.processor(), c.id, c.value);
        w.pump();
        auto& label = w.child<HoverableLabel> ("moduleValueLabels[" + juce::String (c.column) + "]");
        // Hidden first, so the check that follows shows it is updateHoverValueText that makes the
        // read-out visible.
        label.setVisible (false);
        w.editor->updateHoverValueText (&label);
        EXPECT_TRUE (label.isVisible());
        EXPECT_EQ (label.getText(), c.text) << c.id << " = " << c.value;
    }

    auto& output = w.child<HoverableLabel> ("outputLabel");
    // The output read-out is brought up before the change. The change is then made with no pump in
    // between, so the read-out is expected to update synchronously.
    w.editor->updateHoverValueText (&output);
    setPlain (w.processor(), qv::ParamID::output, -6.5f);
    EXPECT_EQ (output.getText(), "-6.50 dB"); // visible read-outs follow every slider change
}

//==============================================================================
void expectPage (WindowRig& w, int page, std::array<const char*, 3> mainIDs)
{
    // Checks that the page parameter is on the given page and that each column's value knob is
    // bound to its main parameter and that parameter's "Range" partner. Each mix knob must be
    // bound to a "Mix" parameter.
    EXPECT_EQ (qvtest::valueOf (w.processor(), qv::ParamID::pageNum), (float) page);
    for (int c = 0; c < 3; ++c)
    {
        auto& value = w.child<RangeKnobSlider> ("moduleValueKnobs[" + juce::String (c) + "]");
        auto& mix = w.child<RangeKnobSlider> ("moduleMixKnobs[" + juce::String (c) + "]");
        EXPECT_EQ (value.getValueParameterID(), mainIDs[(size_t) c]);
        EXPECT_EQ (value.getRangeParameterID(), juce::String (mainIDs[(size_t) c]) + "Range");
        EXPECT_TRUE (mix.getValueParameterID().endsWith ("Mix"));

        // The attachment drives the knob from its parameter.
        const auto* param = w.processor().apvts.getParameter (mainIDs[(size_t) c]);
        // The knob's value must equal the parameter's plain value, read as normalised and
        // converted back, within 1e-3.
        EXPECT_NEAR (value.getValue(), param->convertFrom0to1 (param->getValue()), 1e-3);
    }
}

TEST (EditorWindowTest, PageButtonsWrapAndRebindTheKnobs)
{
    WindowRig w;
    auto& previous = w.child<juce::Button> ("pageButtons[0]");
    auto& next = w.child<juce::Button> ("pageButtons[1]");

    // From the starting page, previous wraps to 8, and next from 8 wraps to 1. This shows the
    // window starts on page 1.
    previous.triggerClick();
    w.pump();
    expectPage (w, 8, { qv::ParamID::spreadWidth, qv::ParamID::compressorThreshold, qv::ParamID::limiterThreshold });
    // After the rebinding, a parameter change reaches the new knob with no pump before the check.
    setPlain (w.processor(), qv::ParamID::spreadWidth, 40.0f);
    EXPECT_NEAR (w.child<juce::Slider> ("moduleValueKnobs[0]").getValue(), 40.0, 1e-3);

    next.triggerClick();
    w.pump();
    expectPage (w, 1, { qv::ParamID::gateThreshold, qv::ParamID::sidechainVol, qv::ParamID::fadeVol });
}

TEST (EditorWindowTest, AHostChangeOfThePageRebindsTheKnobs)
{
    WindowRig w;
    // As host automation on the audio thread would.
    std::thread host ([&] { setPlain (w.processor(), qv::ParamID::pageNum, 6.0f); });
    host.join();
    w.pump();
    expectPage (w, 6, { qv::ParamID::chorusDepth, qv::ParamID::flangerDepth, qv::ParamID::phaserDepth });
    // The unit suffix is rebound together with the parameter; the page-6 depths show " %".
    EXPECT_EQ (w.child<juce::Slider> ("moduleValueKnobs[1]").getTextValueSuffix(), " %");
}

//==============================================================================
TEST (EditorWindowTest, FreezeReportsThePublishedHostTimeAndFades)
{
    struct Case
    {
        // Play-head position in samples and the status text expected after freezing.
        juce::int64 samples;
        const char* text;
    };
    // The texts imply 44100 samples per second: 220500 is 5.00 s and 5534550 is 125.5 s, shown as
    // 2:05.50. The middle case rounds to 60.00 s and must carry into the minutes rather than show
    // 0:60.00.
    const Case cases[] { { 5534550, "Frozen! Start Time Saved: 2:05.50" },
                         { 2645824, "Frozen! Start Time Saved: 1:00.00" }, // 59.996 s
                         { 220500, "Frozen! Start Time Saved: 0:05.00" } };
    for (const auto& c : cases)
    {
        WindowRig w;
        w.rig.playHead.timeInSamples = c.samples;
        // One processed block lets the processor publish the play-head time that the window later
        // reports.
        auto block = qvtest::constantSignal (2, 64, 0.0f);
        w.rig.run (block, 64);
        w.rig.playHead.timeInSamples = 0; // the window must not ask the play head itself

        auto& status = w.child<juce::Label> ("statusLabel");
        // Freezing sets the processor's state and the button's toggle, and shows the saved start
        // time at once.
        w.editor->toggleFreeze();
        EXPECT_TRUE (w.processor().isFrozen());
        EXPECT_TRUE (w.child<juce::Button> ("freezeButton").getToggleState());
        EXPECT_TRUE (status.isVisible());
        EXPECT_EQ (status.getText(), c.text);

        // The message stays up through 50 timer ticks, checked before each tick, and is gone after
        // the fiftieth.
        for (int tick = 1; tick <= 50; ++tick)
        {
            EXPECT_TRUE (status.isVisible()) << tick;
            w.editor->timerCallback();
        }
        EXPECT_FALSE (status.isVisible());

        // Unfreezing clears the state and leaves the status hidden.
        w.editor->toggleFreeze();
        EXPECT_FALSE (w.processor().isFrozen());
        EXPECT_FALSE (status.isVisible());
    }

    // A zero second argument, or an infinite or NaN first argument, yields no message rather than
    // a text.
    EXPECT_FALSE (qv::readout::formatFreezeMessage (44100.0, 0.0).has_value());
    EXPECT_FALSE (qv::readout::formatFreezeMessage (std::numeric_limits<double>::infinity(), 44100.0).has_value());
    EXPECT_FALSE (qv::readout::formatFreezeMessage (std::numeric_limits<double>::quiet_NaN(), 44100.0).has_value());
}

//==============================================================================
TEST (EditorWindowTest, SyncLampsPaintOnAndOff)
{
    WindowRig w;
    // The probe point is 8 pixels into the sync button from its top-left corner.
    const auto lamp = w.child ("stutterSyncButton").getBounds().getTopLeft() + juce::Point<int> (8, 8);
    // Exact ARGB values for the lit lamp, then the unlit one, so the colour at the probe point
    // must not be blended with anything.
    EXPECT_EQ (w.snapshot().getPixelAt (lamp.x, lamp.y).getARGB(), 0xFFFF0021u);

    setPlain (w.processor(), qv::ParamID::stutterSync, 0.0f);
    w.pump();
    EXPECT_EQ (w.snapshot().getPixelAt (lamp.x, lamp.y).getARGB(), 0xFF333333u);
}

TEST (EditorWindowTest, TheSliceBarIsDrawnOnceAtEverySize)
{
    for (auto [width, height] : { std::pair { 800, 600 }, { 1200, 900 } })
    {
        WindowRig w (width, height);
        // s maps design coordinates to this window: at 1200 wide, design x 160 becomes 240.
        const float s = (float) width / 800.0f;
        // Half the slice done and none of the refresh done. One timer tick pulls these values into
        // the window before the snapshot.
        w.processor().engine.sliceProgress.store (0.5f);
        w.processor().engine.refreshProgress.store (0.0f);
        w.editor->timerCallback();
        const auto image = w.snapshot();

        const int y = juce::roundToInt (375.0f * s);
        // At half progress the bar is white up to at least design x 215 and stops before 230. The
        // refresh bar, at 0, shows nothing at 560.
        EXPECT_TRUE (isWhite (image.getPixelAt (juce::roundToInt (160.0f * s), y))) << width;
        EXPECT_TRUE (isWhite (image.getPixelAt (juce::roundToInt (215.0f * s), y))) << width;
        EXPECT_FALSE (isWhite (image.getPixelAt (juce::roundToInt (230.0f * s), y))) << width;
        EXPECT_FALSE (isWhite (image.getPixelAt (juce::roundToInt (280.0f * s), y))) << width;
        EXPECT_FALSE (isWhite (image.getPixelAt (juce::roundToInt (560.0f * s), y))) << width; // refresh bar at 0

        // Nothing at the unscaled design spot of the bar.
        if (width != 800)
        {
            // At a scaled size the design coordinates themselves must stay dark, so the bar is not
            // also drawn unscaled.
            for (int x : { 160, 200 })
                EXPECT_FALSE (isWhite (image.getPixelAt (x, 375))) << x;
        }
    }
}

//==============================================================================
// A value typed into a read-out, and the same text through the parameter's text-to-value (a
// host's text entry): a decimal comma counts, a unit converts within its dimension, and both
// roads give the same value.
TEST (TypedValues, CommaAndUnitsGiveTheSameValueInTheWindowAndThroughTheParameter)
{
    struct Case
    {
        // The text as typed, in UTF-8.
        const char* typed;
        int page;              // 0: the read-out is not on an FX page, or there is none
        const char* readout;   // nullptr: only a host types into this parameter
        // The parameter that receives the value; the host-road check reads this parameter
        // directly.
        const char* id;
        std::optional<float> stored; // none: the text is refused and nothing changes
    };
    // Out-of-range results clamp to the range ends. "-inf dB" on input stores -24, "-" on the
    // reverb tail stores 0.1 because 0 lies below its range, and "4294967299" for the page stores
    // 8.
    const Case cases[] {
        { "1,5", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 1.5f },
        { "-3,33", 1, "moduleValueLabels[0]", qv::ParamID::gateThreshold, -3.33f },
        { "-3,33", 0, "inputLabel", qv::ParamID::input, -3.33f },
        { "12,75 %", 1, "moduleMixLabels[0]", qv::ParamID::gateMix, 12.75f },
        { "2,5 kHz", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, 2500.0f },
        { "500 ms", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 0.5f },
        { "1500ms", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 1.5f },
        { "2 s", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, 2000.0f },
        { "0,25 s", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, 250.0f },
        { "-inf dB", 0, "inputLabel", qv::ParamID::input, -24.0f },
        { "500 ms", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, std::nullopt },
        { "2 kHz", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, std::nullopt },
        { "50 ms", 0, "mixLabel", qv::ParamID::mix, std::nullopt },
        { "nan", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, std::nullopt },
        { "0,1 s", 0, nullptr, qv::ParamID::reverbPreDelay, 100.0f },
        { "1 s", 0, nullptr, qv::ParamID::compressorRelease, 1000.0f },
        { "0,5", 0, nullptr, qv::ParamID::flangerFeedback, 0.5f },

        // Units as musicians spell them: any case, with or without a blank or a closing full stop.
        { "1 second", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, 1000.0f },
        { "2 secs", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, 2000.0f },
        { "1.5SEC", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, 1500.0f },
        { "1.2 Secs", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, 1200.0f },
        { "1 Seconds.", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, 1000.0f },
        { "2s.", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, 2000.0f },
        { "0,25 sec.", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, 250.0f },
        { "300 MSEC", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, 300.0f },
        { "500 msec", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 0.5f },
        { "1500MSECS", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 1.5f },
        { "250 millisecond", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 0.25f },
        { "2000 Milliseconds.", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 2.0f },
        { "500ms.", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 0.5f },
        { "750 Ms", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 0.75f },
        { "3 SECONDS.", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 3.0f },
        { "2k", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, 2000.0f },
        { "2.5k", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, 2500.0f },
        { "2,5K", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, 2500.0f },
        { "2 k", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, 2000.0f },
        { "2 KHZ.", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, 2000.0f },
        { "440hz", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, 440.0f },
        { "3 k", 7, "moduleValueLabels[0]", qv::ParamID::deesserFreq, 3000.0f },
        { "4K.", 7, "moduleValueLabels[0]", qv::ParamID::deesserFreq, 4000.0f },
        { "12,5 %.", 1, "moduleMixLabels[0]", qv::ParamID::gateMix, 12.5f },
        { "0,05 secs", 0, nullptr, qv::ParamID::compressorAttack, 50.0f },
        { "0.1 sec.", 0, nullptr, qv::ParamID::reverbPreDelay, 100.0f },
        { "1 Second", 0, nullptr, qv::ParamID::compressorRelease, 1000.0f },
        // ... and refused on a control of another kind, as any unit of another dimension is.
        { "250 msec", 0, "outputLabel", qv::ParamID::output, std::nullopt },
        { "250 ms.", 0, "outputLabel", qv::ParamID::output, std::nullopt },
        { "1 second", 0, "outputLabel", qv::ParamID::output, std::nullopt },
        { "2k", 0, "outputLabel", qv::ParamID::output, std::nullopt },
        { "2 k", 1, "moduleValueLabels[0]", qv::ParamID::gateThreshold, std::nullopt },
        { "5 Milliseconds", 1, "moduleValueLabels[0]", qv::ParamID::gateThreshold, std::nullopt },
        { "2 secs", 1, "moduleMixLabels[0]", qv::ParamID::gateMix, std::nullopt },
        { "1K", 1, "moduleMixLabels[0]", qv::ParamID::gateMix, std::nullopt },
        { "50 msec", 0, "mixLabel", qv::ParamID::mix, std::nullopt },
        { "2k", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, std::nullopt },
        { "3 kHz.", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, std::nullopt },
        { "100 Hz.", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, std::nullopt },
        { "4k", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, std::nullopt },
        { "1 sec.", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, std::nullopt },
        { "20 msecs", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, std::nullopt },
        { "2 k", 0, nullptr, qv::ParamID::compressorAttack, std::nullopt },
        // A control without a unit ignores a typed one, "k" included, and keeps the number.
        { "12k", 4, "moduleValueLabels[0]", qv::ParamID::bitcrusherBit, 12.0f },
        // The typeset minus sign.
        { "\u2212" "12", 1, "moduleValueLabels[0]", qv::ParamID::gateThreshold, -12.0f },
        { "\u2212" "inf", 1, "moduleValueLabels[0]", qv::ParamID::gateThreshold, -60.0f },
        { "\u2212" "inf dB", 0, "outputLabel", qv::ParamID::output, -24.0f },
        { "\u2212" "inf dB.", 0, "inputLabel", qv::ParamID::input, -24.0f },
        { "\u2212" "3,5 dB", 0, "outputLabel", qv::ParamID::output, -3.5f },
        { "\u2212" "0,5", 0, nullptr, qv::ParamID::flangerFeedback, -0.5f },
        // An exponent of any length: beyond a double's range the number is infinite (the end of the
        // range it points to), below it 0. The framework's own reader overflowed an int here.
        { "1e9999999999", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 20.0f },
        { "1e4294967296", 0, "outputLabel", qv::ParamID::output, 24.0f },
        { "-1e2147483648 dB", 0, "outputLabel", qv::ParamID::output, -24.0f },
        { "-1e9999999999", 1, "moduleValueLabels[0]", qv::ParamID::gateThreshold, -60.0f },
        { "1e-9999999999", 0, "inputLabel", qv::ParamID::input, 0.0f },
        { "5e-2147483649 s", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, 10.0f },
        { "2e9999999999", 0, nullptr, qv::ParamID::compressorRelease, 1000.0f },
        // Dashes, blanks and the infinity sign as they come from typeset or pasted text.
        { "\u2013" "12 dB", 0, "outputLabel", qv::ParamID::output, -12.0f },
        { "\u2012" "6", 0, "inputLabel", qv::ParamID::input, -6.0f },
        { "\uFE63" "3,5", 1, "moduleValueLabels[0]", qv::ParamID::gateThreshold, -3.5f },
        { "\uFF0D" "0,5", 0, nullptr, qv::ParamID::flangerFeedback, -0.5f },
        { "\u2013" "inf dB", 0, "inputLabel", qv::ParamID::input, -24.0f },
        { "500\u00A0ms", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 0.5f },
        { "0,25\u2009s", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, 250.0f },
        { "2,5\u202FkHz", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, 2500.0f },
        { "\u00A0-6 dB\u00A0", 0, "inputLabel", qv::ParamID::input, -6.0f },
        { "50\u202Fms", 0, "mixLabel", qv::ParamID::mix, std::nullopt },
        { "1\u00A0s", 0, nullptr, qv::ParamID::compressorRelease, 1000.0f },
        { "\u2212\u221E dB", 0, "outputLabel", qv::ParamID::output, -24.0f },
        { "-\u221E", 1, "moduleValueLabels[0]", qv::ParamID::gateThreshold, -60.0f },
        { "\u221E", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 20.0f },
        // Hertz spelt out, and refused on other kinds.
        { "2 kilohertz", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, 2000.0f },
        { "1,5 KILOHERTZ.", 7, "moduleValueLabels[0]", qv::ParamID::deesserFreq, 1500.0f },
        { "440 Hertz", 2, "moduleValueLabels[0]", qv::ParamID::lopassFreq, 440.0f },
        { "3kilohertz", 0, nullptr, qv::ParamID::exciterFreq, 3000.0f },
        { "2 kilohertz", 0, "outputLabel", qv::ParamID::output, std::nullopt },
        { "100 hertz", 7, "moduleValueLabels[1]", qv::ParamID::delayTime, std::nullopt },
        { "5 Hertz", 0, nullptr, qv::ParamID::compressorAttack, std::nullopt },
        { "12 kilohertz", 4, "moduleValueLabels[0]", qv::ParamID::bitcrusherBit, 12.0f },
        // A text without a leading number is 0, within the range.
        { "abc", 1, "moduleValueLabels[0]", qv::ParamID::gateThreshold, 0.0f },
        { "\u2013", 0, "inputLabel", qv::ParamID::input, 0.0f },
        { "dB", 0, "outputLabel", qv::ParamID::output, 0.0f },
        { "-", 7, "moduleValueLabels[2]", qv::ParamID::reverbTail, 0.1f },
        { "250 ms", 0, "outputLabel", qv::ParamID::output, std::nullopt },
        // A count and a switch take whole numbers of any length (the framework's reading wraps
        // them around an int, so a huge number turned a switch off), and typeset minus signs.
        { "4294967299", 0, nullptr, qv::ParamID::pageNum, 8.0f },
        { "+5", 0, nullptr, qv::ParamID::pageNum, 5.0f },
        { "-4294967296", 0, nullptr, qv::ParamID::currentPresetIndex, -1.0f },
        { "-2147483648", 0, nullptr, qv::ParamID::currentPresetIndex, -1.0f },
        { "\u2013" "1", 0, nullptr, qv::ParamID::currentPresetIndex, -1.0f },
        { "4294967296", 0, nullptr, qv::ParamID::stutterSync, 1.0f },
    };

    // Runs every case in one window. The locale argument only labels the trace; the active locale
    // is whatever is in force when check is called.
    const auto check = [&cases] (const char* locale)
    {
        WindowRig w;
        // Types as a user would: the read-out is brought up as on hover, its editor is opened, and
        // the text is put in without a change notification. hideEditor(false) commits the text
        // rather than discarding it.
        const auto typeInto = [&w] (HoverableLabel& label, const juce::String& typed)
        {
            label.setVisible (false);
            w.editor->updateHoverValueText (&label);
            label.showEditor();
            auto* textEditor = label.getCurrentTextEditor();
            // A failed assertion here returns only from this lambda; the case then goes on to
            // check the stored value.
            ASSERT_NE (textEditor, nullptr);
            textEditor->setText (typed, false);
            label.hideEditor (false);
        };

        for (const auto& c : cases)
        {
            const auto typed = juce::String::fromUTF8 (c.typed);
            SCOPED_TRACE (juce::String (locale) + ": \"" + typed + "\" for " + c.id);
            auto* param = w.processor().apvts.getParameter (c.id);
            // Each case starts from normalised 0.3, so a refused text is seen to leave this known
            // value in place.
            param->setValueNotifyingHost (0.3f);
            const float before = qvtest::valueOf (w.processor(), c.id);
            const auto expectStored = [&] (float value)
            {
                // The tolerance grows with the value: 1e-3 for -3.33, and 2.5 for 2500 Hz.
                if (c.stored)
                    EXPECT_NEAR (value, *c.stored, 1.0e-3f * std::max (1.0f, std::abs (*c.stored)));
                else
                    EXPECT_EQ (value, before);
            };

            // The host road: text to normalised value and back to plain. The parameter itself is
            // not changed by this.
            expectStored (param->convertFrom0to1 (param->getValueForText (typed)));

            // Cases with no read-out are checked on the host road only.
            if (c.readout == nullptr)
                continue;
            // Page 0 leaves the page where the previous case put it, which is enough for the
            // controls outside the module columns.
            if (c.page > 0)
                setPlain (w.processor(), qv::ParamID::pageNum, (float) c.page);
            w.pump();
            auto& label = w.child<HoverableLabel> (c.readout);
            typeInto (label, typed);
            expectStored (qvtest::valueOf (w.processor(), c.id));

            // After a refusal, the text left in the read-out must equal what a fresh bring-up of
            // the read-out would show.
            if (! c.stored)
            {
                // A refused text does not stay in the read-out: it shows the control's value, as
                // when it comes up.
                const auto shown = label.getText();
                label.setVisible (false);
                w.editor->updateHoverValueText (&label);
                EXPECT_EQ (shown, label.getText());
            }
        }

        // Nor does one that leaves the value where it was: a level typed beyond its top, twice.
        auto& output = w.child<HoverableLabel> ("outputLabel");
        // The first "100" clamps the output to 24. The second leaves the value unchanged, yet the
        // read-out must still show "24.00 dB" and not the typed text.
        typeInto (output, "100");
        typeInto (output, "100");
        EXPECT_EQ (qvtest::valueOf (w.processor(), qv::ParamID::output), 24.0f);
        EXPECT_EQ (output.getText(), juce::String ("24.00 dB"));
    };

    // The same table runs first under the C locale and then with a comma-decimal locale in force.
    // Reading a value must therefore not depend on the process locale.
    check ("C");
    qvtest::CommaDecimalLocale locale;
    ASSERT_TRUE (locale.isActive()) << qvtest::CommaDecimalLocale::missing;
    check (qvtest::CommaDecimalLocale::name);
}

// The window's controls read typed units as their parameters do, on every page.
TEST (TypedValues, EveryControlOfTheWindowHasItsParametersUnit)
{
    WindowRig w;
    // Each slider's ID without "Slider" is its parameter ID: "inputSlider" becomes "input".
    for (const auto* id : { "inputSlider", "mixSlider", "outputSlider" })
    {
        auto& slider = w.child<juce::Slider> (id);
        const auto parameter = juce::String (id).upToFirstOccurrenceOf ("Slider", false, false);
        EXPECT_EQ (slider.getTextValueSuffix(), qv::unitOf (parameter.toStdString())) << id;
    }
    // All eight pages and every value and mix knob. The suffix must follow each rebinding.
    for (int page = 1; page <= 8; ++page)
    {
        setPlain (w.processor(), qv::ParamID::pageNum, (float) page);
        w.pump();
        for (int c = 0; c < 3; ++c)
            for (const auto* knobs : { "moduleValueKnobs[", "moduleMixKnobs[" })
            {
                auto& knob = w.child<RangeKnobSlider> (knobs + juce::String (c) + "]");
                const auto id = knob.getValueParameterID();
                EXPECT_EQ (knob.getTextValueSuffix(), qv::unitOf (id.toStdString())) << id;
            }
    }
}

//==============================================================================
TEST (EditorWindowTest, OpeningAdoptsTheCurrentPresetNameAndKeepsLaterEdits)
{
    // The preset is loaded and two parameters are edited before any editor exists.
    ProcessorRig rig;
    PresetManager presets (*rig.processor);
    presets.loadFactoryPreset (5);
    const auto presetName = presets.getFactoryPresetNames()[5];
    ASSERT_EQ (qvtest::valueOf (*rig.processor, qv::ParamID::currentPresetIndex), 5.0f);
    setPlain (*rig.processor, qv::ParamID::mix, 37.0f);
    setPlain (*rig.processor, qv::ParamID::pageNum, 3.0f);

    // Opening the editor must leave the edited mix and page as they are, and the preset box must
    // show the name of preset 5.
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor->createEditor());
    EXPECT_EQ (qvtest::valueOf (*rig.processor, qv::ParamID::mix), 37.0f);
    EXPECT_EQ (qvtest::valueOf (*rig.processor, qv::ParamID::pageNum), 3.0f);
    auto* box = dynamic_cast<juce::ComboBox*> (editor->findChildWithID ("presetBox"));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), presetName);
}

TEST (EditorWindowTest, PopupHandOverHidesAndRestoresTheMainControls)
{
    WindowRig w;
    // Refresh sync is turned off so the refresh free-time knob and label are the ones to restore,
    // and the mix read-out is brought up before the hand-over.
    setPlain (w.processor(), qv::ParamID::refreshSync, 0.0f);
    w.pump();
    w.editor->updateHoverValueText (&w.child<HoverableLabel> ("mixLabel"));
    // Hiding covers the module knobs, sliders, time controls, meters, buttons, preset box, overlay
    // and the open read-out.
    w.editor->hideMainControls();
    for (auto* id : { "moduleValueKnobs[0]", "inputSlider", "stutterTimeBpmKnob", "refreshTimeFreeLabel",
                      "inputMeters[1]", "freezeButton", "presetBox", "progressIndicator", "mixLabel" })
        EXPECT_FALSE (w.child (id).isVisible()) << id;

    w.editor->timerCallback(); // the overlay comes back under an open popup one tick later
    EXPECT_TRUE (w.child ("progressIndicator").isVisible());

    // Restoring respects the current state. Stutter sync is still on, so its free knob stays
    // hidden; refresh sync is off, so its synced knob and label stay hidden. The mix read-out is
    // not brought back.
    w.editor->showMainControls();
    for (auto* id : { "moduleValueKnobs[0]", "inputSlider", "stutterTimeBpmKnob", "refreshTimeFreeKnob",
                      "refreshTimeFreeLabel", "inputMeters[1]", "freezeButton", "presetBox", "gearButtons[2]" })
        EXPECT_TRUE (w.child (id).isVisible()) << id;
    for (auto* id : { "stutterTimeFreeKnob", "refreshTimeBpmKnob", "refreshTimeBpmLabel", "mixLabel" })
        EXPECT_FALSE (w.child (id).isVisible()) << id;
}

//==============================================================================
TEST (EditorWindowTest, OpensAndClosesWhileAnotherThreadAutomates)
{
    ProcessorRig rig;
    std::atomic<bool> running { true };
    // Sets random normalised values on seven parameters, among them the sync switches and the
    // page. Changes to these make an open window rebind and swap controls.
    std::thread automation ([&]
    {
        juce::Random random (7);
        const char* ids[] { qv::ParamID::stutterTimeFree, qv::ParamID::refreshTimeBpm, qv::ParamID::stutterSync,
                            qv::ParamID::refreshSync, qv::ParamID::pageNum, qv::ParamID::gateThreshold,
                            qv::ParamID::mix };
        // The loop runs until the main thread clears the flag, so the automation overlaps every
        // open and close.
        while (running.load())
        {
            auto* p = rig.processor->apvts.getParameter (ids[random.nextInt (7)]);
            p->setValueNotifyingHost (random.nextFloat());
        }
    });

    // Two hundred editors, each made larger than the last, from 400 x 300 up to 1594 x 1096. Each
    // gets 1 ms of message loop before it is destroyed, so calls posted for it may still be queued
    // when it closes.
    for (int i = 0; i < 200; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor->createEditor());
        editor->setSize (400 + 6 * i, 300 + 4 * i);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    // The thread must be stopped and joined before the rig goes out of scope; a joinable
    // std::thread would terminate the program when destroyed.
    running.store (false);
    automation.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10); // posted calls of closed windows do nothing
    // The test asks only that all of the above completes without crashing or hanging.
    SUCCEED();
}
} // namespace
