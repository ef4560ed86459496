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
#include "ui/controls/ValueText.h"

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

using Settings = std::vector<std::pair<const char*, float>>;

/** The signal through a processor at the given rate, on as many channels as the signal has, after
    the settings, with a slice longer than the refresh cycle: nothing repeats and the input goes
    straight through the modules. */
juce::AudioBuffer<float> throughModules (double rate, const Settings& settings, juce::AudioBuffer<float> signal)
{
    qvtest::ProcessorRig rig (rate, renderBlockSize, signal.getNumChannels());
    rig.set (qv::ParamID::stutterTimeBpm, 22.0f); // 2 BARS
    rig.set (qv::ParamID::refreshTimeBpm, 16.0f); // 1/4
    for (const auto& [id, value] : settings)
        rig.set (id, value);
    rig.run (signal, renderBlockSize);
    return signal;
}

/** A sine of the given frequency and amplitudes, one after the other, each for the given seconds. */
juce::AudioBuffer<float> sineOf (double rate, int channels, double hz, std::initializer_list<float> amplitudes,
                                 double seconds)
{
    const int piece = (int) (seconds * rate);
    juce::AudioBuffer<float> signal (channels, piece * (int) amplitudes.size());
    int i = 0;
    for (const float amplitude : amplitudes)
        for (int k = 0; k < piece; ++k, ++i)
            for (int ch = 0; ch < channels; ++ch)
                signal.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    return signal;
}

/** The reverb alone (mix 100 %, tail and pre-delay as given) answering one impulse, which comes
    after half a second of silence so that its settings have settled; the answer starts at the
    impulse. */
juce::AudioBuffer<float> reverbAnswer (double rate, int channels, float tail, float preDelay, double seconds)
{
    const int impulseAt = (int) (0.5 * rate);
    juce::AudioBuffer<float> signal (channels, impulseAt + (int) (seconds * rate));
    signal.clear();
    for (int ch = 0; ch < channels; ++ch)
        signal.setSample (ch, impulseAt, 1.0f);
    const auto out = throughModules (rate,
                                     { { qv::ParamID::reverbMix, 100.0f }, { qv::ParamID::reverbMixRange, 100.0f },
                                       { qv::ParamID::reverbTail, tail }, { qv::ParamID::reverbPreDelay, preDelay } },
                                     signal);
    juce::AudioBuffer<float> answer (channels, out.getNumSamples() - impulseAt);
    for (int ch = 0; ch < channels; ++ch)
        answer.copyFrom (ch, 0, out, ch, impulseAt, answer.getNumSamples());
    return answer;
}

/** The first sample of channel 0 that is not silent. */
int firstSound (const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) > 1.0e-9f)
            return i;
    return -1;
}

/** Seconds until the level over 10 ms windows has fallen for good 60 dB below its loudest window. */
double fallBy60dB (const juce::AudioBuffer<float>& b, double rate)
{
    const int window = (int) (0.01 * rate);
    std::vector<double> energies;
    for (int start = 0; start + window <= b.getNumSamples(); start += window)
    {
        double e = 0.0;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = start; i < start + window; ++i)
                e += (double) b.getSample (ch, i) * b.getSample (ch, i);
        energies.push_back (e);
    }
    const double loudest = *std::max_element (energies.begin(), energies.end());
    size_t last = 0;
    for (size_t k = 0; k < energies.size(); ++k)
        if (energies[k] > loudest * 1.0e-6)
            last = k;
    return (double) (last + 1) * 0.01;
}

