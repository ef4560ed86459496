/*
 * Drives LofiModule one sample at a time through a small wrapper and checks what its degrade, mix,
 * gain and channel settings do to the output. The degrade test measures how long each value is
 * held by splitting the output into runs of equal values. The other tests compare samples against
 * a formula, against the raw input, or against a value held across reset. Every wrapper is
 * prepared at 44100 Hz with 512-sample blocks, while the last test checks a module that was never
 * prepared.
 */
#include "engine/modules/LofiModule.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Lofi
{
    qv::LofiModule m;

    // Sets each setting and its Range to the same number, so each expectation depends on a single
    // figure per setting.
    Lofi (float degrade, float mix, int channels = 2)
    {
        m.prepare ({ 44100.0, 512, (juce::uint32) channels });
        m.degrade = degrade;
        m.degradeRange = degrade;
        m.mix = mix;
        m.mixRange = mix;
    }

    // Only the input, channel and running index change between calls; the other arguments are
    // fixed, with the third wrapping every 4000 samples.
    float process (float x, int channel, int i) { return m.processSample (x, channel, i % 4000, 4000, i, 8000); }
};

/** Lengths of the runs of equal consecutive values. */
std::vector<int> runLengths (const std::vector<float>& v)
{
    std::vector<int> runs;
    int run = 1;
    for (size_t i = 1; i < v.size(); ++i)
    {
        if (v[i] == v[i - 1])
            ++run;
        else
        {
            // For {a, a, b} this yields {2}: the first run is pushed when b arrives, and b's own
            // run is dropped at the end.
            runs.push_back (run);
            run = 1;
        }
    }
    return runs; // the last, possibly cut-off run is left out
}

TEST (LofiModule, DegradeSetsTheNumberOfSamplesEachValueIsHeld)
{
    struct Case
    {
        float degrade;
        int run;
    };
    // Each case pairs a degrade with a hold length: 50 gives runs of 3, 90 gives runs of 10, and
    // both 95 and 100 give runs of 20.
    for (const auto& k : { Case { 0.0f, 1 }, Case { 1.0f, 1 }, Case { 2.0f, 2 }, Case { 49.0f, 2 }, Case { 50.0f, 3 },
                           Case { 75.0f, 5 }, Case { 90.0f, 10 }, Case { 95.0f, 20 }, Case { 100.0f, 20 } })
    {
        Lofi lofi (k.degrade, 100.0f);
        // Both channels interleaved as the engine calls them, each on its own distinct ramp.
        std::vector<float> out0, out1;
        for (int i = 0; i < 400; ++i)
        {
            out0.push_back (lofi.process (0.001f * (float) i, 0, i));
            out1.push_back (lofi.process (-0.5f + 0.002f * (float) i, 1, i));
        }
        for (const auto* out : { &out0, &out1 })
        {
            const auto runs = runLengths (*out);
            // With 400 samples even 20-sample holds give several complete runs, so an empty result
            // means the output never changed.
            ASSERT_FALSE (runs.empty());
            for (int r : runs)
                ASSERT_EQ (r, k.run) << "degrade " << k.degrade;
        }
        // Each held value is the sample taken at the start of its run.
        EXPECT_EQ (out0[(size_t) k.run], 0.001f * (float) k.run) << "degrade " << k.degrade;
    }
}

TEST (LofiModule, HalfMixBlendsRawInputWithTheGainedHold)
{
    Lofi lofi (100.0f, 50.0f);
    lofi.m.input = 6.0f;
    lofi.m.inputRange = 6.0f;
    lofi.m.output = -12.0f;
    lofi.m.outputRange = -12.0f;
    const float inGain = std::pow (10.0f, 6.0f / 20.0f);
    const float outGain = std::pow (10.0f, -12.0f / 20.0f);

    for (int i = 0; i < 40; ++i)
    {
        const float x = 0.01f * (float) (i + 1);
        // With degrade 100 a value is held for 20 samples: the first 20 outputs hold x at i = 0
        // (0.01) and the next 20 hold x at i = 20 (0.21). Only the held half is scaled by the
        // input gain, while the whole blend gets the output gain.
        const float held = inGain * 0.01f * (float) (i < 20 ? 1 : 21);
        EXPECT_NEAR (lofi.process (x, 0, i), (0.5f * x + 0.5f * held) * outGain, 1e-6f) << i;
    }
}

TEST (LofiModule, MixZeroAndUnusedChannelsPassUnchanged)
{
    Lofi silentMix (100.0f, 0.0f);
    Lofi mono (100.0f, 100.0f, 1);
    Lofi stereo (100.0f, 100.0f, 2);
    for (int i = 0; i < 30; ++i)
    {
        const float x = 0.3f + 0.01f * (float) i;
        EXPECT_EQ (silentMix.process (x, 0, i), x);
        EXPECT_EQ (mono.process (x, 1, i), x);
        EXPECT_EQ (stereo.process (x, 2, i), x);
    }
}

TEST (LofiModule, HoldCarriesOnAcrossReset)
{
    Lofi lofi (100.0f, 100.0f);
    for (int i = 0; i < 5; ++i)
        lofi.process (0.5f, 0, i);
    lofi.m.reset();
    // The value taken before the reset is still held for the rest of its 20 samples.
    for (int i = 5; i < 20; ++i)
        EXPECT_EQ (lofi.process (-0.25f, 0, i), 0.5f) << i;
    EXPECT_EQ (lofi.process (-0.25f, 0, 20), -0.25f);
}

TEST (LofiModule, UnpreparedPassesThrough)
{
    qv::LofiModule m;
    m.degrade = 100.0f;
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    m.input = 12.0f;
    m.inputRange = 12.0f;
    EXPECT_EQ (m.processSample (0.37f, 0, 10, 100, 10, 200), 0.37f);
}

} // namespace
