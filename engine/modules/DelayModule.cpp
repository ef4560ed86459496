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
    delayTimeMs = std::numeric_limits<float>::quiet_NaN();
}

DelayModule::Opening DelayModule::open() const noexcept
{
    Opening s {};
    s.mode = followMode;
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
    for (size_t k = 0; k < frames.size(); ++k)
        step ({ frames[k], 0, channels }, positions[k], s);
}

void DelayModule::step (FrameSamples io, const FramePosition& frame, const Opening& s) noexcept
{
    const Sweep sweep = frame.sweep (s.mode);

    const float inGain = inputGain (sweep (s.input, s.inputRange));
    const float m = sweep (s.mix, s.mixRange);
    const float outGain = outputGain (sweep (s.output, s.outputRange));
    if (std::abs (m) < 0.001f)
    {
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = outGain * sanitise (inGain * io.x[ch]);
        return;
    }

    const float fb = sweep (s.feedback, s.feedbackRange);
    const float t = sweep (s.time, s.timeRange);
    if (t != delayTimeMs)
    {
        delayTimeMs = t;
        delay = lines[0].delayOf (std::max (t / 1000.0f * sampleRate, 1.0f));
    }
    const float wetShare = m / 100.0f;

    // The input is saturated together with the feedback, so even the first echo is tanh (0.7 g)
    // and the lines never hold more than full scale. In ping-pong each line is fed from the other
    // channel's last read, so the repeats alternate sides; channel 0 runs first in a frame, so it
    // feeds back what channel 1 read a frame earlier.
    const bool pingPongOn = s.pingPongOn;
    const int inputChannel = s.inputChannel;
    if (io.first == 0 && io.end == 2)
    {
        // Both channels' saturators side by side.
        const float g0 = sanitise (inGain * io.x[0]);
        const float g1 = sanitise (inGain * io.x[1]);
        const float o0 = lines[0].pop (delay);
        const float o1 = lines[1].pop (delay);
        FloatLanes fed;
        if (pingPongOn)
        {
            fed = lanes::leftRight (fb * lastRead[1] + (inputChannel == 0 ? g0 : 0.0f),
                                    fb * o0 + (inputChannel == 1 ? g1 : 0.0f));
            lastRead = { o0, o1 };
        }
        else
        {
            fed = lanes::leftRight (o0 * fb + g0, o1 * fb + g1);
        }
        const FloatLanes saturated = lanes::fastTanh (lanes::splat (0.7f) * fed);
        lines[0].push (saturated[0]);
        lines[1].push (saturated[1]);
        io.x[0] = outGain * (g0 + wetShare * o0);
        io.x[1] = outGain * (g1 + wetShare * o1);
        return;
    }

    for (int ch = io.first; ch < io.end; ++ch)
    {
        const float g = sanitise (inGain * io.x[ch]);
        auto& line = lines[(size_t) ch];
        const float o = line.pop (delay);
        if (pingPongOn)
        {
            line.push (fastTanh (0.7f * (fb * lastRead[(size_t) (1 - ch)] + (ch == inputChannel ? g : 0.0f))));
            lastRead[(size_t) ch] = o;
        }
        else
        {
            line.push (fastTanh (0.7f * (o * fb + g)));
        }
        io.x[ch] = outGain * (g + wetShare * o);
    }
}

} // namespace qv
