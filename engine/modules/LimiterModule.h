#pragma once

#include "ModuleCommon.h"

namespace qv
{

class LimiterModule
{
public:
    static constexpr const char* followId = "limiterFollow";
    static std::span<const SettingRow<LimiterModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** Limits the whole block after the per-sample chain has run. */
    void processBlock (juce::AudioBuffer<float>& buffer, int slicePos, int sliceLength, int refreshPos,
                       int refreshPeriod) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting threshold { -3.0f };
    Setting thresholdRange { -3.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting release { 10.0f };
    Setting releaseRange { 10.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };
};

} // namespace qv
