#include "TremoloModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<TremoloModule>> TremoloModule::settingRows()
{
    static const SettingRow<TremoloModule> rows[] = {
        { ParamID::tremoloSpeed, &TremoloModule::speed, 0.1f, 20.0f, true },
        { ParamID::tremoloSpeedRange, &TremoloModule::speedRange, 0.1f, 20.0f, false },
        { ParamID::tremoloMix, &TremoloModule::mix, 0.0f, 100.0f, true },
        { ParamID::tremoloMixRange, &TremoloModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::tremoloDepth, &TremoloModule::depth, 0.0f, 100.0f, false },
        { ParamID::tremoloDepthRange, &TremoloModule::depthRange, 0.0f, 100.0f, false },
        { ParamID::tremoloInput, &TremoloModule::input, -24.0f, 24.0f, true },
        { ParamID::tremoloInputRange, &TremoloModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::tremoloOutput, &TremoloModule::output, -24.0f, 24.0f, true },
        { ParamID::tremoloOutputRange, &TremoloModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void TremoloModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void TremoloModule::reset() noexcept
{
}

float TremoloModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
