/*
 * Tests the hover read-out, a label that shows a slider's value and takes typed values. The typing
 * tests bind a knob or slider to processor parameters through a slider attachment, type into the
 * label's editor and read back the stored parameter values. The hover tests call the mouse
 * handlers of the slider, the label and the label's hover area directly, then check whether the
 * label is visible and whether it is the window's front child. The last two tests check how the
 * label paints and the texts `formatUnitValue` gives.
 */
#include "TestHelpers.h"
#include "UiTestHelpers.h"

#include "ui/controls/HoverableLabel.h"
#include "ui/controls/HoverableSlider.h"
#include "ui/controls/LabelHoverArea.h"
#include "ui/controls/RangeKnobSlider.h"
#include "ui/controls/ValueText.h"

#include <gtest/gtest.h>

#include <optional>

using namespace qvtest;

namespace
{
/** Types a text into a read-out the way a user does: open its editor, type, commit. */
void typeInto (ReadoutWindow& window, HoverableLabel& label, const juce::String& text)
{
    // The window shows the read-out before its editor opens, as it is on screen when a user clicks
    // it.
    window.updateHoverValueText (&label); // a read-out is clicked while it shows
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    // An ASSERT inside a void helper returns only from `typeInto`, so the calling test goes on to
    // its own checks.
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    // With `false`, the editor's text is committed rather than discarded, which is what sends the
    // typed value to the knob.
    label.hideEditor (false);
}

/** A module knob with its read-out, bound as the window binds it, its sweep pulled apart. */
struct TypingRig
{
    // Members are built in the order they are declared, so the processor, window and label exist
    // before `knob` takes pointers to them. `attachment` is declared after `knob`, so it is
    // destroyed first.
    HLQuaverraAudioProcessor processor;
    ReadoutWindow window;
    HoverableLabel label;
    RangeKnobSlider knob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::RangedAudioParameter* value;
    juce::RangedAudioParameter* range;

    // `id + "Range"` names the parameter for the sweep's other end, so each rig drives two
    // parameters.
    TypingRig (const juce::String& id, const juce::String& suffix)
        : knob (&window, &label, processor.apvts, id, id + "Range"),
          value (processor.apvts.getParameter (id)),
          range (processor.apvts.getParameter (id + "Range"))
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setTextValueSuffix (suffix);
        window.addAndMakeVisible (knob);
        label.setOwner (&window, &knob);
        label.setEditable (true, true, false);
        window.addChildComponent (label);
        knob.setBounds (100, 100, 42, 42);
        label.setBounds (58, 150, 84, 20);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, id, knob);
        // The value and the range start apart, at 0.3 and 0.7 of their spans, so a collapsed sweep
        // shows up as the two ends becoming equal.
        value->setValueNotifyingHost (0.3f);
        range->setValueNotifyingHost (0.7f);
        knob.setParameterIDs (id, id + "Range");
    }

    // Converts the normalised 0..1 value into the parameter's own units, such as ms or Hz, so the
    // cases compare against figures like 1500.
    float plain (juce::RangedAudioParameter* p) const { return p->convertFrom0to1 (p->getValue()); }
};
} // namespace

