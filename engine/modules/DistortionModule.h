#pragma once

#include "Biquad.h"
#include "ChannelLanes.h"
#include "ModuleCommon.h"

#include <vector>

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
    /** Channels io.first .. io.end - 1 of one frame, in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, the same numbers as one processFrame per frame, in three tight passes: the
        high-pass frame by frame, the shaping two frames at a time, then the peak and low-pass. Each
        frame's settings and designs are worked out first, once for the whole run where nothing sweeps. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;
    float process (float x, int channel, const FramePosition& frame) noexcept { return processChannel (*this, x, channel, frame); }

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
    /** Channel 0 and 1 side by side in lanes 0 and 1 (lanes 2 and 3 idle). */
    using Lanes = FloatLanes;

    /** The three tone filters' designs for one tone, shared by both channels. */
    struct ToneDesign
    {
        BiquadCoefficients highPass, peak, lowPass;
    };

    /** A design remembered for the frame of the segment it was made for, with its tone. */
    struct alignas (64) RememberedDesign
    {
        float tone = std::numeric_limits<float>::quiet_NaN();
        ToneDesign design;
    };

    /** One filter kind's transposed direct form II state, one channel per lane. */
    struct LaneState
    {
        Lanes z0 {}, z1 {};
    };

    /** What the drive decides for the shaping stages: the same for both channels of a frame,
        so it is worked out once per distinct drive, each factor in every lane. Each factor is
        the product the shaper would otherwise form per sample, in the same order, so the
        numbers do not change. */
    struct DriveStage
    {
        float u = 0.0f;                 // drive 0..1
        float makeup = 1.0f;            // 1 - 0.3 u
        bool kneeReachable = true;      // B <= v
        bool polynomial = false;        // u >= 0.01
        bool harmonics = false;         // h = 0.5 u >= 0.01
        Lanes gain;                     // 12 u + 1
        Lanes foldLevel;                // v
        Lanes kneeLevel;                // B
        Lanes kneeRate;                 // k
        Lanes kneeSoft;                 // 1 - u
        Lanes kneeHard;                 // u B
        Lanes polyLinear, polyCubic, polyQuintic;
        Lanes harmCubic, harmQuintic, harmSeptic;
        Lanes expanderLevel;            // e0

        static DriveStage at (float u) noexcept;
        /** a's factors in lanes 0 and 1, b's in lanes 2 and 3 (their branches must agree). */
        static DriveStage join (const DriveStage& a, const DriveStage& b) noexcept;
        bool branchesAs (const DriveStage& o) const noexcept
        {
            return kneeReachable == o.kneeReachable && polynomial == o.polynomial && harmonics == o.harmonics;
        }
        void set (float u) noexcept;
    };

    /** The designs of a tone that stands, each coefficient in every lane. */
    struct StandingDesign
    {
        BiquadLaneCoefficients highPass, peak, lowPass;
    };

    /** What the mix and gains make of a frame: the same for both channels. */
    struct Gains
    {
        float m, inGain, wetGain, dry;
    };
    /** The mix and gains at a sweep position, with the drive stage set for it; false where the
        mix is off and the frame passes through. */
    bool open (const Sweep& sweep, Gains& g) noexcept;
    /** Whether no setting sweeps: every frame sees the start values. */
    bool standsStill() const noexcept;
    /** Up to 64 frames (both channels, interleaved) on the standing design; false, with the frames
        and the filters left as they were, where a filter's output overflows (the frame-by-frame
        path restarts it there). */
    bool processStanding (float* x, size_t n, const Gains& g) noexcept;
    /** Up to 64 frames of a run whose settings sweep, in the same passes as processStanding, each
        frame on its own settings and designs; false as processStanding says. */
    template <bool toneSweeps>
    bool processSweeping (std::span<float[2]> frames, std::span<const FramePosition> positions, int follow) noexcept;
    static constexpr size_t maxRun = 64;

    template <bool bothChannels, typename Design>
    void processLanes (FrameSamples io, const Design& design, float inGain, float wetGain, float m, float dry) noexcept;
    template <typename Design>
    [[gnu::always_inline]] inline void processChannels (FrameSamples io, const Design& design, float inGain, float wetGain, float m, float dry) noexcept;
    /** The tone setting (percent) as the designs take it: 0..1. */
    static float toneFraction (float toneValue) noexcept;
    /** The standing designs made for tone fraction t. Out of line: it runs only when the tone moves. */
    [[gnu::noinline]] void designStanding (float t) noexcept;
    /** A sweeping tone's designs for tone fraction t at the frame `position` of its segment. */
    const ToneDesign& sweptDesign (float t, int position) noexcept
    {
        auto& r = position >= 0 && position < (int) remembered.size() ? remembered[(size_t) position] : spare;
        if (! (r.tone == t))
            remember (r, t);
        return r.design;
    }
    /** Designs r for tone fraction t. Out of line: only a frame that meets a new tone runs it. */
    [[gnu::noinline]] void remember (RememberedDesign& r, float t) const noexcept;
    // Out of line: it runs only when the tone moves, once for both channels.
    [[gnu::noinline]] void designToneFilters (ToneDesign& design, float t) const noexcept;
    /** The shaping stages lane by lane; the rare paths are skipped unless one of the first two
        lanes (or of all four) needs them. */
    template <bool allLanes>
    static Lanes shape (Lanes t, const DriveStage& s) noexcept;

    bool prepared = false;
    // A tone that stands costs nothing a frame: its designs wait in lanes.
    StandingDesign standing;
    float standingTone = std::numeric_limits<float>::quiet_NaN();
    // A sweep gives the same tone at the same frame of every repetition of its slice or cycle,
    // so each frame's design is remembered (for the first frames of a segment) and reused
    // while its tone is the same, to the bit.
    static constexpr int rememberedFrames = 1 << 14;
    std::vector<RememberedDesign> remembered;
    // The design of a frame past the remembered ones.
    RememberedDesign spare;
    LaneState highPass, peakFilter, lowPass;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
    // The shaping stages and the dry share of the mix, per distinct drive and mix.
    DriveStage stage = DriveStage::at (0.0f);
    CachedValue dryShare;
};

} // namespace qv
