#include "SidechainModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<SidechainModule>> SidechainModule::settingRows()
{
    static const SettingRow<SidechainModule> rows[] = {
        { ParamID::sidechainVol, &SidechainModule::vol, -60.1f, 0.0f, true },
        { ParamID::sidechainVolRange, &SidechainModule::volRange, -60.1f, 0.0f, false },
        { ParamID::sidechainMix, &SidechainModule::mix, 0.0f, 100.0f, true },
        { ParamID::sidechainMixRange, &SidechainModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::sidechainShape, &SidechainModule::shape, 0.0f, 6.0f, false },
        { ParamID::sidechainInput, &SidechainModule::input, -24.0f, 24.0f, true },
        { ParamID::sidechainInputRange, &SidechainModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::sidechainOutput, &SidechainModule::output, -24.0f, 24.0f, true },
        { ParamID::sidechainOutputRange, &SidechainModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void SidechainModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void SidechainModule::reset() noexcept
{
}

float SidechainModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
