#include "VibratoModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<VibratoModule>> VibratoModule::settingRows()
{
    static const SettingRow<VibratoModule> rows[] = {
        { ParamID::vibratoRate, &VibratoModule::rate, 0.1f, 10.0f, true },
        { ParamID::vibratoRateRange, &VibratoModule::rateRange, 0.1f, 10.0f, false },
        { ParamID::vibratoMix, &VibratoModule::mix, 0.0f, 100.0f, true },
        { ParamID::vibratoMixRange, &VibratoModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::vibratoDepth, &VibratoModule::depth, 0.0f, 100.0f, false },
        { ParamID::vibratoDepthRange, &VibratoModule::depthRange, 0.0f, 100.0f, false },
        { ParamID::vibratoInput, &VibratoModule::input, -24.0f, 24.0f, true },
        { ParamID::vibratoInputRange, &VibratoModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::vibratoOutput, &VibratoModule::output, -24.0f, 24.0f, true },
        { ParamID::vibratoOutputRange, &VibratoModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void VibratoModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void VibratoModule::reset() noexcept
{
}

float VibratoModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
