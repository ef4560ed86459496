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

void pump (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A processor and an FX popup without a window, at the design size. */
struct PopupRig
{
    HLQuaverraAudioProcessor processor;
    std::unique_ptr<FxModulePopup> popup = std::make_unique<FxModulePopup> (nullptr, &processor.apvts);

    explicit PopupRig (int width = 800, int height = 600) { popup->setSize (width, height); }

    void open (int page, int column)
    {
        setPlain (processor, qv::ParamID::pageNum, (float) page);
        popup->showForSlot (column);
        pump();
    }

    template <typename T>
    T& control (int row)
    {
        auto* c = dynamic_cast<T*> (popup->getRowControl (row));
        EXPECT_NE (c, nullptr);
        return *c;
    }
};

int rowOf (FxModulePopup& popup, const juce::String& label)
{
    for (int i = 0; i < popup.getNumRows(); ++i)
        if (popup.getRowName (i)->getText() == label)
            return i;
    return -1;
}

//==============================================================================
TEST (FxModulePopup, FlangerRowsStandAtTheDesignPositions)
{
    PopupRig rig;
    rig.open (6, 1);

    EXPECT_TRUE (rig.popup->isPopupOpen());
    EXPECT_EQ (rig.popup->getTitle(), "FLANGER");
    const juce::StringArray expected { "Follow", "Rate", "Feedback", "Input Gain", "Output Gain" };
    ASSERT_EQ (rig.popup->getNumRows(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i]);
        const int y = 190 + 35 * i;
        EXPECT_EQ (rig.popup->getRowName (i)->getText(), expected[i]);
        EXPECT_EQ (rig.popup->getRowName (i)->getBounds(), juce::Rectangle<int> (180, y, 120, 30));
        EXPECT_EQ (rig.popup->getRowControl (i)->getBounds(), juce::Rectangle<int> (310, y, 180, 30));
        EXPECT_EQ (rig.popup->getRowValue (i)->getBounds(), juce::Rectangle<int> (500, y, 120, 30));
    }
    EXPECT_NE (dynamic_cast<juce::ComboBox*> (rig.popup->getRowControl (0)), nullptr);
    for (int i = 1; i < expected.size(); ++i)
        EXPECT_NE (dynamic_cast<PopupRangeSlider*> (rig.popup->getRowControl (i)), nullptr);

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
        EXPECT_EQ (rig.popup->getRowControl (c.rows - 1)->getBottom(), 190 + 35 * (c.rows - 1) + 30);
        rig.popup->closePopup();
        EXPECT_EQ (rig.popup->getNumRows(), 0);
    }
}

TEST (FxModulePopup, EveryRowNamesExistingParametersAndEverySliderSweeps)
{
    HLQuaverraAudioProcessor processor;
    int sliders = 0, lists = 0;
    for (int m = 0; m < 24; ++m)
        for (const auto& row : FxModulePopup::moduleControls (m))
        {
            SCOPED_TRACE (row.paramID);
            EXPECT_NE (processor.apvts.getParameter (row.paramID), nullptr);
            if (row.kind == FxModulePopup::ControlDescriptor::slider)
            {
                ++sliders;
                EXPECT_EQ (row.rangeParamID, row.paramID + "Range");
                EXPECT_NE (processor.apvts.getParameter (row.rangeParamID), nullptr);
            }
            else
            {
                ++lists;
                EXPECT_EQ (row.kind, FxModulePopup::ControlDescriptor::dropdown);
                // Lists whose items match the parameter's steps one to one (the shape list is the exception).
                auto* p = processor.apvts.getParameter (row.paramID);
                if (row.paramID != "sidechainShape" && p != nullptr)
                {
                    const auto& r = p->getNormalisableRange();
                    EXPECT_EQ (row.choices.size(), juce::roundToInt ((r.end - r.start) / r.interval) + 1);
                }
            }
        }
    EXPECT_EQ (sliders, 69);
    EXPECT_EQ (lists, 30);
    EXPECT_EQ (FxModulePopup::moduleName (24), "UNKNOWN");
    EXPECT_TRUE (FxModulePopup::moduleControls (-1).empty());
}

TEST (FxModulePopup, FollowsTheFittedPictureAtOtherWindowSizes)
{
    PopupRig wide (1600, 600); // s = 1, the picture centred 400 px from the left
    wide.open (1, 0);
    EXPECT_EQ (wide.popup->getCloseButton().getBounds(), juce::Rectangle<int> (1000, 150, 25, 25));
    EXPECT_EQ (wide.popup->getRowName (0)->getBounds(), juce::Rectangle<int> (580, 190, 120, 30));

    PopupRig large (1600, 1200);
    large.open (1, 0);
    EXPECT_EQ (large.popup->getTitleBounds(), juce::Rectangle<int> (550, 300, 500, 48));
    EXPECT_EQ (large.popup->getRowControl (1)->getBounds(), juce::Rectangle<int> (620, 450, 360, 60));
}

