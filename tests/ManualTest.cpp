// The musicians' manual against the product's own texts and sound: a renamed choice, title or
// setting, or a change in what is heard, must not leave the manual describing something the
// product no longer does.

#include "ProgrammeMaterial.h"
#include "TestHelpers.h"
#include "core/PluginProcessor.h"
#include "params/ParameterIds.h"
#include "ui/FxModulePopup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
struct PageModule
{
    const char* mainID;
    const char* mixID;
    const char* caption; // the module's name on the page picture
};

constexpr PageModule pageModules[]{
#define QV_FX_MODULE(module, mainID, suffix, caption, knobCaption) {#mainID, #module "Mix", caption},
#include "ui/FxPages.def"
#undef QV_FX_MODULE
};

// Set by the window's own controls: preset box, page arrows, the three sliders, sync lamps, time knobs.
constexpr const char* windowParameterIDs[]{
    qv::ParamID::currentPresetIndex,
    qv::ParamID::pageNum,
    qv::ParamID::input,
    qv::ParamID::mix,
    qv::ParamID::output,
    qv::ParamID::stutterSync,
    qv::ParamID::stutterTimeFree,
    qv::ParamID::stutterTimeBpm,
    qv::ParamID::refreshSync,
    qv::ParamID::refreshTimeFree,
    qv::ParamID::refreshTimeBpm,
};

juce::String manualText()
{
    return juce::File (QV_SOURCE_DIR).getChildFile ("resources/manual/QuaverraManual.html").loadFileAsString();
}

/** The manual's text with every run of white space as one blank, as a reader sees it. */
juce::String manualProse()
{
    auto words = juce::StringArray::fromTokens (manualText(), " \t\r\n", "");
    words.removeEmptyStrings();
    return words.joinIntoString (" ");
}

/** The paragraph or list item that holds the needle (empty when none does). */
juce::String passageHolding (const juce::String& text, const juce::String& needle)
{
    const int at = text.indexOf (needle);
    if (at < 0)
        return {};
    const auto before = text.substring (0, at);
    const int start = std::max (before.lastIndexOf ("<p"), before.lastIndexOf ("<li"));
    int end = text.length();
    for (const char* close : { "</p>", "</li>" })
        if (const int e = text.indexOf (at, close); e >= 0)
            end = std::min (end, e);
    return text.substring (std::max (0, start), end);
}

/** Two seconds of the programme loop with drums, bass, pad and arpeggio, at the loops' tempo. */
juce::AudioBuffer<float> programmeExcerpt()
{
    const auto& loop = qvtest::programme::kinds().front().audio;
    juce::AudioBuffer<float> excerpt (2, (int) (2.0 * qvtest::programme::rate));
    for (int ch = 0; ch < 2; ++ch)
        excerpt.copyFrom (ch, 0, loop, ch, 0, excerpt.getNumSamples());
    return excerpt;
}

/** A host that also reports its position in beats and the start of the current 4/4 bar. */
struct BarPlayHead : qvtest::ScriptedPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        auto info = ScriptedPlayHead::getPosition();
        if (info && bpm && timeInSamples)
        {
            const double beats = (double) *timeInSamples / qvtest::programme::rate * *bpm / 60.0;
            info->setPpqPosition (beats);
            info->setPpqPositionOfLastBarStart (4.0 * std::floor (beats / 4.0));
            info->setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            info->setBarCount ((juce::int64) std::floor (beats / 4.0));
        }
        return info;
    }
};

/** The excerpt through a processor playing from the given host time, after the settings. */
juce::AudioBuffer<float> rendered (const std::vector<std::pair<const char*, float>>& settings,
                                   juce::int64 startTime = 0)
{
    qvtest::ProcessorRig rig (qvtest::programme::rate);
    BarPlayHead host;
    host.bpm = qvtest::programme::bpm;
    host.timeInSamples = startTime;
    rig.processor->setPlayHead (&host);
    for (const auto& [id, value] : settings)
        rig.set (id, value);

    auto audio = programmeExcerpt();
    juce::MidiBuffer midi;
    constexpr int blockSize = 512;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        rig.processor->processBlock (block, midi);
        *host.timeInSamples += n;
    }
    rig.processor->setPlayHead (nullptr);
    return audio;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float most = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            most = std::max (most, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return most;
}
} // namespace

TEST (ManualText, NamesEveryModuleAsThePageAndThePopupTitleDo)
{
    const auto text = manualText();
    ASSERT_TRUE (text.isNotEmpty());
    ASSERT_EQ (std::size (pageModules), 24u);

    for (int m = 0; m < 24; ++m)
    {
        const juce::String caption (pageModules[m].caption), title = FxModulePopup::moduleName (m);
        EXPECT_TRUE (text.containsIgnoreCase ("<b>" + caption + "</b>")) << caption;
        // A popup title that differs from the page's name is given in brackets after it.
        if (title != caption)
        {
            EXPECT_TRUE (text.contains ("(<em>" + title + "</em>")) << title;
        }
    }
}

TEST (ManualText, ExplainsEveryDropDownAndEachOfItsChoices)
{
    const auto text = manualText();
    int lists = 0;
    for (int m = 0; m < 24; ++m)
        for (const auto& row : FxModulePopup::moduleControls (m))
            if (row.kind == FxModulePopup::ControlDescriptor::dropdown)
            {
                ++lists;
                EXPECT_TRUE (text.contains ("<b>" + row.label + "</b>")) << row.label;
                for (const auto& choice : row.choices)
                    EXPECT_TRUE (text.contains ("<em>" + choice + "</em>")) << row.label << ": " << choice;
            }
    EXPECT_EQ (lists, 30);
}

