#include "DelayModule.h"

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
        const juce::dsp::ProcessSpec lineSpec { spec.sampleRate, spec.maximumBlockSize, 1 };
        for (auto& line : lines)
        {
            line.prepare (lineSpec);
            line.setMaximumDelayInSamples ((int) (4.0f * sampleRate));
            line.reset();
        }
        prepared = true;
    }
    reset();
}

void DelayModule::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
    lastRead = { 0.0f, 0.0f };
}

float DelayModule::process (float x, int channel, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || channel < 0 || channel >= 2 || ! prepared.load (std::memory_order_relaxed))
        return x;

    const Sweep sweep = frame.sweep (mode);

    const float g = sanitise (inputGain (sweep (input, inputRange)) * x);
    const float m = sweep (mix, mixRange);
    const float outGain = outputGain (sweep (output, outputRange));
    if (std::abs (m) < 0.001f)
        return outGain * g;

    const float fb = sweep (feedback, feedbackRange);
    const float d = std::max (sweep (time, timeRange) / 1000.0f * sampleRate, 1.0f);

    // The input is saturated together with the feedback, so even the first echo is tanh (0.7 g)
    // and the lines never hold more than full scale.
    float o = 0.0f;
    if (pingPong.get() <= 0.5f)
    {
        auto& line = lines[(size_t) channel];
        o = line.popSample (0, d);
        line.pushSample (0, std::tanh (0.7f * (o * fb + g)));
    }
    else
    {
        // Each line is fed from the other channel's last read, so the repeats alternate sides.
        // Channel 0 runs first in a frame: it feeds back what channel 1 read a frame earlier.
        lines[0].setDelay (d);
        lines[1].setDelay (d);
        o = lines[(size_t) channel].popSample (0);
        const bool entersRight = pingPongDirection.get() > 0.5f;
        if (channel == 0)
        {
            lines[0].pushSample (0, std::tanh (0.7f * (fb * lastRead[1] + (entersRight ? 0.0f : g))));
            lastRead[0] = o;
        }
        else
        {
            lines[1].pushSample (0, std::tanh (0.7f * (fb * lastRead[0] + (entersRight ? g : 0.0f))));
            lastRead[1] = o;
        }
    }

    return outGain * (g + m / 100.0f * o);
}

} // namespace qv
