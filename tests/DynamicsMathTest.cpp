// The gain and ramp helpers of the gate, sidechain and de-esser that stand in for library or
// framework ones: within a stated error of them.
#include "engine/modules/FastExp2.h"
#include "engine/modules/LinearRamp.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{

/** Decibels to gain as the shared rule has it: 0 dB is exactly 1, the floors are silence. */
TEST (FastExp2, DecibelsToGainFollowTheSharedRule)
{
    EXPECT_EQ (qv::fastDbToGain (0.0f), 1.0f);
    EXPECT_EQ (qv::fastDbToGain (-100.0f), 0.0f);
    EXPECT_EQ (qv::fastVolumeDbToGain (qv::volumeFloorDb), 0.0f);
    for (float db = -99.9f; db <= 24.0f; db += 0.01f)
        ASSERT_NEAR (qv::fastDbToGain (db) / qv::dbToGain (db), 1.0f, 2.0e-6f) << "at " << db;
}

/** The ramp against the framework's linear smoother: static targets, a target that moves every
    step, jumps back, and no ramp at all. */
TEST (LinearRamp, FollowsTheFrameworkSmootherWithinARoundingOfTheStep)
{
    for (int steps : { 0, 1, 7, 2400 })
    {
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> framework;
        framework.reset (steps);
        framework.setCurrentAndTargetValue (-20.0f);
        qv::LinearRamp ramp;
        ramp.reset (steps);
        ramp.setCurrentAndTarget (-20.0f);

        for (int i = 0; i < 20000; ++i)
        {
            // Held, then swept over 3000 steps and jumping back, then held at a new value.
            float target = -20.0f;
            if (i >= 2000 && i < 14000)
                target = -45.0f + 30.0f * (float) (i % 3000) / 3000.0f;
            else if (i >= 14000)
                target = 6.0f;
            framework.setTargetValue (target);
            const float expected = framework.getNextValue();
            const float got = ramp.next (target);
            ASSERT_NEAR (got, expected, 1.0e-5f) << "step " << i << " of a " << steps << "-step ramp";
            if (i >= 14000 + steps)
            {
                ASSERT_EQ (got, 6.0f); // a ramp ends exactly on its target
            }
        }
    }
}

} // namespace
