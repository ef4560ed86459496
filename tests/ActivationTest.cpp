// Which settings switch a module on, and what each setter stores.
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{

using qvtest::ProcessorRig;

// Walks every module type and returns the chain index of the one whose follow ID matches, or -1
// when none does, which the callers assert against.
int moduleIndexOf (const char* followId)
{
    int found = -1;
    qv::forEachModuleType ([&]<typename M> (std::type_identity<M>) {
        if (juce::String (M::followId) == followId)
            found = qv::chainIndex<M>;
    });
    return found;
}

/** The value a module field holds for a parameter, read through the module's own rows. */
float storedValue (qv::StutterEngine& engine, const char* paramId)
{
    // NaN starts the result, so a parameter that no row names fails the EXPECT_NEAR check, because
    // NaN compares unequal to everything.
    float value = std::numeric_limits<float>::quiet_NaN();
    qv::forEachModuleType ([&]<typename M> (std::type_identity<M>) {
        for (const auto& row : M::settingRows())
            if (juce::String (row.paramId) == paramId)
                value = engine.module<M>().*row.field;
    });
    return value;
}

struct ActivationCase
{
    const char* paramId;
    float value;
    const char* module;
    bool activates;
};

TEST (Activation, WhichSettingsSwitchAModuleOn)
{
    // Each row sets one parameter on a fresh processor and says whether that alone switches its
    // module on. Companions ("Range"), shapes, curves and the follow choice itself must leave the
    // module off.
    const ActivationCase cases[] = {
        { "gateThreshold", -40.0f, "gateFollow", true },
        { "gateMix", 100.0f, "gateFollow", true },
        { "gateAttack", 20.0f, "gateFollow", true },
        { "gateRelease", 100.0f, "gateFollow", true },
        { "gateInput", 3.0f, "gateFollow", true },
        { "gateOutput", -3.0f, "gateFollow", true },
        { "gateThresholdRange", -10.0f, "gateFollow", false },
        { "gateMixRange", 100.0f, "gateFollow", false },
        { "sidechainVol", -10.0f, "sidechainFollow", true },
        { "sidechainShape", 3.0f, "sidechainFollow", false },
        { "fadeCurve", 0.0f, "fadeFollow", false },
        { "lopassQ", 2.0f, "lopassFollow", true },
        { "lopassSlope", 3.0f, "lopassFollow", false },
        { "hipassFreq", 300.0f, "hipassFollow", true },
        { "telephonePeak", 80.0f, "telephoneFollow", true },
        { "saturationWarmth", 80.0f, "saturationFollow", false },
        { "distortionTone", 10.0f, "distortionFollow", false },
        { "exciterAmt", 10.0f, "exciterFollow", false },
        { "bitcrusherBit", 8.0f, "bitcrusherFollow", true },
        { "lofiDegrade", 50.0f, "lofiFollow", true },
        { "vinylAge", 70.0f, "vinylFollow", true },
        { "vibratoDepth", 70.0f, "vibratoFollow", false },
        { "tremoloSpeed", 8.0f, "tremoloFollow", true },
        { "tapesimFlutter", 60.0f, "tapesimFollow", false },
        { "chorusRate", 2.0f, "chorusFollow", false },
        { "flangerFeedback", 0.5f, "flangerFollow", false },
        { "phaserOrder", 4.0f, "phaserFollow", false },
        { "deesserThreshold", -40.0f, "deesserFollow", false },
        { "delayFeedback", 0.6f, "delayFollow", false },
        { "delayPingPong", 1.0f, "delayFollow", false },
        { "delayTime", 400.0f, "delayFollow", true },
        { "reverbDiffuse", 20.0f, "reverbFollow", false },
        { "reverbTail", 5.0f, "reverbFollow", true },
        { "spreadWidth", 50.0f, "spreadFollow", true },
        { "compressorRatio", 8.0f, "compressorFollow", false },
        { "compressorInput", 6.0f, "compressorFollow", true },
        { "limiterRelease", 50.0f, "limiterFollow", false },
        { "limiterOutput", 2.0f, "limiterFollow", true },
        { "limiterFollow", 1.0f, "limiterFollow", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.paramId);
        // A fresh rig per case keeps earlier activations from carrying into the next case.
        ProcessorRig rig;
        const int m = moduleIndexOf (c.module);
        ASSERT_GE (m, 0);
        EXPECT_FALSE (rig.processor->engine.isModuleActive (m));
        rig.set (c.paramId, c.value);
        EXPECT_EQ (rig.processor->engine.isModuleActive (m), c.activates);
        // Setting one parameter must never switch on any other module.
        for (int other = 0; other < qv::numModules; ++other)
        {
            if (other != m)
            {
                EXPECT_FALSE (rig.processor->engine.isModuleActive (other)) << "module " << other;
            }
        }
    }
}

TEST (Activation, BackAtDefaultsStaysActiveUntilTheNextPrepare)
{
    ProcessorRig rig;
    const int gate = moduleIndexOf ("gateFollow");
    rig.set ("gateMix", 100.0f);
    EXPECT_TRUE (rig.processor->engine.isModuleActive (gate));
    rig.set ("gateMix", 0.0f);
    // Returning to the default does not switch the module off; only the next prepareToPlay
    // recomputes which modules are on.
    EXPECT_TRUE (rig.processor->engine.isModuleActive (gate));
    rig.processor->prepareToPlay (44100.0, 512);
    EXPECT_FALSE (rig.processor->engine.isModuleActive (gate));

    // After a prepare exactly the modules with a tested setting away from its default are on.
    rig.set ("delayMix", 40.0f);
    // reverbDiffuse is listed above as a setting that does not activate, so only the delay is on
    // after the prepare.
    rig.set ("reverbDiffuse", 10.0f);
    rig.processor->prepareToPlay (48000.0, 256);
    for (int m = 0; m < qv::numModules; ++m)
        EXPECT_EQ (rig.processor->engine.isModuleActive (m), m == moduleIndexOf ("delayFollow")) << m;
}

TEST (Activation, SetterBeforeTheFirstPrepareSwitchesOnWithoutPreparing)
{
    // No prepareToPlay has run, so the setter must switch the module on without preparing it.
    HLQuaverraAudioProcessor processor;
    auto* mix = processor.apvts.getParameter ("chorusMix");
    mix->setValueNotifyingHost (0.5f);
    const int chorus = moduleIndexOf ("chorusFollow");
    EXPECT_TRUE (processor.engine.isModuleActive (chorus));

    // Once prepared it runs at once, on freshly cleared state.
    qvtest::ScriptedPlayHead head;
    // The stack play head is cleared again before it leaves scope, so the processor is left
    // holding no pointer to it.
    processor.setPlayHead (&head);
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> block = qvtest::toneSignal (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    // Only finiteness is checked, which shows the freshly cleared state produces no NaN or
    // infinity.
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (std::isfinite (block.getSample (0, i)));
    processor.setPlayHead (nullptr);
}

TEST (Activation, FollowChoicesStoreTheirIndex)
{
    ProcessorRig rig;
    // Refresh comes first because the default index is 0 (Stutter), so every step moves the value
    // away from the one before.
    for (const char* follow : { "gateFollow", "sidechainFollow", "lopassFollow", "reverbFollow", "limiterFollow" })
        for (const auto& [choice, index] : { std::pair { "Refresh", 1 }, { "Inactive", 2 }, { "Stutter", 0 } })
        {
            SCOPED_TRACE (testing::Message() << follow << " " << choice);
            auto* p = rig.processor->apvts.getParameter (follow);
            // The choice name is turned into its normalised value, then set through the host path
            // as a host would set it.
            p->setValueNotifyingHost (p->getValueForText (choice));
            int stored = -1;
            qv::forEachModuleType ([&]<typename M> (std::type_identity<M>) {
                if (juce::String (M::followId) == follow)
                    stored = rig.processor->engine.module<M>().followMode;
            });
            EXPECT_EQ (stored, index);
        }
}

struct ClampCase
{
    const char* paramId;
    float in;
    float stored;
};

TEST (Activation, SettersStoreWhatTheClampTableSays)
{
    // Each case pairs an input with what the engine's own setter stores; these limits need not be
    // the parameter's. For example, -90 for gateThreshold is stored as -80 and vinylMix keeps 150.
    // delayPingPong turns on only above one half: 0.5 stores 0 and 0.51 stores 1.
    const ClampCase cases[] = {
        { "gateThreshold", -70.0f, -70.0f },    { "gateThreshold", -90.0f, -80.0f },
        { "gateAttack", 0.05f, 0.1f },          { "gateReleaseRange", 20000.0f, 10000.0f },
        { "gateInput", -50.0f, -50.0f },        { "gateOutput", -70.0f, -60.0f },
        { "vinylInput", -55.0f, -55.0f },       { "vinylOutput", 70.0f, 60.0f },
        { "vinylMix", 150.0f, 150.0f },         { "lopassFreq", 19000.0f, 19000.0f },
        { "hipassFreqRange", 25000.0f, 20000.0f }, { "chorusRate", 7.0f, 7.0f },
        { "chorusRateRange", 12.0f, 10.0f },    { "flangerRate", 15.0f, 15.0f },
        { "flangerRate", 25.0f, 20.0f },        { "reverbTail", 15.0f, 10.0f },
        { "reverbPreDelay", 180.0f, 100.0f },   { "phaserOrder", 0.0f, 1.0f },
        { "phaserOrder", 9.0f, 6.0f },          { "delayPingPong", 0.5f, 0.0f },
        { "delayPingPong", 0.51f, 1.0f },       { "delayPingPongDirection", 1.0f, 1.0f },
        { "compressorRatio", 30.0f, 20.0f },    { "compressorThreshold", -70.0f, -60.0f },
        { "telephonePeak", 150.0f, 150.0f },    { "saturationDrive", -10.0f, -10.0f },
        { "distortionTone", 120.0f, 120.0f },   { "exciterFreq", 30000.0f, 30000.0f },
        { "lofiDegrade", 200.0f, 200.0f },      { "bitcrusherBit", 0.0f, 1.0f },
        { "sidechainShape", 9.0f, 6.0f },       { "fadeCurve", -1.0f, 0.0f },
        { "sidechainVol", -70.0f, -60.1f },     { "spreadWidth", 120.0f, 100.0f },
    };
    // One processor serves every case, and values go straight to the engine's setParameter,
    // bypassing the parameter state.
    HLQuaverraAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.paramId << " <- " << c.in);
        processor.engine.setParameter (juce::String (c.paramId), c.in);
        EXPECT_NEAR (storedValue (processor.engine, c.paramId), c.stored, 1.0e-5f);
    }
}

TEST (Activation, ReverbIgnoresMovesUnderOneThousandth)
{
    HLQuaverraAudioProcessor processor;
    processor.engine.setParameter (juce::String ("reverbTail"), 3.0f);
    // A move of 0.0005 is under the one-thousandth threshold, so the stored tail stays exactly 3.
    processor.engine.setParameter (juce::String ("reverbTail"), 3.0005f);
    EXPECT_EQ (storedValue (processor.engine, "reverbTail"), 3.0f);
}

TEST (Activation, EveryModuleParameterHasASetter)
{
    HLQuaverraAudioProcessor processor;
    for (int i = 0; i < qv::numParameters; ++i)
    {
        // Every index from gateFollow onward in creation order must map to a module, and every
        // earlier index must map to none.
        const bool isModuleParameter = i >= (int) qv::ParamIndex::gateFollow;
        EXPECT_EQ (processor.engine.moduleOfParameter (i) >= 0, isModuleParameter) << qv::parameterSpecs[(size_t) i].id;
    }
}

} // namespace
