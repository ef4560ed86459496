/*
 * Tests a rotary knob that edits two parameters at once: a setting and its sweep end, the
 * parameter whose ID adds "Range". KnobRig builds one knob outside the editor and binds it as the
 * window does, so mouse and wheel events can be sent straight to it. WindowKnobs drives the knobs
 * inside the plug-in's own editor. GestureCounter, listening on the processor, counts change
 * gestures per parameter. Together the tests check when the knob treats the pair as joined (the
 * sweep end follows the setting) or apart (the sweep end stays where it is), how Alt moves only
 * the sweep end in a gesture of its own, and how the sweep band is drawn.
 */
#include "TestHelpers.h"
#include "UiTestHelpers.h"

#include "ui/PluginEditor.h"
#include "ui/controls/HoverableLabel.h"
#include "ui/controls/RangeKnobSlider.h"
#include "ui/controls/SmallKnobLookAndFeel.h"
#include "ui/controls/ValueText.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

using namespace qvtest;

namespace
{
/** Counts the change gestures a processor reports, per parameter index. */
struct GestureCounter : juce::AudioProcessorListener
{
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }
    // These two callbacks have no default body in the listener interface, so they must be defined
    // even though the tests only count gestures.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    juce::AudioProcessor& processor;
    // Read through operator[], so an index that has never had a gesture is inserted as zero rather
    // than being missing.
    std::map<int, int> begins, ends;
};

/** A module knob placed and bound as the window places and binds it (Alt moves the sweep end). */
struct KnobRig
{
    // Members are built in declaration order. The processor, window, label and look-and-feel must
    // all exist before the knob, whose constructor takes pointers to them and the processor's
    // parameter state.
    HLQuaverraAudioProcessor processor;
    ReadoutWindow window;
    HoverableLabel label;
    SmallKnobLookAndFeel lookAndFeel;
    RangeKnobSlider knob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::RangedAudioParameter* value;
    juce::RangedAudioParameter* range;
    // Declared after the processor, so it is built after it and destroyed before it. Its
    // destructor's removeListener therefore always runs on a live processor.
    GestureCounter gestures { processor };

    // The default size of 50 px matches the x of 25 used by press, drag and release, so those
    // events land on the knob's vertical centre line. With this size, a 50 px drag is one knob
    // height.
    explicit KnobRig (int size = 50, const juce::String& id = "gateThreshold")
        : knob (&window, &label, processor.apvts, id, id + "Range"),
          value (processor.apvts.getParameter (id)),
          range (processor.apvts.getParameter (id + "Range"))
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        // With no text box, the separate label is the only read-out, and the tests check it for
        // the sweep end.
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setLookAndFeel (&lookAndFeel);
        knob.setTextValueSuffix (" dB");
        window.addAndMakeVisible (knob);
        // Added hidden; a press on the knob is what makes it visible.
        window.addChildComponent (label);
        label.setOwner (&window, &knob);
        knob.setBounds (100, 100, size, size);
        // Centred under the knob and twice its width: for size 50 it spans x 50 to 150, 10 px
        // below the knob.
        label.setBounds (100 - size, 100 + size + 10, 2 * size, 20);
        // Made last, once the knob is set up. It binds only the setting; the knob reaches the
        // sweep end through its own IDs. Declared after the knob, so it is destroyed first.
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, id, knob);
    }

    // Clears the knob's pointer to the look-and-feel before the members are torn down.
    ~KnobRig() { knob.setLookAndFeel (nullptr); }

    /** Both parameters at a normalised value, then rebound as a page change does. */
    void setPair (float valueNorm, float rangeNorm)
    {
        value->setValueNotifyingHost (valueNorm);
        range->setValueNotifyingHost (rangeNorm);
        // Rebinding to the same IDs makes the knob look at the pair again, as a page change does.
        // Without it, a pair written here while apart could still be treated as joined.
        knob.setParameterIDs (knob.getValueParameterID(), knob.getRangeParameterID());
    }

    void press (float y, juce::ModifierKeys mods = leftButton) { knob.mouseDown (mouseAt (knob, { 25.0f, y }, mods)); }
    void drag (float y, juce::ModifierKeys mods = leftButton) { knob.mouseDrag (mouseAt (knob, { 25.0f, y }, mods)); }
    // Defaults to no keys, because on release the button is already up. Callers that hold Alt pass
    // altKey alone.
    void release (float y = 25.0f, juce::ModifierKeys mods = noKeys) { knob.mouseUp (mouseAt (knob, { 25.0f, y }, mods)); }
    void wheel (float deltaY)
    {
        // Wheel details are deltaX, deltaY and then the reversed, smooth and inertial flags, all
        // off.
        knob.mouseWheelMove (mouseAt (knob, { 25.0f, 25.0f }), { 0.0f, deltaY, false, false, false });
    }

    /** A whole Alt gesture up by the given number of pixels. */
    void altDragUp (float pixels)
    {
        // Starts at y 40, so the gesture ends 40 minus pixels. A negative count drags downwards.
        press (40.0f, leftButtonAlt);
        drag (40.0f - pixels, leftButtonAlt);
        release (40.0f - pixels, altKey);
    }

    /** A whole plain gesture up by the given number of pixels. */
    void plainDragUp (float pixels)
    {
        press (40.0f);
        drag (40.0f - pixels);
        release (40.0f - pixels);
    }

    // Converts the normalised value to the parameter's own units. For the gate threshold the tests
    // expect 0.25 to read -45 dB and 0.75 to read -15 dB.
    float plainValue() const { return value->convertFrom0to1 (value->getValue()); }
    float plainRange() const { return range->convertFrom0to1 (range->getValue()); }
    int rangeBegins() { return gestures.begins[range->getParameterIndex()]; }
    int rangeEnds() { return gestures.ends[range->getParameterIndex()]; }
};
} // namespace

