// The musicians' manual against the product's own texts and sound: a renamed choice, title or
// setting, or a change in what is heard, must not leave the manual describing something the
// product no longer does.

#include "ProgrammeMaterial.h"
#include "TestHelpers.h"
#include "core/PluginProcessor.h"
#include "core/TypedValue.h"
#include "generator/KeywordRuleTables.h"
#include "params/ParameterIds.h"
#include "ui/FxModulePopup.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
    // Up to the needle's first characters, so that a needle opening its own item finds that one.
    const auto before = text.substring (0, at + 3);
    const int start = std::max (before.lastIndexOf ("<p"), before.lastIndexOf ("<li"));
    int end = text.length();
    for (const char* close : { "</p>", "</li>" })
        if (const int e = text.indexOf (at, close); e >= 0)
            end = std::min (end, e);
    return text.substring (std::max (0, start), end);
}

/** The text of the section whose heading has the given id, up to the next heading. */
juce::String sectionOf (const juce::String& text, const char* id)
{
    return text.fromFirstOccurrenceOf ("<h2 id=\"" + juce::String (id) + "\">", false, false)
        .upToFirstOccurrenceOf ("<h2", false, false);
}

/** The words in <kbd> marks within a passage. */
juce::StringArray keysIn (const juce::String& passage)
{
    juce::StringArray keys;
    for (int at = passage.indexOf ("<kbd>"); at >= 0; at = passage.indexOf (at + 1, "<kbd>"))
        keys.add (passage.substring (at + 5).upToFirstOccurrenceOf ("</kbd>", false, false));
    return keys;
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

constexpr int renderBlockSize = 512;

/** The host's tempo for the block with the given number. */
using TempoOfBlock = std::function<double (int block)>;

/** The excerpt through a processor playing from the given host time, after the settings, in
    blocks of renderBlockSize at the loops' tempo or at the tempo given for each block. */
juce::AudioBuffer<float> rendered (const std::vector<std::pair<const char*, float>>& settings,
                                   juce::int64 startTime = 0, const TempoOfBlock& tempoOfBlock = {})
{
    qvtest::ProcessorRig rig (qvtest::programme::rate, renderBlockSize);
    BarPlayHead host;
    host.bpm = qvtest::programme::bpm;
    host.timeInSamples = startTime;
    rig.processor->setPlayHead (&host);
    for (const auto& [id, value] : settings)
        rig.set (id, value);

    auto audio = programmeExcerpt();
    juce::MidiBuffer midi;
    for (int start = 0, block = 0; start < audio.getNumSamples(); start += renderBlockSize, ++block)
    {
        const int n = std::min (renderBlockSize, audio.getNumSamples() - start);
        if (tempoOfBlock)
            host.bpm = tempoOfBlock (block);
        juce::AudioBuffer<float> piece (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        rig.processor->processBlock (piece, midi);
        *host.timeInSamples += n;
    }
    rig.processor->setPlayHead (nullptr);
    return audio;
}

/** The largest difference between the two over the samples [from, to) (to the end by default). */
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0,
                         int to = -1)
{
    if (to < 0)
        to = a.getNumSamples();
    float most = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            most = std::max (most, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return most;
}

/** The module's parameter word, as its mix ID has it before "Mix". */
juce::String moduleWord (int m)
{
    return juce::String (pageModules[m].mixID).dropLastCharacters (3);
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
    const auto pages = sectionOf (prose, "pages");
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

TEST (ManualText, SaysAtANewTempoOneBlockPassesDryAndATempoRampStopsTheStutter)
{
    const auto input = programmeExcerpt();
    const auto firstBlockDry = [&input] (double bpm) {
        return largestDifference (rendered ({}, 0, [bpm] (int) { return bpm; }), input, 0, renderBlockSize) == 0.0f;
    };
    // 120 BPM is the tempo a fresh plug-in assumes: the stutter starts at once.
    ASSERT_FALSE (firstBlockDry (120.0));
    const auto at100 = rendered ({}, 0, [] (int) { return 100.0; });
    ASSERT_GT (largestDifference (at100, input, renderBlockSize), 0.01f); // it stutters after that block
    const bool newTempoPassesOneBlock = firstBlockDry (100.0);
    // A ramp: every block at a slightly faster tempo than the one before.
    const bool rampPassesAll =
        largestDifference (rendered ({}, 0, [] (int block) { return 100.0 + 0.5 * block; }), input) == 0.0f;

    const auto controls = sectionOf (manualProse(), "main-controls");
    EXPECT_EQ (controls.contains ("At a new tempo, one audio block passes through without stutter"), newTempoPassesOneBlock);
    EXPECT_EQ (controls.contains ("not at 120 BPM") && controls.contains ("starts one block late"), newTempoPassesOneBlock);
    EXPECT_EQ (controls.contains ("every block passes through without stutter"), rampPassesAll);
}

TEST (ManualText, SaysWhichReverbSettingsIgnoreTheirEndsAndWhereTheyStop)
{
    using Settings = std::vector<std::pair<const char*, float>>;
    const auto reverb = [] (Settings more) {
        more.insert (more.begin(), { { qv::ParamID::reverbMix, 100.0f }, { qv::ParamID::reverbMixRange, 100.0f } });
        return rendered (more);
    };
    const auto sameSound = [&reverb] (const Settings& a, const Settings& b) {
        return largestDifference (reverb (a), reverb (b)) == 0.0f;
    };

    struct Setting
    {
        const char *id, *endID;
        float low, high; // two start values that sound apart, and the two ends tried
    };
    const Setting startOnly[] {
        { qv::ParamID::reverbTail, qv::ParamID::reverbTailRange, 0.5f, 8.0f },
        { qv::ParamID::reverbPreDelay, qv::ParamID::reverbPreDelayRange, 0.0f, 40.0f },
        { qv::ParamID::reverbDiffuse, qv::ParamID::reverbDiffuseRange, 0.0f, 100.0f },
    };
    bool endsIgnored = true;
    for (const auto& s : startOnly)
    {
        SCOPED_TRACE (s.id);
        ASSERT_FALSE (sameSound ({ { s.id, s.low }, { s.endID, s.low } }, { { s.id, s.high }, { s.endID, s.high } }));
        endsIgnored = endsIgnored && sameSound ({ { s.id, s.low }, { s.endID, s.low } }, { { s.id, s.low }, { s.endID, s.high } });
    }
    const bool tailStopsAt10 = sameSound ({ { qv::ParamID::reverbTail, 10.0f } }, { { qv::ParamID::reverbTail, 12.0f } })
                               && sameSound ({ { qv::ParamID::reverbTail, 10.0f } }, { { qv::ParamID::reverbTail, 20.0f } });
    const bool preDelayStopsAt100 =
        sameSound ({ { qv::ParamID::reverbPreDelay, 100.0f } }, { { qv::ParamID::reverbPreDelay, 250.0f } })
        && ! sameSound ({ { qv::ParamID::reverbPreDelay, 40.0f } }, { { qv::ParamID::reverbPreDelay, 100.0f } });

    const auto prose = manualProse();
    const auto sweeps = passageHolding (prose, "use their start values only");
    EXPECT_EQ (sweeps.contains ("<b>TAIL</b>, <b>Pre-Delay</b> and <b>Diffuse</b>") && sweeps.contains ("change nothing"),
               endsIgnored)
        << sweeps;
    EXPECT_EQ (passageHolding (prose, "every value above 10 s sounds as 10 s").isNotEmpty(), tailStopsAt10);
    EXPECT_EQ (passageHolding (prose, "every Pre-Delay from 100 to 250 ms gives the same pre-delay").isNotEmpty(),
               preDelayStopsAt100);
}

TEST (ManualText, SaysTheLimiterSweepsMoveOncePerBlock)
{
    // The limiter's output gain swept over every refresh cycle, at 0 % mix: only that gain acts,
    // so the sound against the plain stutter gives the gain at every sample.
    const auto plain = rendered ({});
    const auto swept = rendered ({ { qv::ParamID::limiterFollow, 1.0f },
                                   { qv::ParamID::limiterOutput, -1.0f },
                                   { qv::ParamID::limiterOutputRange, -24.0f } });
    bool steadyWithinBlocks = true;
    int blocksWithNewGain = 0, blocks = 0;
    float previousGain = 0.0f;
    for (int start = 0; start < plain.getNumSamples(); start += renderBlockSize, ++blocks)
    {
        float lowest = 1.0e9f, highest = 0.0f;
        for (int i = start; i < std::min (start + renderBlockSize, plain.getNumSamples()); ++i)
            if (const float p = plain.getSample (0, i); std::abs (p) > 0.01f)
            {
                const float gain = swept.getSample (0, i) / p;
                lowest = std::min (lowest, gain);
                highest = std::max (highest, gain);
            }
        ASSERT_LE (lowest, highest) << "a block with signal";
        steadyWithinBlocks = steadyWithinBlocks && highest - lowest < 1.0e-4f * highest;
        if (blocks > 0 && std::abs (highest - previousGain) > 1.0e-3f * highest)
            ++blocksWithNewGain;
        previousGain = highest;
    }
    ASSERT_GT (blocksWithNewGain, blocks / 2) << "the sweep moves";

    const auto sweeps = passageHolding (manualProse(), "The limiter's settings move once per audio block");
    EXPECT_EQ (sweeps.isNotEmpty() && sweeps.contains ("hardly follow the slice"), steadyWithinBlocks) << sweeps;
}

TEST (ManualText, NamesTheModulesWhoseGainsActAtZeroMix)
{
    const auto untouched = rendered ({});
    const auto passage = passageHolding (manualProse(), "They act even while the module's mix is at 0 %");
    ASSERT_TRUE (passage.isNotEmpty());
    const auto exceptions = passage.fromFirstOccurrenceOf ("except in", false, false);
    for (int m = 0; m < 24; ++m)
    {
        const auto word = moduleWord (m);
        SCOPED_TRACE (word);
        // Each gain on its own switches the module on, with its mix still at 0 %.
        const bool inputActs = largestDifference (rendered ({ { (word + "Input").toRawUTF8(), 6.0f } }), untouched) > 0.0f;
        const bool outputActs = largestDifference (rendered ({ { (word + "Output").toRawUTF8(), -12.0f } }), untouched) > 0.0f;
        EXPECT_EQ (inputActs, outputActs) << "the manual speaks of both gains together";
        EXPECT_EQ (exceptions.containsIgnoreCase (pageModules[m].caption), ! outputActs) << passage;
    }
}

TEST (ManualText, NamesTheSettingsWindowsWithoutExtraSettings)
{
    const auto passage = passageHolding (manualProse(), "have no extra settings");
    ASSERT_TRUE (passage.isNotEmpty());
    for (int m = 0; m < 24; ++m)
    {
        // Follow, Input Gain and Output Gain only.
        const bool onlyTheCommonRows = FxModulePopup::moduleControls (m).size() == 3;
        EXPECT_EQ (passage.containsIgnoreCase (pageModules[m].caption), onlyTheCommonRows) << pageModules[m].caption;
    }
}

TEST (ManualText, NamesTheGeneratedSettingsWithoutAnEndValue)
{
    std::vector<KeywordRule> rules;
    KeywordRuleTables::addTimingRules (rules);
    KeywordRuleTables::addEffectRules (rules);
    KeywordRuleTables::addIntensityRules (rules);
    KeywordRuleTables::addGenreRules (rules);
    KeywordRuleTables::addTextureRules (rules);

    HLQuaverraAudioProcessor processor;
    const auto prose = manualProse();
    const auto generator = sectionOf (prose, "generator");
    const std::set<juce::String> window (std::begin (windowParameterIDs), std::end (windowParameterIDs));
    std::set<juce::String> drawn;
    for (const auto& rule : rules)
        for (const auto& target : rule.targets)
            drawn.insert (target.parameterID);
    ASSERT_GT (drawn.size(), 20u);

    juce::StringArray withoutEnd;
    for (const auto& id : drawn)
    {
        auto* p = processor.apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        // The window's own controls are named in the manual by their place in the window.
        if (window.count (id) == 0 && processor.apvts.getParameter (id + "Range") == nullptr)
        {
            withoutEnd.add (id);
            EXPECT_TRUE (generator.contains ("<em>" + p->getName (100) + "</em>")) << id;
        }
    }
    EXPECT_EQ (withoutEnd.joinIntoString (" "), "delayPingPong phaserOrder sidechainShape");

    // The exciter's amount, which the generator may draw, is named there as doing nothing.
    ASSERT_TRUE (drawn.count (qv::ParamID::exciterAmt) == 1);
    EXPECT_TRUE (passageHolding (generator, "<em>Exciter Amount</em>").contains ("does nothing you can hear"));
}

TEST (ManualText, SaysTheGeneratorTextLastsAsLongAsTheWindow)
{
    HLQuaverraAudioProcessor processor;
    const auto promptOf = [] (juce::Component& editor) -> juce::TextEditor& {
        auto* popup = editor.findChildWithID ("aiGenPopup");
        return *dynamic_cast<juce::TextEditor*> (popup->findChildWithID ("promptEditor"));
    };
    const juce::String typed ("dark glitchy triplets");
    bool keptWhileOpen, keptAfterClosing;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        dynamic_cast<juce::Button*> (editor->findChildWithID ("aiGenButton"))->onClick();
        promptOf (*editor).setText (typed, false);
        dynamic_cast<juce::Button*> (editor->findChildWithID ("aiGenPopup")->findChildWithID ("closeButton"))->onClick();
        dynamic_cast<juce::Button*> (editor->findChildWithID ("aiGenButton"))->onClick();
        keptWhileOpen = promptOf (*editor).getText() == typed;
    }
    {
        std::unique_ptr<juce::AudioProcessorEditor> reopened (processor.createEditor());
        keptAfterClosing = promptOf (*reopened).getText() == typed;
    }
    ASSERT_TRUE (keptWhileOpen);

    const auto passage = passageHolding (manualProse(), "Your text stays in the box while the plug-in window stays open");
    EXPECT_EQ (passage.contains ("when you close the window, it is gone"), ! keptAfterClosing) << passage;
}

TEST (ManualText, SaysACommaIsADecimalComma)
{
    const bool decimalComma = qv::TypedValue::read ("12,000", " Hz") == 12.0 && qv::TypedValue::read ("1,5", " s") == 1.5;
    const auto passage = passageHolding (manualProse(), "A comma is a decimal comma");
    EXPECT_EQ (passage.contains ("<kbd>12,000</kbd> is 12,") && passage.contains ("<kbd>1,5</kbd> is 1.5"), decimalComma)
        << passage;
}

TEST (ManualText, EveryUnitSpellingItListsIsReadAndRefusedOnAnotherKind)
{
    const auto prose = manualProse();
    struct Kind
    {
        const char* item;    // the list item naming the spellings
        const char* control; // a control of that kind, and what "2" with the unit reads as there
        double two;
    };
    for (const auto& kind : { Kind { "<li>seconds:", " ms", 2000.0 }, Kind { "<li>milliseconds:", " s", 0.002 },
                              Kind { "<li>hertz:", " Hz", 2.0 } })
    {
        auto spellings = keysIn (passageHolding (prose, kind.item));
        spellings.removeString ("2k");
        ASSERT_GE (spellings.size(), 2) << kind.item;
        for (const auto& unit : spellings)
        {
            const double two = unit == "kHz" || unit == "kilohertz" || unit == "k" ? 2000.0 : kind.two;
            for (const auto& typed : { "2 " + unit, "2" + unit.toUpperCase(), "2 " + unit + "." })
            {
                SCOPED_TRACE (typed + " on" + kind.control);
                const auto read = qv::TypedValue::read (typed, kind.control);
                ASSERT_TRUE (read.has_value());
                EXPECT_NEAR (*read, two, two * 1.0e-9);
                EXPECT_FALSE (qv::TypedValue::read (typed, " dB").has_value()) << "refused on a level";
            }
        }
    }

    const auto hertz = passageHolding (prose, "<li>hertz:");
    ASSERT_TRUE (hertz.contains ("<kbd>2k</kbd> is 2000 Hz")) << hertz;
    EXPECT_EQ (qv::TypedValue::read ("2k", " Hz"), 2000.0);
    EXPECT_FALSE (qv::TypedValue::read ("2k", " dB").has_value());

    const auto minus = passageHolding (prose, "The minus sign");
    ASSERT_TRUE (minus.contains ("<kbd>&minus;</kbd> works like <kbd>-</kbd>")) << minus;
    EXPECT_EQ (qv::TypedValue::read (juce::String::fromUTF8 ("\xe2\x88\x92" "12"), " dB"), -12.0);
}
