#include "DelayModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<DelayModule>> DelayModule::settingRows()
{
    static const SettingRow<DelayModule> rows[] = {
        { ParamID::delayTime, &DelayModule::time, 10.0f, 2000.0f, true },
        { ParamID::delayTimeRange, &DelayModule::timeRange, 10.0f, 2000.0f, false },
        { ParamID::delayMix, &DelayModule::mix, 0.0f, 100.0f, true },
        { ParamID::delayMixRange, &DelayModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::delayFeedback, &DelayModule::feedback, 0.0f, 0.95f, false },
        { ParamID::delayFeedbackRange, &DelayModule::feedbackRange, 0.0f, 0.95f, false },
        { ParamID::delayPingPong, &DelayModule::pingPong, 0.0f, 1.0f, false },
        { ParamID::delayPingPongDirection, &DelayModule::pingPongDirection, 0.0f, 1.0f, false },
        { ParamID::delayInput, &DelayModule::input, -24.0f, 24.0f, true },
        { ParamID::delayInputRange, &DelayModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::delayOutput, &DelayModule::output, -24.0f, 24.0f, true },
        { ParamID::delayOutputRange, &DelayModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void DelayModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void DelayModule::reset() noexcept
{
}

float DelayModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
