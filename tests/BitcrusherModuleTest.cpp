#include "engine/modules/BitcrusherModule.h"
#include "engine/modules/PlatformRandom.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{

constexpr int sliceLength = 4410;
constexpr int refreshPeriod = 8820;

struct Crusher
{
    qv::BitcrusherModule m;

    Crusher (float bits, float mix, int channels = 2)
    {
        m.prepare ({ 44100.0, 512, (juce::uint32) channels });
        m.bit = bits;
        m.bitRange = bits;
        m.mix = mix;
        m.mixRange = mix;
    }

    /** Runs one channel of a signal through, with the slice position moving along. */
    std::vector<float> run (const std::vector<float>& in, int channel = 0)
    {
        std::vector<float> out;
        for (size_t i = 0; i < in.size(); ++i)
        {
            const int pos = (int) i % sliceLength;
            out.push_back (m.processSample (in[i], channel, pos, sliceLength, (int) i % refreshPeriod, refreshPeriod));
        }
        return out;
    }
};

TEST (PlatformRandom, FifteenBitSequenceRestartsOnReseed)
{
    qv::seedPlatformRand (1);
    const int first[] = { qv::platformRand(), qv::platformRand(), qv::platformRand() };
    EXPECT_EQ (first[0], 16838);
    EXPECT_EQ (first[1], 5758);
    EXPECT_EQ (first[2], 10113);

    int lowest = qv::platformRandMax, highest = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const int r = qv::platformRand();
        lowest = std::min (lowest, r);
        highest = std::max (highest, r);
    }
    EXPECT_EQ (lowest, 0);
    EXPECT_EQ (highest, qv::platformRandMax);

    qv::seedPlatformRand (1);
    EXPECT_EQ (qv::platformRand(), 16838);
}

TEST (BitcrusherModule, EightBitsKeepsSilenceAndRoundsAConstantUpToTheNextStep)
{
    qv::seedPlatformRand (1);
    Crusher c (8.0f, 100.0f);

    for (float y : c.run (std::vector<float> (2000, 0.0f)))
        ASSERT_EQ (y, 0.0f);

    // 0.1 lies 0.8 of the way between steps of 1/128; a quarter step of dither never moves
    // it off 13/128.
    c.m.reset();
    for (float y : c.run (std::vector<float> (2000, 0.1f)))
        ASSERT_EQ (y, 0.1015625f);
}

TEST (BitcrusherModule, OneBitGivesOnlyZeroAndOneHeldForFiveSamples)
{
    qv::seedPlatformRand (12345);
    Crusher c (1.0f, 100.0f);

    // Half way between the two steps the dither alone picks 0 or 1 at each take.
    const auto out = c.run (std::vector<float> (5000, 0.5f));
    std::set<float> seen (out.begin(), out.end());
    EXPECT_EQ (seen, (std::set<float> { 0.0f, 1.0f }));

    int changes = 0;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i] != out[i - 1])
        {
            ++changes;
            EXPECT_EQ (i % 5, 0u) << "value changed within a hold at sample " << i;
        }
    EXPECT_GT (changes, 200); // about half of the 1000 takes flip the value
}

TEST (BitcrusherModule, HoldLengthFollowsTheDepth)
{
    // A pulse from sample 7 to 12 shows up from the first take at or after each edge; the two
    // edge positions tell every hold length apart.
    struct Case
    {
        float bits;
        std::vector<size_t> changes;
    };
    for (const auto& k : { Case { 16.0f, { 7, 13 } }, Case { 12.0f, { 8, 14 } }, Case { 8.5f, { 9, 15 } },
                           Case { 8.0f, { 9, 15 } }, Case { 4.0f, { 8, 16 } }, Case { 1.0f, { 10, 15 } } })
    {
        Crusher c (k.bits, 100.0f);
        std::vector<float> in (40, -0.9f);
        for (size_t i = 7; i < 13; ++i)
            in[i] = 0.9f;
        const auto out = c.run (in);

        // The dry/wet blend may move a held value by a rounding step as the input moves.
        std::vector<size_t> changes;
        for (size_t i = 1; i < out.size(); ++i)
            if (std::abs (out[i] - out[i - 1]) > 1.0e-4f)
                changes.push_back (i);
        EXPECT_EQ (changes, k.changes) << k.bits << " bits";
    }
}

