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
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept { processChannels (io, frame, io.first); }
    /** One sample of a channel at the frame's position. Channels past the second share the
        second's state; the channel number's own parity picks the side (2 adds, 3 subtracts). */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        const int c = juce::jlimit (0, 1, channel);
        float s[2] = {};
        s[c] = x;
        processChannels ({ s, c, c + 1 }, frame, channel);
        return s[c];
    }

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
    /** The frame's channels, the first of them numbered firstNumber for the side it takes. */
    void processChannels (FrameSamples io, const FramePosition& frame, int firstNumber) noexcept;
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
