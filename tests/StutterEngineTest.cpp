#include "TestHelpers.h"

#include "engine/modules/PlatformRandom.h"

#include <gtest/gtest.h>

namespace
{

using qvtest::ProcessorRig;

constexpr double pi = juce::MathConstants<double>::pi;

// Default timing at 120 BPM and 44.1 kHz: 16537-frame slices in 22050-frame cycles, 661-frame ramps.
TEST (StutterEngine, DefaultCycleShapeOnDc)
{
    ProcessorRig rig;
    auto signal = qvtest::constantSignal (2, 22050 * 3, 0.5f);
    rig.run (signal, 512);

    constexpr int slice = 16537, cycle = 22050, ramp = 661;
    for (int c = 0; c < 3; ++c)
    {
        const int base = c * cycle;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* y = signal.getReadPointer (ch) + base;
            SCOPED_TRACE (testing::Message() << "cycle " << c << " channel " << ch);
            EXPECT_EQ (y[0], 0.0f);
            EXPECT_EQ (y[slice], 0.0f);
            // The dry/wet formula dry + (wet - dry) x 1 rounds at the dry signal's scale.
            for (int i = 1; i < ramp; i += 37)
                EXPECT_NEAR (y[i], 0.5f * std::sin (1.5707964f * ((float) i / (float) ramp)), 1.0e-7f);
            for (int i = ramp; i <= slice - ramp; ++i)
                ASSERT_EQ (y[i], 0.5f) << "frame " << i;
            for (int i = slice + ramp; i <= cycle - ramp - 1; ++i)
                ASSERT_EQ (y[i], 0.5f) << "frame " << i;
            // The slice's fade-out before its end, and the cycle's fade-out before the next capture.
            EXPECT_LT (y[slice - 1], 0.01f);
            EXPECT_GT (y[slice - ramp + 1], 0.499f);
            EXPECT_LT (y[cycle - 1], 0.01f);
            for (int i = slice - ramp + 1; i < slice; ++i)
                ASSERT_LE (y[i], y[i - 1]);
            for (int i = cycle - ramp + 1; i < cycle; ++i)
                ASSERT_LE (y[i], y[i - 1]);
        }
    }
}

TEST (StutterEngine, ReplayRepeatsTheCapturedSlice)
{
    ProcessorRig rig;
    const auto input = qvtest::toneSignal (2, 22050 * 2);
    auto output = input;
    rig.run (output, 512);

    // Away from the ramps, replayed frames equal the input one slice earlier.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 16537 + 661; i < 22050 - 661; ++i)
            ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i - 16537), 1.0e-7f) << "frame " << i;
    // The next cycle captures afresh.
    for (int i = 22050 + 661; i < 22050 + 16537 - 661; ++i)
        ASSERT_NEAR (output.getSample (0, i), input.getSample (0, i), 1.0e-7f);
}

TEST (StutterEngine, OutputDoesNotDependOnHostBlockSize)
{
    const auto input = qvtest::toneSignal (2, 60000);
    juce::AudioBuffer<float> reference;
    const std::vector<std::vector<int>> schedules { { 1 }, { 7 }, { 512 }, { 4096 }, { 3, 500, 1, 128, 77, 2048 } };
    for (const auto& schedule : schedules)
    {
        ProcessorRig rig;
        auto out = input;
        rig.run (out, schedule);
        if (reference.getNumSamples() == 0)
        {
            reference = out;
            continue;
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (ch, i), reference.getSample (ch, i))
                    << "block schedule starting " << schedule.front() << ", frame " << i;
    }
}

TEST (StutterEngine, StoppedTransportPassesAudioUnchanged)
{
    ProcessorRig rig;
    rig.playHead.playing = false;
    const auto input = qvtest::toneSignal (2, 30000);
    auto out = input;
    rig.run (out, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i));
}

