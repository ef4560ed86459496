// Every factory preset, played through the plug-in on a loop: finite audio, the right modules on.
#include "TestHelpers.h"

#include "core/PresetManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

TEST (FactoryPresetRender, EveryPresetPlaysFiniteAudioWithItsModulesOn)
{
    // The preset manager creates its folder under the documents folder: keep it out of the real home.
    juce::TemporaryFile home;
    ASSERT_TRUE (home.getFile().createDirectory());
    const juce::String oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    qvtest::ProcessorRig rig (44100.0, 512);
    PresetManager presets (*rig.processor);
    ASSERT_EQ ((int) presets.factoryPresets.size(), 110);

    const auto loop = qvtest::toneSignal (2, 44100 * 2);
    for (int i = 0; i < (int) presets.factoryPresets.size(); ++i)
    {
        SCOPED_TRACE (presets.factoryPresets[(size_t) i].name);
        presets.loadFactoryPreset (i);
        ASSERT_EQ (presets.getCurrentIndex(), i);
        rig.processor->prepareToPlay (44100.0, 512); // as a host does before playback

        int expectedActive = 0;
        for (int m = 0; m < qv::numModules; ++m)
        {
            const bool sets = ! rig.processor->engine.isModuleNeutral (m);
            expectedActive += sets;
            EXPECT_EQ (rig.processor->engine.isModuleActive (m), sets) << "module " << m;
        }

        auto out = loop;
        rig.run (out, 512);
        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < out.getNumSamples(); ++n)
            {
                ASSERT_TRUE (std::isfinite (out.getSample (ch, n))) << "frame " << n;
                peak = std::max (peak, std::abs (out.getSample (ch, n)));
            }
        EXPECT_GT (peak, 0.01f) << "the preset plays something";
        EXPECT_LT (peak, 16.0f);
    }

    setenv ("HOME", oldHome.toRawUTF8(), 1);
    home.getFile().deleteRecursively();
}

} // namespace