// Starts from a joined pair at 0.25, so only the Alt gesture can part them.
TEST (RangeKnobSlider, AltDragUpByTheKnobHeightMovesOnlyTheSweepEndByHalfItsRangeInOneGesture)
{
    KnobRig rig;
    rig.setPair (0.25f, 0.25f); // -45 dB

    rig.press (40.0f, leftButtonAlt);
    EXPECT_TRUE (rig.label.isVisible()) << "the read-out shows the sweep end";
    // From y 40 to -10 is 50 px, one knob height. This is expected to move the normalised sweep
    // end by half, from 0.25 to 0.75.
    for (const float y : { 30.0f, 15.0f, 0.0f, -10.0f }) // up by 50 px = one knob height, in steps
        rig.drag (y, leftButtonAlt);
    // The first Alt drag step opens exactly one gesture on the sweep end. It stays open across the
    // later steps.
    EXPECT_EQ (rig.rangeBegins(), 1);
    EXPECT_EQ (rig.rangeEnds(), 0) << "the gesture stays open until the release";
    rig.release (-10.0f, altKey);

    EXPECT_NEAR (rig.range->getValue(), 0.75f, 1.0e-6f);
    EXPECT_FLOAT_EQ (rig.plainRange(), -15.0f);
    EXPECT_FLOAT_EQ (rig.plainValue(), -45.0f) << "the setting does not move";
    EXPECT_EQ (rig.rangeBegins(), 1);
    EXPECT_EQ (rig.rangeEnds(), 1);
    // Alt touches only the sweep end, so the setting gets no gesture at all.
    EXPECT_EQ (rig.gestures.begins[rig.value->getParameterIndex()], 0);
    EXPECT_EQ (rig.label.getText(), "-15.00 dB");

    // The sweep end stops at both ends of its range; at the floor it reads -inf.
    rig.altDragUp (100.0f);
    EXPECT_EQ (rig.range->getValue(), 1.0f);
    // Six knob heights downwards would pass zero by far; the value stops at the floor.
    rig.altDragUp (-300.0f);
    EXPECT_EQ (rig.range->getValue(), 0.0f);
    EXPECT_EQ (rig.label.getText(), "-inf dB");
    // Each of the three Alt gestures opened and closed exactly one gesture.
    EXPECT_EQ (rig.rangeBegins(), 3);
    EXPECT_EQ (rig.rangeEnds(), 3);
}

