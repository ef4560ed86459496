/*
 * Checks the processor's parameter set against tables written in the test: the ids and their
 * order, the parameter class of each, and display names, ranges, steps, defaults, snapping,
 * "Range" companions and logarithmic frequency ranges. Every test builds its own
 * HLQuaverraAudioProcessor, so a value set in one test never reaches another. All lookups by id go
 * through param, which turns a missing id into a thrown error, so a renamed parameter fails the
 * test instead of dereferencing null. Values are read back both through the parameter objects and
 * through apvts's raw atomic values, which hold the snapped values.
 */
#include "TestHelpers.h"

#include "params/ParameterIds.h"

#include <gtest/gtest.h>

namespace
{

// Written out independently of the parameter table: stored sessions depend on this exact order.
const char* const expectedIds[] = {
    "currentPresetIndex", "pageNum", "input", "mix", "output", "stutterSync", 
    "stutterTimeFree", "stutterTimeBpm", "refreshSync", "refreshTimeFree", "refreshTimeBpm", "gateFollow", 
    "gateThreshold", "gateThresholdRange", "gateMix", "gateMixRange", "gateAttack", "gateAttackRange", 
    "gateRelease", "gateReleaseRange", "gateInput", "gateInputRange", "gateOutput", "gateOutputRange", 
    "sidechainFollow", "sidechainVol", "sidechainVolRange", "sidechainMix", "sidechainMixRange", "sidechainShape", 
    "sidechainInput", "sidechainInputRange", "sidechainOutput", "sidechainOutputRange", "fadeFollow", "fadeVol", 
    "fadeVolRange", "fadeMix", "fadeMixRange", "fadeCurve", "fadeInput", "fadeInputRange", 
    "fadeOutput", "fadeOutputRange", "lopassFollow", "lopassFreq", "lopassFreqRange", "lopassMix", 
    "lopassMixRange", "lopassQ", "lopassQRange", "lopassSlope", "lopassInput", "lopassInputRange", 
    "lopassOutput", "lopassOutputRange", "hipassFollow", "hipassFreq", "hipassFreqRange", "hipassMix", 
    "hipassMixRange", "hipassQ", "hipassQRange", "hipassSlope", "hipassInput", "hipassInputRange", 
    "hipassOutput", "hipassOutputRange", "telephoneFollow", "telephonePeak", "telephonePeakRange", "telephoneMix", 
    "telephoneMixRange", "telephoneInput", "telephoneInputRange", "telephoneOutput", "telephoneOutputRange", "saturationFollow", 
    "saturationDrive", "saturationDriveRange", "saturationWarmth", "saturationWarmthRange", "saturationMix", "saturationMixRange", 
    "saturationInput", "saturationInputRange", "saturationOutput", "saturationOutputRange", "distortionFollow", "distortionDrive", 
    "distortionDriveRange", "distortionTone", "distortionToneRange", "distortionMix", "distortionMixRange", "distortionInput", 
    "distortionInputRange", "distortionOutput", "distortionOutputRange", "exciterFollow", "exciterFreq", "exciterFreqRange", 
    "exciterMix", "exciterMixRange", "exciterAmt", "exciterAmtRange", "exciterInput", "exciterInputRange", 
    "exciterOutput", "exciterOutputRange", "bitcrusherFollow", "bitcrusherBit", "bitcrusherBitRange", "bitcrusherMix", 
    "bitcrusherMixRange", "bitcrusherInput", "bitcrusherInputRange", "bitcrusherOutput", "bitcrusherOutputRange", "lofiFollow", 
    "lofiDegrade", "lofiDegradeRange", "lofiMix", "lofiMixRange", "lofiInput", "lofiInputRange", 
    "lofiOutput", "lofiOutputRange", "vinylFollow", "vinylAge", "vinylAgeRange", "vinylMix", 
    "vinylMixRange", "vinylInput", "vinylInputRange", "vinylOutput", "vinylOutputRange", "vibratoFollow", 
    "vibratoRate", "vibratoRateRange", "vibratoMix", "vibratoMixRange", "vibratoDepth", "vibratoDepthRange", 
    "vibratoInput", "vibratoInputRange", "vibratoOutput", "vibratoOutputRange", "tremoloFollow", "tremoloSpeed", 
    "tremoloSpeedRange", "tremoloMix", "tremoloMixRange", "tremoloDepth", "tremoloDepthRange", "tremoloInput", 
    "tremoloInputRange", "tremoloOutput", "tremoloOutputRange", "tapesimFollow", "tapesimWow", "tapesimWowRange", 
    "tapesimMix", "tapesimMixRange", "tapesimFlutter", "tapesimFlutterRange", "tapesimInput", "tapesimInputRange", 
    "tapesimOutput", "tapesimOutputRange", "chorusFollow", "chorusDepth", "chorusDepthRange", "chorusMix", 
    "chorusMixRange", "chorusRate", "chorusRateRange", "chorusInput", "chorusInputRange", "chorusOutput", 
    "chorusOutputRange", "flangerFollow", "flangerDepth", "flangerDepthRange", "flangerMix", "flangerMixRange", 
    "flangerRate", "flangerRateRange", "flangerFeedback", "flangerFeedbackRange", "flangerInput", "flangerInputRange", 
    "flangerOutput", "flangerOutputRange", "phaserFollow", "phaserDepth", "phaserDepthRange", "phaserMix", 
    "phaserMixRange", "phaserRate", "phaserRateRange", "phaserOrder", "phaserInput", "phaserInputRange", 
    "phaserOutput", "phaserOutputRange", "deesserFollow", "deesserFreq", "deesserFreqRange", "deesserMix", 
    "deesserMixRange", "deesserThreshold", "deesserThresholdRange", "deesserInput", "deesserInputRange", "deesserOutput", 
    "deesserOutputRange", "delayFollow", "delayTime", "delayTimeRange", "delayMix", "delayMixRange", 
    "delayFeedback", "delayFeedbackRange", "delayPingPong", "delayPingPongDirection", "delayInput", "delayInputRange", 
    "delayOutput", "delayOutputRange", "reverbFollow", "reverbTail", "reverbTailRange", "reverbMix", 
    "reverbMixRange", "reverbPreDelay", "reverbPreDelayRange", "reverbDiffuse", "reverbDiffuseRange", "reverbInput", 
    "reverbInputRange", "reverbOutput", "reverbOutputRange", "spreadFollow", "spreadWidth", "spreadWidthRange", 
    "spreadMix", "spreadMixRange", "spreadInput", "spreadInputRange", "spreadOutput", "spreadOutputRange", 
    "compressorFollow", "compressorThreshold", "compressorThresholdRange", "compressorMix", "compressorMixRange", "compressorRatio", 
    "compressorRatioRange", "compressorAttack", "compressorAttackRange", "compressorRelease", "compressorReleaseRange", "compressorInput", 
    "compressorInputRange", "compressorOutput", "compressorOutputRange", "limiterFollow", "limiterThreshold", "limiterThresholdRange", 
    "limiterMix", "limiterMixRange", "limiterRelease", "limiterReleaseRange", "limiterInput", "limiterInputRange", 
    "limiterOutput", "limiterOutputRange", };

// Looks the id up in apvts and returns the parameter by reference. A missing id throws
// std::runtime_error naming the id, and gtest reports that as a failure of the running test.
juce::RangedAudioParameter& param (HLQuaverraAudioProcessor& p, const char* id)
{
    auto* r = p.apvts.getParameter (id);
    if (r == nullptr)
        throw std::runtime_error (std::string ("missing parameter ") + id);
    return *r;
}

TEST (ParameterSet, IdsAndClassesInCreationOrder)
{
    HLQuaverraAudioProcessor p;
    const auto& params = p.getParameters();
    // ASSERT rather than EXPECT: the loop below indexes expectedIds by the same position, so a
    // count mismatch must stop the test before it reads past the table.
    ASSERT_EQ (params.size(), 278);
    // Guards the literal table itself, so a dropped or doubled entry in expectedIds is caught here
    // and not reported as a shifted id mismatch at every later index.
    ASSERT_EQ (std::size (expectedIds), 278u);

    int floats = 0, ints = 0, bools = 0, choices = 0;
    for (int i = 0; i < params.size(); ++i)
    {
        // Every parameter must be ranged. The ASSERT stops the test before a null pointer is used
        // below.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        // The streamed index points at the first position where the creation order and the table
        // part ways.
        EXPECT_EQ (ranged->getParameterID(), juce::String (expectedIds[i])) << "at index " << i;
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_TRUE (ranged->getLabel().isEmpty());
        // Each bool from a dynamic_cast adds 0 or 1. The four totals checked after the loop sum to
        // 278 (250 + 2 + 2 + 24), so every parameter must match exactly one of the four classes.
        floats += dynamic_cast<juce::AudioParameterFloat*> (ranged) != nullptr;
        ints += dynamic_cast<juce::AudioParameterInt*> (ranged) != nullptr;
        bools += dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            ++choices;
            // Only the per-module "Follow" selectors may be choices. Each has these three options
            // and starts at index 0, which reads back as "Stutter".
            EXPECT_TRUE (ranged->getParameterID().endsWith ("Follow"));
            EXPECT_EQ (choice->choices, juce::StringArray ({ "Stutter", "Refresh", "Inactive" }));
            EXPECT_EQ (choice->getIndex(), 0);
            EXPECT_EQ (ranged->getCurrentValueAsText(), "Stutter");
        }
    }
    EXPECT_EQ (floats, 250);
    EXPECT_EQ (ints, 2);
    EXPECT_EQ (bools, 2);
    EXPECT_EQ (choices, 24);
}

