#include "TelephoneModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<TelephoneModule>> TelephoneModule::settingRows()
{
    static const SettingRow<TelephoneModule> rows[] = {
        { ParamID::telephonePeak, &TelephoneModule::peak, -unclamped, unclamped, true },
        { ParamID::telephonePeakRange, &TelephoneModule::peakRange, -unclamped, unclamped, false },
        { ParamID::telephoneMix, &TelephoneModule::mix, -unclamped, unclamped, true },
        { ParamID::telephoneMixRange, &TelephoneModule::mixRange, -unclamped, unclamped, false },
        { ParamID::telephoneInput, &TelephoneModule::input, -unclamped, unclamped, true },
        { ParamID::telephoneInputRange, &TelephoneModule::inputRange, -unclamped, unclamped, false },
        { ParamID::telephoneOutput, &TelephoneModule::output, -unclamped, unclamped, true },
        { ParamID::telephoneOutputRange, &TelephoneModule::outputRange, -unclamped, unclamped, false },
    };
    return rows;
}

void TelephoneModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void TelephoneModule::reset() noexcept
{
}

float TelephoneModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
