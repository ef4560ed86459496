#include "LofiModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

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
    sampleRate = (float) spec.sampleRate;
    reset();
}

void LofiModule::reset() noexcept
{
}

float LofiModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
