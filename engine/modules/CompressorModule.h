#pragma once

#include "ModuleCommon.h"

namespace qv
{

class CompressorModule
{
public:
    static constexpr const char* followId = "compressorFollow";
    static std::span<const SettingRow<CompressorModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting threshold { -12.0f };
    Setting thresholdRange { -12.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting ratio { 4.0f };
    Setting ratioRange { 4.0f };
    Setting attack { 1.0f };
    Setting attackRange { 1.0f };
    Setting release { 100.0f };
    Setting releaseRange { 100.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };
};

} // namespace qv