TEST (StutterEngine, NoPlayHeadMeansStoppedAt120)
{
    ProcessorRig rig;
    rig.playHead.hasPosition = false;
    const auto input = qvtest::toneSignal (2, 4096);
    auto out = input;
    rig.run (out, 512);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (1, i), input.getSample (1, i));
    EXPECT_EQ (rig.processor->engine.getTempo(), 120.0f);
}

TEST (StutterEngine, StoppingResetsProgress)
{
    ProcessorRig rig;
    auto a = qvtest::toneSignal (2, 5000);
    rig.run (a, 512);
    EXPECT_GT (rig.processor->engine.sliceProgress.load(), 0.0f);
    EXPECT_GT (rig.processor->engine.refreshProgress.load(), 0.0f);
    rig.playHead.playing = false;
    auto b = qvtest::toneSignal (2, 512);
    rig.run (b, 512);
    EXPECT_EQ (rig.processor->engine.sliceProgress.load(), 0.0f);
    EXPECT_EQ (rig.processor->engine.refreshProgress.load(), 0.0f);
}

TEST (StutterEngine, TempoChangePassesOneBlockThenRestarts)
{
    ProcessorRig rig;
    auto warmup = qvtest::constantSignal (2, 30000, 0.5f);
    rig.run (warmup, 500);

    rig.playHead.bpm = 140.0;
    const auto input = qvtest::toneSignal (2, 500);
    auto changed = input;
    rig.run (changed, 500);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (changed.getSample (0, i), input.getSample (0, i)) << "the tempo-change block passes unchanged";

    // The next block starts a fresh capture: its first frame is the silent start of the ramp.
    auto next = qvtest::constantSignal (2, 500, 0.5f);
    rig.run (next, 500);
    EXPECT_EQ (next.getSample (0, 0), 0.0f);
    EXPECT_EQ (rig.processor->engine.getTempo(), 140.0f);
    EXPECT_EQ (rig.processor->engine.getSliceLength(), 14175); // "1/8 D" at 140 BPM

    // A change below a hundredth of a BPM does not restart.
    rig.playHead.bpm = 140.004;
    auto tiny = qvtest::constantSignal (2, 500, 0.5f);
    rig.run (tiny, 500);
    EXPECT_EQ (tiny.getSample (0, 400), 0.5f);
    EXPECT_EQ (rig.processor->engine.getTempo(), 140.0f);
}

TEST (StutterEngine, NonFiniteHostTempoCountsAsNoTempo)
{
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -5.0, 0.0,
                        1.0e300 })
    {
        ProcessorRig rig;
        rig.playHead.bpm = bad;
        auto a = qvtest::constantSignal (2, 3000, 0.5f);
        rig.run (a, 500);
        EXPECT_EQ (rig.processor->engine.getTempo(), 120.0f) << bad;
        EXPECT_EQ (a.getSample (0, 0), 0.0f) << "the stutter runs at the tempo it had";
    }
}

