/*
 * Drives the FX module popup headlessly against a real processor: each test sets the page
 * parameter, opens a column with showForSlot, pumps the message loop and inspects the rows the
 * popup built. The static table moduleControls(m) is compared with an independent list of all 24
 * modules, and the built controls are checked to show the parameters that table names. Layout is
 * checked at the 800 x 600 design size and at scaled sizes. Other tests check that the sidechain
 * Shape list writes the values that select its recordings, and that Follow writes from another
 * thread reach the combo boxes on the message thread and leave no listener behind.
 */
#include "TestHelpers.h"
#include "UiTestHelpers.h"

#include "params/ParameterIds.h"
#include "ui/FxModulePopup.h"
#include "ui/PluginEditor.h"
#include "ui/controls/PopupRangeSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace
{
using qvtest::setPlain;
using qvtest::valueOf;

// Runs the JUCE message loop for ms milliseconds, so that parameter changes the popup picks up on
// the message thread are applied before the checks read the controls.
void pump (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A processor and an FX popup without a window, at the design size. */
struct PopupRig
{
    // Declared before the popup so it is built first and destroyed last: the popup keeps a pointer
    // to its apvts for its whole life.
    HLQuaverraAudioProcessor processor;
    std::unique_ptr<FxModulePopup> popup = std::make_unique<FxModulePopup> (nullptr, &processor.apvts);

    // 800 x 600 is the design size at which the row positions below are given without scaling.
    explicit PopupRig (int width = 800, int height = 600) { popup->setSize (width, height); }

    // The page is written before showForSlot because the module shown is chosen from the current
    // page and the column: module m is page m / 3 + 1, column m % 3.
    void open (int page, int column)
    {
        setPlain (processor, qv::ParamID::pageNum, (float) page);
        popup->showForSlot (column);
        pump();
    }

    template <typename T>
    T& control (int row)
    {
        // A row whose control is not a T fails the test here.
        auto* c = dynamic_cast<T*> (popup->getRowControl (row));
        EXPECT_NE (c, nullptr);
        return *c;
    }
};

int rowOf (FxModulePopup& popup, const juce::String& label)
{
    // Linear search by the row's label text; -1 when no row carries that label.
    for (int i = 0; i < popup.getNumRows(); ++i)
        if (popup.getRowName (i)->getText() == label)
            return i;
    return -1;
}

//==============================================================================
TEST (FxModulePopup, FlangerRowsStandAtTheDesignPositions)
{
    PopupRig rig;
    // Page 6, column 1 is module (6 - 1) x 3 + 1 = 16, the flanger.
    rig.open (6, 1);

    EXPECT_TRUE (rig.popup->isPopupOpen());
    EXPECT_EQ (rig.popup->getTitle(), "FLANGER");
    const juce::StringArray expected { "Follow", "Rate", "Feedback", "Input Gain", "Output Gain" };
    ASSERT_EQ (rig.popup->getNumRows(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i]);
        // Rows start at y 190 and step 35 px, each 30 px high, leaving 5 px between them; the
        // third row sits at 260. Name, control and value columns start at x 180, 310 and 500, 10
        // px apart.
        const int y = 190 + 35 * i;
        EXPECT_EQ (rig.popup->getRowName (i)->getText(), expected[i]);
        EXPECT_EQ (rig.popup->getRowName (i)->getBounds(), juce::Rectangle<int> (180, y, 120, 30));
        EXPECT_EQ (rig.popup->getRowControl (i)->getBounds(), juce::Rectangle<int> (310, y, 180, 30));
        EXPECT_EQ (rig.popup->getRowValue (i)->getBounds(), juce::Rectangle<int> (500, y, 120, 30));
    }
    // Only the Follow row is a list for the flanger; every other row is a range slider.
    EXPECT_NE (dynamic_cast<juce::ComboBox*> (rig.popup->getRowControl (0)), nullptr);
    for (int i = 1; i < expected.size(); ++i)
        EXPECT_NE (dynamic_cast<PopupRangeSlider*> (rig.popup->getRowControl (i)), nullptr);

    // The title is centred on the 800 px width: 275 + 250 / 2 = 400.
    EXPECT_EQ (rig.popup->getTitleBounds(), juce::Rectangle<int> (275, 150, 250, 24));
    EXPECT_EQ (rig.popup->getCloseButton().getBounds(), juce::Rectangle<int> (600, 150, 25, 25));
}

TEST (FxModulePopup, RowCountsAndTitlesPerModule)
{
    struct Case
    {
        int page, column;
        const char* title;
        int rows;
    };
    // Each row count is Follow + the module's own rows + Input Gain + Output Gain, e.g. DELAY
    // (page 7, column 1 = module 19) has 1 + 3 + 2 = 6.
    const Case cases[] { { 7, 1, "DELAY", 6 },    { 2, 2, "PHONE", 3 }, { 3, 2, "EXCITE", 3 },  { 4, 0, "BITCRUSH", 3 },
                         { 4, 1, "LOFI", 3 },     { 4, 2, "VINYL", 3 }, { 8, 0, "SPREAD", 3 },  { 8, 1, "COMP", 6 },
                         { 1, 0, "GATE", 5 },     { 2, 0, "LO PASS", 5 } };
    PopupRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        rig.open (c.page, c.column);
        EXPECT_EQ (rig.popup->getTitle(), c.title);
        ASSERT_EQ (rig.popup->getNumRows(), c.rows);
        EXPECT_EQ (rig.popup->getRowName (c.rows - 1)->getText(), "Output Gain");
        // Output Gain is always the last row; with 6 rows its bottom is 190 + 35 x 5 + 30 = 395.
        EXPECT_EQ (rig.popup->getRowControl (c.rows - 1)->getBottom(), 190 + 35 * (c.rows - 1) + 30);
        // Closing empties the row list, so one rig can open the next module without rows left
        // over.
        rig.popup->closePopup();
        EXPECT_EQ (rig.popup->getNumRows(), 0);
    }
}

