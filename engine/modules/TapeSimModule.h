#pragma once

#include "ChannelLanes.h"
#include "DelayLinePair.h"
#include "ModuleCommon.h"
#include "SharedDraws.h"

#include <array>

namespace qv
{

/** Tape: a fixed 35 Hz..15 kHz band, soft saturation that grows with wow and flutter, pitch
    wobble from a short modulated delay (0.5 Hz wow, 15 Hz flutter with harmonics) and a faint
    noise tied to the wow. Channels 0 and 1 are processed; others pass through. */
class TapeSimModule
{
public:
    static constexpr const char* followId = "tapesimFollow";
    static constexpr bool drawsSharedRandom = true; // its noise or dither
    static std::span<const SettingRow<TapeSimModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** The frame's channels 0 and 1 at its position, in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, channels 0 .. channels - 1 of each, with the numbers of a processFrame call per frame. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;
    float process (float x, int channel, const FramePosition& frame) noexcept { return processChannel (*this, x, channel, frame); }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    /** How many noise values each frame and channel of a run will draw from the shared sequence. */
    void countDraws (std::span<const FramePosition> positions, int channels, DrawCounts counts) const noexcept;
    SharedDraws sharedDraws;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting wow { 25.0f };
    Setting wowRange { 25.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting flutter { 25.0f };
    Setting flutterRange { 25.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    void updateToneFilters();
    void processStereoRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int mode) noexcept;

    DelayLinePair delayLines; // channel 0's and 1's
    BiquadLaneCoefficients lowPassCoeffs, highPassCoeffs;
    BiquadLaneCoefficients bandCoeffs; // the high-pass's in lanes 0 and 1, the low-pass's in 2 and 3
    BiquadLanes lowPass, highPass;
    float wowStep = 0.0f, flutterStep = 0.0f; // cycles per frame
    float swingSamples = 0.0f; // delay in samples per unit of wow plus flutter
    float maximumDelay = 0.0f; // in samples
    float wowPhase = 0.0f;
    float flutterPhase = 0.0f;
    FloatLanes noisePhase {}; // channel c's in lane c
    bool prepared = false;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
