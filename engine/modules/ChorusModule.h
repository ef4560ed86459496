#pragma once

#include "ModuleCommon.h"

#include <array>
#include <atomic>

namespace qv
{

/** One modulated delay voice of the chorus: a fixed ring, its own LFO, delay offset and weight. */
struct ChorusVoice
{
    static constexpr int ringSize = 8192;
    static constexpr int ringMask = ringSize - 1;

    std::array<float, ringSize> ring {};
    int writeIndex = 0;
    float baseDelay = 0.0f;   // samples
    float sampleRate = 44100.0f;
    float rate = 1.0f;        // Hz
    float phase = 0.0f;       // radians
    float increment = 0.0f;   // radians per sample
    float gain = 1.0f;
    float delayOffset = 0.0f; // samples
    float startPhase = 0.0f;  // radians
};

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
    /** One sample of a channel at the frame's position (the engine's call). */
    float process (float x, int channel, const FramePosition& frame) noexcept;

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

    /** Where a voice reads and where its phase goes next, worked out for one voice state. In a
        stereo frame the second channel's voice is in the same state as the first's, so it finds
        its tap here instead of redoing the sine and the read position. */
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

    void updateTap (Tap& tap, const ChorusVoice& v) const noexcept;
    void forgetTaps() noexcept;

    std::array<std::array<ChorusVoice, voicesPerChannel>, 2> voices {};
    std::array<float, 2> toneState {};
    std::array<float, 2> toneCoefficient {};
    // Each voice's gain over its channel's gain total: the sum of the weighted voices is their average.
    std::array<std::array<float, voicesPerChannel>, 2> weights {};

    // Both channels' voices run at the same rates: the rates and increments are worked out
    // once per distinct rate setting, the swing once per distinct depth.
    float incrementsRate = std::numeric_limits<float>::quiet_NaN(); // the rate the voice rates are for
    std::array<float, voicesPerChannel> rates {}, increments {};
    float swingDepth = std::numeric_limits<float>::quiet_NaN(); // the depth the swing is for
    float swing = 0.0f;     // samples
    float fullSwing = 0.0f; // samples, at depth 100 %
    CachedValue wetShare;   // the mix as a fraction
    std::array<Tap, voicesPerChannel> taps {};
    std::atomic<bool> prepared { false }; // false: the module passes its input through
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