// Over a whole song the cycles keep to the host's beat: cycle k starts floor (k x P) samples after
// play starts, P the exact cycle length, whatever the host's block size. On a DC input a cycle
// starts where its capture's fade-in is exactly 0; the one replay in each cycle starts at another 0
// a slice later. Each cycle's last sample is the end of its fade-out, however long that cycle is
// (the replays end before the slice's own fade-out).
TEST (StutterEngine, CyclesStayOnTheExactGridOverFourMinutes)
{
    struct Case
    {
        double sampleRate, bpm;
        float refresh, slice; // "refreshTimeBpm", "stutterTimeBpm": 8 = "1/32 D", 10 = "1/16", 12 = "1/8 T"
        double beats;         // the refresh division in beats
        int firstCycle;       // the first cycle's length, as single precision gave it
    };
    const Case cases[] = { { 48000, 174, 10, 8, 0.25, 4137 },
                           { 48000, 174, 12, 10, 1.0 / 3.0, 5517 },
                           { 44100, 128, 10, 8, 0.25, 5167 },
                           { 44100, 128, 12, 10, 1.0 / 3.0, 6890 } };
    constexpr int chunk = 2048 * 24;
    for (const auto& c : cases)
        for (const int blockSize : { 64, 512, 2048 })
        {
            SCOPED_TRACE (testing::Message() << c.bpm << " BPM, " << c.sampleRate << " Hz, refresh " << c.refresh
                                             << ", blocks of " << blockSize);
            ProcessorRig rig (c.sampleRate, blockSize, 1);
            rig.set ("stutterTimeBpm", c.slice);
            rig.set ("refreshTimeBpm", c.refresh);
            rig.playHead.bpm = c.bpm;
            const double period = c.sampleRate * 60.0 / c.bpm * c.beats;
            const auto gridStart = [period] (std::int64_t k) { return (std::int64_t) std::floor ((double) k * period); };
            const std::int64_t total = ((std::int64_t) (240.0 * c.sampleRate) / chunk + 1) * chunk; // over 4 minutes

            int slice = 0;
            float lastOfCycle = 0.0f, before = 0.5f;
            std::int64_t cycles = 0, origin = -1, lastStart = -1, worst = 0, driftAtOneMinute = 0, badEnds = 0;
            bool replayNext = false;
            for (std::int64_t done = 0; done < total; done += chunk)
            {
                auto signal = qvtest::constantSignal (1, chunk, 0.5f);
                rig.run (signal, blockSize);
                if (slice == 0)
                    slice = rig.processor->engine.getSliceLength();
                const float* y = signal.getReadPointer (0);
                for (int i = 0; i < chunk; ++i)
                {
                    const float previous = i > 0 ? y[i - 1] : before;
                    if (y[i] != 0.0f)
                        continue;
                    const std::int64_t at = done + i;
                    if (replayNext && at == lastStart + slice)
                    {
                        replayNext = false;
                        continue;
                    }
                    if (origin < 0)
                        origin = at;
                    const auto off = at - origin - gridStart (cycles);
                    worst = std::max (worst, std::abs (off));
                    if (at - origin <= (std::int64_t) (60.0 * c.sampleRate))
                        driftAtOneMinute = off;
                    if (cycles == 1)
                    {
                        EXPECT_EQ (at - origin, c.firstCycle) << "the first cycle keeps its length";
                        lastOfCycle = previous;
                        EXPECT_LT (lastOfCycle, 0.01f);
                    }
                    else if (cycles > 1 && previous != lastOfCycle)
                    {
                        ++badEnds;
                    }
                    lastStart = at;
                    replayNext = true;
                    ++cycles;
                }
                before = y[chunk - 1];
            }
            const auto toMs = [&c] (std::int64_t samples) { return 1000.0 * (double) samples / c.sampleRate; };
            EXPECT_EQ (origin, 0) << "the first cycle starts at the first sample played";
            EXPECT_LE (worst, 1) << "cycle starts off the grid by up to " << toMs (worst) << " ms; "
                                 << toMs (driftAtOneMinute) << " ms after one minute, "
                                 << toMs (lastStart - origin - gridStart (cycles - 1)) << " ms at the end";
            EXPECT_NEAR ((double) cycles, std::ceil ((double) (total - origin) / period), 1.0);
            EXPECT_EQ (badEnds, 0) << "cycles whose last sample is not the end of their fade-out";
        }
}

// A new refresh length takes effect where the running cycle ends, and the exact grid counts afresh
// from there: 174 BPM at 48 kHz, "1/16" (4137.93 frames) and then "1/8 T" (5517.24 frames).
TEST (StutterEngine, ANewRefreshLengthStartsTheGridAtTheNextCycle)
{
    ProcessorRig rig (48000.0, 512, 1);
    rig.playHead.bpm = 174.0;
    rig.set ("stutterTimeBpm", 8.0f); // "1/32 D", 3103 frames
    rig.set ("refreshTimeBpm", 10.0f);
    auto signal = qvtest::constantSignal (1, 45000, 0.5f);
    constexpr int changeAt = 13413; // 1000 frames into the fourth cycle
    juce::AudioBuffer<float> head (signal.getArrayOfWritePointers(), 1, 0, changeAt);
    juce::AudioBuffer<float> tail (signal.getArrayOfWritePointers(), 1, changeAt, signal.getNumSamples() - changeAt);
    rig.run (head, 512);
    rig.set ("refreshTimeBpm", 12.0f);
    rig.run (tail, 512);

    // Captures start where the output is exactly 0 and not one slice after the last capture start.
    constexpr int slice = 3103;
    std::vector<int> starts;
    for (int i = 0; i < signal.getNumSamples(); ++i)
        if (signal.getSample (0, i) == 0.0f && (starts.empty() || i != starts.back() + slice))
            starts.push_back (i);
    const std::vector<int> expected { 0, 4137, 8275, 12413, 16551, 22068, 27585, 33102, 38619, 44137 };
    EXPECT_EQ (starts, expected);
}

