#pragma once

#include "ModuleCommon.h"

namespace qv
{

class ChorusModule
{
public:
    static constexpr const char* followId = "chorusFollow";
    static std::span<const SettingRow<ChorusModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting depth { 30.0f };
    Setting depthRange { 30.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting rate { 0.6f };
    Setting rateRange { 0.6f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };
};

} // namespace qv