TEST (ManualText, NamesEverySettingThatNoControlReaches)
{
    std::set<juce::String> reached (std::begin (windowParameterIDs), std::end (windowParameterIDs));
    for (const auto& module : pageModules)
        for (const juce::String id : {module.mainID, module.mixID})
            reached.insert ({id, id + "Range"});
    for (int m = 0; m < 24; ++m)
        for (const auto& row : FxModulePopup::moduleControls (m))
            reached.insert ({row.paramID, row.rangeParamID});

    HLQuaverraAudioProcessor processor;
    const auto text = manualText();
    juce::StringArray unreached;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            ranged != nullptr && reached.count (ranged->getParameterID()) == 0)
        {
            unreached.add (ranged->getParameterID());
            // Under the name the host shows, since that is where a musician meets it.
            EXPECT_TRUE (text.contains ("<em>" + ranged->getName (100) + "</em>")) << ranged->getParameterID();
        }
    EXPECT_EQ (unreached.joinIntoString (" "), "exciterAmt exciterAmtRange phaserOrder");
}

TEST (ManualText, OpensWithTheQuickStart)
{
    const auto text = manualText();
    // The first section a reader meets, and the first link of the contents.
    const int firstSection = text.indexOf ("<h2");
    ASSERT_GE (firstSection, 0);
    EXPECT_TRUE (text.substring (firstSection).startsWith ("<h2 id=\"quick-start\">Quick start</h2>"));
    const int contents = text.indexOf ("<nav>");
    ASSERT_GE (contents, 0);
    EXPECT_TRUE (text.substring (contents).fromFirstOccurrenceOf ("<a ", false, false).startsWith ("href=\"#quick-start\""));
}

// The manual's claims about what is heard, checked against the sound itself: when the product
// changes, the manual has to change with it.

TEST (ManualText, SaysTheExciterAmountIsUnheardExactlyWhileItIs)
{
    const auto withAmount = [] (float amount) {
        return rendered ({ { qv::ParamID::exciterMix, 100.0f }, { qv::ParamID::exciterMixRange, 100.0f },
                           { qv::ParamID::exciterAmt, amount }, { qv::ParamID::exciterAmtRange, amount } });
    };
    const auto none = withAmount (0.0f), full = withAmount (100.0f);
    ASSERT_GT (largestDifference (none, rendered ({})), 0.01f); // the exciter itself is heard
    const bool unheard = largestDifference (none, full) == 0.0f;

    const auto passage = passageHolding (manualProse(), "<em>Exciter Amount</em>");
    ASSERT_TRUE (passage.isNotEmpty());
    EXPECT_EQ (passage.contains ("does not change the sound"), unheard) << passage;
}

TEST (ManualText, SaysEveryModuleMixStartsAtZeroAndHoldsTheMainSettingBack)
{
    const auto prose = manualProse();
    const auto pages = prose.fromFirstOccurrenceOf ("<h2 id=\"pages\">", false, false).upToFirstOccurrenceOf ("<h2", false, false);
    EXPECT_TRUE (pages.contains ("Every module's mix starts at 0 %")) << pages;
    EXPECT_TRUE (pages.contains ("does nothing you can hear until"));

    HLQuaverraAudioProcessor defaults;
    const auto untouched = rendered ({});
    for (int m = 0; m < 24; ++m)
    {
        const auto& module = pageModules[m];
        SCOPED_TRACE (module.mainID);
        EXPECT_EQ (defaults.apvts.getParameter (module.mixID)->getDefaultValue(), 0.0f);

        // The main setting as far from its default as it goes, which switches the module on.
        auto* main = defaults.apvts.getParameter (module.mainID);
        const auto& range = main->getNormalisableRange();
        const float far = main->getDefaultValue() < 0.5f ? range.end : range.start;
        {
            qvtest::ProcessorRig rig;
            rig.set (module.mainID, far);
            EXPECT_TRUE (rig.processor->engine.isModuleActive (m));
        }
        EXPECT_EQ (largestDifference (rendered ({ { module.mainID, far } }), untouched), 0.0f);
    }
}

TEST (ManualText, SaysTheCyclesCountFromThePlaybackStartWhileTheyDo)
{
    // Playback started on a bar line and one and a half beats into a bar: the same stutter if
    // the host's position is not read.
    const auto beat = (juce::int64) (qvtest::programme::rate * 60.0 / qvtest::programme::bpm);
    const auto onBarLine = rendered ({}, 0);
    ASSERT_GT (largestDifference (onBarLine, programmeExcerpt()), 0.01f); // it does stutter
    const bool positionUnread = largestDifference (onBarLine, rendered ({}, 4 * beat + beat * 3 / 2)) == 0.0f;

    const auto prose = manualProse();
    const auto controls = prose.fromFirstOccurrenceOf ("<h2 id=\"main-controls\">", false, false);
    EXPECT_EQ (controls.contains ("count from the moment playback starts"), positionUnread);
    EXPECT_EQ (controls.contains ("does not read the host's bar position"), positionUnread);
    EXPECT_FALSE (prose.contains ("in time with the song"));
}
