#include "LimiterModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<LimiterModule>> LimiterModule::settingRows()
{
    static const SettingRow<LimiterModule> rows[] = {
        { ParamID::limiterThreshold, &LimiterModule::threshold, -24.0f, 0.0f, true },
        { ParamID::limiterThresholdRange, &LimiterModule::thresholdRange, -24.0f, 0.0f, false },
        { ParamID::limiterMix, &LimiterModule::mix, 0.0f, 100.0f, true },
        { ParamID::limiterMixRange, &LimiterModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::limiterRelease, &LimiterModule::release, 1.0f, 100.0f, false },
        { ParamID::limiterReleaseRange, &LimiterModule::releaseRange, 1.0f, 100.0f, false },
        { ParamID::limiterInput, &LimiterModule::input, -24.0f, 24.0f, true },
        { ParamID::limiterInputRange, &LimiterModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::limiterOutput, &LimiterModule::output, -24.0f, 24.0f, true },
        { ParamID::limiterOutputRange, &LimiterModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void LimiterModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void LimiterModule::reset() noexcept
{
}

void LimiterModule::processBlock (juce::AudioBuffer<float>&, int, int, int, int) noexcept
{
}

} // namespace qv
