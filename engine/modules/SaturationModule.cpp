#include "SaturationModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<SaturationModule>> SaturationModule::settingRows()
{
    static const SettingRow<SaturationModule> rows[] = {
        { ParamID::saturationDrive, &SaturationModule::drive, -unclamped, unclamped, true },
        { ParamID::saturationDriveRange, &SaturationModule::driveRange, -unclamped, unclamped, false },
        { ParamID::saturationWarmth, &SaturationModule::warmth, -unclamped, unclamped, false },
        { ParamID::saturationWarmthRange, &SaturationModule::warmthRange, -unclamped, unclamped, false },
        { ParamID::saturationMix, &SaturationModule::mix, -unclamped, unclamped, true },
        { ParamID::saturationMixRange, &SaturationModule::mixRange, -unclamped, unclamped, false },
        { ParamID::saturationInput, &SaturationModule::input, -unclamped, unclamped, true },
        { ParamID::saturationInputRange, &SaturationModule::inputRange, -unclamped, unclamped, false },
        { ParamID::saturationOutput, &SaturationModule::output, -unclamped, unclamped, true },
        { ParamID::saturationOutputRange, &SaturationModule::outputRange, -unclamped, unclamped, false },
    };
    return rows;
}

void SaturationModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void SaturationModule::reset() noexcept
{
}

float SaturationModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
