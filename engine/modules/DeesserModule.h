#pragma once

#include "ChannelLanes.h"
#include "LinearRamp.h"
#include "ModuleCommon.h"

#include <array>

namespace qv
{

/** Splits at a crossover, follows the high band's level and turns that band down by
    three quarters of the dB by which it exceeds the threshold. */
class DeesserModule
{
public:
    static constexpr const char* followId = "deesserFollow";
    static std::span<const SettingRow<DeesserModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** Every channel of one frame, in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, as processFrame frame by frame: a stereo run works out every frame's
        cutoffs, thresholds and crossover designs first, then runs the filters without waiting
        on them. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;

    /** One sample of a channel at the frame's position; channels beyond the prepared ones run
        through the last band. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, juce::jlimit (0, 1, channel), frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    float sampleRate = 44100.0f;
    int numChannels = 0;
    FollowSetting followMode;

    Setting freq { 5000.0f };
    Setting freqRange { 5000.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting threshold { -20.0f };
    Setting thresholdRange { -20.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

    /** Lane c holds channel c (lanes 2 and 3 idle). */
    using Lanes = FloatLanes;

    /** Both channels' crossover and detector, side by side. The crossover is the framework's
        Linkwitz-Riley pair step for step; the low and high halves share their first stage, which
        sees the same input with the same design in both. */
    struct BandSplitFilter
    {
        Lanes s1 {}, s2 {}; // shared first stage
        Lanes lowS3 {}, lowS4 {}, highS3 {}, highS4 {};
        Lanes envelope {};
    };

    BandSplitFilter bands;
    std::array<LinearRamp, 2> smoothedFrequency, smoothedThreshold; // per channel
    // The detector's one-pole coefficients, the same for both channels.
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float reductionSlope = 0.75f;

private:
    /** The crossover design (g, h) for a cutoff, remembered for the last cutoff asked. */
    void updateFilters (float frequency) noexcept;
    /** What a sample's lanes step with: the crossover design (g, h), the threshold t (dB) and,
        for the usual reduction slope, its factor k = 10^(0.0375 t). */
    struct LaneDesign
    {
        Lanes g, h, t, k;
    };

    /** The cutoff a frequency is designed at: held below Nyquist. */
    float designableCutoff (float frequency) const noexcept;
    /** 10^(0.0375 t) for a threshold t (dB), remembered for the last threshold asked. */
    float thresholdScale (float t) noexcept;
    /** The high band's gain for its envelope (linear) and the threshold (dB). */
    float highBandGain (float envelope, float t) noexcept;
    /** One input-gained sample per lane through the crossover and detector, towards the
        cutoff and threshold targets, mixed (m in percent) and output-gained. Lanes 0 and 1 move
        on where allLanes, otherwise the given lane alone. */
    template <bool allLanes>
    Lanes processLanes (Lanes x, int lane, float m, float freqTarget, float thresholdTarget, float outGain) noexcept;
    /** processLanes' step once the lanes' design is known. */
    template <bool allLanes>
    Lanes stepLanes (Lanes x, int lane, const LaneDesign& design, float m, float outGain) noexcept;

    // The crossover design for the last cutoff asked (both channels of a frame share it).
    double piOverRate = juce::MathConstants<double>::pi / 44100.0;
    float designedCutoff = std::numeric_limits<float>::quiet_NaN();
    float crossG = 0.0f, crossH = 0.0f;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
    // 10^(0.0375 t) for the last threshold t, whichever channel asked.
    CachedValue thresholdFactor;
};

} // namespace qv
