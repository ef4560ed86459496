#include "LowPassModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<LowPassModule>> LowPassModule::settingRows()
{
    static const SettingRow<LowPassModule> rows[] = {
        { ParamID::lopassFreq, &LowPassModule::freq, 20.0f, 20000.0f, true },
        { ParamID::lopassFreqRange, &LowPassModule::freqRange, 20.0f, 20000.0f, false },
        { ParamID::lopassMix, &LowPassModule::mix, 0.0f, 100.0f, true },
        { ParamID::lopassMixRange, &LowPassModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::lopassQ, &LowPassModule::q, 0.1f, 18.0f, true },
        { ParamID::lopassQRange, &LowPassModule::qRange, 0.1f, 18.0f, false },
        { ParamID::lopassSlope, &LowPassModule::slope, 0.0f, 4.0f, false },
        { ParamID::lopassInput, &LowPassModule::input, -24.0f, 24.0f, true },
        { ParamID::lopassInputRange, &LowPassModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::lopassOutput, &LowPassModule::output, -24.0f, 24.0f, true },
        { ParamID::lopassOutputRange, &LowPassModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void LowPassModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void LowPassModule::reset() noexcept
{
}

float LowPassModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