TEST (FxModulePopup, EveryRowNamesExistingParametersAndEverySliderSweeps)
{
    HLQuaverraAudioProcessor processor;
    int sliders = 0, lists = 0;
    // Totals: the 24 modules give 24 Follow lists plus 6 own lists = 30, and 48 gain sliders plus
    // 21 own sliders = 69.
    for (int m = 0; m < 24; ++m)
        for (const auto& row : FxModulePopup::moduleControls (m))
        {
            SCOPED_TRACE (row.paramID);
            EXPECT_NE (processor.apvts.getParameter (row.paramID), nullptr);
            if (row.kind == FxModulePopup::ControlDescriptor::slider)
            {
                ++sliders;
                // A slider's sweep end is always its parameter's ID with "Range" appended.
                EXPECT_EQ (row.rangeParamID, row.paramID + "Range");
                EXPECT_NE (processor.apvts.getParameter (row.rangeParamID), nullptr);
            }
            else
            {
                ++lists;
                EXPECT_EQ (row.kind, FxModulePopup::ControlDescriptor::dropdown);
                // Lists whose items match the parameter's steps one to one (the shape list is the exception).
                auto* p = processor.apvts.getParameter (row.paramID);
                // sidechainShape stores 0 to 6 but lists 5 items, so its items cannot match the
                // steps one to one.
                if (row.paramID != "sidechainShape" && p != nullptr)
                {
                    const auto& r = p->getNormalisableRange();
                    // The number of items must equal the count of steps, e.g. a range 0 to 2 with
                    // interval 1 gives 3 items.
                    EXPECT_EQ (row.choices.size(), juce::roundToInt ((r.end - r.start) / r.interval) + 1);
                }
            }
        }
    EXPECT_EQ (sliders, 69);
    EXPECT_EQ (lists, 30);
    // Index 24 is one past the last module; it and -1 yield no rows.
    EXPECT_EQ (FxModulePopup::moduleName (24), "UNKNOWN");
    EXPECT_TRUE (FxModulePopup::moduleControls (-1).empty());
}