TEST (HoverReadout, TypedTextSetsTheSettingAndCollapsesItsSweep)
{
    struct Case
    {
        const char* id;
        const char* suffix;
        const char* typed;
        // An empty `stored` means both ends must keep exactly their starting values.
        std::optional<float> stored; // none: the text changes nothing
    };
    // Units and case are read from the text: "1.5 s" on a ms knob stores 1500, and "2.5khz" stores
    // 2500. On delayTime, "inf" and "1e999" expect 2000 and "-inf" expects 10. Both NaN texts
    // expect no change.
    const Case cases[] = {
        { "delayTime", " ms", "1.5 s", 1500.0f },      { "delayTime", " ms", "250 ms", 250.0f },
        { "delayTime", " ms", "  700  ", 700.0f },     { "lopassFreq", " Hz", "2.5khz", 2500.0f },
        { "lopassFreq", " Hz", "2.5 kHz", 2500.0f },   { "sidechainVol", " dB", "-INF dB", -60.1f },
        { "sidechainVol", " dB", "-inf", -60.1f },     { "reverbTail", " s", "2.00 s", 2.0f },
        { "chorusDepth", " %", "50 %", 50.0f },        { "chorusDepth", " %", "abc", 0.0f },
        { "delayTime", " ms", "nan", std::nullopt },   { "delayTime", " ms", "inf", 2000.0f },
        { "delayTime", " ms", "-inf", 10.0f },         { "delayTime", " ms", "1e999", 2000.0f },
        { "sidechainVol", " dB", "NaN dB", std::nullopt }, { "chorusDepth", " %", "-inf %", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " typed \"" + c.typed + "\"");
        // A fresh rig for each case makes every case start from the same 0.3 and 0.7 positions.
        TypingRig rig (c.id, c.suffix);
        const float settingBefore = rig.plain (rig.value);
        const float rangeBefore = rig.plain (rig.range);
        ASSERT_NE (settingBefore, rangeBefore);

        typeInto (rig.window, rig.label, c.typed);

        if (c.stored)
        {
            EXPECT_NEAR (rig.plain (rig.value), *c.stored, 1.0e-3f);
            EXPECT_NEAR (rig.plain (rig.range), *c.stored, 1.0e-3f) << "the sweep collapses to the typed value";
        }
        else
        {
            EXPECT_EQ (rig.plain (rig.value), settingBefore);
            EXPECT_EQ (rig.plain (rig.range), rangeBefore);
            // After an unreadable number, the knob itself must not hold a non-finite value.
            EXPECT_TRUE (std::isfinite (rig.knob.getValue()));
        }
    }
}

// A plain slider has no sweep, so only the one parameter named "input" is checked.
TEST (HoverReadout, TypedValueOnAPlainSliderIsClampedToItsRange)
{
    HLQuaverraAudioProcessor processor;
    ReadoutWindow window;
    HoverableLabel label;
    HoverableSlider slider (&window, &label);
    slider.setTextValueSuffix (" dB");
    // The attachment is declared after the slider, so it is destroyed before the slider it refers
    // to.
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (processor.apvts, "input", slider);
    label.setOwner (&window, &slider);
    label.setEditable (true, true, false);
    window.addAndMakeVisible (slider);
    window.addChildComponent (label);

    typeInto (window, label, "-inf dB");
    // The test expects a typed "-inf dB" to be clamped to -24 on this parameter.
    EXPECT_FLOAT_EQ (valueOf (processor, "input"), -24.0f);
    typeInto (window, label, "6.5");
    EXPECT_FLOAT_EQ (valueOf (processor, "input"), 6.5f);
}

namespace
{
/** A slider, its read-out and the read-out's hover area, wired and placed as in the window. */
struct HoverRig
{
    ReadoutWindow window;
    HoverableSlider slider;
    HoverableLabel label;
    LabelHoverArea area;

    // The label starts hidden. The hover area gets the label's exact bounds, so a point over the
    // label is also over the area.
    HoverRig()
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        window.addAndMakeVisible (slider);
        window.addChildComponent (label);
        window.addAndMakeVisible (area);
        slider.setOwner (&window, &label);
        label.setOwner (&window, &slider);
        label.setEditable (true, true, false);
        area.setOwner (&window, &label);
        // The slider covers x 100..229 and y 200..208, and the label covers x 132..196 and y
        // 175..195. The points below are chosen against these bounds.
        slider.setBounds (100, 200, 129, 8);
        label.setBounds (132, 175, 64, 20);
        area.setBounds (label.getBounds());
    }

    void show() { window.updateHoverValueText (&label); }
};

