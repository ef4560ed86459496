#pragma once

#include "ChannelLanes.h"
#include "ModuleCommon.h"

#include <array>
#include <vector>

namespace qv
{

/** Band-limits the signal to a telephone voice: resonant high-pass, a cut at 1.2 kHz and a
    resonant low-pass, all three narrowing and sharpening as the peak setting rises. */
class TelephoneModule
{
public:
    static constexpr const char* followId = "telephoneFollow";
    static std::span<const SettingRow<TelephoneModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** The frame's channels at its position, in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, the numbers of processFrame frame by frame. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;

    /** One sample of a channel at the frame's position; a third channel passes through. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, channel, frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    /** Designs the three stages for a peak setting in percent (0..100), in place. */
    void updateFilters (float peakPercent) noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting peak { 50.0f };
    Setting peakRange { 50.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    /** A second-order section normalised by a0, as the framework's filter holds it, the same
        design in every lane. */
    struct StageLanes
    {
        FloatLanes b0 { 1.0f, 1.0f, 1.0f, 1.0f }, b1 {}, b2 {}, a1 {}, a2 {};
    };

    /** Transposed direct form II state of one stage, channel c in lane c. */
    struct StageState
    {
        FloatLanes z0 {}, z1 {};
    };

    /** The numbers that make up the three stages' design: the high-pass's c1, a1, a2 (its b's are
        c1, -2 c1, c1), the cut's b0, b1 (= a1), b2, a2, the low-pass's c1, a1, a2 (b's c1, 2 c1, c1). */
    using Design = std::array<float, 10>;

    /** The designs for two peak fractions 0..1. */
    std::array<Design, 2> designPair (float p0, float p1) const noexcept;
    /** Makes the stages those of the peak fraction p: the design remembered at the frame's
        position (-1: none) or made with the last one when it was for p, else a new one, made
        together with that of the fraction nextPeak() gives (not a number: none). */
    template <typename NextPeak>
    void useDesign (float p, int position, NextPeak&& nextPeak) noexcept;
    /** The frame's samples a, input-gained, through the stages with state z; the filtered output
        of the channels in io (a channel whose filters overflowed is cleared and gives 0). */
    FloatLanes filter (FloatLanes a, std::array<StageState, 3>& z, FrameSamples io) const noexcept;
    /** The peak fraction a peak setting in percent stands for. */
    static float peakFraction (float peakPercent) noexcept;

    bool prepared = false;
    // High-pass, cut and low-pass, both channels of each run side by side.
    std::array<StageLanes, 3> stages;
    std::array<StageState, 3> state {};

    // The peak fraction the stages were last designed for; a repeat design would give the
    // same numbers, so it is skipped.
    float designedPeak = std::numeric_limits<float>::quiet_NaN();
    // The design made together with the last one, for the peak a sweep asks for next.
    Design pendingDesign {};
    float pendingPeak = std::numeric_limits<float>::quiet_NaN();
    // A sweep asks for the same peak at the same frame of every repetition of its slice or
    // cycle: each frame's design is remembered (for the first frames of a segment) with its
    // peak fraction, and reused while that is the same to the bit.
    struct RememberedDesign
    {
        float peak = std::numeric_limits<float>::quiet_NaN();
        Design design {};
    };
    static constexpr int rememberedFrames = 1 << 14;
    std::vector<RememberedDesign> remembered;
    // The cut's sin (omega) and -2 cos (omega), fixed for a sample rate.
    float cutSine = 0.0f, cutCosineTerm = 0.0f;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
