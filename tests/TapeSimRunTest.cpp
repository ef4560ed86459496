// The tape's run call against its frame call: the same bits for runs of any length, with frames that the mix
// leaves dry inside a run, with the noise on and off, and after one channel moved alone.
#include "engine/modules/PlatformRandom.h"
#include "engine/modules/TapeSimModule.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <bit>
#include <vector>

namespace
{

// One configuration of the tape under test; every parameter comes as a value and a range value, so
// a pair such as mix 0.0 and mixRange 100.0 is what the first case names "mix from dry to wet
// inside runs".
struct RunCase
{
    const char* name;
    float mix, mixRange, wow, wowRange, flutter, flutterRange, input, inputRange;
    int loneChannelFrames; // frames handed over channel 0 alone before the runs
};

// Both modules must get identical settings and the same 48 kHz stereo preparation, or the bit
// comparison would fail for reasons other than the run path.
void configure (qv::TapeSimModule& tape, const RunCase& c)
{
    tape.prepare ({ 48000.0, 512, 2 });
    tape.mix = c.mix;
    tape.mixRange = c.mixRange;
    tape.wow = c.wow;
    tape.wowRange = c.wowRange;
    tape.flutter = c.flutter;
    tape.flutterRange = c.flutterRange;
    tape.input = c.input;
    tape.inputRange = c.inputRange;
}

TEST (TapeSimRun, RunsGiveTheFrameCallsBits)
{
    const RunCase cases[] = {
        { "mix from dry to wet inside runs", 0.0f, 100.0f, 40.0f, 90.0f, 30.0f, 60.0f, -6.0f, 6.0f, 0 },
        { "wet to dry", 100.0f, 0.0f, 100.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 0 },
        { "no wow: no noise, no saturation", 50.0f, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 12.0f, -12.0f, 0 },
        { "channel 0 moved alone first", 60.0f, 60.0f, 33.3f, 33.3f, 25.0f, 25.0f, -10.59f, 0.0f, 5 },
    };
    // The lengths are cycled in order, so run boundaries land at many different offsets; one full
    // cycle covers 352 frames.
    const int runLengths[] = { 1, 2, 3, 4, 5, 7, 8, 63, 64, 65, 130 };
    // Frame i sits at position i % 700 of a 700-frame slice, so slice boundaries (700, 1400, ...)
    // fall inside runs as well as between them.
    constexpr int sliceLength = 700, total = 6000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qv::TapeSimModule byFrame, byRun;
        configure (byFrame, c);
        configure (byRun, c);

        juce::Random random (3);
        // Both buffers start with the same random input; expected is processed in place by frame
        // calls, actual by run calls.
        std::vector<float[2]> expected ((size_t) total), actual ((size_t) total);
        std::vector<qv::FramePosition> positions ((size_t) total);
        for (int i = 0; i < total; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                expected[(size_t) i][ch] = actual[(size_t) i][ch] = random.nextFloat() * 1.6f - 0.8f;
            // For example, frame 1400 is at position 0 of its slice and at 1400 of 6000.
            positions[(size_t) i] = qv::FramePosition::at (i % sliceLength, sliceLength, i, total);
        }
        // A stray infinity, which the band keeps out of its filters.
        expected[100][1] = actual[100][1] = std::numeric_limits<float>::infinity();

        // Reseeding to the same value before each pass gives both passes the same noise sequence,
        // so the cases with wow can still match bit for bit.
        qv::seedPlatformRand (7);
        for (int i = 0; i < total; ++i)
            byFrame.processFrame ({ expected[(size_t) i], 0, i < c.loneChannelFrames ? 1 : 2 }, positions[(size_t) i]);

        qv::seedPlatformRand (7);
        int start = 0;
        // The lone-channel frames go through frame calls with a channel count of 1 in both passes,
        // so only channel 0 has advanced when the runs begin.
        for (; start < c.loneChannelFrames; ++start)
            byRun.processFrame ({ actual[(size_t) start], 0, 1 }, positions[(size_t) start]);
        for (int r = 0; start < total; ++r)
        {
            // The last run is clipped to the frames left.
            const auto len = (size_t) std::min (runLengths[(size_t) r % std::size (runLengths)], total - start);
            byRun.processRun (std::span (actual).subspan ((size_t) start, len),
                              std::span<const qv::FramePosition> (positions).subspan ((size_t) start, len), 2);
            start += (int) len;
        }

        // The bit patterns are compared so that the infinity, and any NaN or signed zero, must
        // match exactly; a float comparison would fail on NaN.
        for (int i = 0; i < total; ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::bit_cast<uint32_t> (actual[(size_t) i][ch]), std::bit_cast<uint32_t> (expected[(size_t) i][ch]))
                    << "frame " << i << ", channel " << ch;
    }
}

} // namespace