// A fresh knob starts with both parameters at their default, so the pair is joined.
TEST (RangeKnobSlider, PlainDragOnAFreshKnobCarriesTheSweepEndAtEveryStep)
{
    KnobRig rig;
    rig.press (40.0f);
    float previous = rig.plainValue();
    for (int step = 1; step <= 5; ++step)
    {
        rig.drag (40.0f - 10.0f * (float) step);
        EXPECT_GT (rig.plainValue(), previous) << "step " << step;
        // Equality is exact: the sweep end takes the setting's normalised value at every step, not
        // only at the end.
        EXPECT_EQ (rig.range->getValue(), rig.value->getValue()) << "step " << step;
        previous = rig.plainValue();
    }
    rig.release (-10.0f);
    EXPECT_EQ (rig.rangeBegins(), 0) << "the sweep end follows without a gesture of its own";
}

TEST (RangeKnobSlider, AfterAnAltEditPlainDragsLeaveTheSweepEndAloneUntilADoubleClick)
{
    KnobRig rig;
    // A 10 px Alt drag moves the sweep end away from the setting, so the pair is apart.
    rig.altDragUp (10.0f);
    const float sweepEnd = rig.range->getValue();
    const float setting = rig.value->getValue();
    EXPECT_NE (sweepEnd, setting);

    rig.plainDragUp (20.0f);
    EXPECT_GT (rig.value->getValue(), setting);
    EXPECT_EQ (rig.range->getValue(), sweepEnd);

    // A click count of 2 makes this a double-click. It returns both parameters to their default,
    // which the tests expect to read -30 dB.
    rig.knob.mouseDoubleClick (mouseAt (rig.knob, { 25.0f, 25.0f }, leftButton, 2));
    EXPECT_FLOAT_EQ (rig.plainValue(), -30.0f) << "both return to the default";
    EXPECT_FLOAT_EQ (rig.plainRange(), -30.0f);
    // One gesture comes from the Alt drag and one from the double-click reset of the sweep end.
    EXPECT_EQ (rig.rangeBegins(), 2);
    EXPECT_EQ (rig.rangeEnds(), 2);

    rig.plainDragUp (20.0f);
    EXPECT_GT (rig.plainValue(), -30.0f);
    EXPECT_EQ (rig.range->getValue(), rig.value->getValue()) << "tracking resumes";
}

TEST (RangeKnobSlider, AltPressedInsideAPlainDragMovesFromWhereTheMouseIsAndKeepsItsSweep)
{
    KnobRig rig;
    // Joined at the middle of the range.
    rig.setPair (0.5f, 0.5f);
    rig.press (40.0f);
    rig.drag (30.0f);
    const float afterPlainStep = rig.value->getValue();
    EXPECT_EQ (rig.range->getValue(), afterPlainStep);

    // The first Alt step measures from here: no jump from an old position.
    rig.drag (20.0f, leftButtonAlt);
    EXPECT_EQ (rig.range->getValue(), afterPlainStep);
    // From y 20 to -5 is 25 px, half of the 50 px height. That gives half of one height's 0.5, so
    // +0.25.
    rig.drag (-5.0f, leftButtonAlt); // up by half the knob's height
    const float sweepEnd = rig.range->getValue();
    EXPECT_NEAR (sweepEnd, afterPlainStep + 0.25f, 1.0e-6f);
    EXPECT_EQ (rig.value->getValue(), afterPlainStep) << "Alt steps leave the setting";

    // Alt released: the setting moves again, the sweep the Alt steps made stays.
    rig.drag (-15.0f);
    EXPECT_NE (rig.value->getValue(), afterPlainStep);
    EXPECT_EQ (rig.range->getValue(), sweepEnd);
    rig.release (-15.0f);
    // The Alt part of the press counted as one gesture on the sweep end, closed by the release.
    EXPECT_EQ (rig.rangeBegins(), 1);
    EXPECT_EQ (rig.rangeEnds(), 1);

    // The Alt steps left the pair apart, so a later plain drag leaves the sweep end alone.
    rig.plainDragUp (10.0f);
    EXPECT_EQ (rig.range->getValue(), sweepEnd) << "no longer in sync";
}

TEST (RangeKnobSlider, WheelCarriesTheSweepEndOnlyWhileInSync)
{
    KnobRig rig;
    // Half a wheel turn up on the joined default pair.
    rig.wheel (0.5f);
    EXPECT_GT (rig.plainValue(), -30.0f);
    EXPECT_EQ (rig.range->getValue(), rig.value->getValue());

    rig.altDragUp (10.0f);
    const float sweepEnd = rig.range->getValue();
    const float setting = rig.value->getValue();
    // After the Alt drag has parted the pair, a wheel turn moves only the setting.
    rig.wheel (-0.5f);
    EXPECT_LT (rig.value->getValue(), setting);
    EXPECT_EQ (rig.range->getValue(), sweepEnd);
}

