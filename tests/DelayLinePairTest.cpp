// The tape's two-channel delay ring against a LinearDelayLine per channel.
#include "engine/modules/DelayLinePair.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <array>
#include <bit>
#include <cmath>

namespace
{

/** Swept and jumping delays, read before and after the push, pairs in step and single channels
    moving alone: every read has the bits of that channel's own line. */
TEST (DelayLinePair, ReadsWhatEachChannelsOwnLineReads)
{
    constexpr int maximum = 300;
    qv::DelayLinePair pair;
    pair.prepare (maximum);
    std::array<qv::LinearDelayLine, 2> own;
    for (auto& line : own)
        line.prepare (maximum);

    juce::Random random (11);
    const auto same = [] (float a, float b) { return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b); };
    for (int i = 0; i < 6000; ++i)
    {
        const float x[2] = { random.nextFloat() * 2.0f - 1.0f, random.nextFloat() * 2.0f - 1.0f };
        float delay = 1.0f + (float) (maximum - 2) * (0.5f + 0.5f * std::sin ((float) i * 0.003f));
        if (i % 700 < 50)
            delay = (float) (i % 97);
        const auto split = pair.delayOf (delay);
        const bool pushFirst = i % 3 != 0;
        // Mostly pairs; now and then one channel alone, after which the other catches up.
        const int alone = i % 500 == 7 ? 0 : (i % 500 == 8 ? 1 : -1);
        if (alone < 0 && pair.inStep())
        {
            if (pushFirst)
                pair.pushPair (x[0], x[1]);
            const qv::FloatLanes read = pair.popPair (split);
            if (! pushFirst)
                pair.pushPair (x[0], x[1]);
            for (int c = 0; c < 2; ++c)
            {
                if (pushFirst)
                    own[(size_t) c].push (x[c]);
                ASSERT_TRUE (same (read[c], own[(size_t) c].pop (split))) << "sample " << i << ", channel " << c;
                if (! pushFirst)
                    own[(size_t) c].push (x[c]);
            }
            continue;
        }
        for (int c = 0; c < 2; ++c)
        {
            if (alone >= 0 && c != alone)
                continue;
            pair.push (c, x[c]);
            own[(size_t) c].push (x[c]);
            ASSERT_TRUE (same (pair.pop (c, split), own[(size_t) c].pop (split))) << "sample " << i << ", channel " << c;
        }
        EXPECT_EQ (pair.inStep(), alone != 0) << "sample " << i;
    }
}

} // namespace
