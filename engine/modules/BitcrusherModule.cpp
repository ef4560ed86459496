#include "BitcrusherModule.h"

#include "../../core/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<BitcrusherModule>> BitcrusherModule::settingRows()
{
    static const SettingRow<BitcrusherModule> rows[] = {
        { ParamID::bitcrusherBit, &BitcrusherModule::bit, 1.0f, 16.0f, true },
        { ParamID::bitcrusherBitRange, &BitcrusherModule::bitRange, 1.0f, 16.0f, false },
        { ParamID::bitcrusherMix, &BitcrusherModule::mix, 0.0f, 100.0f, true },
        { ParamID::bitcrusherMixRange, &BitcrusherModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::bitcrusherInput, &BitcrusherModule::input, -24.0f, 24.0f, true },
        { ParamID::bitcrusherInputRange, &BitcrusherModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::bitcrusherOutput, &BitcrusherModule::output, -24.0f, 24.0f, true },
        { ParamID::bitcrusherOutputRange, &BitcrusherModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void BitcrusherModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void BitcrusherModule::reset() noexcept
{
}

float BitcrusherModule::processSample (float x, int, int, int, int, int) noexcept
{
    return x;
}

} // namespace qv
