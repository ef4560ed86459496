#pragma once

#include "ModuleCommon.h"

#include <vector>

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

    /** One of the two compressors of the brick-wall limiter: a peak follower with its attack and
        release and a power-law gain above the threshold. */
    struct Stage
    {
        struct Shape
        {
            float threshold = 1.0f, thresholdInverse = 1.0f, exponent = 0.0f, attack = 0.0f, release = 0.0f;
            /** One sample through the stage; `level` is its channel's envelope. */
            float apply (float x, float& level) const noexcept;
        };
        Shape shape;
        std::vector<float> envelope; // per channel

        void configure (double expFactor, float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept;
    };

    /** The limiter's two stages, gain and clip over the samples [from, to) of every channel. */
    void limit (float* const* data, int channels, int from, int to, float gain) noexcept;
    template <int count>
    void limitChannels (float* const* data, int channel, int from, int to, float gain) noexcept;
    /** The same for a long run of samples, each stage in two passes: its envelopes sample by
        sample, then its gains four samples at a time. */
    template <int count>
    void limitRun (float* const* data, int channel, int from, int to, float gain) noexcept;

    Stage firstStage, secondStage;
    // The make-up gain after the stages, ramped over 1 ms when the threshold moves.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputVolume;
    double limiterRate = 44100.0;
    float limiterThreshold = std::numeric_limits<float>::quiet_NaN(), limiterRelease = 0.0f;
    juce::AudioBuffer<float> dryBuffer;
    int maxBlockSize = 0;
};

} // namespace qv
