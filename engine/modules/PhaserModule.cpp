#include "PhaserModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<PhaserModule>> PhaserModule::settingRows()
{
    static const SettingRow<PhaserModule> rows[] = {
        { ParamID::phaserDepth, &PhaserModule::depth, 0.0f, 100.0f, true },
        { ParamID::phaserDepthRange, &PhaserModule::depthRange, 0.0f, 100.0f, false },
        { ParamID::phaserMix, &PhaserModule::mix, 0.0f, 100.0f, true },
        { ParamID::phaserMixRange, &PhaserModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::phaserRate, &PhaserModule::rate, 0.1f, 10.0f, false },
        { ParamID::phaserRateRange, &PhaserModule::rateRange, 0.1f, 10.0f, false },
        { ParamID::phaserOrder, &PhaserModule::order, 1.0f, 6.0f, false },
        { ParamID::phaserInput, &PhaserModule::input, -24.0f, 24.0f, true },
        { ParamID::phaserInputRange, &PhaserModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::phaserOutput, &PhaserModule::output, -24.0f, 24.0f, true },
        { ParamID::phaserOutputRange, &PhaserModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void PhaserModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void PhaserModule::reset() noexcept
{
}

float PhaserModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
