#pragma once

#include "ModuleCommon.h"

namespace qv
{

class ReverbModule
{
public:
    static constexpr const char* followId = "reverbFollow";
    static std::span<const SettingRow<ReverbModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting tail { 2.0f };
    Setting tailRange { 2.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting preDelay { 0.0f };
    Setting preDelayRange { 0.0f };
    Setting diffuse { 70.0f };
    Setting diffuseRange { 70.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };
};

} // namespace qv
