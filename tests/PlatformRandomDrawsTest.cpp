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

namespace
{

/** A drawing module taken run by run the engine's way: its draws counted and drawn ahead, then the
    run processed, and every value drawn for it taken. */
template <typename Module>
void processRunsDrawnAhead (Module& m, std::span<float[2]> frames, std::span<const qv::FramePosition> positions,
                            int channels, int runLength)
{
    std::vector<std::array<std::uint8_t, 2>> counts ((size_t) runLength);
    for (size_t start = 0; start < frames.size(); start += (size_t) runLength)
    {
        const size_t n = std::min ((size_t) runLength, frames.size() - start);
        m.countDraws (positions.subspan (start, n), channels, std::span (counts).first (n));
        size_t total = 0;
        for (size_t k = 0; k < n; ++k)
            total += (size_t) counts[k][0] + counts[k][1];
        int* drawn = m.sharedDraws.fill ((int) total);
        ASSERT_NE (drawn, nullptr);
        qv::platformRand (std::span (drawn, total));
        qv::processFrames (m, frames.subspan (start, n), positions.subspan (start, n), channels);
        ASSERT_TRUE (m.sharedDraws.finish()) << "run at frame " << start;
    }
}

// The engine draws a run's values ahead from each module's own count of them; a count that is off by
// one draw anywhere would shift every later value. Settings sweep across the points where drawing
// starts and stops: the mix through zero, the depth through 16 bits, the wow through its noise floor.
template <typename Module>
class DrawsAhead : public testing::Test
{
};
using Drawers = testing::Types<qv::BitcrusherModule, qv::VinylModule, qv::TapeSimModule>;
TYPED_TEST_SUITE (DrawsAhead, Drawers);

TYPED_TEST (DrawsAhead, CountedDrawsGiveTheFrameByFrameSamples)
{
    struct Sweeps
    {
        float mix, mixRange, depth, depthRange;
    };
    const Sweeps sweeps[] = { { 0.0f, 100.0f, 1.0f, 16.0f }, { 100.0f, 0.0f, 16.0f, 0.0f }, { 60.0f, 60.0f, 8.0f, 8.0f } };
    for (const int channels : { 1, 2 })
        for (const int follow : { qv::followStutter, qv::followRefresh })
            for (const auto& s : sweeps)
                for (const int runLength : { 1, 13, 64 })
                {
                    SCOPED_TRACE (testing::Message() << channels << " ch, follow " << follow << ", mix " << s.mix
                                                     << ".." << s.mixRange << ", run " << runLength);
                    TypeParam byFrame, byRun;
                    for (auto* m : { &byFrame, &byRun })
                    {
                        m->prepare ({ 48000.0, 512, (juce::uint32) channels });
                        m->followMode = follow;
                        m->mix = s.mix;
                        m->mixRange = s.mixRange;
                        if constexpr (std::is_same_v<TypeParam, qv::BitcrusherModule>)
                            m->bit = s.depth, m->bitRange = s.depthRange;
                        if constexpr (std::is_same_v<TypeParam, qv::VinylModule>)
                            m->random.setSeed (3);
                        if constexpr (std::is_same_v<TypeParam, qv::TapeSimModule>)
                            m->wow = (s.depth - 1.0f) / 15.0f, m->wowRange = (s.depthRange - 1.0f) / 15.0f;
                    }

                    // Slices of 700 frames in cycles of 1,500; 3,000 frames of noise.
                    constexpr int n = 3000;
                    std::vector<float[2]> frames (n), runFrames (n);
                    std::vector<qv::FramePosition> positions (n);
                    juce::Random noise (9);
                    for (int i = 0; i < n; ++i)
                    {
                        const int refreshPos = i % 1500;
                        positions[(size_t) i] = qv::FramePosition::at (refreshPos % 700, 700, refreshPos, 1500);
                        for (int ch = 0; ch < 2; ++ch)
                            runFrames[(size_t) i][ch] = frames[(size_t) i][ch] = noise.nextFloat() - 0.5f;
                    }

                    qv::seedPlatformRand (11);
                    for (int i = 0; i < n; ++i)
                        byFrame.processFrame ({ frames[(size_t) i], 0, channels }, positions[(size_t) i]);
                    const int nextByFrame = qv::platformRand();

                    qv::seedPlatformRand (11);
                    processRunsDrawnAhead (byRun, std::span (runFrames), std::span<const qv::FramePosition> (positions),
                                           channels, runLength);
                    EXPECT_EQ (qv::platformRand(), nextByFrame) << "the same number of draws in all";
                    for (int i = 0; i < n; ++i)
                        for (int ch = 0; ch < channels; ++ch)
                            ASSERT_EQ (runFrames[(size_t) i][ch], frames[(size_t) i][ch]) << "channel " << ch << ", frame " << i;
                }
}

} // namespace