// Points in the window's coordinates.
const juce::Point<float> overLabel (150.0f, 185.0f);
// This point lies inside the slider but outside the label and the area.
const juce::Point<float> overSlider (150.0f, 204.0f);
// This point lies outside every widget.
const juce::Point<float> nowhere (10.0f, 10.0f);

juce::MouseEvent at (juce::Component& c, juce::Point<float> windowPoint, juce::ModifierKeys mods = noKeys)
{
    // Maps a window point into the component's own coordinates, which requires the component's
    // parent to be the window.
    return mouseAt (c, c.getLocalPoint (c.getParentComponent(), windowPoint), mods);
}
} // namespace

TEST (HoverReadout, ShowsAndHidesAsTheMouseMoves)
{
    struct Case
    {
        const char* what;
        bool shownBefore;
        std::function<void (HoverRig&)> act;
        bool shownAfter;
    };
    // Several cases separate similar exits: an exit onto the label keeps it shown, a held button
    // during an exit keeps it shown, and an open editor keeps it shown while the mouse leaves both
    // the label and the area.
    const Case cases[] = {
        { "entering the hover area shows it", false, [] (HoverRig& r) { r.area.mouseEnter (at (r.area, overLabel)); }, true },
        { "leaving the area onto the read-out keeps it", true, [] (HoverRig& r) { r.area.mouseExit (at (r.area, overLabel)); }, true },
        { "leaving the area elsewhere hides it", true, [] (HoverRig& r) { r.area.mouseExit (at (r.area, nowhere)); }, false },
        { "entering the read-out shows it", false, [] (HoverRig& r) { r.label.mouseEnter (at (r.label, overLabel)); }, true },
        { "leaving the read-out hides it", true, [] (HoverRig& r) { r.label.mouseExit (at (r.label, nowhere)); }, false },
        { "entering the slider shows it", false, [] (HoverRig& r) { r.slider.mouseEnter (at (r.slider, overSlider)); }, true },
        { "leaving the slider hides it", true, [] (HoverRig& r) { r.slider.mouseExit (at (r.slider, nowhere)); }, false },
        { "leaving the slider with a button held keeps it", true,
          [] (HoverRig& r) { r.slider.mouseExit (at (r.slider, nowhere, leftButton)); }, true },
        { "pressing the slider shows it", false, [] (HoverRig& r) { r.slider.mouseDown (at (r.slider, overSlider, leftButton)); }, true },
        { "releasing over the slider keeps it", false,
          [] (HoverRig& r)
          {
              r.slider.mouseDown (at (r.slider, overSlider, leftButton));
              r.slider.mouseUp (at (r.slider, overSlider));
          },
          true },
        { "releasing away from the slider hides it", false,
          [] (HoverRig& r)
          {
              r.slider.mouseDown (at (r.slider, overSlider, leftButton));
              r.slider.mouseUp (at (r.slider, nowhere));
          },
          false },
        { "leaving the read-out while editing keeps it", true,
          [] (HoverRig& r)
          {
              r.label.showEditor();
              r.label.mouseExit (at (r.label, nowhere));
              r.area.mouseExit (at (r.area, nowhere));
          },
          true },
        { "opening the editor keeps it", true, [] (HoverRig& r) { r.label.showEditor(); }, true },
        { "closing the editor away from it hides it", true,
          [] (HoverRig& r)
          {
              r.label.showEditor();
              r.label.hideEditor (true);
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HoverRig rig;
        if (c.shownBefore)
            rig.show();
        // This checks the starting state, so a failure here points at the rig rather than at the
        // action.
        ASSERT_EQ (rig.label.isVisible(), c.shownBefore);
        c.act (rig);
        EXPECT_EQ (rig.label.isVisible(), c.shownAfter);
        if (c.shownAfter)
        {
            // The area is added after the label and so starts in front of it. Showing the label
            // must move it to the last child index, in front of the area.
            EXPECT_EQ (rig.window.getIndexOfChildComponent (&rig.label), rig.window.getNumChildComponents() - 1)
                << "a shown read-out is in front";
        }
    }
}

// None of these widgets has `setOwner` called, so their mouse handlers have nothing to show.
TEST (HoverReadout, UnlinkedWidgetsDoNothing)
{
    ReadoutWindow window;
    HoverableLabel label;
    LabelHoverArea area;
    HoverableSlider slider;
    window.addChildComponent (label);
    window.addAndMakeVisible (area);
    window.addAndMakeVisible (slider);
    area.mouseEnter (mouseAt (area, {}));
    slider.mouseEnter (mouseAt (slider, {}));
    label.mouseEnter (mouseAt (label, {}));
    // `showRequests` stays at zero, so no handler asked the window to show the read-out.
    EXPECT_EQ (window.showRequests, 0);
    EXPECT_FALSE (label.isVisible());
}

TEST (HoverReadout, PaintsAWhiteBoxWithBlackTextHalfFadedWhenDisabled)
{
    HoverableLabel label;
    label.setBounds (0, 0, 84, 20);
    label.setText ("-60.00 dB", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (12.0f));
    // The window's label colours do not enter the read-out's painting.
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xB2000000u));
    label.setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFFu));

    // Scans x 2..81 and y 2..17, which stays 2 pixels inside each edge so the outline is not
    // counted. It returns the darkest brightness found, which is the text ink, together with the
    // image.
    const auto darkest = [&label]
    {
        const auto image = snapshot (label);
        float lowest = 1.0f;
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 82; ++x)
                lowest = std::min (lowest, image.getPixelAt (x, y).getBrightness());
        return std::make_pair (lowest, image);
    };

    auto [enabledInk, image] = darkest();
    EXPECT_EQ (image.getPixelAt (42, 3), juce::Colour (0xFFFFFFFFu)) << "white box";
    // Row 0 is the box's edge, where the outline is drawn.
    EXPECT_LT (image.getPixelAt (42, 0).getBrightness(), 0.6f) << "black outline on the box's edge";
    EXPECT_LT (enabledInk, 0.1f);

    label.setEnabled (false);
    auto [disabledInk, disabledImage] = darkest();
    // A darkest ink between 0.4 and 0.6 means the text is drawn at about half strength while
    // disabled.
    EXPECT_GT (disabledInk, 0.4f);
    EXPECT_LT (disabledInk, 0.6f);
    EXPECT_EQ (disabledImage.getPixelAt (42, 3), juce::Colour (0xFFFFFFFFu)) << "the box keeps full alpha";
}

