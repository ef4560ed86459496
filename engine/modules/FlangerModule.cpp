#include "FlangerModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<FlangerModule>> FlangerModule::settingRows()
{
    static const SettingRow<FlangerModule> rows[] = {
        { ParamID::flangerDepth, &FlangerModule::depth, 0.0f, 100.0f, true },
        { ParamID::flangerDepthRange, &FlangerModule::depthRange, 0.0f, 100.0f, false },
        { ParamID::flangerMix, &FlangerModule::mix, 0.0f, 100.0f, true },
        { ParamID::flangerMixRange, &FlangerModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::flangerRate, &FlangerModule::rate, 0.1f, 20.0f, false },
        { ParamID::flangerRateRange, &FlangerModule::rateRange, 0.1f, 20.0f, false },
        { ParamID::flangerFeedback, &FlangerModule::feedback, -0.95f, 0.95f, false },
        { ParamID::flangerFeedbackRange, &FlangerModule::feedbackRange, -0.95f, 0.95f, false },
        { ParamID::flangerInput, &FlangerModule::input, -24.0f, 24.0f, true },
        { ParamID::flangerInputRange, &FlangerModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::flangerOutput, &FlangerModule::output, -24.0f, 24.0f, true },
        { ParamID::flangerOutputRange, &FlangerModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void FlangerModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void FlangerModule::reset() noexcept
{
}

float FlangerModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