//==============================================================================
TEST (FxModulePopup, SidechainShapeItemsWriteTheirRecordingsIndex)
{
    PopupRig rig;
    rig.open (1, 1);
    ASSERT_EQ (rig.popup->getTitle(), "SIDECHAIN");
    auto& shape = rig.control<juce::ComboBox> (rowOf (*rig.popup, "Shape"));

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
    const auto file = juce::File (QV_SOURCE_DIR).getChildFile ("resources/sidechain").getChildFile (name + ".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    EXPECT_NE (reader, nullptr) << name;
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
    const juce::StringArray all { "Classic", "Tight", "Punch", "Quick", "Tighter", "Short", "Shorter" };
    std::vector<std::vector<float>> recordings;
    for (const auto& n : all)
        recordings.push_back (recording (n));

    for (int item = 0; item < names.size(); ++item)
    {
        SCOPED_TRACE (names[item]);
        qvtest::ProcessorRig audio;
        for (auto [id, v] : { std::pair { "stutterSync", 0.0f }, { "stutterTimeFree", 1000.0f }, { "refreshSync", 0.0f },
                              { "refreshTimeFree", 3000.0f }, { "sidechainMix", 100.0f }, { "sidechainMixRange", 100.0f } })
            audio.set (id, v);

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
        for (int t = 44100 + 4410; t < 2 * 44100 - 4410; ++t)
            for (size_t r = 0; r < recordings.size(); ++r)
                error[r] += std::abs (signal.getSample (0, t) - 0.5f * recordings[r][(size_t) (t - 44100)]);
        const auto best = (size_t) (std::min_element (error.begin(), error.end()) - error.begin());
        EXPECT_EQ (all[(int) best], names[item]);
        EXPECT_LT (error[best] / (0.8 * 44100), 0.002);
    }
}

//==============================================================================
TEST (FxModulePopup, FollowListTracksAutomationOneLoopLater)
{
    PopupRig rig;
    rig.open (2, 1);
    auto& follow = rig.control<juce::ComboBox> (0);
    EXPECT_EQ (follow.getSelectedItemIndex(), 0);

    qvtest::ChangeCounter changes (rig.processor);
    std::thread host ([&] { setPlain (rig.processor, "hipassFollow", 2.0f); });
    host.join();
    pump();
    EXPECT_EQ (follow.getText(), "Inactive");
    EXPECT_EQ (changes.changes, 1); // nothing was written back
}

TEST (FxModulePopupThreading, ListenersEndWithThePopupWhateverThePageDid)
{
    auto rig = std::make_unique<PopupRig>();
    for (int page = 1; page <= 8; ++page)
        for (int column = 0; column < 3; ++column)
        {
            rig->open (page, column);
            EXPECT_NE (rig->popup->getFollowParameterID(), "");
            rig->popup->closePopup();
            EXPECT_EQ (rig->popup->getFollowParameterID(), "");
        }

    // The host turns the page while a popup is open: closing still removes the listener it added.
    rig->open (1, 0);
    setPlain (rig->processor, qv::ParamID::pageNum, 5.0f);
    rig->popup->closePopup();
    rig->open (3, 2); // and one left open at destruction
    setPlain (rig->processor, qv::ParamID::pageNum, 8.0f);
    rig->popup.reset();

    std::thread host ([&]
    {
        for (int m = 0; m < 24; ++m)
            for (auto choice : { 1.0f, 2.0f, 0.0f })
                setPlain (rig->processor, FxModulePopup::moduleControls (m).front().paramID.toRawUTF8(), choice);
    });
    host.join();
    pump();
    SUCCEED();
}

TEST (FxModulePopupThreading, WindowClosedAfterAPageChangeLeavesNoListener)
{
    HLQuaverraAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
    auto& editor = dynamic_cast<HLQuaverraAudioProcessorEditor&> (*window);
    editor.setVisible (true);
    for (int column = 0; column < 3; ++column)
    {
        setPlain (processor, qv::ParamID::pageNum, 2.0f);
        editor.openFxModulePopup (column);
        setPlain (processor, qv::ParamID::pageNum, 7.0f);
        editor.getFxModulePopup()->getCloseButton().triggerClick();
        pump();
        EXPECT_FALSE (editor.getFxModulePopup()->isPopupOpen());
    }
    editor.openFxModulePopup (1); // open when the window closes
    window.reset();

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
    rig.open (1, 0);
    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
            setPlain (rig.processor, "gateFollow", (float) (i % 3));
        done = true;
    });
    while (! done)
        pump (5);
    host.join();
    pump();
    EXPECT_EQ (rig.control<juce::ComboBox> (0).getSelectedItemIndex(), 199 % 3);
}
} // namespace
