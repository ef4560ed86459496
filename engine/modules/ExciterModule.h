#pragma once

#include "Biquad.h"
#include "ChannelLanes.h"
#include "SweptDesign.h"
#include "ModuleCommon.h"

#include <vector>

namespace qv
{

/** Exciter: the band above a sweepable frequency is driven into a tanh and added on top. */
class ExciterModule
{
public:
    static constexpr const char* followId = "exciterFollow";
    static std::span<const SettingRow<ExciterModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** One frame's channels, in place, at the frame's position (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, the numbers of processFrame frame by frame. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;
    /** One channel's sample; every channel below the prepared count is filtered, not just two. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        if (channel < 2)
            return processChannel (*this, x, channel, frame);
        processChannels (&x, channel, channel + 1, frame);
        return x;
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    /** Designs the high-pass for a frequency in hertz, in place, for a channel below the channel
        count (all channels share the design). */
    void updateFilter (int channel, float frequency) noexcept;

    float sampleRate = 44100.0f;
    int channelCount = 0; // 0 until prepared: every sample passes through
    FollowSetting followMode;

    Setting freq { 5000.0f };
    Setting freqRange { 5000.0f };
    Setting mix { 50.0f };
    Setting mixRange { 50.0f };
    // Stored with the other settings; the excitation is scaled by the mix alone.
    Setting amt { 60.0f };
    Setting amtRange { 60.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    /** The settings of one frame, read once for all its channels. */
    struct FrameSettings
    {
        float inGain, mix, outGain;
    };
    /** Sweeps the frame's settings and brings the design up to date; false while the module
        passes everything through. */
    bool beginFrame (int first, int end, const FramePosition& frame, FrameSettings& s) noexcept;
    /** The input-gained samples a of the channels in inFrame through the lane filter with state
        (z0, z1): the band that is driven (0 in a channel whose filter overflowed and was cleared). */
    FloatLanes highBand (FloatLanes a, FloatLanes& z0, FloatLanes& z1, LaneMask inFrame) const noexcept;
    /** The band driven into the tanh. */
    static FloatLanes excitation (FloatLanes h) noexcept;
    /** Channels first .. end - 1 past the second in place; x[0] is channel first's sample. */
    void processChannels (float* x, int first, int end, const FramePosition& frame) noexcept;
    float designFrequency (float frequency) const noexcept;
    /** Makes the design that of frequency f (already limited); a frame's position, when given,
        lets a sweep that runs on share its designs over a run of frames. */
    void designFor (float f, const FramePosition* frame, int follow) noexcept;
    BiquadCoefficients highPassDesign (float frequency) const noexcept;

    BiquadLanes laneFilter;            // channels 0 and 1, side by side
    BiquadLaneCoefficients laneDesign; // the current design in every lane
    std::vector<BiquadFilter> filters; // one per channel (those past the second), all on the one design
    SweptDesign highPass;              // keyed by the design frequency
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
