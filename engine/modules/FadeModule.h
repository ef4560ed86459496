#pragma once

#include "ModuleCommon.h"

#include "../Declicker.h"

namespace qv
{

/** Scales the signal by a volume that sweeps over the slice or refresh cycle along one of
    three curves, with quarter-sine ramps at the segment's edges. Keeps no per-channel state. */
class FadeModule
{
public:
    static constexpr const char* followId = "fadeFollow";
    static std::span<const SettingRow<FadeModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Nothing to clear: the module holds no running state. */
    void reset() noexcept {}

    /** Every channel of a frame at the frame's position, in place (the engine's call); every
        channel is treated alike. */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;

    /** A run of frames, channels 0 .. channels - 1 of each: the same numbers as processFrame frame
        by frame, with the settings read once and the frames' gains worked out side by side. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;

    /** One sample of a channel at the frame's position. Every channel is faded alike. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, juce::jlimit (0, 1, channel), frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    /** The sweep progress p shaped by the curve: 1 quadratic, 2 S-curve, anything else linear. */
    static float shapeProgress (float p, int curveIndex) noexcept;

    float sampleRate = 44100.0f;

    Setting vol { -60.1f };
    Setting volRange { -60.1f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting curve { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

    FollowSetting followMode;

private:
    Declicker declicker;
    bool prepared = false;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain, volumeGain;
};

} // namespace qv
