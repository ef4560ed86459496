#pragma once

#include "ModuleCommon.h"

namespace qv
{

/** Amplitude modulation by a sine oscillator whose speed and depth can sweep. */
class TremoloModule
{
public:
    static constexpr const char* followId = "tremoloFollow";
    static std::span<const SettingRow<TremoloModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** Channels io.first .. io.end - 1 of one frame, in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, channels 0 .. channels - 1 of each: the same numbers as processFrame frame
        by frame, with the settings read once and the frames' gains worked out four at a time. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;
    /** Every channel but the first follows the phase the first left. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, channel == 0 ? 0 : 1, frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting speed { 4.0f };
    Setting speedRange { 4.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting depth { 50.0f };
    Setting depthRange { 50.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

    /** Oscillator phase in cycles, 0..1; advanced by channel 0 once per sample frame. */
    float phase = 0.0f;

private:
    bool prepared = false;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
    CachedValue sine; // one phase per frame for every channel
};

} // namespace qv
