#pragma once

#include "ChannelLanes.h"
#include "DesignAhead.h"
#include "ModuleCommon.h"

#include <array>

namespace qv
{

/** Soft saturator: a warmth low-shelf, four shaping stages whose strength follows the drive
    and eases off on loud passages, then a fixed make-up gain. */
class SaturationModule
{
public:
    static constexpr const char* followId = "saturationFollow";
    static std::span<const SettingRow<SaturationModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** One frame's channels, in place, at the frame's position (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, the same numbers as one processFrame per frame, in two tight passes: the
        shelf and follower frame by frame, then the shaping two frames at a time. Each frame's shelf
        and stage constants are worked out first, once for the whole run where nothing sweeps. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, channel, frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    /** Designs the warmth shelf for a warmth in percent (0..100), in place. */
    void updateShelfFilters (float warmthPercent) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting drive { 0.0f };
    Setting driveRange { 0.0f };
    Setting warmth { 0.0f };
    Setting warmthRange { 0.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    bool prepared = false;
    float shelfCos = 1.0f, shelfSin = 0.0f; // of the shelf's corner, set in prepare
    DesignAhead shelf; // shared by both channels, keyed by the warmth fraction
    BiquadLanes shelfState; // channel c's shelf in lane c
    FloatLanes envelope {}; // channel c's level follower in lane c

    /** What a frame's drive, warmth, mix and output gain make of the shaping stages and the mix:
        one frame's as floats, or two frames' side by side in lanes (T = FloatLanes). */
    template <typename T>
    struct ShapingOf
    {
        T D, W, H, knee, L, wetGain, dryGain;

        /** The four stages, the make-up and the mix on shelved samples v with their followers' levels
            env and inputs x, lane by lane. */
        [[gnu::always_inline]] inline FloatLanes shape (FloatLanes v, FloatLanes env, FloatLanes x) const noexcept;
    };
    using Shaping = ShapingOf<float>;
    static Shaping shapingOf (float d, float w, float m, float outGain) noexcept;
    /** Frame a's constants in lanes 0 and 1, frame b's in lanes 2 and 3. */
    static ShapingOf<FloatLanes> pair (const Shaping& a, const Shaping& b) noexcept;

    /** The shelf and the level follower, one frame: the shelved sample of the active lanes; env gets
        the follower's new level (before its flush to zero). */
    [[gnu::always_inline]] inline FloatLanes shelve (const BiquadLaneCoefficients& c, FloatLanes in, LaneMask active,
                                                     FloatLanes& env) noexcept;
    /** Whether no setting sweeps: every frame sees the start values. */
    bool standsStill() const noexcept;
    /** Up to 64 frames of a run whose settings sweep: each frame's settings, shelf and constants
        first, then the shelf and follower frame by frame, then the shaping two frames at a time. */
    void processSweeping (std::span<float[2]> frames, std::span<const FramePosition> positions, int follow) noexcept;
    static constexpr size_t maxRun = 64;

    static float warmthFraction (float warmthPercent) noexcept;
    BiquadCoefficients shelfDesign (float warmthFraction) const noexcept;
    /** The shelf's gain factor for a warmth fraction. */
    static float shelfGain (float warmthFraction) noexcept;
    /** The framework's low-shelf section (b0, b1, b2, a0, a1, a2) for a gain factor: one design,
        or four side by side in lanes (T = FloatLanes). */
    template <typename T>
    std::array<T, 6> shelfSection (T gain) const noexcept;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
