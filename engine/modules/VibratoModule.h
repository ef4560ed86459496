#pragma once

#include "ModuleCommon.h"

namespace qv
{

/** Pitch vibrato: reads the signal back from a delay ring at a delay that a sine LFO moves
    between 0 and up to 50 ms. */
class VibratoModule
{
public:
    static constexpr const char* followId = "vibratoFollow";
    static std::span<const SettingRow<VibratoModule>> settingRows();

    VibratoModule() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** The frame's channels 0 and 1 at its position, in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, channels 0 .. channels - 1 of each: the same numbers as processFrame frame
        by frame, with the settings read once, the LFO stepped through the run first and each
        channel's delay line taken in one pass. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;
    /** A third channel shares the second one's ring, as channel 1 it reads and writes. */
    float process (float x, int channel, const FramePosition& frame) noexcept { return processChannel (*this, x, std::min (channel, 1), frame); }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting rate { 1.0f };
    Setting rateRange { 1.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting depth { 50.0f };
    Setting depthRange { 50.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    // Two channels always: a third channel shares the second ring, and a mono prepare must not
    // leave the audio thread to widen the ring later.
    static constexpr int ringChannels = 2;

    juce::AudioBuffer<float> delayBuffer;
    int writeIndex = 0;
    int bufferLength = 0;    // 0 until prepared: the module passes its input through
    float lfoPhase = 0.0f;   // radians, shared by both channels
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
    // Channel 1 reads the phase the next frame's channel 0 reads again.
    CachedValue lfoSine;
    // The phase step per distinct swept rate.
    CachedValue lfoIncrement;
};

} // namespace qv
