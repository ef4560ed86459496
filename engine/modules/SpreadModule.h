#pragma once

#include "Biquad.h"
#include "LinearDelayLine.h"
#include "ModuleCommon.h"

#include <array>

namespace qv
{

/** Haas widener: a high-passed mono sum, delayed by a few milliseconds, is added to the even
    channels and subtracted from the odd ones. */
class SpreadModule
{
public:
    static constexpr const char* followId = "spreadFollow";
    static std::span<const SettingRow<SpreadModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** The frame's channels [io.first, io.end) in place. The filter, the line and the ramps step
        once per channel: channel 0 feeds the line with its sample and channel 1's previous one. */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames (channels 0 .. channels - 1 of each), the numbers of a processFrame call per frame. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;
    /** One sample of a channel at the frame's position. Channels past the second share the
        second's state; the channel number's own parity picks the side (2 adds, 3 subtracts). */
    float process (float x, int channel, const FramePosition& frame) noexcept;

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    float sampleRate = 44100.0f;

    Setting width { 0.0f };
    Setting widthRange { 0.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

    FollowSetting followMode;

private:
    /** The settings as a frame or a run reads them; mode Inactive also when unprepared. */
    struct Opening
    {
        int mode;
        float width, widthRange, mix, mixRange, input, inputRange, output, outputRange;
    };

    Opening open() const noexcept;
    /** The frame's channels, the first of them numbered firstNumber for the side it takes. */
    [[gnu::always_inline]] inline void step (FrameSamples io, const FramePosition& frame, int firstNumber,
                                             const Opening& s) noexcept;
    /** The line's delay for a width in percent. */
    FractionalDelay delayForWidth (float w) const noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedWidth { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedMix { 0.0f };
    LinearDelayLine delayLine;
    FractionalDelay delay;
    float delayWidth = 0.0f; // the width the delay was worked out for: a still width skips the division
    BiquadCoefficients highPassCoeffs;
    BiquadFilter highPass { &highPassCoeffs };
    std::array<float, 2> lastInput {};
    std::array<int, 2> channelSeen {};
    bool prepared = false;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
