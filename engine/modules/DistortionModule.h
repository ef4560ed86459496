#pragma once

#include "Biquad.h"
#include "ModuleCommon.h"

#include <array>

namespace qv
{

/** Distortion: a high-pass tone filter, drive gain, fold-back, exponential knee, polynomial
    shaper, odd harmonics and a low-level expander, then peak and low-pass tone filters. */
class DistortionModule
{
public:
    static constexpr const char* followId = "distortionFollow";
    static std::span<const SettingRow<DistortionModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** One sample of a channel at the frame's position (the engine's call). */
    float process (float x, int channel, const FramePosition& frame) noexcept;

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    /** Designs the three tone filters for a tone in percent (0..100), in place. */
    void updateToneFilters (float tone) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting drive { 0.0f };
    Setting driveRange { 0.0f };
    Setting tone { 50.0f };
    Setting toneRange { 50.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    using Filter = BiquadFilter;

    void resetChannel (size_t channel) noexcept;
    static float shape (float t, float u) noexcept;

    bool prepared = false;
    std::array<Filter, 2> highPass, peakFilter, lowPass;

    // One coefficient object per filter kind, shared by both channels and redesigned in place.
    BiquadCoefficients highPassCoeffs, peakCoeffs, lowPassCoeffs;
    float designedTone = std::numeric_limits<float>::quiet_NaN();
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
