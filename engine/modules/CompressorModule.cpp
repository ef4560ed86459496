#include "CompressorModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<CompressorModule>> CompressorModule::settingRows()
{
    static const SettingRow<CompressorModule> rows[] = {
        { ParamID::compressorThreshold, &CompressorModule::threshold, -60.0f, 0.0f, true },
        { ParamID::compressorThresholdRange, &CompressorModule::thresholdRange, -60.0f, 0.0f, false },
        { ParamID::compressorMix, &CompressorModule::mix, 0.0f, 100.0f, true },
        { ParamID::compressorMixRange, &CompressorModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::compressorRatio, &CompressorModule::ratio, 1.0f, 20.0f, false },
        { ParamID::compressorRatioRange, &CompressorModule::ratioRange, 1.0f, 20.0f, false },
        { ParamID::compressorAttack, &CompressorModule::attack, 0.1f, 100.0f, false },
        { ParamID::compressorAttackRange, &CompressorModule::attackRange, 0.1f, 100.0f, false },
        { ParamID::compressorRelease, &CompressorModule::release, 1.0f, 1000.0f, false },
        { ParamID::compressorReleaseRange, &CompressorModule::releaseRange, 1.0f, 1000.0f, false },
        { ParamID::compressorInput, &CompressorModule::input, -24.0f, 24.0f, true },
        { ParamID::compressorInputRange, &CompressorModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::compressorOutput, &CompressorModule::output, -24.0f, 24.0f, true },
        { ParamID::compressorOutputRange, &CompressorModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void CompressorModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void CompressorModule::reset() noexcept
{
}

float CompressorModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
