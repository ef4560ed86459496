#pragma once

#include "ModuleCommon.h"

#include <array>

namespace qv
{

/** Feed-forward compressor: static curve with a 2 dB exponential knee, a fast-falling
    detector, an arcsine-domain gain smoother and a partial automatic make-up. */
class CompressorModule
{
public:
    static constexpr const char* followId = "compressorFollow";
    static std::span<const SettingRow<CompressorModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** Every channel of a frame at the frame's position, in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, channels 0 .. channels - 1 of each, in place: the same numbers as a
        processFrame call per frame, with the settings read once. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;

    /** One sample of a channel at the frame's position. Channels past the second share the second's state. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, juce::jlimit (0, 1, channel), frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    void updateCoefficients (float attackMs, float newRatio, float thresholdDb) noexcept;
    /** The static curve: the compressed level for a linear input level. */
    float computeGainReduction (float level) const noexcept;
    static float sanitize (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

    float sampleRate = 44100.0f;

    Setting threshold { -12.0f };
    Setting thresholdRange { -12.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting ratio { 4.0f };
    Setting ratioRange { 4.0f };
    Setting attack { 1.0f };
    Setting attackRange { 1.0f };
    Setting release { 100.0f };
    Setting releaseRange { 100.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

    FollowSetting followMode;

    const float kneeWidth = 2.0f;
    /** Also written by the threshold and ratio setters. */
    Setting linearThreshold { 0.25118864f };
    Setting inverseRatio { 0.25f };

    // Coefficients from the last update, used by the curve on the audio thread.
    float designedAttack = std::numeric_limits<float>::quiet_NaN();
    float designedRatio = 0.0f;
    float designedThreshold = 0.0f;
    float designedThresholdStart = 0.0f;
    float attackRate = 0.0f;
    float detectorRate = 0.0f;
    float kneeRate = 0.0f;
    float kneeOutputLevel = 0.0f;
    float kneeTop = 0.0f;
    float makeup = 0.0f;

    std::array<float, 2> detectorLevel { 1.0f, 1.0f };
    std::array<float, 2> gainState { 1.0f, 1.0f };
    std::array<float, 2> attackPeak { -1.0f, -1.0f };

private:
    /** The settings as read at one moment: a run reads them once. */
    struct SettingValues
    {
        float threshold, thresholdRange, mix, mixRange, ratio, ratioRange, attack, attackRange, release,
            releaseRange, input, inputRange, output, outputRange;
    };
    SettingValues readSettings() const noexcept;

    /** The swept settings of one frame and what follows from them alone. */
    struct FrameSettings
    {
        float progress = std::numeric_limits<float>::quiet_NaN();
        int mode = -1;
        float inputGain = 1.0f, outputGain = 1.0f, mix = 0.0f, weight = 0.0f, release = 0.0f;
    };
    /** The frame's settings; a frame that starts at channel 0 always reads them afresh, a later
        channel alone reuses them while the sweep position stands still. */
    const FrameSettings& settingsFor (bool firstChannel, const FramePosition& frame) noexcept;
    /** The frame's settings from values read before; moves the attack rate and the curve with
        them while the mix is on. */
    void settleFrame (const SettingValues& values, const FramePosition& frame, int mode) noexcept;

    /** What each frame of a run asks of the per-sample work, and what each stage hands the next. */
    struct RunPlan;
    static constexpr int maxPlanFrames = 64;
    /** Plans a run's frames: the sweeps four frames at a time, the curve frame by frame. */
    void planRun (RunPlan& plan, std::span<const FramePosition> positions, int mode, const SettingValues& values) noexcept;
    /** The compression of the plan's frames, channels first .. end - 1: each stage over the whole
        run, the two channels side by side, so the work that does not feed back runs four samples
        at a time and only the detector and the gain state go frame by frame. */
    void compressPlan (RunPlan& plan, int first, int end) noexcept;
    /** Keeps the lanes' detector and gain state for channels first .. end - 1. */
    template <typename Lanes, typename Follower>
    void keepState (Lanes d, const Follower& gain, int first, int end) noexcept;

    /** The static curve's coefficients. */
    struct Curve
    {
        float threshold = 0.25118864f, kneeTop = 0.0f, kneeRate = 0.0f, kneeOutputLevel = 0.0f, inverseRatio = 0.25f;
        // Above the knee, log2 of the static gain is upperOffset + upperSlope x log2 (level).
        float upperOffset = 0.0f, upperSlope = 0.0f, makeup = 0.0f;
    };
    /** Two designs of the curve at sweep positions a few frames apart, for the settings they were
        made with; positions between them take the interpolated curve. */
    struct CurveSpan
    {
        float thresholdStart = std::numeric_limits<float>::quiet_NaN(), thresholdEnd = 0.0f, ratioStart = 0.0f,
              ratioEnd = 0.0f;
        float from = std::numeric_limits<float>::quiet_NaN(), to = std::numeric_limits<float>::quiet_NaN();
        float reciprocalSpan = 0.0f;
        Curve fromCurve, toCurve;
    };
    static constexpr int curveSpanFrames = 32;

    void updateAttackRate (float attackMs) noexcept;
    /** True when the curve in use was made for these values; else remembers them as designed. */
    bool curveIsFor (float newRatio, float thresholdDb, float thresholdStart) noexcept;
    Curve designCurve (float newRatio, float thresholdDb, float thresholdStart) noexcept;
    void useCurve (const Curve& c) noexcept;
    /** The curve in the members the curve's readers see (the linear threshold, inverse ratio, knee...). */
    void publishCurve() noexcept;
    float gainOnCurve (const Curve& c, float level, float thresholdStart) const noexcept;
    static Curve interpolate (const Curve& a, const Curve& b, float w) noexcept;
    /** The curve at the frame's sweep position p, where the ratio and threshold sweep to these. */
    void followCurve (float p, float newRatio, float thresholdDb, const FramePosition& frame, int mode,
                      const SettingValues& values) noexcept;
    /** Designs the span of frames ahead from position p on, for a position or settings outside the last one. */
    void newCurveSpan (float p, float newRatio, float thresholdDb, const FramePosition& frame, int mode,
                       const SettingValues& values, bool sameSettings) noexcept;

    bool prepared = false;
    FrameSettings frameSettings;
    Curve curve;
    CurveSpan curveSpan;
    // Per channel: the linear overshoot under which no new attack peak can arise, and
    // log2 of the attack's base 0.25 / max (0.5, peak).
    std::array<float, 2> peakLevel { 0.0f, 0.0f };
    std::array<float, 2> attackBase { -1.0f, -1.0f };
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
    CachedValue releaseStep; // the release multiplier for the last release time
    int kneeBracket = -1;    // where the last knee search ended, -1 for none
    bool curvePublished = true; // false while the curve's readers' members lag the curve in use
};

} // namespace qv
