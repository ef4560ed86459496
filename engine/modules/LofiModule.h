#pragma once

#include "ModuleCommon.h"

#include <array>

namespace qv
{

/** Lowers the effective sample rate: each taken sample is repeated for up to 20 samples of
    its channel as the degrade setting rises. */
class LofiModule
{
public:
    static constexpr const char* followId = "lofiFollow";
    static std::span<const SettingRow<LofiModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** Channels io.first .. io.end - 1 of one frame, in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, channels 0 .. channels - 1 of each: the same numbers as a call per frame. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;
    float process (float x, int channel, const FramePosition& frame) noexcept { return processChannel (*this, x, channel, frame); }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    float sampleRate = 44100.0f;
    int numChannels = 2;
    FollowSetting followMode;

    Setting degrade { 0.0f };
    Setting degradeRange { 0.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    /** The settings as read for a frame or a run. */
    struct Opening
    {
        float degrade, degradeRange, mix, mixRange, input, inputRange, output, outputRange;
    };
    Opening open() const noexcept;
    void processWith (const Opening& v, const Sweep& sw, float* x, int first, int end) noexcept;

    // The hold runs on across resets, so a hold in progress outlasts a transport restart.
    std::array<float, 2> heldSample {};
    std::array<int, 2> holdCountdown {};
    bool prepared = false;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