// One expected row for a parameter. The values are floats even for integer parameters, which are
// cast to float before they are compared.
struct RowCase
{
    const char* id;
    const char* name;
    float minValue, maxValue, step, defaultValue;
};

TEST (ParameterSet, NamesRangesStepsAndDefaults)
{
    const RowCase cases[] = {
        { "currentPresetIndex", "Current Preset Index", -1, 1000, 1, -1 },
        { "pageNum", "Page Num", 1, 8, 1, 1 },
        { "input", "Input", -24, 24, 0.01f, 0 },
        { "mix", "Mix", 0, 100, 0.01f, 100 },
        { "stutterTimeFree", "Stutter Time Free", 5, 10000, 1, 375 },
        { "stutterTimeBpm", "Stutter Time BPM", 0, 22, 1, 14 },
        { "refreshTimeFree", "Refresh Time Free", 5, 10000, 1, 500 },
        { "refreshTimeBpm", "Refresh Time BPM", 0, 22, 1, 16 },
        { "gateThreshold", "Gate Threshold", -60, 0, 0.01f, -30 },
        { "gateAttackRange", "Gate Attack Range", 1, 100, 0.1f, 1 },
        { "gateRelease", "Gate Release", 10, 500, 1, 50 },
        { "sidechainVol", "Sidechain Volume", -60.1f, 0, 0.01f, 0 },
        { "sidechainShape", "Sidechain Shape", 0, 6, 1, 0 },
        { "fadeCurve", "Fade Curve", 0, 2, 1, 2 },
        { "lopassQ", "Lopass Q", 0.1f, 18, 0.01f, 0.707f },
        { "hipassSlope", "Hipass Slope", 0, 4, 1, 0 },
        { "telephonePeak", "Telephone Peak", 0, 100, 0.01f, 50 },
        { "saturationWarmth", "Saturation Warmth", 0, 100, 0.01f, 50 },
        { "exciterAmt", "Exciter Amount", 0, 100, 0.01f, 50 },
        { "bitcrusherBit", "Bitcrusher Bit", 1, 16, 1, 16 },
        { "vibratoRate", "Vibrato Rate", 0.1f, 10, 0.01f, 1 },
        { "tremoloSpeed", "Tremolo Speed", 0.1f, 20, 0.01f, 4 },
        { "tapesimFlutter", "Tapesim Flutter", 0, 100, 0.01f, 25 },
        { "chorusRate", "Chorus Rate", 0.1f, 5, 0.01f, 0.6f },
        { "flangerFeedback", "Flanger Feedback", -0.95f, 0.95f, 0.01f, 0 },
        { "phaserOrder", "Phaser Order", 0, 5, 1, 2 },
        { "deesserThreshold", "Deesser Threshold", -50, 0, 0.01f, -20 },
        { "delayFeedback", "Delay Feedback", 0, 0.95f, 0.01f, 0.3f },
        { "delayPingPongDirection", "Delay Ping Pong Direction", 0, 1, 1, 0 },
        { "reverbPreDelayRange", "Reverb Pre-Delay Range", 0, 250, 1, 0 },
        { "reverbTail", "Reverb Tail", 0.1f, 20, 0.01f, 2 },
        { "spreadWidth", "Spread Width", 0, 100, 0.01f, 100 },
        { "compressorRatio", "Compressor Ratio", 1, 20, 0.1f, 4 },
        { "compressorAttack", "Compressor Attack", 0.1f, 100, 0.1f, 1 },
        { "compressorRelease", "Compressor Release", 1, 1000, 1, 100 },
        { "limiterThreshold", "Limiter Threshold", -24, 0, 0.01f, -3 },
        { "limiterOutputRange", "Limiter Output Range", -24, 24, 0.01f, 0 },
    };

    HLQuaverraAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& r = param (p, c.id);
        const auto& range = r.getNormalisableRange();
        // A length of 100 asks for the name without truncation, so the full display name is
        // compared.
        EXPECT_EQ (r.getName (100), c.name);
        EXPECT_EQ (range.start, c.minValue);
        EXPECT_EQ (range.end, c.maxValue);
        EXPECT_EQ (range.interval, c.step);
        // A skew of 1 means a linear range. Log-scaled frequency parameters are kept out of this
        // table and checked in LogarithmicFrequencyRanges.
        EXPECT_EQ (range.skew, 1.0f);
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (&r))
        {
            EXPECT_EQ (f->get(), c.defaultValue); // the declared default, unsnapped
        }
        else if (auto* i = dynamic_cast<juce::AudioParameterInt*> (&r))
        {
            // The integer parameter's value is cast to float so it can be compared with the same
            // row field as a float default.
            EXPECT_EQ ((float) i->get(), c.defaultValue);
        }
        // What the parameter state reads back is snapped to the step grid (0.707 reads 0.71).
        const float snapped = range.snapToLegalValue (c.defaultValue);
        // The tolerance scales with the value but never falls below 1e-4. For refreshTimeFree's
        // 500 it is 0.05; for lopassQ's snapped 0.71 it is 1e-4.
        EXPECT_NEAR (p.apvts.getRawParameterValue (c.id)->load(), snapped, 1.0e-4f * std::max (1.0f, std::abs (snapped)));
    }
}