TEST (RangeKnobSlider, WheelAsksThePairAtEachTurn)
{
    KnobRig rig;
    rig.wheel (0.5f); // seen joined

    // Parted by the host without the knob being rebound: the wheel keeps the sweep end.
    rig.range->setValueNotifyingHost (0.9f);
    const float setting = rig.value->getValue();
    rig.wheel (-0.5f);
    EXPECT_LT (rig.value->getValue(), setting);
    EXPECT_EQ (rig.range->getValue(), 0.9f);

    // Joined again by the host: the wheel carries it along.
    rig.range->setValueNotifyingHost (rig.value->getValue());
    rig.wheel (0.5f);
    EXPECT_NE (rig.value->getValue(), 0.9f);
    EXPECT_EQ (rig.range->getValue(), rig.value->getValue());
}

TEST (RangeKnobSlider, RebindingFollowsWhetherThePairIsApart)
{
    KnobRig rig;
    // Apart on rebinding, so plain drags leave the sweep end at 0.6.
    rig.setPair (0.4f, 0.6f); // a preset moved them apart
    rig.plainDragUp (10.0f);
    EXPECT_EQ (rig.range->getValue(), 0.6f);

    // Rebound with equal values, so the pair counts as joined again and a drag carries both.
    rig.setPair (0.4f, 0.4f);
    rig.plainDragUp (10.0f);
    EXPECT_GT (rig.value->getValue(), 0.4f);
    EXPECT_EQ (rig.range->getValue(), rig.value->getValue());
}

TEST (RangeKnobSlider, SweepBandIsGreenRisingRedFallingAndAbsentWithoutASweep)
{
    struct Case
    {
        float valueNorm, rangeNorm;
        std::optional<juce::uint32> band;
    };
    // A sweep end above the setting draws the rising colour, one below it the falling colour, and
    // an equal one draws no band.
    const Case cases[] = { { 0.3f, 0.7f, RangeKnobSlider::risingSweepColour },
                           { 0.8f, 0.2f, RangeKnobSlider::fallingSweepColour },
                           { 0.5f, 0.5f, std::nullopt } };

    // Both sizes are checked so that any band placement that depends on size is caught.
    for (const int size : { 42, 84 }) // the window's knob at scale 1 and 2
        for (const auto& c : cases)
        {
            SCOPED_TRACE ("size " + std::to_string (size) + ", value " + std::to_string (c.valueNorm) + ", end "
                          + std::to_string (c.rangeNorm));
            KnobRig rig (size);
            rig.setPair (c.valueNorm, c.rangeNorm);
            const auto image = snapshot (rig.knob);

            // The outer radius is 95% of half the size. Samples are taken at 80% of that, where
            // the band is expected to lie.
            const float r = (float) size * 0.5f * 0.95f;
            const juce::Point<float> centre ((float) size * 0.5f, (float) size * 0.5f);
            const auto rotary = rig.knob.getRotaryParameters();
            // Maps a normalised value linearly onto the rotary arc. For example, 0.5 is the angle
            // halfway between the start and end angles.
            const auto angleOf = [&] (float norm)
            { return rotary.startAngleRadians + (rotary.endAngleRadians - rotary.startAngleRadians) * norm; };
            // The midpoint of the band: for setting 0.3 and end 0.7 this is 0.5, which is inside
            // the band in both cases with a band.
            const auto mid = polar (centre, 0.8f * r, angleOf ((c.valueNorm + c.rangeNorm) / 2.0f));
            const auto endPointer = polar (centre, 0.8f * r, angleOf (c.rangeNorm));
            // A point past the sweep end on the band's side: 0.95 when the end is above the
            // setting and 0.05 otherwise. The band must not reach it.
            const auto outside = polar (centre, 0.8f * r, angleOf (c.rangeNorm > c.valueNorm ? 0.95f : 0.05f));

            if (c.band)
            {
                // Compared as exact ARGB, so the band must be drawn opaque and unblended at this
                // point.
                EXPECT_EQ (pixel (image, mid.x, mid.y).getARGB(), *c.band);
                EXPECT_GT (pixel (image, endPointer.x, endPointer.y).getAlpha(), 0) << "second pointer";
            }
            else
            {
                // With both at 0.5, the angle of 0.8 is far from the single pointer and must stay
                // empty.
                const auto away = polar (centre, 0.8f * r, angleOf (0.8f));
                EXPECT_TRUE (isTransparent (pixel (image, away.x, away.y))) << "no band, no second pointer";
            }
            EXPECT_TRUE (isTransparent (pixel (image, outside.x, outside.y))) << "the band stops at its ends";
        }
}

