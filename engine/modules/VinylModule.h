#pragma once

#include "ChannelLanes.h"
#include "ModuleCommon.h"
#include "SharedDraws.h"

#include "../Declicker.h"

#include <array>

namespace qv
{

/** The two rumble sources (left in lane 0, right in lane 1) side by side: random values in
    -1..1 that change at a settable rate, each change smoothed over two samples. */
struct RandomStepGenerator
{
    FloatLanes phase {};
    FloatLanes heldValue {};
    FloatLanes value {};
    FloatLanes increment = lanes::splat (0.001f); // cycles per sample
    float sampleRate = 44100.0f;

    void setRate (FloatLanes hertz) noexcept;
    /** The next values, from r, uniform draws 0..1 taken by the caller on every call. */
    FloatLanes nextSmoothedRandom (FloatLanes r) noexcept;
};

/** juce::Random::nextFloat on a seed the caller holds (Random::getSeed, then setSeed when
    done): the same generator and the same values, without a call per draw. */
float nextRandomFloat (juce::int64& seed) noexcept;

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
    /** The frame's channels 0 and 1 at its position, in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** Every channel after the first takes the right noise, as channel 1 does. */
    float process (float x, int channel, const FramePosition& frame) noexcept { return processChannel (*this, x, channel == 0 ? 0 : 1, frame); }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    /** How many values each frame and channel of a run will draw from the shared sequence. */
    void countDraws (std::span<const FramePosition> positions, int channels, DrawCounts counts) const noexcept;
    SharedDraws sharedDraws;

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
    /** One frame of noise for the age fraction (0..1): left in lane 0, right in lane 1. */
    FloatLanes generateNoise (float ageFraction) noexcept;

    Declicker declicker;
    RandomStepGenerator rumble;
    FloatLanes rumbleEnvelope {};
    float decayFactor = 0.0f;
    BiquadLaneCoefficients hissCoeffs;
    BiquadLanes hissFilter;

    // The engine gives no frame index: every frame that includes channel 0 starts a new one,
    // and the first call of a frame that needs noise makes it.
    bool frameNeedsNoise = true;
    FloatLanes noise {};
    FloatLanes lastRumbleValue {};
    bool prepared = false;
    // The last input and output gains, per distinct level, and the wet share, per distinct mix.
    CachedGain inputGain, outputGain;
    CachedValue mixShare;
};

} // namespace qv