// At the start of play the host's tempo holds at once: the first cycle begins at the first sample
// with that tempo's lengths, the same on every play of the song, in a new instance or not.
TEST (StutterEngine, PlayStartsOnTimeAtTheHostsTempo)
{
    constexpr int slice = 15503, cycle = 20671, ramp = 661; // "1/8 D" in "1/4" at 128 BPM, 44.1 kHz
    enum Before
    {
        newInstance,
        playAt120,
        playAt128
    };
    auto input = qvtest::toneSignal (2, 3 * cycle);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::add (input.getWritePointer (ch), 0.25f, input.getNumSamples());

    juce::AudioBuffer<float> reference;
    for (const auto before : { newInstance, playAt120, playAt128 })
        for (const int blockSize : { 512, 2048 })
        {
            SCOPED_TRACE (testing::Message() << "case " << before << ", blocks of " << blockSize);
            ProcessorRig rig (44100.0, blockSize);
            if (before != newInstance)
            {
                rig.playHead.bpm = before == playAt120 ? 120.0 : 128.0;
                auto earlier = qvtest::toneSignal (2, 30000);
                rig.run (earlier, blockSize);
                rig.playHead.playing = false;
                rig.run (earlier, blockSize);
                rig.playHead.playing = true;
            }
            rig.playHead.bpm = 128.0;

            auto out = input;
            juce::AudioBuffer<float> first (out.getArrayOfWritePointers(), 2, 0, blockSize);
            rig.run (first, blockSize);
            EXPECT_EQ (rig.processor->engine.getTempo(), 128.0f);
            EXPECT_EQ (rig.processor->engine.getSliceLength(), slice);
            EXPECT_EQ (rig.processor->engine.getRefreshPeriod(), cycle);
            juce::AudioBuffer<float> rest (out.getArrayOfWritePointers(), 2, blockSize, out.getNumSamples() - blockSize);
            rig.run (rest, blockSize);

            // Cycles of 20671.875 frames: the second starts at 20671, the third at 41343.
            for (const int start : { 0, slice, cycle, cycle + slice, 2 * cycle + 1, 2 * cycle + 1 + slice })
                EXPECT_EQ (out.getSample (0, start), 0.0f) << "a capture or replay starts at frame " << start;
            EXPECT_NEAR (out.getSample (0, 330), input.getSample (0, 330) * std::sin (1.5707964f * (330.0f / ramp)),
                         1.0e-6f);
            EXPECT_NEAR (out.getSample (1, slice + 2000), input.getSample (1, 2000), 1.0e-6f) << "the slice from frame 0";

            if (reference.getNumSamples() == 0)
            {
                reference = out;
                continue;
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_EQ (out.getSample (ch, i), reference.getSample (ch, i)) << "frame " << i;
        }
}

struct LengthCase
{
    double sampleRate;
    double bpm;
    bool stutterSync;
    float stutterTime; // division index when synced, else ms
    bool refreshSync;
    float refreshTime;
    int sliceLength;
    int refreshPeriod;
};

TEST (StutterEngine, SliceAndRefreshLengths)
{
    const LengthCase cases[] = {
        { 44100, 120, true, 14, true, 16, 16537, 22050 },     // defaults: "1/8 D" in "1/4"
        { 44100, 140, true, 14, true, 16, 14175, 18900 },     // single-precision evaluation
        { 44100, 140, true, 14, true, 14, 14175, 14175 },     // "1/8 D" in "1/8 D"
        { 48000, 140, true, 14, true, 14, 15428, 15428 },     // the first of cycles 15428.57 long
        { 48000, 120, true, 14, true, 16, 18000, 24000 },
        { 44100, 120, true, 0, true, 22, 459, 176400 },       // "1/128 T" in "2 BARS"
        { 44100, 128, true, 12, true, 21, 6890, 82687 },      // "1/8 T" in "1 BAR"
        { 96000, 90, true, 17, true, 19, 96000, 128000 },     // "1/4 D" in "1/2"
        { 44100, 120, false, 375, false, 500, 16537, 22050 }, // free times
        { 48000, 120, false, 5, false, 10000, 240, 480000 },
        { 44100, 1, true, 22, true, 22, 1058400, 21168000 },  // slower than 20 BPM: slice held at capacity
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.bpm << " BPM, slice " << c.stutterTime
                                         << ", refresh " << c.refreshTime);
        ProcessorRig rig (c.sampleRate, 512);
        rig.set ("stutterSync", c.stutterSync ? 1.0f : 0.0f);
        rig.set (c.stutterSync ? "stutterTimeBpm" : "stutterTimeFree", c.stutterTime);
        rig.set ("refreshSync", c.refreshSync ? 1.0f : 0.0f);
        rig.set (c.refreshSync ? "refreshTimeBpm" : "refreshTimeFree", c.refreshTime);
        rig.playHead.bpm = c.bpm;
        auto a = qvtest::constantSignal (2, 1024, 0.1f);
        rig.run (a, 512);
        EXPECT_EQ (rig.processor->engine.getSliceLength(), c.sliceLength);
        EXPECT_EQ (rig.processor->engine.getRefreshPeriod(), c.refreshPeriod);
    }
}