TEST (BitcrusherModule, SixteenBitsAtFullMixAndMixZeroLeaveTheSignal)
{
    const std::vector<float> in { 0.3f, -0.7f, 0.123456f, 1.5f, -2.0f, 0.0f, 0.9999f };
    for (float mix : { 0.0f, 100.0f })
    {
        Crusher c (mix == 0.0f ? 4.0f : 16.0f, mix);
        const auto out = c.run (in);
        for (size_t i = 0; i < in.size(); ++i)
            EXPECT_EQ (out[i], in[i]) << "mix " << mix << " at " << i;
    }
}

TEST (BitcrusherModule, GainsActOnDryAndWetAndFullScaleIsClampedWhenQuantised)
{
    Crusher c (8.0f, 50.0f);
    c.m.input = 6.0f;
    c.m.inputRange = 6.0f;
    c.m.output = -6.0f;
    c.m.outputRange = -6.0f;
    const float a = 0.9f * qv::dbToGain (6.0f); // 1.13, beyond full scale
    const auto out = c.run (std::vector<float> (30, 0.9f));
    const float expected = qv::dbToGain (-6.0f) * (a + 0.5f * (1.0f - a));
    for (float y : out)
        EXPECT_NEAR (y, expected, 1e-6f);
}

TEST (BitcrusherModule, ThirdChannelSharesTheSecondChannelsHold)
{
    Crusher c (1.0f, 100.0f, 3);
    // Channel 1 takes a value, channel 2 is then inside that same hold and gets it too.
    EXPECT_EQ (c.m.processSample (0.9f, 1, 100, sliceLength, 100, refreshPeriod), 1.0f);
    EXPECT_EQ (c.m.processSample (-0.9f, 2, 100, sliceLength, 100, refreshPeriod), 1.0f);
    EXPECT_EQ (c.m.processSample (-0.9f, 0, 100, sliceLength, 100, refreshPeriod), -1.0f);
}

TEST (BitcrusherModule, SweepFromSixteenToOneBitCoarsensAcrossTheSlice)
{
    Crusher c (16.0f, 100.0f);
    c.m.bitRange = 1.0f;
    // A slow sine: early in the slice it passes nearly untouched, late in it is coarsely stepped.
    std::vector<float> in;
    for (int i = 0; i < sliceLength; ++i)
        in.push_back (0.8f * std::sin (2.0f * 3.14159265f * 3.0f * (float) i / (float) sliceLength));
    const auto out = c.run (in);
    for (int i = 0; i < 50; ++i)
        EXPECT_NEAR (out[(size_t) i], in[(size_t) i], 1e-3f);

    auto rmsError = [&] (int from, int to) {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += juce::square ((double) out[(size_t) i] - (double) in[(size_t) i]);
        return std::sqrt (sum / (to - from));
    };
    EXPECT_LT (rmsError (0, 500), 1.0e-3);                       // about 15 bits
    EXPECT_GT (rmsError (sliceLength - 500, sliceLength), 0.05); // under 3 bits
}

TEST (BitcrusherModule, UnpreparedPassesThrough)
{
    qv::BitcrusherModule m;
    m.bit = 1.0f;
    m.bitRange = 1.0f;
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    EXPECT_EQ (m.processSample (0.37f, 0, 10, 100, 10, 200), 0.37f);
}

TEST (BitcrusherModule, HoldCounterWrapKeepsTheHoldPattern)
{
    // Far past the counter's wrap, a 3-sample hold at 8 bits still changes only on multiples of 3.
    Crusher c (8.0f, 100.0f);
    std::vector<float> ramp;
    for (int i = 0; i < 3000; ++i)
        ramp.push_back (-0.95f + 1.9f * (float) i / 3000.0f);
    const auto out = c.run (ramp);
    int changes = 0;
    for (size_t i = 1; i < out.size(); ++i)
    {
        if (std::abs (out[i] - out[i - 1]) > 1.0e-4f)
        {
            ++changes;
            ASSERT_EQ (i % 3, 0u) << i;
        }
    }
    EXPECT_GT (changes, 200);
}

} // namespace