//==============================================================================
/** A row as the popup must list it. */
struct ExpectedRow
{
    const char* label;
    const char* paramID;
    // Empty for lists; compared as-is with the table's rangeParamID.
    const char* rangeID; // empty when the row has no sweep end
    // sliderRow or listRow, the popup's own ControlDescriptor kinds.
    int kind;
    juce::StringArray choices;
};

/** One module's popup: its title, its parameter word and its own rows, which stand between the
    Follow row and the two gain rows every module has. */
struct ExpectedModule
{
    const char* title;
    // Prefix of the module's Follow, Input and Output parameter IDs.
    const char* word;
    std::vector<ExpectedRow> ownRows;
};

// Copied from the popup's enum so the expected rows compare with the table's kind field directly.
constexpr int sliderRow = FxModulePopup::ControlDescriptor::slider;
constexpr int listRow = FxModulePopup::ControlDescriptor::dropdown;

ExpectedRow sweepRow (const char* label, const char* id, const char* rangeID)
{
    return { label, id, rangeID, sliderRow, {} };
}

/** The 24 modules in chain order (index m sits on page m / 3 + 1, column m % 3). */
const std::vector<ExpectedModule>& expectedModules()
{
    // Shared by the low and high pass Slope lists.
    static const juce::StringArray slopes { "12 dB/oct", "18 dB/oct", "24 dB/oct", "30 dB/oct", "36 dB/oct" };
    // Order must match the popup's module index, since entry m is compared with moduleControls(m)
    // and opened on page m / 3 + 1.
    static const std::vector<ExpectedModule> modules {
        { "GATE", "gate",
          { sweepRow ("Attack", "gateAttack", "gateAttackRange"), sweepRow ("Release", "gateRelease", "gateReleaseRange") } },
        { "SIDECHAIN", "sidechain",
          { { "Shape", "sidechainShape", "", listRow, { "Classic", "Punch", "Quick", "Short", "Shorter" } } } },
        { "FADE", "fade", { { "Curve", "fadeCurve", "", listRow, { "Linear", "Quadratic", "S-Curve" } } } },
        { "LO PASS", "lopass",
          { sweepRow ("Q", "lopassQ", "lopassQRange"), { "Slope", "lopassSlope", "", listRow, slopes } } },
        { "HI PASS", "hipass",
          { sweepRow ("Q", "hipassQ", "hipassQRange"), { "Slope", "hipassSlope", "", listRow, slopes } } },
        { "PHONE", "telephone", {} },
        { "SATURATE", "saturation", { sweepRow ("Warmth", "saturationWarmth", "saturationWarmthRange") } },
        { "DISTORT", "distortion", { sweepRow ("Tone", "distortionTone", "distortionToneRange") } },
        { "EXCITE", "exciter", {} },
        { "BITCRUSH", "bitcrusher", {} },
        { "LOFI", "lofi", {} },
        { "VINYL", "vinyl", {} },
        { "VIBRATO", "vibrato", { sweepRow ("Depth", "vibratoDepth", "vibratoDepthRange") } },
        { "TREMOLO", "tremolo", { sweepRow ("Depth", "tremoloDepth", "tremoloDepthRange") } },
        { "TAPESIM", "tapesim", { sweepRow ("Flutter", "tapesimFlutter", "tapesimFlutterRange") } },
        { "CHORUS", "chorus", { sweepRow ("Rate", "chorusRate", "chorusRateRange") } },
        { "FLANGER", "flanger",
          { sweepRow ("Rate", "flangerRate", "flangerRateRange"),
            sweepRow ("Feedback", "flangerFeedback", "flangerFeedbackRange") } },
        { "PHASER", "phaser", { sweepRow ("Rate", "phaserRate", "phaserRateRange") } },
        { "DEESS", "deesser", { sweepRow ("Threshold", "deesserThreshold", "deesserThresholdRange") } },
        { "DELAY", "delay",
          { sweepRow ("Feedback", "delayFeedback", "delayFeedbackRange"),
            { "Ping Pong", "delayPingPong", "", listRow, { "Off", "On" } },
            { "PP Direction", "delayPingPongDirection", "", listRow, { "Left", "Right" } } } },
        { "REVERB", "reverb",
          { sweepRow ("Pre-Delay", "reverbPreDelay", "reverbPreDelayRange"),
            sweepRow ("Diffuse", "reverbDiffuse", "reverbDiffuseRange") } },
        { "SPREAD", "spread", {} },
        { "COMP", "compressor",
          { sweepRow ("Ratio", "compressorRatio", "compressorRatioRange"),
            sweepRow ("Attack", "compressorAttack", "compressorAttackRange"),
            sweepRow ("Release", "compressorRelease", "compressorReleaseRange") } },
        { "LIMITER", "limiter", { sweepRow ("Release", "limiterRelease", "limiterReleaseRange") } },
    };
    return modules;
}

