#pragma once

#include "ChannelLanes.h"
#include "ModuleCommon.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace qv
{

/** The resonant filter shared by the low-pass and high-pass modules: per channel a cascade
    of four second-order stages whose slope (12 to 48 dB/oct) picks how many of them filter
    and how many are all-passes, with smoothed cutoff and Q and a bounded cubic soft clip.
    Both channels' cascades run side by side in lanes. Up to 48 kHz the designs and the stages
    are single precision; above it they are double precision (see `wide`). */
class PassFilterCascade
{
public:
    enum class Kind
    {
        lowPass,
        highPass
    };

    explicit PassFilterCascade (Kind kind);

    /** Takes the sample rate and the 10 ms smoother ramps; call reset() afterwards. Forgets
        every remembered design (they were made for the rate before). */
    void prepare (float newSampleRate);

    /** Clears both cascades, snaps the smoothers to the given values and designs for them. */
    void reset (float cutoff, float q, int slope) noexcept;

    /** One frame of a module: input gain on the frame's samples (non-finite ones become
        silence), then with no mix (|mix| < 0.001) the output gain alone, the filter standing
        still; else the soft-clipped filter output mixed with the input-gained dry signal at
        mix percent and the output gain applied to both. `position` is the frame's place in the
        segment the sweep follows (slice or refresh cycle), where its designs are remembered. */
    void processFrame (FrameSamples io, float inputGain, float mix, float outputGain, float cutoffTarget,
                       float qTarget, float slope, int position) noexcept;

    /** Filters the frame's input-gained samples (channel c in lane c) towards the given cutoff
        and Q targets and returns them soft-clipped; other lanes are left undefined. The
        smoothers and the redesign test step once per channel, in channel order, so a frame
        gives what its channels handed over one at a time give. */
    FloatLanes process (FloatLanes a, FrameSamples io, float cutoffTarget, float qTarget, float slope,
                        int position) noexcept;

    /** One frame's settings in a run: the arguments processFrame takes but the slope. */
    struct RunFrame
    {
        float inputGain, mix, outputGain, cutoff, q;
        int position;
    };

    /** Whole frames (both channels) of a run, each with its settings: the numbers processFrame
        gives frame by frame. */
    void processRun (std::span<float[2]> frames, std::span<const RunFrame> settings, float slope) noexcept;

    /** Clamps cutoff (at most 0.45 x sample rate), Q and slope and designs both cascades. */
    void updateFilters (float cutoff, float q, int slope) noexcept;

    /** Cubic soft clip: unchanged up to 0.667, the cubic up to 1, and held at +-1 beyond,
        where the cubic would turn over and change sign. */
    static FloatLanes softClip (FloatLanes y) noexcept;
    static float softClip (float y) noexcept { return softClip (FloatLanes { y })[0]; }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** A second-order section normalised by a0, as the framework's IIR filter holds it, in
        four lanes: lanes 0 and 2 hold the design channel 0 runs, lanes 1 and 3 channel 1's. */
    struct StageLanes
    {
        FloatLanes b0 { 1.0f, 1.0f, 1.0f, 1.0f }, b1 {}, b2 {}, a1 {}, a2 {};
    };

    /** Transposed direct form II state of one stage, channel c in lane c. */
    struct StageState
    {
        FloatLanes z0 {}, z1 {};
    };

    /** Two doubles worked on lane by lane: channel c in lane c. */
    using DoubleLanes = double __attribute__ ((vector_size (16)));

    /** A second-order section of the double-precision cascade, channel c's design in lane c. */
    struct WideStage
    {
        DoubleLanes b0 { 1.0, 1.0 }, b1 {}, b2 {}, a1 {}, a2 {};
    };

    /** Transposed direct form II state of one double-precision stage, channel c in lane c. */
    struct WideState
    {
        DoubleLanes z0 {}, z1 {};
    };

    /** What a design depends on besides the rate: both channels' clamped cutoff and Q and the
        clamped slope. */
    struct DesignKey
    {
        float cutoff0 = std::numeric_limits<float>::quiet_NaN(), q0 = 0.0f, cutoff1 = 0.0f, q1 = 0.0f;
        int slope = -1;

        bool operator== (const DesignKey& o) const noexcept
        {
            return cutoff0 == o.cutoff0 && q0 == o.q0 && cutoff1 == o.cutoff1 && q1 == o.q1 && slope == o.slope;
        }
    };

    /** A cascade's design in the fewest numbers that give back every coefficient exactly, per
        stage three (channel 0, channel 1) pairs: a second-order stage's c1 (= b0 = b2, b1 its
        double), a1 and a2; an all-pass's b0 and b1; a first-order stage's b0 and a1. Stage 0 is
        the first stage, 1 the last (at the set Q), 2 and 3 the first-order or Butterworth stages
        some slopes put in place of all-passes. */
    struct CompactDesign
    {
        float values[4][3][2];
    };

    /** A design remembered for the frame of the segment it was made for, with its key. */
    struct alignas (64) RememberedDesign
    {
        DesignKey key;
        CompactDesign design;
    };

    /** The same numbers in double precision, for the double-precision cascade. */
    struct WideCompactDesign
    {
        double values[4][3][2];
    };

    struct alignas (64) RememberedWideDesign
    {
        DesignKey key;
        WideCompactDesign design;
    };

    /** Clamps and designs (cutoff0, q0) into channel 0's lanes and (cutoff1, q1) into channel 1's,
        or only the latter into channel 1's; false (and nothing changed) for a non-finite cutoff0
        or q0. A position within the remembered frames reuses or remembers the design there. */
    bool design (float cutoff0, float q0, float cutoff1, float q1, int slope, bool channelOneOnly,
                 int position = -1) noexcept;

    DesignKey keyOf (float cutoff0, float q0, float cutoff1, float q1, int slope) const noexcept;

    /** The key's design, in compact form. */
    void makeDesign (const DesignKey& key, CompactDesign& d) const noexcept;

    /** Puts a compact design into the stages' lanes. */
    void useDesign (const CompactDesign& d, int slope) noexcept;

    /** The key's design in double precision, in compact form. */
    void makeWideDesign (const DesignKey& key, WideCompactDesign& d) const noexcept;

    /** Puts a compact double-precision design into the wide stages: channel 1's lane alone, or
        both channels'. */
    void useWideDesign (const WideCompactDesign& d, int slope, bool channelOneOnly) noexcept;

    /** Steps the smoothers towards the targets once per channel of the frame, in channel order,
        and redesigns where they moved far enough. */
    void followTargets (FrameSamples io, float cutoffTarget, float qTarget, float slope, int position) noexcept;

    /** The input-gained samples a through the stages with state z (before the soft clip); a lane
        of inFrame whose output ran away has its state cleared and gives 0. */
    FloatLanes filter (FloatLanes a, std::array<StageState, 4>& z, LaneMask inFrame) const noexcept;

    /** The same through the double-precision stages with state z. */
    FloatLanes filterWide (FloatLanes a, std::array<WideState, 4>& z, LaneMask inFrame) const noexcept;

    /** processRun's work, through the single- or the double-precision stages. */
    template <bool inDouble>
    void run (std::span<float[2]> frames, std::span<const RunFrame> settings, float slope) noexcept;

    /** Moves the design of the smoothed values that last moved into channel 0's lanes too. */
    void joinLanes() noexcept;

    Kind kind;
    float sampleRate = 44100.0f;
    float maxCutoff = std::min (0.45f * 44100.0f, 20000.0f); // 0.45 x sample rate, at most 20 kHz
    std::array<StageLanes, 4> stages;
    // Channel 1's lanes hold the latest design and channel 0's the one before (a frame where
    // channel 1 redesigned after channel 0); otherwise every lane holds the latest.
    bool lanesSplit = false;
    std::array<StageState, 4> state {};
    // Above 48 kHz a low cutoff puts the poles so near 1 that single-precision coefficients
    // and state cannot hold them (at 384 kHz a 20 Hz filter runs away): the cascade then
    // designs and filters in double precision, in wideStages and wideState. At 48 kHz and
    // below it stays single precision, so that what was made at these rates sounds as before.
    bool wide = false;
    std::array<WideStage, 4> wideStages;
    std::array<WideState, 4> wideState {};
    Smoother cutoffSmoother;
    Smoother qSmoother;
    float lastCutoff = 0.0f;
    float lastQ = 0.0f;
    // The slope setting rounded to its stage count, for the last value seen.
    CachedValue slopeIndex;
    // A sweep gives the same smoothed values at the same frame of every repetition of its
    // slice or cycle, so each frame's design is remembered (for the first frames of a segment)
    // and reused while its key is the same, to the bit.
    static constexpr int rememberedFrames = 1 << 14;
    std::vector<RememberedDesign> remembered;
    std::vector<RememberedWideDesign> rememberedWide; // the same, above 48 kHz
};

/** A run of a pass module's whole frames (both channels): its settings read once, each frame's
    sweep worked out as processFrame works it out, then the run through the filter. With no mix
    the output gain is the unswept start value where `heldOutputWithoutMix` says so. */
template <typename Module>
void runPassModule (Module& m, PassFilterCascade& filter, CachedGain& inputGain, CachedGain& outputGain,
                    bool heldOutputWithoutMix, int mode, std::span<float[2]> frames,
                    std::span<const FramePosition> positions) noexcept
{
    const float freq = m.freq, freqRange = m.freqRange, mix = m.mix, mixRange = m.mixRange, q = m.q,
                qRange = m.qRange, slope = m.slope, input = m.input, inputRange = m.inputRange, output = m.output,
                outputRange = m.outputRange;
    constexpr size_t chunk = 64;
    std::array<PassFilterCascade::RunFrame, chunk> settings;
    for (size_t from = 0; from < frames.size(); from += chunk)
    {
        const size_t n = std::min (chunk, frames.size() - from);
        for (size_t k = 0; k < n; ++k)
        {
            const FramePosition& frame = positions[from + k];
            const Sweep sweep = frame.sweep (mode);
            const float mixNow = sweep (mix, mixRange);
            const float outputDb = heldOutputWithoutMix && std::abs (mixNow) < 0.001f ? output
                                                                                       : sweep (output, outputRange);
            settings[k] = { inputGain (sweep (input, inputRange)), mixNow, outputGain (outputDb),
                            sweep (freq, freqRange), sweep (q, qRange),
                            mode == followStutter ? frame.slicePos : frame.refreshPos };
        }
        filter.processRun (frames.subspan (from, n), std::span<const PassFilterCascade::RunFrame> (settings.data(), n),
                           slope);
    }
}

} // namespace qv
