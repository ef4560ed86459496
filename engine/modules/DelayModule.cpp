/*
 * A stereo or single-channel feedback delay whose time, mix, feedback and input and output levels
 * are each swept between a start setting and a range setting at every frame's position. open()
 * snapshots the settings once per call, and frameParams() turns them into one frame's gains, wet
 * share and fractional delay. Each channel's line gets its own read times feedback plus the gained
 * input, or in ping-pong the other channel's read, passed through tanh (0.7 x). processRun pairs
 * stereo frames so that one four-lane saturator call serves two frames.
 */
#include "DelayModule.h"

#include "ChannelLanes.h"

#include "../../params/ParameterIds.h"

namespace qv
{

namespace
{
// The two switches are on only above half way: 0.5 itself is off.
float switchValue (float v) noexcept
{
    return v > 0.5f ? 1.0f : 0.0f;
}
} // namespace

std::span<const SettingRow<DelayModule>> DelayModule::settingRows()
{
    // The two switch rows pass their value through switchValue, so pingPong and pingPongDirection
    // hold only 0 or 1.
    static const SettingRow<DelayModule> rows[] = {
        { ParamID::delayTime, &DelayModule::time, 10.0f, 2000.0f, true },
        { ParamID::delayTimeRange, &DelayModule::timeRange, 10.0f, 2000.0f, false },
        { ParamID::delayMix, &DelayModule::mix, 0.0f, 100.0f, true },
        { ParamID::delayMixRange, &DelayModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::delayFeedback, &DelayModule::feedback, 0.0f, 0.95f, false },
        { ParamID::delayFeedbackRange, &DelayModule::feedbackRange, 0.0f, 0.95f, false },
        { ParamID::delayPingPong, &DelayModule::pingPong, 0.0f, 1.0f, false,
          [] (DelayModule& m, float v) { m.pingPong = switchValue (v); } },
        { ParamID::delayPingPongDirection, &DelayModule::pingPongDirection, 0.0f, 1.0f, false,
          [] (DelayModule& m, float v) { m.pingPongDirection = switchValue (v); } },
        { ParamID::delayInput, &DelayModule::input, -24.0f, 24.0f, true },
        { ParamID::delayInputRange, &DelayModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::delayOutput, &DelayModule::output, -24.0f, 24.0f, true },
        { ParamID::delayOutputRange, &DelayModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void DelayModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    prepared = false;
    // A non-positive rate leaves prepared false, so open() reports inactive and no frame touches
    // the unallocated lines.
    if (sampleRate > 0.0f)
    {
        for (auto& line : lines)
            line.prepare ((int) (4.0f * sampleRate));
        prepared = true;
    }
    reset();
}

void DelayModule::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
    lastRead = { 0.0f, 0.0f };
    // NaN compares unequal to every time, so the next wet frame always recomputes the delay.
    delayTimeMs = std::numeric_limits<float>::quiet_NaN();
}

DelayModule::Opening DelayModule::open() const noexcept
{
    Opening s {};
    s.mode = followMode;
    // Also inactive while unprepared, so callers need only test the mode.
    if (s.mode == followInactive || ! prepared.load (std::memory_order_relaxed))
    {
        s.mode = followInactive;
        return s;
    }
    s.time = time;
    s.timeRange = timeRange;
    s.mix = mix;
    s.mixRange = mixRange;
    s.feedback = feedback;
    s.feedbackRange = feedbackRange;
    s.input = input;
    s.inputRange = inputRange;
    s.output = output;
    s.outputRange = outputRange;
    s.pingPongOn = pingPong.get() > 0.5f;
    s.inputChannel = pingPongDirection.get() > 0.5f ? 1 : 0;
    return s;
}

void DelayModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const Opening s = open();
    if (s.mode != followInactive)
        step (io, frame, s);
}

void DelayModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept
{
    const Opening s = open();
    if (s.mode == followInactive)
        return;
    if (channels != 2)
    {
        // Frames other than stereo go one by one through step, each over channels 0 to channels -
        // 1.
        for (size_t k = 0; k < frames.size(); ++k)
            step ({ frames[k], 0, channels }, positions[k], s);
        return;
    }

    // Two wet frames at a time share one saturator call, all four lanes busy, when the second
    // frame's reads lie before the first frame's writes (a delay of two samples or more).
    for (size_t k = 0; k < frames.size(); k += 2)
    {
        const FrameParams a = frameParams (positions[k], s);
        if (k + 1 == frames.size())
        {
            stereoFrame (frames[k], a, s);
            break;
        }
        const FrameParams b = frameParams (positions[k + 1], s);
        // With a whole delay of 1, the second frame would read the sample the first frame pushes.
        // Here both reads come before any push, so such frames, and dry ones that leave the lines
        // alone, go one at a time.
        if (a.dry || b.dry || b.delay.whole < 2)
        {
            stereoFrame (frames[k], a, s);
            stereoFrame (frames[k + 1], b, s);
            continue;
        }
        const StereoFeed first = readStereo (frames[k], a, s);
        const StereoFeed second = readStereo (frames[k + 1], b, s);
        const FloatLanes saturated = saturate (FloatLanes { first.fed0, first.fed1, second.fed0, second.fed1 });
        // Pushes in time order: frame k's pair, then frame k + 1's.
        lines[0].push (saturated[0]);
        lines[1].push (saturated[1]);
        lines[0].push (saturated[2]);
        lines[1].push (saturated[3]);
        writeStereo (frames[k], first, a);
        writeStereo (frames[k + 1], second, b);
    }
}

DelayModule::FrameParams DelayModule::frameParams (const FramePosition& frame, const Opening& s) noexcept
{
    const Sweep sweep = frame.sweep (s.mode);

    FrameParams f {};
    f.inGain = inputGain (sweep (s.input, s.inputRange));
    const float m = sweep (s.mix, s.mixRange);
    f.outGain = outputGain (sweep (s.output, s.outputRange));
    // A dry frame returns before feedback and delay are worked out, so the cached delay and the
    // lines stay as they were.
    f.dry = std::abs (m) < 0.001f;
    if (f.dry)
        return f;

    f.fb = sweep (s.feedback, s.feedbackRange);
    const float t = sweep (s.time, s.timeRange);
    if (t != delayTimeMs)
    {
        delayTimeMs = t;
        // At least one sample; for example 250 ms at 48 kHz gives 12000 samples.
        delay = lines[0].delayOf (std::max (t / 1000.0f * sampleRate, 1.0f));
    }
    f.delay = delay;
    f.wetShare = m / 100.0f;
    return f;
}

// The input is saturated together with the feedback, so even the first echo is tanh (0.7 g) and the
// lines never hold more than full scale. In ping-pong each line is fed from the other channel's last
// read, so the repeats alternate sides; channel 0 runs first in a frame, so it feeds back what
// channel 1 read a frame earlier.

DelayModule::StereoFeed DelayModule::readStereo (const float* x, const FrameParams& f, const Opening& s) noexcept
{
    StereoFeed r;
    r.g0 = sanitise (f.inGain * x[0]);
    r.g1 = sanitise (f.inGain * x[1]);
    r.o0 = lines[0].pop (f.delay);
    r.o1 = lines[1].pop (f.delay);
    if (s.pingPongOn)
    {
        r.fed0 = f.fb * lastRead[1] + (s.inputChannel == 0 ? r.g0 : 0.0f);
        r.fed1 = f.fb * r.o0 + (s.inputChannel == 1 ? r.g1 : 0.0f);
        // Updated only after both feeds are formed, so fed0 still sees the previous frame's
        // channel 1 read.
        lastRead = { r.o0, r.o1 };
    }
    else
    {
        r.fed0 = r.o0 * f.fb + r.g0;
        r.fed1 = r.o1 * f.fb + r.g1;
    }
    return r;
}

void DelayModule::writeStereo (float* x, const StereoFeed& r, const FrameParams& f) noexcept
{
    // The gained dry signal stays at full level; the wet read is added on top, scaled by wetShare.
    x[0] = f.outGain * (r.g0 + f.wetShare * r.o0);
    x[1] = f.outGain * (r.g1 + f.wetShare * r.o1);
}

FloatLanes DelayModule::saturate (FloatLanes fed) noexcept
{
    return lanes::fastTanh (lanes::splat (0.7f) * fed);
}

void DelayModule::stereoFrame (float* x, const FrameParams& f, const Opening& s) noexcept
{
    if (f.dry)
    {
        for (int ch = 0; ch < 2; ++ch)
            x[ch] = f.outGain * sanitise (f.inGain * x[ch]);
        return;
    }
    // Both channels' saturators side by side.
    const StereoFeed r = readStereo (x, f, s);
    const FloatLanes saturated = saturate (lanes::leftRight (r.fed0, r.fed1));
    lines[0].push (saturated[0]);
    lines[1].push (saturated[1]);
    writeStereo (x, r, f);
}

void DelayModule::step (FrameSamples io, const FramePosition& frame, const Opening& s) noexcept
{
    const FrameParams f = frameParams (frame, s);
    // A whole stereo frame goes through stereoFrame, the same path processRun takes.
    if (io.first == 0 && io.end == 2)
    {
        stereoFrame (io.x, f, s);
        return;
    }
    if (f.dry)
    {
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = f.outGain * sanitise (f.inGain * io.x[ch]);
        return;
    }

    // Channels run in ascending order, so in ping-pong channel 1 reads channel 0's lastRead from
    // this same frame.
    for (int ch = io.first; ch < io.end; ++ch)
    {
        const float g = sanitise (f.inGain * io.x[ch]);
        auto& line = lines[(size_t) ch];
        const float o = line.pop (f.delay);
        if (s.pingPongOn)
        {
            // Only the input channel's line takes the gained input; the other line carries only
            // the crossed-over feedback.
            line.push (fastTanh (0.7f * (f.fb * lastRead[(size_t) (1 - ch)] + (ch == s.inputChannel ? g : 0.0f))));
            lastRead[(size_t) ch] = o;
        }
        else
        {
            line.push (fastTanh (0.7f * (o * f.fb + g)));
        }
        io.x[ch] = f.outGain * (g + f.wetShare * o);
    }
}

} // namespace qv
