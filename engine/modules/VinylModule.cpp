#include "VinylModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<VinylModule>> VinylModule::settingRows()
{
    static const SettingRow<VinylModule> rows[] = {
        { ParamID::vinylAge, &VinylModule::age, 0.0f, 100.0f, true },
        { ParamID::vinylAgeRange, &VinylModule::ageRange, 0.0f, 100.0f, false },
        { ParamID::vinylMix, &VinylModule::mix, -unclamped, unclamped, true },
        { ParamID::vinylMixRange, &VinylModule::mixRange, -unclamped, unclamped, false },
        { ParamID::vinylInput, &VinylModule::input, -60.0f, 60.0f, true },
        { ParamID::vinylInputRange, &VinylModule::inputRange, -60.0f, 60.0f, false },
        { ParamID::vinylOutput, &VinylModule::output, -60.0f, 60.0f, true },
        { ParamID::vinylOutputRange, &VinylModule::outputRange, -60.0f, 60.0f, false },
    };
    return rows;
}

void VinylModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void VinylModule::reset() noexcept
{
}

float VinylModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