TEST (RangeKnobSlider, AKnobWithoutARangeParameterIgnoresAltAndDrawsNoSweep)
{
    KnobRig rig;
    rig.setPair (0.3f, 0.7f);
    // An empty sweep-end ID leaves the knob with only a setting. Alt must then neither move the
    // sweep end nor open a gesture for it.
    rig.knob.setParameterIDs ("gateThreshold", "");
    rig.press (40.0f, leftButtonAlt);
    rig.drag (30.0f, leftButtonAlt);
    rig.release (30.0f);
    EXPECT_EQ (rig.range->getValue(), 0.7f);
    EXPECT_EQ (rig.rangeBegins(), 0);
    // Alt reaches the framework slider, whose Alt-click returns the setting to its default.
    EXPECT_FLOAT_EQ (rig.plainValue(), -30.0f);

    const auto image = snapshot (rig.knob);
    // The default 50 px knob, with its centre at 25,25.
    const float r = 50.0f * 0.5f * 0.95f;
    const auto rotary = rig.knob.getRotaryParameters();
    const auto mid = polar ({ 25.0f, 25.0f }, 0.8f * r,
                            rotary.startAngleRadians + (rotary.endAngleRadians - rotary.startAngleRadians) * 0.6f);
    EXPECT_TRUE (isTransparent (pixel (image, mid.x, mid.y)));
}

TEST (RangeKnobSlider, ZeroSizedKnobPaintsAndDragsSafely)
{
    KnobRig rig (0);
    rig.setPair (0.3f, 0.7f);
    // Paints a 1x1 area of a knob that has no size.
    EXPECT_NO_FATAL_FAILURE (rig.knob.createComponentSnapshot ({ 0, 0, 1, 1 }, false));
    rig.press (0.0f, leftButtonAlt);
    // Any distance scaled by the knob's height has no height to use here. The test requires the
    // sweep end to stay finite and unchanged at 0.7.
    rig.drag (-20.0f, leftButtonAlt);
    rig.release();
    EXPECT_TRUE (std::isfinite (rig.range->getValue()));
    EXPECT_EQ (rig.range->getValue(), 0.7f) << "no height, no distance";
}

//==============================================================================
namespace
{
/** The plug-in's own window on a real processor; its module knobs are driven by the mouse. */
struct WindowKnobs
{
    // Declared before the editor, which the unique_ptr destroys first, so the editor never
    // outlives its processor.
    HLQuaverraAudioProcessor processor;
    std::unique_ptr<HLQuaverraAudioProcessorEditor> editor {
        static_cast<HLQuaverraAudioProcessorEditor*> (processor.createEditor())
    };

    WindowKnobs() { editor->setVisible (true); } // as a host shows it

    RangeKnobSlider& knob (const juce::String& id) { return child<RangeKnobSlider> (*editor, id); }
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.apvts.getParameter (id); }

    // Runs the message loop for 20 ms so that updates posted by parameter changes reach the
    // editor's knobs.
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    void showPage (int page)
    {
        // Switching pages rebinds the page's knobs. The pump lets the editor act on the change
        // before a test reads a knob.
        setPlain (processor, qv::ParamID::pageNum, (float) page);
        pump();
    }

