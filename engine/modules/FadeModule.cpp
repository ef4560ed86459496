#include "FadeModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<FadeModule>> FadeModule::settingRows()
{
    static const SettingRow<FadeModule> rows[] = {
        { ParamID::fadeVol, &FadeModule::vol, -60.1f, 0.0f, true },
        { ParamID::fadeVolRange, &FadeModule::volRange, -60.1f, 0.0f, false },
        { ParamID::fadeMix, &FadeModule::mix, 0.0f, 100.0f, true },
        { ParamID::fadeMixRange, &FadeModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::fadeCurve, &FadeModule::curve, 0.0f, 2.0f, false },
        { ParamID::fadeInput, &FadeModule::input, -24.0f, 24.0f, true },
        { ParamID::fadeInputRange, &FadeModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::fadeOutput, &FadeModule::output, -24.0f, 24.0f, true },
        { ParamID::fadeOutputRange, &FadeModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void FadeModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void FadeModule::reset() noexcept
{
}

float FadeModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