TEST (HoverReadout, ValueTextsFollowTheUnitRules)
{
    struct Case
    {
        float v;
        const char* suffix;
        bool minusSixtyReadsInf;
        const char* text;
    };
    // Milliseconds of 1000 or more switch to seconds and hertz of 1000 or more switch to kHz, so
    // 999 ms stays in ms. -60 reads "-inf" only when the flag is set, while -60.1 reads "-inf"
    // either way. -0.004 rounds to "0.00" without a minus sign.
    const Case cases[] = {
        { 1500.0f, " ms", true, "1.50 s" },      { 250.0f, " ms", true, "250.00 ms" },
        { 999.0f, " ms", false, "999.00 ms" },   { 2000.0f, " Hz", true, "2.00 kHz" },
        { 440.0f, " Hz", false, "440.00 Hz" },   { -60.0f, " dB", true, "-inf dB" },
        { -60.0f, " dB", false, "-60.00 dB" },   { -60.1f, " dB", false, "-inf dB" },
        { -24.0f, " dB", true, "-24.00 dB" },    { 16.0f, "", true, "16.00" },
        { 0.004f, " %", true, "0.00 %" },        { -0.004f, " %", true, "0.00 %" },
        { 2.0f, " s", true, "2.00 s" },          { 12.5f, " %", false, "12.50 %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatUnitValue (c.v, c.suffix, c.minusSixtyReadsInf), c.text) << c.v << c.suffix;
}
