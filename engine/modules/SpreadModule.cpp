#include "SpreadModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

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

void SpreadModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void SpreadModule::reset() noexcept
{
}

float SpreadModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
