#pragma once

#include "ModuleCommon.h"

namespace qv
{

/** Brick-wall limiter over whole blocks, run after the per-sample chain, with a dry/wet mix. */
class LimiterModule
{
public:
    static constexpr const char* followId = "limiterFollow";
    static std::span<const SettingRow<LimiterModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** Limits the whole block after the per-sample chain has run. The positions are those
        after the block's last sample. */
    void processBlock (juce::AudioBuffer<float>& buffer, int slicePos, int sliceLength, int refreshPos,
                       int refreshPeriod) noexcept;
    void updateLimiter (float thresholdDb, float releaseMs) noexcept;

    float sampleRate = 44100.0f;
    int numChannels = 0;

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

    FollowSetting followMode;

private:
    void processChunk (juce::AudioBuffer<float>& buffer, int start, int length, int channels, float mixValue,
                       float thresholdDb, float releaseMs) noexcept;

    juce::dsp::Limiter<float> limiter;
    juce::AudioBuffer<float> dryBuffer;
    int maxBlockSize = 0;
};

} // namespace qv