/** A module's whole list: Follow, its own rows, Input Gain, Output Gain. */
std::vector<FxModulePopup::ControlDescriptor> expectedRows (const ExpectedModule& module)
{
    const juce::String word (module.word);
    // Follow is a list with no sweep end and the same three choices in every module.
    std::vector<FxModulePopup::ControlDescriptor> rows {
        { word + "Follow", {}, "Follow", listRow, { "Stutter", "Refresh", "Inactive" } }
    };
    for (const auto& r : module.ownRows)
        rows.push_back ({ r.paramID, r.rangeID, r.label, r.kind, r.choices });
    // Both gain rows are sliders with a Range companion, placed after the module's own rows.
    rows.push_back ({ word + "Input", word + "InputRange", "Input Gain", sliderRow, {} });
    rows.push_back ({ word + "Output", word + "OutputRange", "Output Gain", sliderRow, {} });
    return rows;
}

TEST (FxModulePopup, EveryRowOfEveryModuleIsTheExpectedOne)
{
    const auto& modules = expectedModules();
    ASSERT_EQ (modules.size(), 24u);
    PopupRig rig;
    for (int m = 0; m < 24; ++m)
    {
        const auto& module = modules[(size_t) m];
        SCOPED_TRACE (module.title);
        const auto expected = expectedRows (module);

        // The table the popup reads.
        const auto rows = FxModulePopup::moduleControls (m);
        ASSERT_EQ (rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            SCOPED_TRACE (expected[i].label);
            EXPECT_EQ (rows[i].paramID, expected[i].paramID);
            EXPECT_EQ (rows[i].rangeParamID, expected[i].rangeParamID);
            EXPECT_EQ (rows[i].label, expected[i].label);
            EXPECT_EQ (rows[i].kind, expected[i].kind);
            EXPECT_EQ (rows[i].choices, expected[i].choices);
        }

        // The rows it builds: each row's control shows the parameters the table names. Give every
        // row values of its own, so that a control bound to another row's parameter shows.
        rig.open (m / 3 + 1, m % 3);
        EXPECT_EQ (rig.popup->getTitle(), module.title);
        ASSERT_EQ (rig.popup->getNumRows(), (int) expected.size());
        auto& apvts = rig.processor.apvts;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            auto* param = apvts.getParameter (expected[i].paramID);
            ASSERT_NE (param, nullptr) << expected[i].paramID;
            if (expected[i].kind == listRow)
            {
                // Normalised 1.0 is the top step, so the box must show the last choice.
                param->setValueNotifyingHost (1.0f); // the last item
                continue;
            }
            auto* range = apvts.getParameter (expected[i].rangeParamID);
            ASSERT_NE (range, nullptr) << expected[i].rangeParamID;
            // Each row gets its own pair, start 0.2 + 0.05 i and end 0.8 - 0.05 i (row 2: 0.3 and
            // 0.7); with at most 6 rows start and end never meet, so a control bound to a
            // neighbour's parameter shows a different value.
            const float step = 0.05f * (float) i;
            param->setValueNotifyingHost (0.2f + step);
            range->setValueNotifyingHost (0.8f - step);
        }
        // Lets the popup apply the writes before its controls are read.
        pump();

        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& row = expected[i];
            SCOPED_TRACE (row.label);
            EXPECT_EQ (rig.popup->getRowName ((int) i)->getText(), row.label);
            auto* param = apvts.getParameter (row.paramID);
            // Plain value in the parameter's own units, the scale the slider works in.
            const double value = param->convertFrom0to1 (param->getValue());
            if (row.kind == listRow)
            {
                auto& box = rig.control<juce::ComboBox> ((int) i);
                juce::StringArray items;
                for (int k = 0; k < box.getNumItems(); ++k)
                    items.add (box.getItemText (k));
                EXPECT_EQ (items, row.choices);
                EXPECT_EQ (box.getText(), row.choices[row.choices.size() - 1]);
                continue;
            }
            auto& slider = rig.control<PopupRangeSlider> ((int) i);
            auto* range = apvts.getParameter (row.rangeParamID);
            const double end = range->convertFrom0to1 (range->getValue());
            // One ten-thousandth of the parameter's span absorbs float rounding of the normalised
            // round trip.
            const double tolerance = 1e-4 * (param->getNormalisableRange().end - param->getNormalisableRange().start);
            // The slider's lower thumb shows the parameter and its range end shows the Range
            // companion.
            EXPECT_NEAR (slider.getMinValue(), value, tolerance);
            EXPECT_NEAR (slider.getRangeEnd(), end, tolerance);
            // The value label shows the start value, formatted the way the popup formats that
            // parameter.
            EXPECT_EQ (rig.popup->getRowValue ((int) i)->currentText(),
                       PopupValueLabel::formatParameterValue (slider.getMinValue(), row.paramID));
        }
        rig.popup->closePopup();
    }
}

