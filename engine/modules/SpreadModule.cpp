/*
 * Adds width to audio by delaying a high-passed mono sum of the input by 2 to 8.5 ms, then adding
 * it to even-numbered channels and subtracting it from odd ones. prepare sizes the delay line,
 * designs the filter and sets up the width and mix ramps, then calls reset. Each process entry
 * point snapshots the settings with open and hands every frame to step. step keeps the only
 * running state between calls: the ramps, the line, the filter memory and each channel's last
 * input.
 */
#include "SpreadModule.h"

#include "../../params/ParameterIds.h"

namespace qv
{

// One row per setting: parameter id, member, lower bound and upper bound; width and mix run 0 to
// 100, the gains -24 to 24.
std::span<const SettingRow<SpreadModule>> SpreadModule::settingRows()
{
    static const SettingRow<SpreadModule> rows[] = {
        { ParamID::spreadWidth, &SpreadModule::width, 0.0f, 100.0f, true },
        { ParamID::spreadWidthRange, &SpreadModule::widthRange, 0.0f, 100.0f, false },
        { ParamID::spreadMix, &SpreadModule::mix, 0.0f, 100.0f, true },
        { ParamID::spreadMixRange, &SpreadModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::spreadInput, &SpreadModule::input, -24.0f, 24.0f, true },
        { ParamID::spreadInputRange, &SpreadModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::spreadOutput, &SpreadModule::output, -24.0f, 24.0f, true },
        { ParamID::spreadOutputRange, &SpreadModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

namespace
{
constexpr float highPassHz = 10.0f;
constexpr float maxDelaySeconds = 0.03f;
constexpr float maxSignal = 1.0e30f;
} // namespace

void SpreadModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    // An unprepared module makes open report inactive, so every process call leaves samples
    // untouched.
    if (spec.sampleRate <= 0.0)
    {
        prepared = false;
        return;
    }

    // The line holds 0.03 s, which is 1323 samples at 44100 Hz and more than the 8.5 ms that a
    // width of 100 asks for.
    sampleRate = (float) spec.sampleRate;

    // The line carries the mono sum.
    delayLine.prepare ((int) (maxDelaySeconds * sampleRate));

    // The coefficients are designed once here; reset only clears the filter memory.
    highPassCoeffs = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (spec.sampleRate,
                                                                           std::min (highPassHz, 0.45f * sampleRate));
    highPass.reset();

    // Ramps last 20 ms, which is 882 steps at 44100 Hz.
    const auto steps = (int) std::floor (sampleRate * 0.02f);
    smoothedWidth.reset (steps);
    smoothedMix.reset (steps);
    // Both ramps start at 0, so the reset below glides up to the current width and mix.
    smoothedWidth.setCurrentAndTargetValue (0.0f);
    smoothedMix.setCurrentAndTargetValue (0.0f);

    prepared = true;
    reset();
}

void SpreadModule::reset() noexcept
{
    if (! prepared || sampleRate <= 0.0f)
        return;

    // From wherever the ramps stood, glide to the start values.
    const auto steps = (int) std::floor (sampleRate * 0.02f);
    smoothedWidth.reset (steps);
    smoothedMix.reset (steps);
    smoothedWidth.setTargetValue (width);
    smoothedMix.setTargetValue (mix);

    delayLine.reset();
    // Taking one value moves the ramp a step and starts the delay at that width.
    delayWidth = smoothedWidth.getNextValue();
    delay = delayForWidth (delayWidth);

    highPass.reset();
    lastInput = {};
    channelSeen = {};
}

FractionalDelay SpreadModule::delayForWidth (float w) const noexcept
{
    // A width of 0 gives 2 ms and a width of 100 gives 0.0065 + 0.002 = 8.5 ms, which is 408
    // samples at 48 kHz.
    const float seconds = w / 100.0f * 0.5f * 0.013f + 0.002f;
    return delayLine.delayOf (seconds * sampleRate);
}

SpreadModule::Opening SpreadModule::open() const noexcept
{
    Opening s {};
    s.mode = followMode;
    if (s.mode == followInactive || ! prepared)
    {
        s.mode = followInactive;
        return s;
    }
    s.width = width;
    s.widthRange = widthRange;
    s.mix = mix;
    s.mixRange = mixRange;
    s.input = input;
    s.inputRange = inputRange;
    s.output = output;
    s.outputRange = outputRange;
    return s;
}

void SpreadModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const Opening s = open();
    if (s.mode != followInactive)
        step (io, frame, io.first, s);
}

float SpreadModule::process (float x, int channel, const FramePosition& frame) noexcept
{
    // Only the state index is clamped; the unclamped channel goes on as firstNumber, so channel 3
    // still takes the subtracting side.
    const int c = juce::jlimit (0, 1, channel);
    float samples[2] = {};
    samples[c] = x;
    const Opening s = open();
    if (s.mode != followInactive)
        step ({ samples, c, c + 1 }, frame, channel, s);
    return samples[c];
}

void SpreadModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept
{
    const Opening s = open();
    if (s.mode == followInactive)
        return;
    for (size_t k = 0; k < frames.size(); ++k)
        step ({ frames[k], 0, channels }, positions[k], 0, s);
}

void SpreadModule::step (FrameSamples io, const FramePosition& frame, int firstNumber, const Opening& s) noexcept
{
    const Sweep sw = frame.sweep (s.mode);
    const float inGain = inputGain (sw (s.input, s.inputRange));
    const float outGain = outputGain (sw (s.output, s.outputRange));
    // Targets are set again every frame from the sweep; the ramps step once per channel, so a
    // stereo frame moves them two steps.
    smoothedWidth.setTargetValue (sw (s.width, s.widthRange));
    smoothedMix.setTargetValue (sw (s.mix, s.mixRange));

    for (int ch = io.first; ch < io.end; ++ch)
    {
        // A non-finite sample, or one so large that the filter arithmetic overflows, would stay
        // in the filter and the line.
        const float g = juce::jlimit (-maxSignal, maxSignal, sanitise (io.x[ch] * inGain));
        lastInput[(size_t) ch] = g;
        channelSeen[(size_t) ch] = 1;

        // The mean of the channels seen so far: halving is exact, so a product stands in for the division.
        const float sum = (lastInput[0] + lastInput[1]) * (channelSeen[0] + channelSeen[1] == 2 ? 0.5f : 1.0f);
        const float h = highPass.processSample (sum);

        const float w = smoothedWidth.getNextValue();
        if (w != delayWidth)
        {
            delayWidth = w;
            delay = delayForWidth (w);
        }
        // Pushing before popping measures the delay from the newest sample.
        delayLine.push (h);
        const float d = delayLine.pop (delay);

        const float m = smoothedMix.getNextValue() / 100.0f;
        // For g = 0.5, a mix of 50 (m = 0.5) and d = 0.2, an even channel gets 0.6 and an odd one
        // 0.4, each times outGain.
        io.x[ch] = outGain * (((ch - io.first + firstNumber) & 1) == 0 ? g + m * d : g - m * d);
    }
}

} // namespace qv
