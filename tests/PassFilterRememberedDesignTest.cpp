// The pass filters remember each frame's design by the frame's place in its slice or cycle and
// reuse it when the same values come round again. Replayed slices whose settings, slope, rate,
// follow mode or channels change between the passes must still give, to the last bit, what a
// cascade that designs every frame afresh gives.
#include "ModuleSignalHelpers.h"
#include "engine/modules/HighPassModule.h"
#include "engine/modules/LowPassModule.h"
#include "engine/modules/PassFilterCascade.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace
{

using Kind = qv::PassFilterCascade::Kind;

/** One replay of a slice: where the sweep goes, at which slope and rate, and whether some frames
    hand over channel 1 alone. */
struct Pass
{
    double rate;
    float cutoffEnd, qEnd;
    int slope;
    bool channelOneAlone;
};

TEST (PassFilterRememberedDesign, ReplayedSlicesGiveWhatAFreshDesignGives)
{
    // Each pass runs three times: the later times meet the designs the time before remembered
    // (the first starts from where the pass before left the smoothers). Between passes, what a
    // frame's design depends on changes. The 48 and 96 kHz passes clamp to the same cutoff and
    // Q, so only the rate tells their designs apart. Above 48 kHz the designs are the double-
    // precision ones.
    const Pass passes[] = {
        {48000.0, 12000.0f, 6.0f, 2, false},  {48000.0, 12000.0f, 6.0f, 3, false},
        {48000.0, 12000.0f, 6.0f, 4, false},  {48000.0, 9000.0f, 0.3f, 0, false},
        {48000.0, 9000.0f, 0.3f, 1, true},    {48000.0, 30000.0f, 25.0f, 3, false},
        {96000.0, 30000.0f, 25.0f, 3, false}, {96000.0, 9000.0f, 0.3f, 1, true},
        {192000.0, 20.0f, 18.0f, 4, true},    {44100.0, 30000.0f, 25.0f, 1, false},
    };
    constexpr int frames = 4500; // long enough for the smoothers to forget the pass before
    const float cutoffStart = 300.0f, qStart = 1.0f;

    for (const Kind kind : {Kind::lowPass, Kind::highPass})
    {
        qv::PassFilterCascade remembering (kind), plain (kind);
        juce::Random random (5);
        double preparedRate = 0.0;
        for (const auto& pass : passes)
            for (int time = 0; time < 3; ++time)
            {
                if (pass.rate != preparedRate)
                {
                    for (auto* c : {&remembering, &plain})
                    {
                        c->prepare ((float)pass.rate);
                        c->reset (cutoffStart, qStart, pass.slope);
                    }
                    preparedRate = pass.rate;
                }
                for (int i = 0; i < frames; ++i)
                {
                    const float progress = (float)i / (float)frames;
                    const float cutoff = cutoffStart + (pass.cutoffEnd - cutoffStart) * progress;
                    const float q = qStart + (pass.qEnd - qStart) * progress;
                    const bool alone = pass.channelOneAlone && i % 7 == 3;
                    float x[2] = {(random.nextFloat() - 0.5f) * 1.5f, (random.nextFloat() - 0.5f) * 1.5f};
                    float y[2] = {x[0], x[1]};
                    const int first = alone ? 1 : 0;
                    remembering.processFrame ({x, first, 2}, 1.0f, 100.0f, 1.0f, cutoff, q, (float)pass.slope, i);
                    plain.processFrame ({y, first, 2}, 1.0f, 100.0f, 1.0f, cutoff, q, (float)pass.slope, -1);
                    for (int ch = 0; ch < 2; ++ch)
                        ASSERT_EQ (std::bit_cast<std::uint32_t> (x[ch]), std::bit_cast<std::uint32_t> (y[ch]))
                            << (kind == Kind::lowPass ? "low" : "high") << "-pass, " << pass.rate << " Hz, slope "
                            << pass.slope << ", toward " << pass.cutoffEnd << " Hz, time " << time << ", frame " << i
                            << ", channel " << ch;
                }
            }
    }
}

/** A module replayed in either follow mode, against a cascade that never remembers, fed the
    module's own swept values. */
template <typename Module> void expectFollowedSegmentsGiveFreshDesigns (Kind kind)
{
    struct FollowPass
    {
        int follow;
        float freqEnd;
    };
    // Each pass runs three times, as in the test above.
    const FollowPass passes[] = {{qv::followStutter, 15000.0f},
                                 {qv::followRefresh, 15000.0f},
                                 {qv::followRefresh, 4000.0f},
                                 {qv::followStutter, 4000.0f}};
    constexpr int frames = 4500;
    Module m;
    m.freq = 500.0f;
    m.q = 0.7f;
    m.qRange = 8.0f;
    m.mix = 100.0f;
    m.mixRange = 100.0f;
    m.slope = 3.0f;
    qvtest::prepareModule (m, 48000.0);
    qv::PassFilterCascade plain (kind);
    plain.prepare (48000.0f);
    plain.reset (500.0f, 0.7f, 3);

    juce::Random random (9);
    const float unity = qv::dbToGain (0.0f);
    for (const auto& pass : passes)
        for (int time = 0; time < 3; ++time)
        {
            m.followMode = pass.follow;
            m.freqRange = pass.freqEnd;
            for (int i = 0; i < frames; ++i)
            {
                // The followed segment's frame i; the other one stands elsewhere.
                const bool stutter = pass.follow == qv::followStutter;
                const auto frame = qv::FramePosition::at (stutter ? i : 3, frames, stutter ? 5 : i, frames);
                const auto sweep = frame.sweep (pass.follow);
                float x[2] = {(random.nextFloat() - 0.5f) * 1.5f, (random.nextFloat() - 0.5f) * 1.5f};
                float y[2] = {x[0], x[1]};
                m.processFrame ({x, 0, 2}, frame);
                plain.processFrame ({y, 0, 2}, unity, 100.0f, unity, sweep (500.0f, pass.freqEnd), sweep (0.7f, 8.0f),
                                    3.0f, -1);
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (x[ch]), std::bit_cast<std::uint32_t> (y[ch]))
                        << "follow " << pass.follow << ", toward " << pass.freqEnd << " Hz, frame " << i << ", channel "
                        << ch;
            }
        }
}

TEST (PassFilterRememberedDesign, ModulesRememberByTheSegmentTheyFollow)
{
    expectFollowedSegmentsGiveFreshDesigns<qv::LowPassModule> (Kind::lowPass);
    expectFollowedSegmentsGiveFreshDesigns<qv::HighPassModule> (Kind::highPass);
}

} // namespace
