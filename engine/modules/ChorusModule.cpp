#include "ChorusModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<ChorusModule>> ChorusModule::settingRows()
{
    static const SettingRow<ChorusModule> rows[] = {
        { ParamID::chorusDepth, &ChorusModule::depth, 0.0f, 100.0f, true },
        { ParamID::chorusDepthRange, &ChorusModule::depthRange, 0.0f, 100.0f, false },
        { ParamID::chorusMix, &ChorusModule::mix, 0.0f, 100.0f, true },
        { ParamID::chorusMixRange, &ChorusModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::chorusRate, &ChorusModule::rate, 0.1f, 10.0f, false },
        { ParamID::chorusRateRange, &ChorusModule::rateRange, 0.1f, 10.0f, false },
        { ParamID::chorusInput, &ChorusModule::input, -24.0f, 24.0f, true },
        { ParamID::chorusInputRange, &ChorusModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::chorusOutput, &ChorusModule::output, -24.0f, 24.0f, true },
        { ParamID::chorusOutputRange, &ChorusModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void ChorusModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void ChorusModule::reset() noexcept
{
}

float ChorusModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