TEST (FxModulePopup, FollowsTheFittedPictureAtOtherWindowSizes)
{
    // 600 px height keeps the scale at 1, and the 800 px picture is centred in 1600: every x moves
    // by 400, so the close button goes from 600 to 1000 and row names from 180 to 580.
    PopupRig wide (1600, 600); // s = 1, the picture centred 400 px from the left
    wide.open (1, 0);
    EXPECT_EQ (wide.popup->getCloseButton().getBounds(), juce::Rectangle<int> (1000, 150, 25, 25));
    EXPECT_EQ (wide.popup->getRowName (0)->getBounds(), juce::Rectangle<int> (580, 190, 120, 30));

    // At 1600 x 1200 the scale is 2 with no offset: title (275, 150, 250, 24) doubles to (550,
    // 300, 500, 48), and row 1's control at y 190 + 35 = 225 lands at 450.
    PopupRig large (1600, 1200);
    large.open (1, 0);
    EXPECT_EQ (large.popup->getTitleBounds(), juce::Rectangle<int> (550, 300, 500, 48));
    EXPECT_EQ (large.popup->getRowControl (1)->getBounds(), juce::Rectangle<int> (620, 450, 360, 60));
}

//==============================================================================
TEST (FxModulePopup, SidechainShapeItemsWriteTheirRecordingsIndex)
{
    PopupRig rig;
    // Page 1, column 1 is module 1, the sidechain.
    rig.open (1, 1);
    ASSERT_EQ (rig.popup->getTitle(), "SIDECHAIN");
    auto& shape = rig.control<juce::ComboBox> (rowOf (*rig.popup, "Shape"));

    // Item index to stored value: the five items write 0, 2, 3, 5 and 6, leaving 1 and 4
    // unreachable from the list.
    const float written[] { 0.0f, 2.0f, 3.0f, 5.0f, 6.0f };
    for (int item = 0; item < 5; ++item)
    {
        shape.setSelectedItemIndex (item, juce::sendNotificationSync);
        EXPECT_EQ (valueOf (rig.processor, "sidechainShape"), written[item]) << shape.getText();
    }

    // Values the list cannot write show as the item above them.
    for (auto [value, text] : { std::pair { 1.0f, "Punch" }, { 4.0f, "Short" }, { 2.0f, "Punch" }, { 5.0f, "Short" } })
    {
        setPlain (rig.processor, "sidechainShape", value);
        pump();
        EXPECT_EQ (shape.getText(), text);
    }
}