TEST (StutterEngine, CaptureHoldsTwoBarsAtTwentyBpm)
{
    ProcessorRig rig (48000.0, 512);
    EXPECT_EQ (rig.processor->engine.getCaptureCapacity(), 48000 * 24);
    rig.set ("stutterTimeBpm", 22.0f);
    rig.playHead.bpm = 20.0;
    auto a = qvtest::constantSignal (2, 1024, 0.1f);
    rig.run (a, 512);
    EXPECT_EQ (rig.processor->engine.getSliceLength(), 48000 * 24);
}

// Also a slice of the cycle's own division, in the cycles that are a sample longer than the slice.
TEST (StutterEngine, SliceLongerThanCycleIsPlainPassThrough)
{
    struct Case
    {
        double sampleRate, bpm;
        float slice, refresh; // division indices
    };
    for (const auto& c : { Case { 44100, 120, 21, 16 },   // "1 BAR" in "1/4"
                           Case { 48000, 174, 10, 10 },   // "1/16" in "1/16": 4137.93 frames
                           Case { 44100, 128, 12, 12 } }) // "1/8 T" in "1/8 T": 6890.625 frames
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " BPM, slice " << c.slice << ", refresh " << c.refresh);
        ProcessorRig rig (c.sampleRate, 512);
        rig.playHead.bpm = c.bpm;
        rig.set ("stutterTimeBpm", c.slice);
        rig.set ("refreshTimeBpm", c.refresh);
        const auto input = qvtest::toneSignal (2, 50000);
        auto out = input;
        rig.run (out, 512);
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (0, i), input.getSample (0, i)) << "frame " << i;
    }
}

TEST (StutterEngine, SliceShorterThanRampNeverReachesFullLevel)
{
    // 5 ms is 220 frames, under the 661-frame ramp.
    auto out = qvtest::constantSignal (1, 22050, 1.0f);
    ProcessorRig mono (44100.0, 512, 1);
    mono.set ("stutterSync", 0.0f);
    mono.set ("stutterTimeFree", 5.0f);
    mono.run (out, 512);
    for (int i = 0; i < 220; ++i)
        EXPECT_NEAR (out.getSample (0, i), std::sin (1.5707964f * ((float) i / 661.0f)), 1.0e-7f);
    for (int i = 220; i < 440; ++i)
        EXPECT_NEAR (out.getSample (0, i), out.getSample (0, i - 220), 1.0e-7f);
}

