#include "LofiModule.h"

#include "../../params/ParameterIds.h"

namespace qv
{

namespace
{
// This module's own decibel rule (no silence floor).
float lofiGain (float db) noexcept
{
    return std::pow (10.0f, db / 20.0f);
}
} // namespace

std::span<const SettingRow<LofiModule>> LofiModule::settingRows()
{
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
    if (spec.maximumBlockSize == 0 || spec.numChannels == 0 || ! (spec.sampleRate > 0.0))
        return;
    sampleRate = (float) spec.sampleRate;
    numChannels = (int) std::min (spec.numChannels, (juce::uint32) 2);
    prepared = true;
}

void LofiModule::reset() noexcept
{
}

float LofiModule::process (float x, int channel, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared || channel < 0 || channel >= numChannels || sampleRate <= 0.0f)
        return x;

    const Sweep sw = frame.sweep (mode);

    const float m = sw (mix, mixRange);
    if (std::abs (m) < 0.001f)
        return x;

    // No silence floor on these two gains.
    const float outGain = outputGain.map (sw (output, outputRange), lofiGain);
    const float inGain = inputGain.map (sw (input, inputRange), lofiGain);

    float g = inGain * x;

    const float keep = juce::jlimit (0.05f, 1.0f, (100.0f - sw (degrade, degradeRange)) / 100.0f);
    if ((double) keep < 0.99)
    {
        const auto c = (size_t) channel;
        if (holdCountdown[c] > 0)
        {
            --holdCountdown[c];
        }
        else
        {
            heldSample[c] = g;
            // At keep 0.05 the float widened to double sits just above 0.05, so this gives 19.
            holdCountdown[c] = std::max (1, (int) (1.0 / (double) keep));
        }
        g = heldSample[c];
    }

    const float w = juce::jlimit (0.0f, 1.0f, m / 100.0f);
    return ((1.0f - w) * x + w * g) * outGain;
}

} // namespace qv
