#pragma once

#include "ModuleCommon.h"

namespace qv
{

class SpreadModule
{
public:
    static constexpr const char* followId = "spreadFollow";
    static std::span<const SettingRow<SpreadModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting width { 100.0f };
    Setting widthRange { 100.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };
};

} // namespace qv
