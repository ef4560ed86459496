#include "engine/modules/BitcrusherModule.h"
#include "engine/modules/PlatformRandom.h"
#include "engine/modules/TapeSimModule.h"
#include "engine/modules/VinylModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

/** How many values of the shared sequence a piece of processing used up: the next three
    values are looked up in the sequence as it runs from the same seed. */
int drawsUsedBy (const std::function<void()>& process)
{
    constexpr std::uint32_t seed = 4242;
    constexpr int horizon = 2000;
    qv::seedPlatformRand (seed);
    std::vector<int> sequence;
    for (int i = 0; i < horizon + 3; ++i)
        sequence.push_back (qv::platformRand());

    qv::seedPlatformRand (seed);
    process();
    const int next[] = { qv::platformRand(), qv::platformRand(), qv::platformRand() };
    for (int k = 0; k < horizon; ++k)
        if (sequence[(size_t) k] == next[0] && sequence[(size_t) k + 1] == next[1] && sequence[(size_t) k + 2] == next[2])
            return k;
    return -1;
}

template <typename Module>
void runFrames (Module& m, int frames, int channels)
{
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            m.processSample (0.25f, ch, 1000 + i, 4000, 1000 + i, 8000);
}

TEST (PlatformRandom, ModulesDrawOnlyWhereTheirNoiseAndDitherNeedIt)
{
    struct Case
    {
        const char* what;
        std::function<void()> process;
        int draws;
    };

    auto crusher = [] (float bits, float mix, int channels) {
        return [=] {
            qv::BitcrusherModule m;
            m.prepare ({ 44100.0, 512, 2 });
            m.bit = bits;
            m.bitRange = bits;
            m.mix = mix;
            m.mixRange = mix;
            runFrames (m, 30, channels);
        };
    };
    auto vinyl = [] (float mix, int channels) {
        return [=] {
            qv::VinylModule m;
            m.prepare ({ 44100.0, 512, (juce::uint32) channels });
            m.age = 100.0f;
            m.ageRange = 100.0f;
            m.mix = mix;
            m.mixRange = mix;
            runFrames (m, 10, channels);
        };
    };
    auto tape = [] (float wow, float flutter, int channels) {
        return [=] {
            qv::TapeSimModule m;
            m.prepare ({ 44100.0, 512, 2 });
            m.wow = wow;
            m.wowRange = wow;
            m.flutter = flutter;
            m.flutterRange = flutter;
            m.mix = 100.0f;
            m.mixRange = 100.0f;
            runFrames (m, 10, channels);
        };
    };

    // Bitcrusher: one draw per taken value below 16 bits (30 samples, held 3 at 8 bits and 5
    // at 1 bit), per channel; none at 16 bits or at mix 0.
    // Vinyl: two rumble steps and two crackle draws per frame, shared by the channels of a
    // stereo frame; a mono call makes a frame of its own.
    // Tape: one noise draw per sample and channel once the wow is audible at all.
    for (const auto& k : { Case { "crusher 8 bits", crusher (8.0f, 100.0f, 1), 10 },
                           Case { "crusher 8 bits stereo", crusher (8.0f, 100.0f, 2), 20 },
                           Case { "crusher 1 bit", crusher (1.0f, 100.0f, 1), 6 },
                           Case { "crusher 16 bits", crusher (16.0f, 100.0f, 2), 0 },
                           Case { "crusher mix 0", crusher (8.0f, 0.0f, 2), 0 },
                           Case { "vinyl stereo", vinyl (100.0f, 2), 40 },
                           Case { "vinyl mono", vinyl (100.0f, 1), 40 },
                           Case { "vinyl mix 0", vinyl (0.0f, 2), 0 },
                           Case { "tape wow 25 stereo", tape (25.0f, 25.0f, 2), 20 },
                           Case { "tape wow 25 mono", tape (25.0f, 25.0f, 1), 10 },
                           Case { "tape wow 0.1", tape (0.1f, 100.0f, 2), 0 },
                           Case { "tape wow 0", tape (0.0f, 100.0f, 2), 0 } })
        EXPECT_EQ (drawsUsedBy (k.process), k.draws) << k.what;
}

TEST (PlatformRandom, DrawingSeveralAtOnceGivesTheValuesOfSingleDrawsInOrder)
{
    for (const std::uint32_t seed : { 1u, 4242u, 0xfffffff0u })
    {
        qv::seedPlatformRand (seed);
        std::vector<int> one;
        for (int i = 0; i < 9; ++i)
            one.push_back (qv::platformRand());

        qv::seedPlatformRand (seed);
        std::vector<int> runs (9);
        qv::platformRand (std::span (runs).first (4));
        runs[4] = qv::platformRand();
        qv::platformRand (std::span (runs).subspan (5));
        EXPECT_EQ (runs, one) << seed;
    }
}

} // namespace

namespace
{

TEST (PlatformRandom, LongRunsOfDrawsGiveTheValuesOfSingleDrawsInOrder)
{
    // Runs longer than the generator's leap table are taken in several leaps.
    for (const size_t length : { size_t { 1 }, size_t { 7 }, size_t { 8 }, size_t { 9 }, size_t { 17 }, size_t { 40 } })
    {
        qv::seedPlatformRand (97u);
        std::vector<int> one;
        for (size_t i = 0; i < length + 1; ++i)
            one.push_back (qv::platformRand());

        qv::seedPlatformRand (97u);
        std::vector<int> run (length);
        qv::platformRand (std::span (run));
        run.push_back (qv::platformRand());
        EXPECT_EQ (run, one) << length;
    }
}

} // namespace
