#pragma once

#include "ModuleCommon.h"
#include "ChannelLanes.h"

#include <array>
#include <atomic>
#include <cstring>

namespace qv
{

/** Three modulated delay voices per channel around 15 ms, averaged, softened by a gentle low
    pass and a tanh stage. */
class ChorusModule
{
public:
    static constexpr const char* followId = "chorusFollow";
    static std::span<const SettingRow<ChorusModule>> settingRows();

    ChorusModule() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** The frame's channels [first, end) in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, as processFrame frame by frame: a stereo run in step works out its
        settings and phases first, then its voices' sines side by side, then the voices. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channelCount) noexcept;
    /** One sample of a channel at the frame's position. Channels past the second share the second's state. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, juce::jlimit (0, 1, channel), frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    float sampleRate = 44100.0f;
    int numChannels = 2;

    Setting depth { 30.0f };
    Setting depthRange { 30.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting rate { 0.6f };
    Setting rateRange { 0.6f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

    FollowSetting followMode;

private:
    static constexpr int voicesPerChannel = 3;
    static constexpr int ringSize = 8192;
    static constexpr int ringMask = ringSize - 1;

    /** Both channels' delay lines, which each channel's three voices all read (they were all fed
        the same samples), interleaved: channel c's sample at position i sits at 2 i + c, and
        position 0 is repeated after the last, so that one load of four floats reads a position
        and the next one for both channels. */
    struct alignas (16) Rings
    {
        std::array<float, 2 * (ringSize + 1)> samples {};

        void write (int position, size_t c, float x) noexcept
        {
            samples[2 * (size_t) position + c] = x;
            if (position == 0)
                samples[2 * (size_t) ringSize + c] = x;
        }

        /** Lanes 0 and 1 as both channels' samples at one position. */
        void writeBoth (int position, FloatLanes x) noexcept
        {
            std::memcpy (&samples[2 * (size_t) position], &x, 2 * sizeof (float));
            if (position == 0)
                std::memcpy (&samples[2 * (size_t) ringSize], &x, 2 * sizeof (float));
        }

        /** Positions i and i + 1 of both channels: { left i, right i, left i + 1, right i + 1 }. */
        FloatLanes pair (int i) const noexcept
        {
            FloatLanes v;
            std::memcpy (&v, &samples[2 * (size_t) i], sizeof (v));
            return v;
        }
    };

    /** Where a channel's voices stand: its write position and each voice's LFO phase. */
    struct ChannelVoices
    {
        int writeIndex = 0;
        FloatLanes phases {}; // radians, lane k: voice k (lane 3 stays 0)
    };

    /** Where a voice reads and where its phase goes next, worked out for one voice state. When
        the channels come one at a time, the second channel's voice is usually in the state the
        first's was in, so it finds its tap here instead of redoing the sine and the read position. */
    struct Tap
    {
        // The voice state the tap is for (with the current increments and swing).
        float phase = std::numeric_limits<float>::quiet_NaN();
        int writeIndex = -1;
        // What follows from it.
        float nextPhase = 0.0f;
        int index = 0;
        float fraction = 0.0f;
    };

    /** The frame's settings that every channel's sample uses. */
    struct FrameGains
    {
        float input, output, wet;
        float dryShare;  // 1 - wet
        float wetScale;  // output x wet / 1.15
    };

    /** Voice k's tap for its phase and the channel's write index, worked out again if the
        stored one is for another state; moves the voice's phase on. */
    const Tap& tapFor (size_t k, FloatLanes& phases, int writeIndex) noexcept;
    void updateTap (Tap& tap, size_t k, float phase, int writeIndex) const noexcept;
    void forgetTaps() noexcept;
    /** One channel's sample through its voices, for a channel whose state differs from the other's. */
    float processChannelVoices (float x, size_t c, const FrameGains& g) noexcept;
    /** The frame's gains for the input and output gains and the mix m, with the voices' rates and
        swing brought up to the depth d and rate r. */
    FrameGains frameGains (float in, float m, float out, float d, float r) noexcept;
    /** Whether both channels' voices stand in the same state. */
    bool voicesInStep() const noexcept;
    /** Both channels' samples through voices that stand in the same state, side by side in
        lanes 0 and 1. */
    void processVoicesTogether (float* x, const FrameGains& g) noexcept;
    /** Moves the voices of channels in step on; returns the phases they had. */
    FloatLanes advanceVoicesTogether() noexcept;
    /** processVoicesTogether's work once the voices' sines (of the phases before the frame) and the
        swing are known. */
    void mixVoicesTogether (float* x, const FrameGains& g, FloatLanes sine, float swingNow) noexcept;

    Rings rings;
    std::array<ChannelVoices, 2> channels {};
    FloatLanes toneState {}; // lane c: channel c
    float toneCoefficient = 0.0f;
    // Each voice's gain over its channel's gain total, in lane c for channel c: the sum of the
    // weighted voices is their average.
    std::array<FloatLanes, voicesPerChannel> weights {};
    // Each voice's centre delay (samples) and start phase (radians).
    FloatLanes centreDelays {}; // lane k: voice k
    FloatLanes startPhases {};

    // Both channels' voices run at the same rates: the increments are worked out once per
    // distinct rate setting, the swing once per distinct depth.
    float incrementsRate = std::numeric_limits<float>::quiet_NaN(); // the rate the increments are for
    FloatLanes increments {};                                         // radians per sample, lane k: voice k
    float swingDepth = std::numeric_limits<float>::quiet_NaN();      // the depth the swing is for
    float swing = 0.0f;     // samples
    float fullSwing = 0.0f; // samples, at depth 100 %
    CachedValue wetShare;   // the mix as a fraction
    std::array<Tap, voicesPerChannel> taps {};
    std::atomic<bool> prepared { false }; // false: the module passes its input through
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
