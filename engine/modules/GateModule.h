#pragma once

#include "ModuleCommon.h"

namespace qv
{

class GateModule
{
public:
    static constexpr const char* followId = "gateFollow";
    static std::span<const SettingRow<GateModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting threshold { -30.0f };
    Setting thresholdRange { -30.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting attack { 1.0f };
    Setting attackRange { 1.0f };
    Setting release { 50.0f };
    Setting releaseRange { 50.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };
};

} // namespace qv
