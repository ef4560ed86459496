#pragma once

#include "ChannelLanes.h"
#include "ModuleCommon.h"

#include <array>

namespace qv
{

/** Noise gate: passes the input-gained signal while each sample's level lies above the
    threshold and closes towards silence below it, with separate attack and release times. */
class GateModule
{
public:
    static constexpr const char* followId = "gateFollow";
    static std::span<const SettingRow<GateModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** Every channel of one frame, in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, channels 0 .. channels - 1 of each: the same numbers as processFrame frame
        by frame, with the settings read once and the detector's decisions taken two frames at a
        time ahead of the gain's steps. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;

    /** One sample of a channel at the frame's position. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, channel, frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    /** Whether a sample of this magnitude lies above the threshold: the same decision as
        comparing 20 log10 (magnitude), or -100 dB at 1e-8 and below, with the threshold. */
    static bool isAboveThreshold (float magnitude, float thresholdDb) noexcept;

    /** Recomputes both one-pole coefficients from the times in milliseconds. */
    void updateCoefficients (float attackMs, float releaseMs) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting threshold { -30.0f };
    Setting thresholdRange { -30.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting attack { 1.0f };
    Setting attackRange { 1.0f };
    Setting release { 50.0f };
    Setting releaseRange { 50.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

    /** Current gate gain of channels 0 and 1: 0 closed, 1 open. */
    std::array<float, 2> gateGain { 0.0f, 0.0f };
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;

private:
    /** isAboveThreshold for each lane, each with its own threshold. */
    static LaneMask levelAbove (FloatLanes magnitude, FloatLanes thresholdDb) noexcept;
    /** The coefficients of these times, worked out again only where a time moved. */
    void useTimes (float attackMs, float releaseMs) noexcept;
    float coefficientFor (float ms) const noexcept;

    // The times the coefficients were last computed from (at the current sample rate).
    float coefficientAttackMs = -1.0f;
    float coefficientReleaseMs = -1.0f;

    bool prepared = false;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