// Whether the ramps apply is decided per frame: a cycle that starts inside a host block after a
// timing change takes its own ramps (or none), whatever the cycle before it had.
TEST (StutterEngine, RampsFollowTheCycleTheyAreIn)
{
    struct Case
    {
        float sliceBefore, sliceAfter; // "stutterTimeBpm": 14 = "1/8 D" (16537 < 22050), 16 = "1/4" (22050, no ramps)
        bool rampsAfter;
    };
    constexpr int cycle = 22050, slice = 16537, ramp = 661, changeAt = 1000;
    for (const auto& c : { Case { 14.0f, 16.0f, false }, Case { 16.0f, 14.0f, true } })
        for (const int blockSize : { 1, 512 })
        {
            SCOPED_TRACE (testing::Message() << "slice index " << c.sliceBefore << " -> " << c.sliceAfter << ", blocks of "
                                             << blockSize);
            ProcessorRig rig;
            rig.set ("stutterTimeBpm", c.sliceBefore);
            auto signal = qvtest::constantSignal (2, 2 * cycle, 0.5f);
            juce::AudioBuffer<float> head (signal.getArrayOfWritePointers(), 2, 0, changeAt);
            juce::AudioBuffer<float> tail (signal.getArrayOfWritePointers(), 2, changeAt, 2 * cycle - changeAt);
            rig.run (head, blockSize);
            rig.set ("stutterTimeBpm", c.sliceAfter); // takes effect at the next cycle, frame 22050
            rig.run (tail, blockSize);

            const float* y = signal.getReadPointer (0) + cycle;
            if (c.rampsAfter)
            {
                EXPECT_EQ (y[0], 0.0f);
                for (int i = 1; i < ramp; i += 37)
                    EXPECT_NEAR (y[i], 0.5f * std::sin (1.5707964f * ((float) i / (float) ramp)), 1.0e-7f) << i;
                for (int i = ramp; i <= slice - ramp; ++i)
                    ASSERT_EQ (y[i], 0.5f) << "frame " << cycle + i;
                EXPECT_LT (y[cycle - 1], 0.01f);
            }
            else
            {
                for (int i = 0; i < cycle; ++i)
                    ASSERT_EQ (y[i], 0.5f) << "frame " << cycle + i;
            }
        }
}

TEST (StutterEngine, MoreChannelsThanPreparedAreLeftAlone)
{
    HLQuaverraAudioProcessor processor;
    qv::StutterEngine engine (processor.apvts);
    engine.prepareEngine ({ 44100.0, 512, 1 });
    auto block = qvtest::toneSignal (2, 512);
    const auto input = block;
    engine.processEngine (block, 120.0f, true);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (block.getSample (1, i), input.getSample (1, i));
    EXPECT_EQ (block.getSample (0, 0), 0.0f);

    qv::StutterEngine unprepared (processor.apvts);
    auto other = input;
    unprepared.processEngine (other, 120.0f, true);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (other.getSample (0, i), input.getSample (0, i));

    qv::StutterEngine zeroRate (processor.apvts);
    zeroRate.prepareEngine ({ 0.0, 512, 2 });
    auto third = input;
    zeroRate.processEngine (third, 120.0f, true);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (third.getSample (0, i), input.getSample (0, i));
}