    /** A generator run from the window's popup, to its end. */
    void generate (const juce::String& prompt)
    {
        auto& popup = child<AiGenPopup> (*editor, "aiGenPopup");
        child<juce::Button> (*editor, "aiGenButton").onClick();
        child<juce::TextEditor> (popup, "promptEditor").setText (prompt, false);
        child<juce::TextButton> (popup, "generateButton").onClick();
        // Waits at most 200 passes of 10 ms, about two seconds, for the run to finish and hide the
        // popup.
        for (int i = 0; i < 200 && popup.isVisible(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        ASSERT_FALSE (popup.isVisible()) << "the run applied settings and closed the popup";
        pump(); // the worker's writes reach the knobs through posted updates
    }

    /** A whole gesture on a knob from its centre, upwards by the given number of pixels. */
    static void drag (RangeKnobSlider& knob, float pixelsUp, juce::ModifierKeys mods = leftButton)
    {
        // Uses the knob's actual size, so the gesture starts at the centre of whichever window
        // knob is given.
        const juce::Point<float> centre (knob.getWidth() * 0.5f, knob.getHeight() * 0.5f);
        const juce::Point<float> end (centre.x, centre.y - pixelsUp);
        knob.mouseDown (mouseAt (knob, centre, mods));
        knob.mouseDrag (mouseAt (knob, end, mods));
        // The release keeps the modifiers but drops the buttons, as a real mouse-up does.
        knob.mouseUp (mouseAt (knob, end, mods.withoutMouseButtons()));
    }
};

/** A knob of a page, the setting it is bound to and how the pair gets parted or joined. */
struct PairCase
{
    const char* name;
    int page;
    const char* knobID;
    const char* settingID;
    // Applied after the page is shown, to move the setting and sweep end apart while the page is
    // on screen.
    std::function<void (WindowKnobs&)> change;
};
} // namespace

TEST (RangeKnobInTheWindow, APlainDragKeepsASweepMadeWhileItsPageShows)
{
    // The sweep end's ID is the setting's ID with "Range" added.
    const auto rangeOf = [] (const char* id) { return juce::String (id) + "Range"; };
    const PairCase cases[] {
        { "the host sets Gate Threshold Range to -50 dB", 1, "moduleValueKnobs[0]", qv::ParamID::gateThreshold,
          [] (WindowKnobs& w) { setPlain (w.processor, "gateThresholdRange", -50.0f); } },
        { "automation on another thread sets the fade's sweep end", 1, "moduleValueKnobs[2]", qv::ParamID::fadeVol,
          [] (WindowKnobs& w)
          {
              // Written from another thread and joined before the drag. The knob must learn of the
              // change even though it did not come on the message thread.
              std::thread host ([&w] { setPlain (w.processor, "fadeVolRange", -12.0f); });
              host.join();
          } },
        { "a generator run drives the distortion", 3, "moduleValueKnobs[1]", qv::ParamID::distortionDrive,
          [] (WindowKnobs& w) { w.generate ("hardstyle"); } },
        { "a generator run sets the distortion's mix", 3, "moduleMixKnobs[1]", qv::ParamID::distortionMix,
          [] (WindowKnobs& w) { w.generate ("hardstyle"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WindowKnobs w;
        w.showPage (c.page);
        auto& knob = w.knob (c.knobID);
        auto& setting = w.parameter (c.settingID);
        auto& end = w.parameter (rangeOf (c.settingID));
        ASSERT_EQ (knob.getValueParameterID(), c.settingID);
        // Each case starts with the pair joined when the page is drawn, so any parting comes from
        // the change alone.
        ASSERT_EQ (setting.getValue(), end.getValue()) << "no sweep when the page is drawn";

        c.change (w);
        const float before = setting.getValue(), sweepEnd = end.getValue();
        ASSERT_NE (before, sweepEnd);

        // A negative count drags 20 px down.
        WindowKnobs::drag (knob, -20.0f);
        EXPECT_LT (setting.getValue(), before) << "the drag turns the setting";
        EXPECT_EQ (end.getValue(), sweepEnd) << "and leaves the sweep end where it was";
    }
}

TEST (RangeKnobInTheWindow, APlainDragCarriesTheSweepEndOfAPairJoinedWhileItsPageShows)
{
    HLQuaverraAudioProcessor fresh;
    // A fresh processor's state, in which every pair is joined.
    const auto defaults = saveState (fresh);
    const std::pair<const char*, std::function<void (WindowKnobs&)>> partings[] {
        { "parted by an Alt drag",
          [] (WindowKnobs& w) { WindowKnobs::drag (w.knob ("moduleValueKnobs[0]"), 10.0f, leftButtonAlt); } },
        { "apart when the page was drawn",
          [] (WindowKnobs& w)
          {
              setPlain (w.processor, "gateThresholdRange", -50.0f);
              // Switching away and back draws page 1 again while the pair is already apart.
              w.showPage (2);
              w.showPage (1);
          } },
    };
    const std::pair<const char*, std::function<void (WindowKnobs&)>> joinings[] {
        { "the host sets the sweep end to the setting",
          [] (WindowKnobs& w)
          {
              auto& range = w.parameter ("gateThresholdRange");
              range.setValueNotifyingHost (w.parameter (qv::ParamID::gateThreshold).getValue());
          } },
        { "the host restores a state without a sweep",
          [&defaults] (WindowKnobs& w) { loadState (w.processor, defaults); } },
    };

    // Every parting is combined with every joining, giving four runs.
    for (const auto& [parted, part] : partings)
        for (const auto& [joined, join] : joinings)
        {
            SCOPED_TRACE (juce::String (parted) + ", then " + joined);
            WindowKnobs w;
            auto& knob = w.knob ("moduleValueKnobs[0]");
            auto& setting = w.parameter (qv::ParamID::gateThreshold);
            auto& end = w.parameter ("gateThresholdRange");

            part (w);
            ASSERT_NE (setting.getValue(), end.getValue());
            join (w);
            // Lets posted updates, such as those from a loaded state, reach the knob before the
            // drag.
            WindowKnobs::pump();
            const float before = setting.getValue();
            ASSERT_EQ (before, end.getValue());

            WindowKnobs::drag (knob, 20.0f);
            EXPECT_GT (setting.getValue(), before) << "the drag turns the setting";
            EXPECT_NEAR (end.getValue(), setting.getValue(), 1.0e-6f) << "and the sweep end with it";
        }
}

namespace
{
/** The knob's own gestures, from its centre. */
enum class Turn
{
    drag,
    wheel
};

/** Turns a window knob's setting up (positive) or down by the given steps: pixels of a drag or
    turns of the wheel. */
void turnSetting (RangeKnobSlider& knob, Turn turn, int steps)
{
    if (turn == Turn::drag)
    {
        WindowKnobs::drag (knob, 10.0f * (float) steps);
        return;
    }
    const juce::Point<float> centre (knob.getWidth() * 0.5f, knob.getHeight() * 0.5f);
    for (int i = 0; i < std::abs (steps); ++i)
        knob.mouseWheelMove (mouseAt (knob, centre), { 0.0f, steps > 0 ? 0.5f : -0.5f, false, false, false });
}

/** The top of both ranges: the sweep end Alt-dragged there, then the setting turned onto it and
    beyond (it stops at the top). */
void turnOntoASweepEndAtTheTop (RangeKnobSlider& knob, Turn turn, juce::RangedAudioParameter& setting,
                                juce::RangedAudioParameter& end)
{
    // Far enough upwards that the sweep end stops at the top.
    WindowKnobs::drag (knob, 200.0f, leftButtonAlt);
    ASSERT_EQ (end.getValue(), 1.0f);
    ASSERT_LT (setting.getValue(), 1.0f) << "the Alt drag left the setting";

    // 100 steps, a 1000 px drag or 100 half turns, push the setting to the top. There it equals
    // the sweep end while the pair stays apart.
    turnSetting (knob, turn, 100);
    ASSERT_EQ (setting.getValue(), 1.0f);
    ASSERT_EQ (end.getValue(), 1.0f);
}

struct LandingCase
{
    const char* name;
    const char* knobID;
    const char* settingID;
    Turn turn;
};

const LandingCase landingCases[] {
    { "Gate Threshold swept to 0 dB, dragged", "moduleValueKnobs[0]", qv::ParamID::gateThreshold, Turn::drag },
    { "Gate Threshold swept to 0 dB, wheel", "moduleValueKnobs[0]", qv::ParamID::gateThreshold, Turn::wheel },
    { "Gate Mix swept to 100 %, dragged", "moduleMixKnobs[0]", qv::ParamID::gateMix, Turn::drag },
    { "Gate Mix swept to 100 %, wheel", "moduleMixKnobs[0]", qv::ParamID::gateMix, Turn::wheel },
};
} // namespace

TEST (RangeKnobInTheWindow, ASweepKeepsItsEndWhenTheMusicianTurnsTheSettingOntoIt)
{
    for (const auto& c : landingCases)
    {
        SCOPED_TRACE (c.name);
        WindowKnobs w;
        auto& knob = w.knob (c.knobID);
        auto& setting = w.parameter (c.settingID);
        auto& end = w.parameter (juce::String (c.settingID) + "Range");
        ASSERT_EQ (knob.getValueParameterID(), c.settingID);

        turnOntoASweepEndAtTheTop (knob, c.turn, setting, end);

        // Back down, twice: each press or turn finds the pair as the musician left it.
        for (int i = 0; i < 2; ++i)
        {
            const float before = setting.getValue();
            turnSetting (knob, c.turn, -2);
            EXPECT_LT (setting.getValue(), before) << "turn " << i << " lowers the setting";
            EXPECT_EQ (end.getValue(), 1.0f) << "turn " << i << " leaves the sweep end at the top";
        }
    }
}

TEST (RangeKnobInTheWindow, APairTheMusicianBroughtTogetherIsJoinedAgainByAJoiningEditOrByOthers)
{
    // Each starts from a sweep end at the top with the setting turned onto it, the end staying.
    const std::pair<const char*, std::function<void (WindowKnobs&, RangeKnobSlider&)>> joinings[] {
        { "a double-click",
          [] (WindowKnobs&, RangeKnobSlider& knob)
          {
              const juce::Point<float> centre (knob.getWidth() * 0.5f, knob.getHeight() * 0.5f);
              knob.mouseDoubleClick (mouseAt (knob, centre, leftButton, 2));
          } },
        { "the same value typed into the read-out",
          [] (WindowKnobs& w, RangeKnobSlider&)
          {
              auto& label = child<HoverableLabel> (*w.editor, "moduleValueLabels[0]");
              // The label is prepared as hovering would prepare it, before its editor is opened.
              w.editor->updateHoverValueText (&label);
              label.showEditor();
              auto* editor = label.getCurrentTextEditor();
              ASSERT_NE (editor, nullptr);
              // 0 dB is the top of the range, the value both parameters already hold.
              editor->setText ("0 dB", false);
              // Passing false keeps the typed text, so it is applied as an edit of the setting.
              label.hideEditor (false);
          } },
        { "the host setting both to -10 dB",
          [] (WindowKnobs& w, RangeKnobSlider&)
          {
              // Both set to the same plain value, which joins the pair at -10 dB.
              setPlain (w.processor, qv::ParamID::gateThreshold, -10.0f);
              setPlain (w.processor, "gateThresholdRange", -10.0f);
          } },
    };

    for (const auto& [name, join] : joinings)
    {
        SCOPED_TRACE (name);
        WindowKnobs w;
        auto& knob = w.knob ("moduleValueKnobs[0]");
        auto& setting = w.parameter (qv::ParamID::gateThreshold);
        auto& end = w.parameter ("gateThresholdRange");

        turnOntoASweepEndAtTheTop (knob, Turn::drag, setting, end);
        join (w, knob);
        WindowKnobs::pump();
        const float before = setting.getValue();
        // Every joining must leave the two values equal before the drag tests that they move
        // together.
        ASSERT_NEAR (end.getValue(), before, 1.0e-6f);

        WindowKnobs::drag (knob, -20.0f);
        EXPECT_LT (setting.getValue(), before) << "the drag turns the setting";
        EXPECT_NEAR (end.getValue(), setting.getValue(), 1.0e-6f) << "and the sweep end with it";
    }
}

TEST (RangeKnobSlider, AnAltClickWithoutAMoveMakesNoSweep)
{
    KnobRig rig;
    // A plain drag on a fresh knob leaves the pair joined and equal.
    rig.plainDragUp (10.0f); // the pair as the knob's own drag leaves it
    const float setting = rig.value->getValue();
    ASSERT_EQ (rig.range->getValue(), setting);

    // A press and release at the same y: Alt with no travel.
    rig.press (40.0f, leftButtonAlt);
    rig.release (40.0f, altKey);
    // The read-out shows the sweep end in its units, formatted by the same helper the label uses.
    EXPECT_EQ (rig.label.getText(), formatUnitValue (rig.plainRange(), " dB", true)) << "the click shows the sweep end";

    // A click without travel must not part the pair, so the next plain drag still carries the
    // sweep end.
    rig.plainDragUp (20.0f);
    EXPECT_GT (rig.value->getValue(), setting);
    EXPECT_EQ (rig.range->getValue(), rig.value->getValue()) << "the sweep end still follows";
}