// A raw value of 1.0 is how the parameter state stores a bool that is on.
TEST (ParameterSet, BoolsDefaultOn)
{
    HLQuaverraAudioProcessor p;
    for (const char* id : { "stutterSync", "refreshSync" })
    {
        EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&param (p, id)), nullptr);
        EXPECT_EQ (p.apvts.getRawParameterValue (id)->load(), 1.0f);
    }
    EXPECT_EQ (param (p, "stutterSync").getName (100), "Stutter Sync");
}

// A companion is any id ending in "Range". Dropping those five characters gives its setting, for
// example "gateThresholdRange" becomes "gateThreshold". The companion must match that setting's
// name plus " Range", its bounds, step, normalised default and mapping.
TEST (ParameterSet, RangeCompanionsMirrorTheirSetting)
{
    HLQuaverraAudioProcessor p;
    int companions = 0;
    for (auto* base : p.getParameters())
    {
        auto& r = *dynamic_cast<juce::RangedAudioParameter*> (base);
        const auto id = r.getParameterID();
        if (! id.endsWith ("Range"))
            continue;
        ++companions;
        SCOPED_TRACE (id);
        auto& setting = param (p, id.dropLastCharacters (5).toRawUTF8());
        EXPECT_EQ (r.getName (100), setting.getName (100) + " Range");
        EXPECT_EQ (r.getNormalisableRange().start, setting.getNormalisableRange().start);
        EXPECT_EQ (r.getNormalisableRange().end, setting.getNormalisableRange().end);
        EXPECT_EQ (r.getNormalisableRange().interval, setting.getNormalisableRange().interval);
        EXPECT_EQ (r.getDefaultValue(), setting.getDefaultValue());
        // Comparing the value at proportion 0.5 catches a difference in skew or log mapping that
        // equal bounds and steps alone would not show.
        EXPECT_EQ (r.convertFrom0to1 (0.5f), setting.convertFrom0to1 (0.5f));
    }
    // 118 companions are expected across the whole set.
    EXPECT_EQ (companions, 118);

    // These discrete settings have no companion. getParameter returns nullptr for an id that is
    // not in the state.
    for (const char* id : { "sidechainShape", "fadeCurve", "lopassSlope", "hipassSlope", "phaserOrder", "delayPingPong",
                            "delayPingPongDirection" })
        EXPECT_EQ (p.apvts.getParameter (juce::String (id) + "Range"), nullptr) << id;
}

