#include "TapeSimModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<TapeSimModule>> TapeSimModule::settingRows()
{
    static const SettingRow<TapeSimModule> rows[] = {
        { ParamID::tapesimWow, &TapeSimModule::wow, 0.0f, 100.0f, true },
        { ParamID::tapesimWowRange, &TapeSimModule::wowRange, 0.0f, 100.0f, false },
        { ParamID::tapesimMix, &TapeSimModule::mix, 0.0f, 100.0f, true },
        { ParamID::tapesimMixRange, &TapeSimModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::tapesimFlutter, &TapeSimModule::flutter, 0.0f, 100.0f, false },
        { ParamID::tapesimFlutterRange, &TapeSimModule::flutterRange, 0.0f, 100.0f, false },
        { ParamID::tapesimInput, &TapeSimModule::input, -24.0f, 24.0f, true },
        { ParamID::tapesimInputRange, &TapeSimModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::tapesimOutput, &TapeSimModule::output, -24.0f, 24.0f, true },
        { ParamID::tapesimOutputRange, &TapeSimModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void TapeSimModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void TapeSimModule::reset() noexcept
{
}

float TapeSimModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
