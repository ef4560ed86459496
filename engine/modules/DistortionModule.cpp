#include "DistortionModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<DistortionModule>> DistortionModule::settingRows()
{
    static const SettingRow<DistortionModule> rows[] = {
        { ParamID::distortionDrive, &DistortionModule::drive, -unclamped, unclamped, true },
        { ParamID::distortionDriveRange, &DistortionModule::driveRange, -unclamped, unclamped, false },
        { ParamID::distortionTone, &DistortionModule::tone, -unclamped, unclamped, false },
        { ParamID::distortionToneRange, &DistortionModule::toneRange, -unclamped, unclamped, false },
        { ParamID::distortionMix, &DistortionModule::mix, -unclamped, unclamped, true },
        { ParamID::distortionMixRange, &DistortionModule::mixRange, -unclamped, unclamped, false },
        { ParamID::distortionInput, &DistortionModule::input, -unclamped, unclamped, true },
        { ParamID::distortionInputRange, &DistortionModule::inputRange, -unclamped, unclamped, false },
        { ParamID::distortionOutput, &DistortionModule::output, -unclamped, unclamped, true },
        { ParamID::distortionOutputRange, &DistortionModule::outputRange, -unclamped, unclamped, false },
    };
    return rows;
}

void DistortionModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void DistortionModule::reset() noexcept
{
}

float DistortionModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
