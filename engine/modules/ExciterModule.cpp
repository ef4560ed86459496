#include "ExciterModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<ExciterModule>> ExciterModule::settingRows()
{
    static const SettingRow<ExciterModule> rows[] = {
        { ParamID::exciterFreq, &ExciterModule::freq, -unclamped, unclamped, true },
        { ParamID::exciterFreqRange, &ExciterModule::freqRange, -unclamped, unclamped, false },
        { ParamID::exciterMix, &ExciterModule::mix, -unclamped, unclamped, true },
        { ParamID::exciterMixRange, &ExciterModule::mixRange, -unclamped, unclamped, false },
        { ParamID::exciterAmt, &ExciterModule::amt, -unclamped, unclamped, false },
        { ParamID::exciterAmtRange, &ExciterModule::amtRange, -unclamped, unclamped, false },
        { ParamID::exciterInput, &ExciterModule::input, -unclamped, unclamped, true },
        { ParamID::exciterInputRange, &ExciterModule::inputRange, -unclamped, unclamped, false },
        { ParamID::exciterOutput, &ExciterModule::output, -unclamped, unclamped, true },
        { ParamID::exciterOutputRange, &ExciterModule::outputRange, -unclamped, unclamped, false },
    };
    return rows;
}

void ExciterModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void ExciterModule::reset() noexcept
{
}

float ExciterModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
