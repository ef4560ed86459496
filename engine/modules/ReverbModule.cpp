#include "ReverbModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<ReverbModule>> ReverbModule::settingRows()
{
    static const SettingRow<ReverbModule> rows[] = {
        { ParamID::reverbTail, &ReverbModule::tail, 0.1f, 10.0f, true },
        { ParamID::reverbTailRange, &ReverbModule::tailRange, 0.1f, 10.0f, false },
        { ParamID::reverbMix, &ReverbModule::mix, 0.0f, 100.0f, true },
        { ParamID::reverbMixRange, &ReverbModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::reverbPreDelay, &ReverbModule::preDelay, 0.0f, 100.0f, false },
        { ParamID::reverbPreDelayRange, &ReverbModule::preDelayRange, 0.0f, 100.0f, false },
        { ParamID::reverbDiffuse, &ReverbModule::diffuse, 0.0f, 100.0f, false },
        { ParamID::reverbDiffuseRange, &ReverbModule::diffuseRange, 0.0f, 100.0f, false },
        { ParamID::reverbInput, &ReverbModule::input, -24.0f, 24.0f, true },
        { ParamID::reverbInputRange, &ReverbModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::reverbOutput, &ReverbModule::output, -24.0f, 24.0f, true },
        { ParamID::reverbOutputRange, &ReverbModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void ReverbModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void ReverbModule::reset() noexcept
{
}

float ReverbModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
