#pragma once

#include "ModuleCommon.h"

namespace qv
{

class DelayModule
{
public:
    static constexpr const char* followId = "delayFollow";
    static std::span<const SettingRow<DelayModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting time { 250.0f };
    Setting timeRange { 250.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting feedback { 0.3f };
    Setting feedbackRange { 0.3f };
    Setting pingPong { 0.0f };
    Setting pingPongDirection { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };
};

} // namespace qv
