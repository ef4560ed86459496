#include "DeesserModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<DeesserModule>> DeesserModule::settingRows()
{
    static const SettingRow<DeesserModule> rows[] = {
        { ParamID::deesserFreq, &DeesserModule::freq, 1000.0f, 10000.0f, true },
        { ParamID::deesserFreqRange, &DeesserModule::freqRange, 1000.0f, 10000.0f, false },
        { ParamID::deesserMix, &DeesserModule::mix, 0.0f, 100.0f, true },
        { ParamID::deesserMixRange, &DeesserModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::deesserThreshold, &DeesserModule::threshold, -50.0f, 0.0f, false },
        { ParamID::deesserThresholdRange, &DeesserModule::thresholdRange, -50.0f, 0.0f, false },
        { ParamID::deesserInput, &DeesserModule::input, -24.0f, 24.0f, true },
        { ParamID::deesserInputRange, &DeesserModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::deesserOutput, &DeesserModule::output, -24.0f, 24.0f, true },
        { ParamID::deesserOutputRange, &DeesserModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void DeesserModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void DeesserModule::reset() noexcept
{
}

float DeesserModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
