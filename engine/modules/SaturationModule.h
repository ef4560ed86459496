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

    static float warmthFraction (float warmthPercent) noexcept;
    BiquadCoefficients shelfDesign (float warmthFraction) const noexcept;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
