#pragma once

#include "Biquad.h"
#include "ModuleCommon.h"

#include "../Declicker.h"

#include <array>

namespace qv
{

/** Random values in -1..1 that change at a settable rate, each change smoothed over two
    samples. */
struct RandomStepGenerator
{
    float phase = 0.0f;
    float heldValue = 0.0f;
    float value = 0.0f;
    float increment = 0.001f; // cycles per sample
    float sampleRate = 44100.0f;

    void setRate (float hertz) noexcept;
    /** The next value, from r, a uniform draw 0..1 taken by the caller on every call. */
    float nextSmoothedRandom (float r) noexcept;
};

/** The noises of an old record (slow rumble, single-sample crackle, low-passed hiss), all
    scaled by the age setting. The noise is made once per sample frame and shared by the
    channels: the left noise goes to channel 0, the right to every other channel. */
class VinylModule
{
public:
    static constexpr const char* followId = "vinylFollow";
    static constexpr bool drawsSharedRandom = true; // its noise or dither
    static std::span<const SettingRow<VinylModule>> settingRows();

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
    FollowSetting followMode;

    /** Source of the rumble rates and the hiss; seeded randomly at construction. Reachable so
        that reference renders can start it from a fixed seed. */
    juce::Random random;

    Setting age { 50.0f };
    Setting ageRange { 50.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    /** Adds one frame of noise for the age fraction (0..1) to left and right. */
    void generateNoise (float ageFraction, float& left, float& right) noexcept;

    Declicker declicker;
    RandomStepGenerator rumbleLeft, rumbleRight;
    std::array<float, 2> rumbleEnvelope {};
    float decayFactor = 0.0f;
    BiquadCoefficients hissCoeffs;
    std::array<BiquadFilter, 2> hissFilter;

    // The engine gives no frame index: every channel-0 call starts a new frame, and the first
    // call of a frame that needs noise makes it.
    bool frameNeedsNoise = true;
    std::array<float, 2> noise {};
    std::array<float, 2> lastRumbleValue {};
    bool prepared = false;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
