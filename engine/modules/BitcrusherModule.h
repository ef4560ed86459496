#pragma once

#include "ModuleCommon.h"
#include "SharedDraws.h"

#include <array>
#include <cstdint>

namespace qv
{

/** Holds each taken sample for a few samples (longer as the depth falls) and quantises it,
    with a quarter step of dither either side, to the chosen bit depth. */
class BitcrusherModule
{
public:
    static constexpr const char* followId = "bitcrusherFollow";
    static constexpr bool drawsSharedRandom = true; // its noise or dither
    static std::span<const SettingRow<BitcrusherModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** One frame's channels, in place, at the frame's position (the engine's call). Channel 0
        draws its dither before channel 1. */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, channels 0 .. channels - 1 of each: the same numbers as a call per frame. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;
    /** One channel's sample; a channel past the second shares the second's hold. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, juce::jlimit (0, 1, channel), frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    /** How many dither values each frame and channel of a run will draw, from the state now. */
    void countDraws (std::span<const FramePosition> positions, int channels, DrawCounts counts) const noexcept;
    SharedDraws sharedDraws;

    /** Number of samples a taken value is held at a bit depth (1 at 16 bits, 5 at 1 bit). */
    static int holdLength (float bits) noexcept;

    float sampleRate = 44100.0f;

    Setting bit { 16.0f };
    Setting bitRange { 16.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

    FollowSetting followMode;

private:
    /** The settings as read for a frame or a run. */
    struct Opening
    {
        float bit, bitRange, mix, mixRange, input, inputRange, output, outputRange;
    };
    Opening open() const noexcept;
    void processWith (const Opening& v, const Sweep& sw, float* x, int first, int end) noexcept;

    // Hold lengths run from 1 to 5 samples; the counter wraps at their common multiple so it
    // never overflows and every length keeps its phase across the wrap.
    static constexpr int holdCounterWrap = 60;

    std::array<float, 2> heldSample {};
    std::array<int, 2> holdCounter {};
    bool prepared = false;
    // The last input and output gains, per distinct level, and the last quantisation step, per depth.
    CachedGain inputGain, outputGain;
    CachedValue quantiseStep;
};

} // namespace qv
