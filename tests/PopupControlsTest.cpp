/*
 * Tests for the popup's controls: how a value label formats a parameter by its ID, how the
 * checkbox draws, and how the two-thumb range rows turn mouse gestures into writes of a setting
 * and its "Range" sweep end. RangeRow builds a processor rig and a popup, opens a page and column,
 * and finds a row by its label. GestureCounter and NotifiedParameters listen to the processor to
 * check what the rows reported to the host. Changes made through setPlain or from another thread
 * reach a row only through the message loop, so tests call pump before reading thumbs or pixels.
 */
#include "TestHelpers.h"
#include "UiTestHelpers.h"

#include "ui/FxModulePopup.h"
#include "ui/controls/PopupCheckbox.h"
#include "ui/controls/PopupParameterSlider.h"
#include "ui/controls/PopupRangeSlider.h"
#include "ui/controls/PopupValueLabel.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using qvtest::leftButton;
using qvtest::leftButtonAlt;
using qvtest::mouseAt;
using qvtest::setPlain;
using qvtest::valueOf;

// Runs the message loop for ms milliseconds so that queued parameter updates reach the controls
// before a test reads them.
void pump (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

TEST (PopupValueLabel, FormatsByParameterID)
{
    struct Case
    {
        double x;
        const char* id;
        const char* text;
    };
    // Formatting depends on the ID as well as the value: -60 reads "-inf dB" for gateInput and
    // delayInput but -59.99 stays numeric, -0.004 dB shows as "0.00 dB" with no minus sign, and
    // for delayPingPong 0.7 shows "On" while 0.5 for delayPingPongDirection shows "Off".
    const Case cases[] {
        { 1500.0, "delayTime", "1.50 s" },        { 8000.0, "lopassFreq", "8.00 kHz" },
        { -60.0, "gateInput", "-inf dB" },        { 0.004, "lopassQ", "0.00" },
        { 0.3, "delayFeedback", "0.30" },         { 100.0, "gateRelease", "100.00 ms" },
        { 50.0, "flangerFeedback", "50.00" },     { 50.0, "tremoloDepth", "50.00 %" },
        { 0.6, "compressorRatio", "0.60" },       { 2.0, "reverbTail", "2.00 s" },
        { 120.0, "reverbPreDelay", "120.00 ms" }, { 440.0, "exciterFreq", "440.00 Hz" },
        { -12.5, "delayOutput", "-12.50 dB" },    { -60.0, "delayInput", "-inf dB" },
        { 0.7, "delayPingPong", "On" },           { 0.5, "delayPingPongDirection", "Off" },
        { -0.004, "gateOutput", "0.00 dB" },      { 5.0, "saturationWarmth", "5.00 %" },
        { -59.99, "sidechainVol", "-59.99 dB" },  { 3.0, "lopassQRange", "3.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PopupValueLabel::formatParameterValue (c.x, c.id), c.text) << c.id << " " << c.x;
}

TEST (PopupValueLabel, ShowsItsControlsValue)
{
    // The label shows its source control's current value, formatted by the parameter ID set on it.
    PopupValueLabel label;
    HLQuaverraAudioProcessor processor;
    label.setValueTreeState (&processor.apvts);

    PopupParameterSlider slider;
    slider.setRange (0.0, 2000.0, 1.0);
    slider.setValue (1250.0);
    label.setParameterID ("delayTime");
    label.setSourceControl (&slider);
    // The slider's 1250 is formatted as a delayTime, giving "1.25 s".
    EXPECT_EQ (label.currentText(), "1.25 s");

    PopupCheckbox box;
    label.setSourceControl (&box);
    EXPECT_EQ (label.currentText(), "Off");
    box.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (label.currentText(), "On");

    juce::ComboBox list;
    label.setSourceControl (&list);
    // A ComboBox as source gives an empty text.
    EXPECT_EQ (label.currentText(), "");
}

TEST (PopupCheckbox, DrawsACentredBoxAndTick)
{
    // The box is a 16 by 16 square centred in the bounds: x = (30 - 16) / 2 = 7 and y = (20 - 16)
    // / 2 = 2.
    EXPECT_EQ (PopupCheckbox::boxBounds (30.0f, 20.0f), juce::Rectangle<float> (7.0f, 2.0f, 16.0f, 16.0f));

    PopupCheckbox box;
    box.setSize (30, 20);
    auto off = qvtest::snapshot (box);
    // x = 3 lies left of the box, so nothing is drawn there.
    EXPECT_TRUE (qvtest::isTransparent (qvtest::pixel (off, 3, 10)));
    EXPECT_EQ (qvtest::pixel (off, 15, 12), juce::Colour (0xFFFFFFFF));
    const auto rim = qvtest::pixel (off, 7, 10); // the 1-pixel outline straddles x = 7
    EXPECT_EQ (rim.getAlpha(), 255);
    EXPECT_LT (rim.getBrightness(), 0.75f);

    // Counts dark pixels at x 9..21 and y 4..16, inside the box (x 7..23, y 2..18) and clear of
    // its outline, so only the tick can make them dark.
    const auto darkInside = [] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 4; y < 17; ++y)
            for (int x = 9; x < 22; ++x)
                n += qvtest::isDark (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_EQ (darkInside (off), 0);
    box.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (darkInside (qvtest::snapshot (box)), 10); // the tick
}

//==============================================================================
/** Counts the change gestures a processor reports to its host. */
struct GestureCounter : juce::AudioProcessorListener
{
    // Registers itself on construction and unregisters on destruction, so it must not outlive the
    // processor.
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Begin and end each count once, so a whole gesture adds 2; the tests expect 0, meaning a
    // row's writes reported no gesture.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    juce::AudioProcessor& processor;
    int gestures = 0;
};

/** The popup of a module with one of its two-thumb rows, driven by the mouse. */
struct RangeRow
{
    qvtest::ProcessorRig rig;
    // Declared after rig, so it is built after the processor whose parameter state it is given.
    FxModulePopup popup { nullptr, &rig.processor->apvts };
    PopupRangeSlider* slider = nullptr;

    // Pumps after showing the slot so the rows exist, then matches the row whose name is label;
    // slider stays null if no row matches or its control is not a PopupRangeSlider, which tests
    // check before use.
    RangeRow (int page, int column, const juce::String& label)
    {
        popup.setSize (800, 600);
        setPlain (*rig.processor, "pageNum", (float) page);
        popup.showForSlot (column);
        pump();
        for (int i = 0; i < popup.getNumRows(); ++i)
            if (popup.getRowName (i)->getText() == label)
                slider = dynamic_cast<PopupRangeSlider*> (popup.getRowControl (i));
        EXPECT_NE (slider, nullptr);
    }

    // Press, midpoint, target and release happen with no turn of the message loop until the end,
    // as on a busy message thread.
    void drag (int fromX, int toX, juce::ModifierKeys mods)
    {
        press (fromX, mods);
        dragTo ((fromX + toX) / 2, mods);
        dragTo (toX, mods);
        release (toX, mods);
        pump();
    }

    // Single events, for gestures with turns of the message loop between them.
    void press (int x, juce::ModifierKeys mods) { slider->mouseDown (mouseAt (*slider, { (float) x, 15.0f }, mods)); }
    void dragTo (int x, juce::ModifierKeys mods) { slider->mouseDrag (mouseAt (*slider, { (float) x, 15.0f }, mods)); }
    void release (int x, juce::ModifierKeys mods)
    {
        // The release event carries no held buttons, only the other modifiers.
        slider->mouseUp (mouseAt (*slider, { (float) x, 15.0f }, mods.withoutMouseButtons()));
    }

    /** The host changes a parameter from its own thread; the change reaches the row through the
        message loop. */
    void hostSets (const char* id, float value)
    {
        // Joining makes sure the write is done before returning; the row sees it only after a
        // later pump.
        std::thread host ([&] { setPlain (*rig.processor, id, value); });
        host.join();
    }

    /** The row shows exactly the stored pair: thumbs, sweep end, and at the probed value the
        band between them or else the bare track. */
    void expectShowsStoredPair (const char* id, float probe)
    {
        // The sweep end's ID is the setting's ID with "Range" added, e.g. gateRelease gives
        // gateReleaseRange.
        const auto rangeID = juce::String (id) + "Range";
        const float setting = valueOf (*rig.processor, id);
        const float end = valueOf (*rig.processor, rangeID.toRawUTF8());
        EXPECT_DOUBLE_EQ (slider->getMinValue(), setting);
        EXPECT_DOUBLE_EQ (slider->getRangeEnd(), end);
        // The lower thumb holds the setting even when it exceeds the end; the upper bound is the
        // larger of the two.
        EXPECT_DOUBLE_EQ (slider->getMaxValue(), std::max (setting, end));
        EXPECT_EQ (slider->isSweepShown(), setting != end);

        const auto xOf = [this] (double v)
        { return PopupParameterSlider::trackX ((float) slider->getWidth(), slider->valueToProportionOfLength (v)); };
        const float x = xOf (probe);
        // A probe within 8 pixels of a thumb would sample the thumb instead of the track or band.
        ASSERT_GT (std::min (std::abs (x - xOf (setting)), std::abs (x - xOf (end))), 8.0f) << "probe on a thumb";
        const bool onBand = probe > std::min (setting, end) && probe < std::max (setting, end);
        // Green band when the end lies above the setting, red when below, black bare track outside
        // the pair.
        const auto expected = ! onBand ? juce::Colour (0xFF000000)
                                       : juce::Colour (end > setting ? 0xFF00FE01 : 0xFFFF0000);
        EXPECT_EQ (qvtest::pixel (qvtest::snapshot (*slider), x, 15.0f), expected) << "at " << probe;
    }

    // Round-trips v through the parameter's normalised range so an expected value carries the same
    // quantisation as the stored one.
    float snapped (const char* id, double v) const
    {
        auto* p = rig.processor->apvts.getParameter (id);
        return p->convertFrom0to1 (p->convertTo0to1 ((float) v));
    }
};

TEST (PopupRangeSlider, QRowPutsThreeAtMidTravel)
{
    RangeRow row (2, 0, "Q");
    ASSERT_NE (row.slider, nullptr);
    // Travel runs x 10..170, so x = 90 is mid-travel and is expected to read 3.00.
    EXPECT_EQ (PopupValueLabel::formatParameterValue (row.slider->valueAtPointerX (90), "lopassQ"), "3.00");
    EXPECT_NEAR (row.slider->valueAtPointerX (10), 0.1, 1e-6);
    EXPECT_NEAR (row.slider->valueAtPointerX (170), 18.0, 1e-6);

    // A plain drag moves both values, so setting and end both land on 3.
    row.drag (40, 90, leftButton);
    EXPECT_FLOAT_EQ (valueOf (*row.rig.processor, "lopassQ"), 3.0f);
    EXPECT_FLOAT_EQ (valueOf (*row.rig.processor, "lopassQRange"), 3.0f);
}

TEST (PopupRangeSlider, AltDragMovesOnlyTheSweepEnd)
{
    RangeRow row (1, 0, "Attack");
    ASSERT_NE (row.slider, nullptr);
    GestureCounter gestures (*row.rig.processor);

    row.drag (40, 130, leftButtonAlt);
    // The setting stays at 1.0: only the end follows the Alt drag, and module 0 is not switched on
    // by it.
    EXPECT_EQ (valueOf (*row.rig.processor, "gateAttack"), 1.0f);
    EXPECT_FLOAT_EQ (valueOf (*row.rig.processor, "gateAttackRange"), row.snapped ("gateAttackRange", row.slider->valueAtPointerX (130)));
    EXPECT_TRUE (row.slider->isSweepShown());
    EXPECT_FALSE (row.rig.processor->engine.isModuleActive (0));
    EXPECT_EQ (gestures.gestures, 0);
}

/** Which parameters a processor reported to its host as changed. */
struct NotifiedParameters : juce::AudioProcessorListener
{
    explicit NotifiedParameters (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~NotifiedParameters() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
    {
        // Records each reported ID in order; the cast assumes every parameter is a
        // RangedAudioParameter.
        ids.add (dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index])->getParameterID());
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    juce::StringArray ids;
};

TEST (PopupRangeSlider, AltGestureWritesOnlyTheSweepEnd)
{
    // The setting is not rewritten from its thumb: that would snap a value the thumb cannot hold
    // exactly and report a change the user never made.
    RangeRow row (2, 0, "Q");
    ASSERT_NE (row.slider, nullptr);
    NotifiedParameters notified (*row.rig.processor);
    row.drag (50, 120, leftButtonAlt);
    // Exactly one report, for the end only; lopassQ keeps 0.71.
    EXPECT_EQ (notified.ids, juce::StringArray ("lopassQRange"));
    EXPECT_FLOAT_EQ (valueOf (*row.rig.processor, "lopassQ"), 0.71f);
    EXPECT_GT (valueOf (*row.rig.processor, "lopassQRange"), 3.0f);
    EXPECT_FALSE (row.rig.processor->engine.isModuleActive (3));
}

TEST (PopupRangeSlider, PlainDragCollapsesTheSweepEvenPastTheOldEnd)
{
    RangeRow row (1, 0, "Attack");
    ASSERT_NE (row.slider, nullptr);
    GestureCounter gestures (*row.rig.processor);
    setPlain (*row.rig.processor, "gateAttack", 10.0f);
    setPlain (*row.rig.processor, "gateAttackRange", 20.0f);
    pump();
    EXPECT_TRUE (row.slider->isSweepShown());

    // From below the old end to far beyond it: both thumbs move in one step, nothing is clamped.
    row.drag (24, 150, leftButton);
    // The pointer at x = 150 maps above 80, far past the old end of 20, and both values take it.
    const float expected = row.snapped ("gateAttack", row.slider->valueAtPointerX (150));
    EXPECT_GT (expected, 80.0f);
    EXPECT_FLOAT_EQ (valueOf (*row.rig.processor, "gateAttack"), expected);
    EXPECT_FLOAT_EQ (valueOf (*row.rig.processor, "gateAttackRange"), expected);
    EXPECT_FALSE (row.slider->isSweepShown());
    EXPECT_EQ (gestures.gestures, 0);
}

TEST (PopupRangeSlider, ChangesArrivingDuringAGestureWaitForTheRelease)
{
    // gateRelease runs 10..500 ms over the 160 pixels of a 180-pixel row's travel (x 10..170), so
    // the pointer at x = 80 means 224 ms. Every case starts from a 100 -> 400 sweep.
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        bool loopTurnsBetweenSteps;
        const char* hostID; // changed by the host after the last drag step, or null
        float hostValue;
        float setting, end; // stored after the release
        float probe;        // a value the band must cover, or (outside the pair) must not
    };
    // Plain drags overwrite any host change at release, leaving both at 224; Alt drags write only
    // the end, so a host change to the setting (150) survives while a host change to the end is
    // replaced by 224. Probes 190 and 160 lie inside the resulting pairs, 400 outside 224..224.
    const Case cases[] {
        { "plain drag on a busy message thread", leftButton, false, nullptr, 0.0f, 224.0f, 224.0f, 400.0f },
        { "plain drag, the host moves the end", leftButton, true, "gateReleaseRange", 300.0f, 224.0f, 224.0f, 400.0f },
        { "plain drag, the host moves the setting", leftButton, true, "gateRelease", 150.0f, 224.0f, 224.0f, 400.0f },
        { "Alt drag, the host moves the setting", leftButtonAlt, true, "gateRelease", 150.0f, 150.0f, 224.0f, 190.0f },
        { "Alt drag, the host moves the end", leftButtonAlt, true, "gateReleaseRange", 300.0f, 100.0f, 224.0f, 160.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RangeRow row (1, 0, "Release");
        ASSERT_NE (row.slider, nullptr);
        setPlain (*row.rig.processor, "gateRelease", 100.0f);
        setPlain (*row.rig.processor, "gateReleaseRange", 400.0f);
        pump();

        const auto maybeTurn = [&]
        {
            if (c.loopTurnsBetweenSteps)
                pump();
        };
        // With loopTurnsBetweenSteps false the loop turns only after the last step, as when the
        // message thread is busy during the gesture.
        row.press (40, c.mods);
        maybeTurn();
        row.dragTo (60, c.mods);
        maybeTurn();
        row.dragTo (80, c.mods);
        maybeTurn();
        if (c.hostID != nullptr)
            row.hostSets (c.hostID, c.hostValue);
        pump();

        // The thumbs still show what the gesture has set so far.
        EXPECT_DOUBLE_EQ (row.slider->getMinValue(), c.mods.isAltDown() ? 100.0 : 224.0);
        EXPECT_DOUBLE_EQ (row.slider->getRangeEnd(), 224.0);

        row.release (80, c.mods);
        pump();
        // Compared exactly: the stored values must equal the snapped pointer value or the host's
        // value, not merely come close.
        EXPECT_EQ (valueOf (*row.rig.processor, "gateRelease"), c.setting);
        EXPECT_EQ (valueOf (*row.rig.processor, "gateReleaseRange"), c.end);
        row.expectShowsStoredPair ("gateRelease", c.probe);
    }
}

TEST (PopupRangeSlider, AClickWritesOnlyWhatItVisiblyChanges)
{
    // A plain click is a plain drag that never moved: the setting goes to the pointer and the
    // sweep end comes along. An Alt click changes nothing. Pointer x means 10 + 490 (x - 10) / 160 ms.
    const juce::StringArray both { "gateRelease", "gateReleaseRange" };
    struct Case
    {
        const char* what;
        float setting, end;
        int x;
        juce::ModifierKeys mods;
        float newSetting, newEnd;
        juce::StringArray written;
        float probe;
    };
    // Pointer x maps to 10 + 490 (x - 10) / 160 ms: x = 14 gives 22.25, stored as 22; x = 90 gives
    // 255; x = 170 gives 500; x = 42 gives 108, the value already held, so that click writes
    // nothing.
    const Case cases[] {
        { "plain, near the left end of a 100 -> 400 sweep", 100.0f, 400.0f, 14, leftButton, 22.0f, 22.0f, both, 250.0f },
        { "plain, in the middle of a 100 -> 400 sweep", 100.0f, 400.0f, 90, leftButton, 255.0f, 255.0f, both, 400.0f },
        { "plain, at the right end of a 400 -> 100 sweep", 400.0f, 100.0f, 170, leftButton, 500.0f, 500.0f, both, 250.0f },
        { "plain, on the thumb of a row without sweep", 108.0f, 108.0f, 42, leftButton, 108.0f, 108.0f, {}, 300.0f },
        { "Alt, in the middle of a 100 -> 400 sweep", 100.0f, 400.0f, 90, leftButtonAlt, 100.0f, 400.0f, {}, 250.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RangeRow row (1, 0, "Release");
        ASSERT_NE (row.slider, nullptr);
        setPlain (*row.rig.processor, "gateRelease", c.setting);
        setPlain (*row.rig.processor, "gateReleaseRange", c.end);
        pump();

        NotifiedParameters notified (*row.rig.processor);
        row.press (c.x, c.mods);
        pump();
        row.release (c.x, c.mods);
        pump();
        EXPECT_EQ (valueOf (*row.rig.processor, "gateRelease"), c.newSetting);
        EXPECT_EQ (valueOf (*row.rig.processor, "gateReleaseRange"), c.newEnd);
        // Joined strings compare order as well as membership; an empty list means no parameter was
        // reported.
        EXPECT_EQ (notified.ids.joinIntoString (" "), c.written.joinIntoString (" "));
        row.expectShowsStoredPair ("gateRelease", c.probe);
    }
}

TEST (PopupRangeSlider, DoubleClickResetsBothAndThumbsFollow)
{
    RangeRow row (1, 0, "Release");
    ASSERT_NE (row.slider, nullptr);
    setPlain (*row.rig.processor, "gateRelease", 300.0f);
    setPlain (*row.rig.processor, "gateReleaseRange", 100.0f);
    pump();
    EXPECT_DOUBLE_EQ (row.slider->getMinValue(), 300.0);
    EXPECT_DOUBLE_EQ (row.slider->getRangeEnd(), 100.0);

    GestureCounter gestures (*row.rig.processor);
    // A click count of 2 makes this a double click; both stored values become 50 at once, while
    // the thumbs follow only after the next pump.
    row.slider->mouseDoubleClick (mouseAt (*row.slider, { 60.0f, 15.0f }, leftButton, 2));
    EXPECT_EQ (valueOf (*row.rig.processor, "gateRelease"), 50.0f);
    EXPECT_EQ (valueOf (*row.rig.processor, "gateReleaseRange"), 50.0f);
    pump();
    EXPECT_DOUBLE_EQ (row.slider->getMinValue(), 50.0);
    EXPECT_DOUBLE_EQ (row.slider->getRangeEnd(), 50.0);
    EXPECT_FALSE (row.slider->isSweepShown());
    // The reset is written without reporting a gesture to the host.
    EXPECT_EQ (gestures.gestures, 0);
}

TEST (PopupRangeSlider, SweepBandColourFollowsDirection)
{
    RangeRow row (1, 0, "Release");
    ASSERT_NE (row.slider, nullptr);
    // Sets a pair, lets it reach the row, and samples the pixel at the pair's midpoint, where any
    // band must lie.
    const auto bandAt = [&] (float value, float end)
    {
        setPlain (*row.rig.processor, "gateRelease", value);
        setPlain (*row.rig.processor, "gateReleaseRange", end);
        pump();
        const auto image = qvtest::snapshot (*row.slider);
        // 180 is the row width used for the track mapping, matching the 180-pixel row of the
        // release tests.
        const float x = PopupParameterSlider::trackX (180.0f, row.slider->valueToProportionOfLength ((value + end) / 2));
        return qvtest::pixel (image, x, 15.0f);
    };
    EXPECT_EQ (bandAt (100.0f, 400.0f), juce::Colour (0xFF00FE01));
    EXPECT_EQ (bandAt (400.0f, 100.0f), juce::Colour (0xFFFF0000));
    // An equal pair has no sweep, so at 400 (well away from the thumb at 250) only the bare black
    // track shows.
    setPlain (*row.rig.processor, "gateRelease", 250.0f);
    setPlain (*row.rig.processor, "gateReleaseRange", 250.0f);
    pump();
    const float x = PopupParameterSlider::trackX (180.0f, row.slider->valueToProportionOfLength (400.0));
    EXPECT_EQ (qvtest::pixel (qvtest::snapshot (*row.slider), x, 15.0f), juce::Colour (0xFF000000)); // bare track
}
} // namespace