// The bitcrusher's dither, the vinyl's crackle and the tape's hiss draw from one shared random
// sequence. While they are on, a frame's draws come channel by channel through the chain, as in a
// plain per-sample run (bitcrusher left, vinyl, tape left, bitcrusher right, tape right), whatever
// the host's block size and however the engine splits its blocks into runs.
TEST (StutterEngine, ModulesSharingTheRandomSequenceDrawInChannelOrder)
{
    const auto input = qvtest::toneSignal (2, 30000);
    for (const int hostBlock : { 512, 37 })
        for (const bool withVinyl : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "host blocks of " << hostBlock << (withVinyl ? ", vinyl on" : ""));
            auto runEngine = [hostBlock] (qv::StutterEngine& engine, juce::AudioBuffer<float>& signal) {
                for (int start = 0; start < signal.getNumSamples(); start += hostBlock)
                {
                    juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start,
                                                    std::min (hostBlock, signal.getNumSamples() - start));
                    engine.processEngine (block, 120.0f, true);
                }
            };

            // The stutter alone: what the modules are handed.
            ProcessorRig dryRig;
            auto dry = input;
            runEngine (dryRig.processor->engine, dry);

            ProcessorRig rig;
            auto& processor = *rig.processor;
            qv::BitcrusherModule crusher;
            qv::VinylModule vinyl;
            qv::TapeSimModule tape;
            auto setUp = [&]<typename M> (M& standalone) {
                for (const auto& row : M::settingRows())
                {
                    const auto& spec = qv::parameterSpecs[(size_t) qv::parameterIndex (row.paramId)];
                    rig.set (row.paramId, spec.minValue + 0.6f * (spec.maxValue - spec.minValue));
                    qv::storeSetting (standalone, row, qvtest::valueOf (processor, row.paramId));
                }
                standalone.followMode = qv::FollowSetting::fromRaw (qvtest::valueOf (processor, M::followId));
                standalone.prepare ({ 44100.0, 512, 2 });
            };
            setUp (crusher);
            if (withVinyl)
                setUp (vinyl);
            setUp (tape);
            vinyl.random.setSeed (5);
            processor.engine.module<qv::VinylModule>().random.setSeed (5);
            ASSERT_TRUE (processor.engine.isModuleActive (qv::chainIndex<qv::BitcrusherModule>));
            ASSERT_EQ (processor.engine.isModuleActive (qv::chainIndex<qv::VinylModule>), withVinyl);
            ASSERT_TRUE (processor.engine.isModuleActive (qv::chainIndex<qv::TapeSimModule>));

            auto wet = input;
            qv::seedPlatformRand (1);
            runEngine (processor.engine, wet);

            const int slice = processor.engine.getSliceLength(), cycle = processor.engine.getRefreshPeriod();
            qv::seedPlatformRand (1);
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const int refreshPos = i % cycle;
                const auto frame = qv::FramePosition::at (refreshPos < slice ? refreshPos : refreshPos - slice, slice,
                                                          refreshPos, cycle);
                for (int ch = 0; ch < 2; ++ch)
                {
                    float x = crusher.process (dry.getSample (ch, i), ch, frame);
                    if (withVinyl)
                        x = vinyl.process (x, ch, frame);
                    const float expected = tape.process (x, ch, frame);
                    ASSERT_EQ (wet.getSample (ch, i), expected) << "channel " << ch << ", frame " << i;
                }
            }
        }
}

TEST (Declicker, RampEnds)
{
    qv::Declicker d;
    d.prepare (44100.0, 0.015);
    EXPECT_EQ (d.getRampLength(), 661);
    EXPECT_EQ (d.fadeInOut (1.0f, 0, 5000), 0.0f);
    EXPECT_FLOAT_EQ (d.fadeInOut (1.0f, 4999, 5000), std::cos (1.5707964f * 660.0f / 661.0f));
    EXPECT_EQ (d.fadeInOut (0.7f, 2500, 5000), 0.7f);
    EXPECT_EQ (d.fadeOut (0.7f, 4339, 5000), 0.7f);
    EXPECT_LT (d.fadeOut (0.7f, 4340, 5000), 0.7f);
    d.prepare (48000.0, 0.015);
    EXPECT_EQ (d.getRampLength(), 720);
    d.prepare (44100.0, 0.010);
    EXPECT_EQ (d.getRampLength(), 441);
}

} // namespace
