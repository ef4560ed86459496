#pragma once

#include "ModuleCommon.h"
#include "PassFilterCascade.h"

namespace qv
{

class HighPassModule
{
public:
    static constexpr const char* followId = "hipassFollow";
    static std::span<const SettingRow<HighPassModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** The frame's channels at its position, in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, the numbers of processFrame frame by frame. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;

    /** One sample of a channel at the frame's position. Even channels take the first filter chain, odd ones the second. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, channel & 1, frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting freq { 80.0f };
    Setting freqRange { 80.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting q { 0.707f };
    Setting qRange { 0.707f };
    Setting slope { 2.0f }; // 0..4: 12, 18, 24, 30 or 48 dB/oct; never swept
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    PassFilterCascade filter { PassFilterCascade::Kind::highPass };
    std::atomic<bool> prepared { false };
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
