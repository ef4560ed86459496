#include "GateModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<GateModule>> GateModule::settingRows()
{
    static const SettingRow<GateModule> rows[] = {
        { ParamID::gateThreshold, &GateModule::threshold, -80.0f, 0.0f, true },
        { ParamID::gateThresholdRange, &GateModule::thresholdRange, -80.0f, 0.0f, false },
        { ParamID::gateMix, &GateModule::mix, 0.0f, 100.0f, true },
        { ParamID::gateMixRange, &GateModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::gateAttack, &GateModule::attack, 0.1f, 10000.0f, true },
        { ParamID::gateAttackRange, &GateModule::attackRange, 0.1f, 10000.0f, false },
        { ParamID::gateRelease, &GateModule::release, 0.1f, 10000.0f, true },
        { ParamID::gateReleaseRange, &GateModule::releaseRange, 0.1f, 10000.0f, false },
        { ParamID::gateInput, &GateModule::input, -60.0f, 24.0f, true },
        { ParamID::gateInputRange, &GateModule::inputRange, -60.0f, 24.0f, false },
        { ParamID::gateOutput, &GateModule::output, -60.0f, 24.0f, true },
        { ParamID::gateOutputRange, &GateModule::outputRange, -60.0f, 24.0f, false },
    };
    return rows;
}

void GateModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void GateModule::reset() noexcept
{
}

float GateModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