// On a logarithmic range, proportion 0.5 maps to the geometric mean of the bounds. For lopassFreq
// that is sqrt(20 * 18000) = 600 Hz.
TEST (ParameterSet, LogarithmicFrequencyRanges)
{
    HLQuaverraAudioProcessor p;
    struct LogCase
    {
        const char* id;
        float start, end, defaultProportion;
    };
    const LogCase cases[] = { { "lopassFreq", 20, 18000, 0.8808f },
                              { "hipassFreqRange", 20, 18000, 0.2038f },
                              { "exciterFreq", 1000, 20000, 0.5372f },
                              { "deesserFreq", 1000, 10000, 0.6990f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& r = param (p, c.id);
        EXPECT_FLOAT_EQ (r.convertFrom0to1 (0.0f), c.start);
        // The tolerance is relative to the top of the range, since float rounding grows with the
        // value (0.18 Hz for 18000).
        EXPECT_NEAR (r.convertFrom0to1 (1.0f), c.end, c.end * 1.0e-5f);
        EXPECT_NEAR (r.convertFrom0to1 (0.5f), std::sqrt (c.start * c.end), c.end * 1.0e-5f);
        // getDefaultValue is the default as a 0-to-1 proportion, so it is compared with
        // proportions and not with Hz.
        EXPECT_NEAR (r.getDefaultValue(), c.defaultProportion, 5.0e-4f);
        // An interval of 0 means the range is continuous, with no step grid.
        EXPECT_EQ (r.getNormalisableRange().interval, 0.0f);
    }

    // Values on a log range are not rounded to any step.
    auto& freq = param (p, "lopassFreq");
    // The value is set through its normalised proportion, as a host would send it, then read back
    // in Hz from the raw state.
    freq.setValueNotifyingHost (freq.convertTo0to1 (1234.5f));
    EXPECT_NEAR (p.apvts.getRawParameterValue ("lopassFreq")->load(), 1234.5f, 0.01f);
}

// Each case sets a value through its normalised proportion and expects the stored value in range
// and on the step grid. Out-of-range inputs end at a bound: delayTime 10000 gives 2000,
// sidechainVol -70 gives -60.1, refreshTimeFree 2 gives 5, flangerFeedback -1 gives -0.95.
// In-range inputs round to the step: 14.4 gives 14, 4.04 gives 4.0 on a 0.1 step, 12.34 gives
// 12.3.
TEST (ParameterSet, ValuesSnapToTheirStepAndRange)
{
    struct SnapCase
    {
        const char* id;
        float in, stored;
    };
    const SnapCase cases[] = {
        { "stutterTimeBpm", 14.4f, 14.0f },       { "compressorRatio", 4.04f, 4.0f },
        { "sidechainVol", -70.0f, -60.1f },       { "lopassQ", 0.707f, 0.71f },
        { "gateAttack", 12.34f, 12.3f },          { "delayTime", 10000.0f, 2000.0f },
        { "refreshTimeFree", 2.0f, 5.0f },        { "flangerFeedback", -1.0f, -0.95f },
    };
    HLQuaverraAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& r = param (p, c.id);
        r.setValueNotifyingHost (r.convertTo0to1 (c.in));
        EXPECT_NEAR (p.apvts.getRawParameterValue (c.id)->load(), c.stored, 1.0e-4f);
    }
}

TEST (ParameterSet, OffGridDefaultIsKeptByTheParameter)
{
    // 0.707 is not on the 0.01 grid: the parameter keeps it as its default and reads back snapped.
    HLQuaverraAudioProcessor p;
    for (const char* id : { "lopassQ", "hipassQ" })
    {
        // Casting to a reference throws std::bad_cast if the Q parameter is not a float parameter,
        // and gtest reports that as a failure.
        auto& q = dynamic_cast<juce::AudioParameterFloat&> (param (p, id));
        // get() returns the declared 0.707 exactly, while the raw state value checked next reads
        // the snapped 0.71.
        EXPECT_EQ (q.get(), 0.707f);
        EXPECT_NEAR (p.apvts.getRawParameterValue (id)->load(), 0.71f, 1.0e-6f);
    }
}

} // namespace
