/*
 * Applies a lo-fi sample-and-hold to at most two channels. processFrame and processRun read the
 * settings once through open, sweep them at each frame's position and hand the samples to
 * processWith. processWith scales the input, holds a taken sample for a count set by degrade,
 * blends it with the dry sample by the mix, then applies the output gain. The held sample and
 * countdown of each channel live in the module and carry from one frame to the next.
 */
#include "LofiModule.h"

#include "../../params/ParameterIds.h"

namespace qv
{

namespace
{
// This module's own decibel rule (no silence floor).
float lofiGain (float db) noexcept
{
    // For example, -6 dB gives about 0.501, and very low levels shrink towards zero rather than
    // snapping to silence.
    return std::pow (10.0f, db / 20.0f);
}
} // namespace

std::span<const SettingRow<LofiModule>> LofiModule::settingRows()
{
    // No row clamps; processWith clamps degrade and mix itself, while the input and output levels
    // pass through unclamped.
    static const SettingRow<LofiModule> rows[] = {
        { ParamID::lofiDegrade, &LofiModule::degrade, -unclamped, unclamped, true },
        { ParamID::lofiDegradeRange, &LofiModule::degradeRange, -unclamped, unclamped, false },
        { ParamID::lofiMix, &LofiModule::mix, -unclamped, unclamped, true },
        { ParamID::lofiMixRange, &LofiModule::mixRange, -unclamped, unclamped, false },
        { ParamID::lofiInput, &LofiModule::input, -unclamped, unclamped, true },
        { ParamID::lofiInputRange, &LofiModule::inputRange, -unclamped, unclamped, false },
        { ParamID::lofiOutput, &LofiModule::output, -unclamped, unclamped, true },
        { ParamID::lofiOutputRange, &LofiModule::outputRange, -unclamped, unclamped, false },
    };
    return rows;
}

void LofiModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    // A negated test, so a NaN rate also leaves the module unprepared, and processing then leaves
    // samples untouched.
    if (spec.maximumBlockSize == 0 || spec.numChannels == 0 || ! (spec.sampleRate > 0.0))
        return;
    sampleRate = (float) spec.sampleRate;
    // Capped at two to match the two-entry hold arrays, which are indexed by channel.
    numChannels = (int) std::min (spec.numChannels, (juce::uint32) 2);
    prepared = true;
}

void LofiModule::reset() noexcept
{
}

LofiModule::Opening LofiModule::open() const noexcept
{
    return { degrade, degradeRange, mix, mixRange, input, inputRange, output, outputRange };
}

void LofiModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    const int first = std::max (io.first, 0);
    const int end = std::min (io.end, numChannels);
    // Clipping the range to 0..numChannels keeps the hold arrays from being indexed past their two
    // entries.
    if (mode == followInactive || ! prepared || first >= end || sampleRate <= 0.0f)
        return;
    processWith (open(), frame.sweep (mode), io.x, first, end);
}

void LofiModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept
{
    const int mode = followMode;
    const int end = std::min (channels, numChannels);
    if (mode == followInactive || ! prepared || end <= 0 || sampleRate <= 0.0f)
        return;
    const Opening v = open();
    for (size_t k = 0; k < frames.size(); ++k)
        processWith (v, positions[k].sweep (mode), frames[k], 0, end);
}

inline void LofiModule::processWith (const Opening& v, const Sweep& sw, float* x, int first, int end) noexcept
{
    const float m = sw (v.mix, v.mixRange);
    // A near-zero mix leaves the frame as it came, with the hold counters not advanced.
    if (std::abs (m) < 0.001f)
        return;

    // No silence floor on these two gains.
    const float outGain = outputGain.map (sw (v.output, v.outputRange), lofiGain);
    const float inGain = inputGain.map (sw (v.input, v.inputRange), lofiGain);

    // The fraction of samples taken: degrade 50 gives 0.5, and degrade 95 or more gives the floor
    // 0.05.
    const float keep = juce::jlimit (0.05f, 1.0f, (100.0f - sw (v.degrade, v.degradeRange)) / 100.0f);
    const bool holding = (double) keep < 0.99;
    const float w = juce::jlimit (0.0f, 1.0f, m / 100.0f);

    for (int c = first; c < end; ++c)
    {
        const float in = x[c];
        float g = inGain * in;
        if (holding)
        {
            const auto ch = (size_t) c;
            // With keep 0.5 the countdown is set to 2, so one taken sample is output for three
            // frames before the next is taken; at keep 0.05 it lasts 20 frames.
            if (holdCountdown[ch] > 0)
            {
                --holdCountdown[ch];
            }
            else
            {
                heldSample[ch] = g;
                // At keep 0.05 the float widened to double sits just above 0.05, so this gives 19.
                holdCountdown[ch] = std::max (1, (int) (1.0 / (double) keep));
            }
            g = heldSample[ch];
        }
        // The dry part is the ungained input and the wet part the gained, possibly held, sample;
        // mix 50 weighs them equally before the output gain.
        x[c] = ((1.0f - w) * in + w * g) * outGain;
    }
}

} // namespace qv
