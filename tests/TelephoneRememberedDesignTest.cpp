// The telephone remembers each frame's design by the frame's place in its slice or cycle and
// reuses it when the same peak comes round again. Replayed slices whose peak sweep, follow mode
// or rate change between the passes must still give, to the last bit, what a telephone that
// never finds a remembered design gives; so must runs of frames handed over in one call.
#include "ModuleSignalHelpers.h"
#include "engine/modules/TelephoneModule.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace
{

/** One replay of a slice: the rate, the follow mode and where the peak sweeps from and to. */
struct TelephonePass
{
    double rate;
    int follow;
    float peakStart, peakEnd;
};

TEST (TelephoneRememberedDesign, ReplayedSlicesGiveWhatAFreshDesignGives)
{
    // Each pass runs three times: the later times meet the designs the time before remembered.
    const TelephonePass passes[] = {
        { 48000.0, qv::followStutter, 10.0f, 90.0f }, { 48000.0, qv::followStutter, 20.0f, 90.0f },
        { 48000.0, qv::followRefresh, 20.0f, 90.0f }, { 48000.0, qv::followStutter, 90.0f, 0.0f },
        { 44100.0, qv::followStutter, 90.0f, 0.0f },  { 96000.0, qv::followRefresh, 0.0f, 100.0f },
    };
    constexpr int frames = 3000;
    // Far past the remembered frames: the plain telephone designs every peak afresh.
    constexpr int unremembered = 1 << 20;

    qv::TelephoneModule remembering, plain;
    for (auto* m : { &remembering, &plain })
    {
        m->mix = 70.0f;
        m->mixRange = 70.0f;
    }
    juce::Random random (3);
    double preparedRate = 0.0;
    for (const auto& pass : passes)
        for (int time = 0; time < 3; ++time)
        {
            for (auto* m : { &remembering, &plain })
            {
                m->followMode = pass.follow;
                m->peak = pass.peakStart;
                m->peakRange = pass.peakEnd;
                if (pass.rate != preparedRate)
                    qvtest::prepareModule (*m, pass.rate);
            }
            preparedRate = pass.rate;

            const bool stutter = pass.follow == qv::followStutter;
            std::vector<float[2]> x ((size_t) frames), y ((size_t) frames);
            std::vector<qv::FramePosition> at ((size_t) frames), elsewhere ((size_t) frames);
            for (int i = 0; i < frames; ++i)
            {
                for (int ch = 0; ch < 2; ++ch)
                    x[(size_t) i][ch] = y[(size_t) i][ch] = (random.nextFloat() - 0.5f) * 1.5f;
                at[(size_t) i] = qv::FramePosition::at (stutter ? i : 3, frames, stutter ? 5 : i, frames);
                // The same progress, at a place no design is remembered for.
                elsewhere[(size_t) i] = at[(size_t) i];
                elsewhere[(size_t) i].slicePos += unremembered;
                elsewhere[(size_t) i].refreshPos += unremembered;
            }
            // The second time goes in runs of frames, the others frame by frame.
            if (time == 1)
                for (int start = 0; start < frames; start += 64)
                {
                    const auto n = (size_t) std::min (64, frames - start);
                    remembering.processRun (std::span (x).subspan ((size_t) start, n),
                                            std::span<const qv::FramePosition> (at).subspan ((size_t) start, n), 2);
                }
            else
                for (int i = 0; i < frames; ++i)
                    remembering.processFrame ({ x[(size_t) i], 0, 2 }, at[(size_t) i]);
            for (int i = 0; i < frames; ++i)
                plain.processFrame ({ y[(size_t) i], 0, 2 }, elsewhere[(size_t) i]);

            for (int i = 0; i < frames; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (x[(size_t) i][ch]),
                               std::bit_cast<std::uint32_t> (y[(size_t) i][ch]))
                        << pass.rate << " Hz, follow " << pass.follow << ", peak " << pass.peakStart << " to "
                        << pass.peakEnd << ", time " << time << ", frame " << i << ", channel " << ch;
        }
}

} // namespace
