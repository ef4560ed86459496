#pragma once

#include "ModuleCommon.h"
#include "SineLfo.h"

#include <array>
#include <atomic>
#include <limits>

namespace qv
{

/** One channel's delay line of the flanger. */
struct FlangerRing
{
    static constexpr int size = 4096;
    static constexpr int mask = size - 1;

    std::array<float, size> ring {};
    int writeIndex = 0;
};

/** Feedback flanger: a 0.1..10 ms delay swept by a sine LFO, the delayed signal fed back into
    the line and added to the direct signal; the two channels' LFOs run half a cycle apart. */
class FlangerModule
{
public:
    static constexpr const char* followId = "flangerFollow";
    static std::span<const SettingRow<FlangerModule>> settingRows();

    FlangerModule() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** Gives both LFOs the (clamped) start rate; called by the rate setters. */
    void updateLfoIncrement() noexcept;
    /** The frame's channels [first, end) in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames (channels 0 .. channels - 1 of each), the numbers of a processFrame call per frame. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;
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
    FollowSetting followMode;

    Setting depth { 25.0f };
    Setting depthRange { 25.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting rate { 1.0f };
    Setting rateRange { 1.0f };
    Setting feedback { 0.0f };
    Setting feedbackRange { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    struct DcBlocker
    {
        float lastInput = 0.0f;
        float lastOutput = 0.0f;
    };

    /** The frame's settings that every channel's sample uses. */
    struct FrameSettings
    {
        float input, output, increment, depthScale, feedback, wetScale;
    };

    /** The settings as a frame or a run reads them; mode Inactive also when unprepared. */
    struct Opening
    {
        int mode;
        float depth, depthRange, mix, mixRange, rate, rateRange, feedback, feedbackRange, input, inputRange, output,
            outputRange;
    };

    Opening open() const noexcept;
    [[gnu::always_inline]] inline void step (FrameSamples io, const FramePosition& frame, const Opening& s) noexcept;
    static constexpr size_t maxRunFrames = 64; // a longer stereo run goes in pieces of this many frames
    void runStereo (std::span<float[2]> frames, std::span<const FramePosition> positions, const Opening& s) noexcept;
    /** The frame's settings into f (gains always); false where the mix is 0 and the frame stays dry. */
    [[gnu::always_inline]] inline bool frameSettings (const FramePosition& frame, const Opening& s, FrameSettings& f) noexcept;
    /** The sine of a channel's LFO; then its phase moves on. */
    [[gnu::always_inline]] inline float sineStep (size_t c, float increment) noexcept;
    /** One channel's sample through its delay line and feedback loop, at the LFO's sine s. */
    [[gnu::always_inline]] inline float processOne (float x, size_t c, float s, const FrameSettings& f) noexcept;

    std::array<FlangerRing, 2> rings {};
    std::array<SineLfo, 2> lfos {};
    std::array<float, 2> feedbackSample {};
    std::array<DcBlocker, 2> dcBlocker {};
    // The LFOs' phase increment, worked out once per distinct swept rate.
    float incrementRate = std::numeric_limits<float>::quiet_NaN();
    float increment = 0.0f;
    std::atomic<bool> prepared { false }; // false: the module passes its input through
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