/** The first second of a sidechain recording, channel 0. */
std::vector<float> recording (const juce::String& name)
{
    // The WAV is read from resources/sidechain under the directory named by QV_SOURCE_DIR.
    const auto file = juce::File (QV_SOURCE_DIR).getChildFile ("resources/sidechain").getChildFile (name + ".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    EXPECT_NE (reader, nullptr) << name;
    // A missing or unreadable file gives an empty recording, after the expectation above has
    // failed.
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
}

TEST (FxModulePopup, EachShapeNamePlaysItsOwnRecording)
{
    // A one-second slice at 44.1 kHz stretches a recording sample for sample: the output over the
    // middle of a slice is the input level times the recording chosen by name.
    const juce::StringArray names { "Classic", "Punch", "Quick", "Short", "Shorter" };
    // All seven recordings, in stored-value order (Classic 0 ... Shorter 6), are candidates,
    // including the two with no list item, so a wrong value matches a different file.
    const juce::StringArray all { "Classic", "Tight", "Punch", "Quick", "Tighter", "Short", "Shorter" };
    std::vector<std::vector<float>> recordings;
    for (const auto& n : all)
        recordings.push_back (recording (n));

    for (int item = 0; item < names.size(); ++item)
    {
        SCOPED_TRACE (names[item]);
        qvtest::ProcessorRig audio;
        // Stutter at 1000 ms free time gives a 1 s slice, 44100 samples, so recording sample k
        // plays at slice position k; refresh at 3000 ms lasts past the 2 s run.
        for (auto [id, v] : { std::pair { "stutterSync", 0.0f }, { "stutterTimeFree", 1000.0f }, { "refreshSync", 0.0f },
                              { "refreshTimeFree", 3000.0f }, { "sidechainMix", 100.0f }, { "sidechainMixRange", 100.0f } })
            audio.set (id, v);

        // Built on the rig's processor so the list item writes the parameter the audio reads.
        FxModulePopup popup (nullptr, &audio.processor->apvts);
        popup.setSize (800, 600);
        audio.set (qv::ParamID::pageNum, 1.0f);
        popup.showForSlot (1);
        auto* shape = dynamic_cast<juce::ComboBox*> (popup.getRowControl (rowOf (popup, "Shape")));
        ASSERT_NE (shape, nullptr);
        shape->setSelectedItemIndex (item, juce::sendNotificationSync);

        auto signal = qvtest::constantSignal (2, 2 * 44100, 0.5f);
        audio.run (signal);

        std::vector<double> error (recordings.size(), 0.0);
        // Scores the second slice, skipping 4410 samples (0.1 s) at each end: 88200 - 2 x 8820 =
        // 35280 samples, 0.8 x 44100, compared at slice position t - 44100.
        for (int t = 44100 + 4410; t < 2 * 44100 - 4410; ++t)
            for (size_t r = 0; r < recordings.size(); ++r)
                error[r] += std::abs (signal.getSample (0, t) - 0.5f * recordings[r][(size_t) (t - 44100)]);
        // The recording with the smallest summed absolute error is taken as the one playing.
        const auto best = (size_t) (std::min_element (error.begin(), error.end()) - error.begin());
        EXPECT_EQ (all[(int) best], names[item]);
        // Mean absolute error per sample, below 0.002 against the 0.5 input level.
        EXPECT_LT (error[best] / (0.8 * 44100), 0.002);
    }
}

//==============================================================================
TEST (FxModulePopup, FollowListTracksAutomationOneLoopLater)
{
    PopupRig rig;
    // Page 2, column 1 is the high pass; its Follow starts at item 0, Stutter.
    rig.open (2, 1);
    auto& follow = rig.control<juce::ComboBox> (0);
    EXPECT_EQ (follow.getSelectedItemIndex(), 0);

    qvtest::ChangeCounter changes (rig.processor);
    // The write comes from another thread, as host automation would; the join and pump then let
    // the message thread update the box.
    std::thread host ([&] { setPlain (rig.processor, "hipassFollow", 2.0f); });
    host.join();
    pump();
    EXPECT_EQ (follow.getText(), "Inactive");
    // The one change counted is the host's own write, so updating the box did not write the
    // parameter again.
    EXPECT_EQ (changes.changes, 1); // nothing was written back
}

TEST (FxModulePopupThreading, ListenersEndWithThePopupWhateverThePageDid)
{
    auto rig = std::make_unique<PopupRig>();
    for (int page = 1; page <= 8; ++page)
        for (int column = 0; column < 3; ++column)
        {
            rig->open (page, column);
            // Open, the popup listens to its module's Follow parameter; closing clears the ID for
            // every one of the 24 slots.
            EXPECT_NE (rig->popup->getFollowParameterID(), "");
            rig->popup->closePopup();
            EXPECT_EQ (rig->popup->getFollowParameterID(), "");
        }

    // The host turns the page while a popup is open: closing still removes the listener it added.
    rig->open (1, 0);
    // The page moves while the gate popup is open, so close must remove the listener from the
    // parameter it was added to, not from the module now on page 5.
    setPlain (rig->processor, qv::ParamID::pageNum, 5.0f);
    rig->popup->closePopup();
    // Module 8, left open while the page moves and then destroyed with the rig's popup.
    rig->open (3, 2); // and one left open at destruction
    setPlain (rig->processor, qv::ParamID::pageNum, 8.0f);
    rig->popup.reset();

    // With the popup gone, every module's Follow (each table's first row) is driven through 1, 2
    // and 0; a listener left registered would be called on a destroyed popup.
    std::thread host ([&]
    {
        for (int m = 0; m < 24; ++m)
            for (auto choice : { 1.0f, 2.0f, 0.0f })
                setPlain (rig->processor, FxModulePopup::moduleControls (m).front().paramID.toRawUTF8(), choice);
    });
    host.join();
    pump();
    // Success here means reaching this line without a crash.
    SUCCEED();
}

TEST (FxModulePopupThreading, WindowClosedAfterAPageChangeLeavesNoListener)
{
    HLQuaverraAudioProcessor processor;
    // The editor owns the popup; destroying the window while a popup is open is the case checked
    // after the loop.
    std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
    auto& editor = dynamic_cast<HLQuaverraAudioProcessorEditor&> (*window);
    editor.setVisible (true);
    for (int column = 0; column < 3; ++column)
    {
        // Opens on page 2, moves to page 7, then closes with the close button as a user would, for
        // each column.
        setPlain (processor, qv::ParamID::pageNum, 2.0f);
        editor.openFxModulePopup (column);
        setPlain (processor, qv::ParamID::pageNum, 7.0f);
        editor.getFxModulePopup()->getCloseButton().triggerClick();
        pump();
        EXPECT_FALSE (editor.getFxModulePopup()->isPopupOpen());
    }
    editor.openFxModulePopup (1); // open when the window closes
    window.reset();

    // Writes that must find no listener left by the popup or the destroyed editor.
    std::thread host ([&]
    {
        for (int m = 0; m < 24; ++m)
            setPlain (processor, FxModulePopup::moduleControls (m).front().paramID.toRawUTF8(), 1.0f);
    });
    host.join();
    pump();
    SUCCEED();
}

TEST (FxModulePopupThreading, AutomationWhileOpenReachesOnlyTheMessageThread)
{
    PopupRig rig;
    // Page 1, column 0 is the gate; its Follow row is row 0.
    rig.open (1, 0);
    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
            setPlain (rig.processor, "gateFollow", (float) (i % 3));
        done = true;
    });
    // Pumps in 5 ms slices so updates are handled on the message thread while the host thread is
    // still writing.
    while (! done)
        pump (5);
    host.join();
    pump();
    // The last write was 199 % 3 = 1, so the box must show item 1 once every update has been
    // applied.
    EXPECT_EQ (rig.control<juce::ComboBox> (0).getSelectedItemIndex(), 199 % 3);
}
} // namespace