/** The text with the character entities the manual uses written out. */
juce::String withEntitiesDecoded (juce::String text)
{
    for (const auto& [entity, code] : std::initializer_list<std::pair<const char*, juce::juce_wchar>> {
             { "&minus;", 0x2212 }, { "&ndash;", 0x2013 }, { "&infin;", 0x221e }, { "&nbsp;", 0x00a0 } })
        text = text.replace (entity, juce::String::charToString (code));
    for (int at = text.indexOf ("&#x"); at >= 0; at = text.indexOf ("&#x"))
    {
        const int end = text.indexOf (at, ";");
        text = text.substring (0, at) + juce::String::charToString ((juce::juce_wchar) text.substring (at + 3, end).getHexValue32())
               + text.substring (end + 1);
    }
    return text;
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

TEST (ManualText, SaysATempoChangeInPlayPassesOneBlockDryAndWhatARampDoes)
{
    const auto input = programmeExcerpt();
    const auto blockIsDry = [&input] (const juce::AudioBuffer<float>& out, int block) {
        return largestDifference (out, input, block * renderBlockSize, (block + 1) * renderBlockSize) == 0.0f;
    };

    // At the loops' tempo into the first cycle's repeats (the slice "1/8 D" of the cycle "1/4"
    // ends at sample 16537), then 100 BPM.
    constexpr int changeBlock = 40;
    const auto changed = rendered ({}, 0, [] (int block) { return block < changeBlock ? qvtest::programme::bpm : 100.0; });
    ASSERT_FALSE (blockIsDry (changed, changeBlock - 1)); // it stutters before the change
    const bool changePassesOneBlock = blockIsDry (changed, changeBlock) && ! blockIsDry (changed, changeBlock + 1);

    // A steep ramp reaches a new hundredth of a BPM in every block after the first.
    const bool steepRampPassesAll =
        largestDifference (rendered ({}, 0, [] (int block) { return 100.0 + 0.5 * block; }), input, renderBlockSize) == 0.0f;

    // A gentle ramp reaches one every two or three blocks: the plain input, only faded in at every
    // new start, never a repeat; some blocks dry, the others chopped.
    const auto gentle = rendered ({}, 0, [] (int block) { return 100.0 + 0.004 * block; });
    int dryBlocks = 0, fadedSamples = 0;
    float highestGain = 0.0f;
    const int blocks = input.getNumSamples() / renderBlockSize;
    for (int block = 0; block < blocks; ++block)
        dryBlocks += blockIsDry (gentle, block) ? 1 : 0;
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            if (const float x = input.getSample (ch, i); std::abs (x) > 0.01f)
            {
                const float gain = gentle.getSample (ch, i) / x;
                highestGain = std::max (highestGain, std::abs (gain - 0.5f) + 0.5f); // beyond 0..1 is not a fade
                fadedSamples += gain < 0.5f ? 1 : 0;
            }
    const bool gentleRampChops = dryBlocks > 0 && dryBlocks < blocks && highestGain <= 1.0f + 1.0e-6f && fadedSamples > 1000;

    // Play starts at the host's tempo, whichever it is, from its first block.
    const auto at100 = rendered ({}, 0, [] (int) { return 100.0; });
    const bool firstPlayOnTime = ! blockIsDry (at100, 0);

    const auto controls = sectionOf (manualProse(), "main-controls");
    EXPECT_EQ (controls.contains ("Playback itself starts at the host's tempo from its first block"), firstPlayOnTime);
    EXPECT_EQ (controls.contains ("When the tempo changes during playback, one audio block passes through without stutter"),
               changePassesOneBlock);
    EXPECT_EQ (controls.contains ("every block passes through without stutter"), steepRampPassesAll);
    EXPECT_EQ (controls.contains ("the cycles start again many times a second: nothing repeats")
                   && controls.contains ("chopped by the short fade-in") && controls.contains ("It also comes out quieter"),
               gentleRampChops);
    EXPECT_TRUE (controls.contains ("hold the tempo steady while the stutter plays"));
}

TEST (ManualText, SaysWhichReverbSettingsIgnoreTheirEndsAndWhereTheyStop)
{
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
    EXPECT_EQ (passageHolding (prose, "every value above 10 s sounds the same as 10 s").isNotEmpty(), tailStopsAt10);
    EXPECT_EQ (passageHolding (prose, "every Pre-Delay from 100 to 250 ms gives the same pre-delay").isNotEmpty(),
               preDelayStopsAt100);
}

TEST (ManualText, SaysHowLongThePreDelaySoundsAndWhereItStopsAtEachSampleRate)
{
    const auto passage = passageHolding (manualProse(), "The reverb's <b>Pre-Delay</b> is heard longer than it shows");
    ASSERT_TRUE (passage.isNotEmpty());
    EXPECT_TRUE (passage.contains ("Mono here means that your host runs Quaverra on one channel")) << passage;

    struct Rate
    {
        double rate;
        float stop;               // the shown Pre-Delay at which it stops growing
        float stereoMs, monoMs;   // heard from there on
        const char *stopSaid, *heardSaid;
    };
    const Rate rates[] {
        { 48000.0, 100.0f, 125.0f, 250.0f, "These figures hold at 44.1, 48 and 88.2 kHz", "about 125 ms in stereo and 250 ms in mono" },
        { 88200.0, 100.0f, 125.0f, 250.0f, "These figures hold at 44.1, 48 and 88.2 kHz", "about 125 ms in stereo and 250 ms in mono" },
        { 96000.0, 92.0f, 115.0f, 230.0f, "at about 92 ms at 96 kHz", "about 115 ms in stereo and 230 ms in mono at 96 kHz" },
        { 176400.0, 50.0f, 62.5f, 125.0f, "50 ms at 176.4 kHz", nullptr },
        { 192000.0, 46.0f, 57.5f, 115.0f, "46 ms at 192 kHz", "half that at 192 kHz" },
    };
    for (const auto& r : rates)
    {
        SCOPED_TRACE (r.rate);
        const auto arrival = [&r] (int channels, float preDelay) {
            return firstSound (reverbAnswer (r.rate, channels, 2.0f, preDelay, 0.35));
        };
        const int none = arrival (2, 0.0f), top = arrival (2, 250.0f);
        const bool stopsThere = arrival (2, 0.97f * r.stop) < arrival (2, 1.03f * r.stop) && arrival (2, 1.03f * r.stop) == top;
        EXPECT_EQ (passage.contains (r.stopSaid), stopsThere);

        // Heard from the stop on, in stereo and in mono, to within 2 %.
        if (r.heardSaid == nullptr)
            continue;
        const double stereoMs = (top - none) * 1000.0 / r.rate;
        const double monoMs = (arrival (1, 250.0f) - arrival (1, 0.0f)) * 1000.0 / r.rate;
        EXPECT_EQ (passage.contains (r.heardSaid),
                   std::abs (stereoMs / r.stereoMs - 1.0) < 0.02 && std::abs (monoMs / r.monoMs - 1.0) < 0.02)
            << stereoMs << " ms in stereo, " << monoMs << " ms in mono";
    }

    // Below the stop: 40 ms sounds as 50 ms in stereo and 100 ms in mono.
    const auto heard = [] (int channels) {
        return (firstSound (reverbAnswer (48000.0, channels, 2.0f, 40.0f, 0.2))
                - firstSound (reverbAnswer (48000.0, channels, 2.0f, 0.0f, 0.2))) / 48.0;
    };
    EXPECT_EQ (passage.contains ("in stereo about 1.25 times as long (40 ms sounds as 50 ms), in mono 2.5 times (40 ms sounds as 100 ms)"),
               std::abs (heard (2) - 50.0) < 1.0 && std::abs (heard (1) - 100.0) < 1.0)
        << heard (2) << " " << heard (1);
}

TEST (ManualText, SaysTheTailIsNoDecayTimeAndHowLongTheReverbRings)
{
    const auto passage = passageHolding (manualProse(), "TAIL sets the size of the room");
    ASSERT_TRUE (passage.isNotEmpty());
    EXPECT_TRUE (passage.contains ("it is not the time the reverb takes to die away")) << passage;
    // The short tail, where the render is cheap: in stereo and in mono at 48 kHz, to within 15 %.
    struct Ring
    {
        int channels;
        double seconds;
        const char* said;
    };
    for (const auto& ring : { Ring { 2, 0.4, "0.4 s at TAIL 2 in stereo" }, Ring { 1, 0.8, "0.8 s in mono" } })
    {
        const double measured = fallBy60dB (reverbAnswer (48000.0, ring.channels, 2.0f, 0.0f, 2.0), 48000.0);
        EXPECT_EQ (passage.contains (ring.said), std::abs (measured / ring.seconds - 1.0) < 0.15)
            << measured << " s on " << ring.channels << " channels";
    }
}

TEST (ManualText, SaysTheReverbTailIsShorterAndLouderFrom176kHzOn)
{
    const auto passage = passageHolding (manualProse(), "At 176.4 kHz and above, the reverb's inner echoes all take one length");
    ASSERT_TRUE (passage.isNotEmpty());
    struct Answer
    {
        double seconds, level; // the fall by 60 dB, and the level over the first second
    };
    const auto answerAt = [] (double rate) {
        const auto answer = reverbAnswer (rate, 2, 2.0f, 0.0f, 1.0);
        return Answer { fallBy60dB (answer, rate), answer.getRMSLevel (0, 0, answer.getNumSamples()) };
    };
    const auto at96 = answerAt (96000.0);
    bool shorterAndLouder = true;
    for (const double rate : { 176400.0, 192000.0 })
    {
        const auto high = answerAt (rate);
        shorterAndLouder = shorterAndLouder && high.seconds < 0.8 * at96.seconds && high.level > 1.5 * at96.level;
    }
    EXPECT_EQ (passage.contains ("its tail is shorter, louder and more metallic"), shorterAndLouder) << passage;
}

TEST (ManualText, SaysWhereTheGateTimesStopLengtheningAtEachSampleRate)
{
    const auto passage = passageHolding (manualProse(), "The gate's <b>Attack</b> and <b>Release</b> stop lengthening");
    ASSERT_TRUE (passage.isNotEmpty());
    HLQuaverraAudioProcessor processor;
    struct Time
    {
        const char *id, *endID;
        float lowest, longest;
    };
    const auto timeOf = [&processor] (const char* id, const char* endID) {
        const auto& range = processor.apvts.getParameter (id)->getNormalisableRange();
        return Time { id, endID, range.start, range.end };
    };
    const Time times[] { timeOf (qv::ParamID::gateAttack, qv::ParamID::gateAttackRange),
                         timeOf (qv::ParamID::gateRelease, qv::ParamID::gateReleaseRange) };

    struct Rate
    {
        double rate;
        float stop; // ms
        const char* said;
    };
    for (const auto& r : { Rate { 44100.0, 23.0f, "about 23 ms at 44.1 kHz" }, Rate { 48000.0, 21.0f, "21 ms at 48 kHz" },
                           Rate { 96000.0, 10.0f, "10 ms at 96 kHz" }, Rate { 192000.0, 5.0f, "5 ms at 192 kHz" } })
    {
        SCOPED_TRACE (r.rate);
        // Loud, then below the threshold: the gate opens at the attack's pace and closes at the release's.
        const auto gated = [&r] (const Time& t, float ms) {
            return throughModules (r.rate,
                                   { { qv::ParamID::gateMix, 100.0f }, { qv::ParamID::gateMixRange, 100.0f }, { t.id, ms },
                                     { t.endID, ms } },
                                   sineOf (r.rate, 2, 440.0, { 0.5f, 0.005f }, 0.1));
        };
        bool stopsThere = true;
        for (const auto& t : times)
        {
            const auto longest = gated (t, t.longest);
            // Shorter than the stop still sounds shorter, where the setting goes that low.
            if (0.9f * r.stop >= t.lowest)
                stopsThere = stopsThere && largestDifference (gated (t, 0.9f * r.stop), longest) > 0.0f;
            stopsThere = stopsThere && largestDifference (gated (t, 1.1f * r.stop), longest) == 0.0f;
        }
        EXPECT_EQ (passage.contains (r.said), stopsThere);

        if (r.rate == 192000.0)
        {
            const auto& release = times[1];
            const bool releaseUnheard = largestDifference (gated (release, release.lowest), gated (release, release.longest)) == 0.0f;
            EXPECT_EQ (passage.contains ("at 192 kHz every Release sounds the same"), releaseUnheard) << passage;
        }
    }
}

TEST (ManualText, SaysLofiAndBitcrusherHoldWholeSamplesAtEverySampleRate)
{
    const auto passage = passageHolding (manualProse(), "<b>Lofi</b> and <b>Bitcrusher</b> hold each sample");
    ASSERT_TRUE (passage.isNotEmpty());
    // Samples a held value lasts on average, on noise (a new value at every sample).
    const auto heldFor = [] (double rate, const Settings& settings) {
        juce::AudioBuffer<float> noise (2, (int) (0.1 * rate));
        juce::Random random (34);
        for (int i = 0; i < noise.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                noise.setSample (ch, i, random.nextFloat() - 0.5f);
        const auto out = throughModules (rate, settings, noise);
        int changes = 0;
        for (int i = 1; i < out.getNumSamples(); ++i)
            changes += out.getSample (0, i) != out.getSample (0, i - 1) ? 1 : 0;
        return (double) out.getNumSamples() / std::max (1, changes);
    };
    const Settings lofi { { qv::ParamID::lofiMix, 100.0f }, { qv::ParamID::lofiMixRange, 100.0f },
                          { qv::ParamID::lofiDegrade, 75.0f }, { qv::ParamID::lofiDegradeRange, 75.0f } };
    const Settings crusher { { qv::ParamID::bitcrusherMix, 100.0f }, { qv::ParamID::bitcrusherMixRange, 100.0f },
                             { qv::ParamID::bitcrusherBit, 8.0f }, { qv::ParamID::bitcrusherBitRange, 8.0f } };
    bool wholeSamples = true;
    for (const auto* settings : { &lofi, &crusher })
    {
        const double at44 = heldFor (44100.0, *settings), at96 = heldFor (96000.0, *settings);
        ASSERT_GT (at44, 2.5); // it holds
        wholeSamples = wholeSamples && std::abs (at96 / at44 - 1.0) < 0.05;
    }
    EXPECT_EQ (passage.contains ("whatever the sample rate") && passage.contains ("at 96 kHz and above they sound cleaner"),
               wholeSamples);
}

TEST (ManualText, SaysWhereThePhaserSweepStartsAtEachSampleRate)
{
    const auto passage = passageHolding (manualProse(), "the <b>Phaser</b>'s sweep starts near");
    ASSERT_TRUE (passage.isNotEmpty());
    // At depth 0 the sweep stays at its start: the notch (about 6 dB deep) lies there.
    const auto level = [] (double rate, double hz) {
        const auto out = throughModules (rate,
                                         { { qv::ParamID::phaserMix, 100.0f }, { qv::ParamID::phaserMixRange, 100.0f },
                                           { qv::ParamID::phaserDepth, 0.0f }, { qv::ParamID::phaserDepthRange, 0.0f } },
                                         sineOf (rate, 1, hz, { 0.01f }, 0.3));
        const int half = out.getNumSamples() / 2;
        return out.getRMSLevel (0, half, half);
    };
    const bool startsThere = level (44100.0, 125.0) < 0.7f * level (44100.0, 310.0)
                             && level (192000.0, 310.0) < 0.7f * level (192000.0, 125.0);
    EXPECT_EQ (passage.contains ("At 192 kHz the <b>Phaser</b>'s sweep starts near 310 Hz instead of near 125 Hz"),
               startsThere);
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
            const bool thousand = unit.equalsIgnoreCase ("kHz") || unit.equalsIgnoreCase ("k")
                                  || unit.equalsIgnoreCase ("kilohertz");
            const double two = thousand ? 2000.0 : kind.two;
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

    // Every sign the manual names as working like "-", and the other characters of copied text.
    const auto copied = passageHolding (prose, "Text copied from elsewhere works too");
    const auto signs = copied.fromFirstOccurrenceOf ("The minus sign", false, false)
                           .upToFirstOccurrenceOf ("work like <kbd>-</kbd>", false, false);
    ASSERT_TRUE (copied.contains ("work like <kbd>-</kbd>")) << copied;
    auto minusSigns = keysIn (signs);
    ASSERT_GE (minusSigns.size(), 5) << signs;
    for (const auto& sign : minusSigns)
    {
        const auto typed = withEntitiesDecoded (sign) + "12 dB";
        SCOPED_TRACE (sign);
        EXPECT_EQ (qv::TypedValue::read (typed, " dB"), -12.0);
    }
    // No-break, narrow no-break and thin space.
    constexpr juce::juce_wchar spaces[] { 0x00a0, 0x202f, 0x2009 };
    const bool spacesRead = std::all_of (std::begin (spaces), std::end (spaces), [] (juce::juce_wchar space) {
        return qv::TypedValue::read ("500" + juce::String::charToString (space) + "ms", " s") == 0.5;
    });
    EXPECT_EQ (copied.contains ("A no-break space or a thin space works like a plain space"), spacesRead);
    const auto minusInfinity = withEntitiesDecoded ("&minus;&infin; dB");
    const bool infinityRead = qv::TypedValue::read (minusInfinity, " dB") == qv::TypedValue::read ("-inf dB", " dB");
    EXPECT_EQ (copied.contains ("<kbd>&infin;</kbd> works like <kbd>inf</kbd>")
                   && copied.contains ("<kbd>&minus;&infin; dB</kbd> gives a volume its lowest setting"),
               infinityRead);
}

TEST (ManualText, SaysWhatATypedValueMeansOnEachKindOfControl)
{
    HLQuaverraAudioProcessor processor;
    const auto typedOn = [&processor] (const char* id, const char* typed) {
        auto* p = processor.apvts.getParameter (id);
        return p->convertFrom0to1 (p->getValueForText (typed));
    };
    const auto prose = manualProse();
    struct Claim
    {
        const char* said; // as the manual has it
        const char* id;
        const char* typed;
        float value; // what the typed text sets
    };
    const Claim claims[] {
        { "<kbd>3</kbd> on a cutoff that shows 8.00 kHz sets 3 Hz, and so its lowest setting, 20 Hz", qv::ParamID::lopassFreq, "3", 20.0f },
        { "type <kbd>3k</kbd> for 3000 Hz", qv::ParamID::lopassFreq, "3k", 3000.0f },
        { "<kbd>2</kbd> on a delay time that shows 1.50 s sets 2 ms (and so its lowest, 10 ms)", qv::ParamID::delayTime, "2", 10.0f },
        { "type <kbd>2 s</kbd>", qv::ParamID::delayTime, "2 s", 2000.0f },
        { "On Input and Output that is -24 dB, not silence", qv::ParamID::input, "-inf dB", -24.0f },
        { "On Input and Output that is -24 dB, not silence", qv::ParamID::output, "-inf dB", -24.0f },
        { "<kbd>8 dB</kbd> gives 8 bits", qv::ParamID::bitcrusherBit, "8 dB", 8.0f },
        { "<kbd>abc</kbd> on a cutoff gives 20 Hz", qv::ParamID::lopassFreq, "abc", 20.0f },
        { "<kbd>500 ms</kbd> on a knob in seconds gives 0.5 s", qv::ParamID::reverbTail, "500 ms", 0.5f },
    };
    for (const auto& claim : claims)
    {
        SCOPED_TRACE (juce::String (claim.typed) + " on " + claim.id);
        const float value = typedOn (claim.id, claim.typed);
        EXPECT_EQ (prose.contains (claim.said), std::abs (value - claim.value) <= 1.0e-3f * std::max (1.0f, std::abs (claim.value)))
            << value;
    }

    // The read-outs the manual describes: a cutoff at 8000 Hz and a delay time at 1500 ms.
    EXPECT_EQ (formatUnitValue (8000.0f, " Hz", false), "8.00 kHz");
    EXPECT_EQ (formatUnitValue (1500.0f, " ms", false), "1.50 s");
    // Text without a number on a control whose range holds 0.
    EXPECT_EQ (typedOn (qv::ParamID::output, "abc"), 0.0f);
    EXPECT_TRUE (prose.contains ("Text without a number sets 0, or the nearest value the control allows"));
}
