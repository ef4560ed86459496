#pragma once

#include "ModuleCommon.h"

namespace qv
{

class LofiModule
{
public:
    static constexpr const char* followId = "lofiFollow";
    static std::span<const SettingRow<LofiModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting degrade { 0.0f };
    Setting degradeRange { 0.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };
};

} // namespace qv
