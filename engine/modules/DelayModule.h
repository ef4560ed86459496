#pragma once

#include "ChannelLanes.h"
#include "LinearDelayLine.h"
#include "ModuleCommon.h"

#include <array>

namespace qv
{

class DelayModule
{
public:
    static constexpr const char* followId = "delayFollow";
    static std::span<const SettingRow<DelayModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** The frame's channels [io.first, io.end) in place: channel 0 before channel 1, as ping-pong needs. */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames (channels 0 .. channels - 1 of each), the numbers of a processFrame call per frame. */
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

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting time { 250.0f };
    Setting timeRange { 250.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting feedback { 0.3f };
    Setting feedbackRange { 0.3f };
    Setting pingPong { 0.0f };          // 1 (on) when the parameter is above 0.5, else 0
    Setting pingPongDirection { 0.0f }; // 1: the input enters channel 1's line, 0: channel 0's
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    /** The settings as a frame or a run reads them; mode Inactive also when unprepared. */
    struct Opening
    {
        int mode;
        float time, timeRange, mix, mixRange, feedback, feedbackRange, input, inputRange, output, outputRange;
        bool pingPongOn;
        int inputChannel;
    };

    /** A frame's gains, mix, feedback and delay; dry: mix 0, the lines stand still. */
    struct FrameParams
    {
        float inGain, outGain, fb, wetShare;
        FractionalDelay delay;
        bool dry;
    };

    /** A stereo frame's gained inputs, what each line read and what goes into each line. */
    struct StereoFeed
    {
        float g0, g1, o0, o1, fed0, fed1;
    };

    Opening open() const noexcept;
    [[gnu::always_inline]] inline void step (FrameSamples io, const FramePosition& frame, const Opening& s) noexcept;
    [[gnu::always_inline]] inline FrameParams frameParams (const FramePosition& frame, const Opening& s) noexcept;
    [[gnu::always_inline]] inline StereoFeed readStereo (const float* x, const FrameParams& f, const Opening& s) noexcept;
    [[gnu::always_inline]] static inline void writeStereo (float* x, const StereoFeed& r, const FrameParams& f) noexcept;
    [[gnu::always_inline]] static inline FloatLanes saturate (FloatLanes fed) noexcept;
    [[gnu::always_inline]] inline void stereoFrame (float* x, const FrameParams& f, const Opening& s) noexcept;

    std::array<LinearDelayLine, 2> lines; // one per channel
    // The delay for the last time asked: both channels of a frame and a time that stands
    // still share one division and split.
    float delayTimeMs = std::numeric_limits<float>::quiet_NaN();
    FractionalDelay delay;
    std::array<float, 2> lastRead { 0.0f, 0.0f }; // what each channel read last (ping-pong)
    std::atomic<bool> prepared { false };
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
