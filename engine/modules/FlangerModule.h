#pragma once

#include "ModuleCommon.h"

namespace qv
{

class FlangerModule
{
public:
    static constexpr const char* followId = "flangerFollow";
    static std::span<const SettingRow<FlangerModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting depth { 25.0f };
    Setting depthRange { 25.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting rate { 1.0f };
    Setting rateRange { 1.0f };
    Setting feedback { 0.0f };
    Setting feedbackRange { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };
};

} // namespace qv
