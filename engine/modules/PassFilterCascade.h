#pragma once

#include "ModuleCommon.h"

#include <algorithm>
#include <array>

namespace qv
{

/** Four floats worked on lane by lane (the compiler's generic vector type: SSE on x86, NEON on
    ARM); each lane rounds exactly as the same float operation on its own. */
using FloatLanes = float __attribute__ ((vector_size (16)));

/** The resonant filter shared by the low-pass and high-pass modules: per channel a cascade
    of four second-order stages whose slope (12 to 48 dB/oct) picks how many of them filter
    and how many are all-passes, with smoothed cutoff and Q and a bounded cubic soft clip. */
class PassFilterCascade
{
public:
    enum class Kind
    {
        lowPass,
        highPass
    };

    explicit PassFilterCascade (Kind kind);

    /** Takes the sample rate and the 10 ms smoother ramps; call reset() afterwards. */
    void prepare (float newSampleRate) noexcept;

    /** Clears both cascades, snaps the smoothers to the given values and designs for them. */
    void reset (float cutoff, float q, int slope) noexcept;

    /** Filters one input-gained sample of a channel towards the given cutoff and Q targets
        and returns it soft-clipped. Redesigns (in place) when the smoothed values move. */
    float process (float a, int channel, float cutoffTarget, float qTarget, float slope) noexcept;

    /** Clamps cutoff (at most 0.45 x sample rate), Q and slope and designs both cascades. */
    void updateFilters (float cutoff, float q, int slope) noexcept;

    /** Cubic soft clip: unchanged up to 0.667, the cubic up to 1, and held at +-1 beyond,
        where the cubic would turn over and change sign. */
    static float softClip (float y) noexcept;

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** A second-order section normalised by a0, as the framework's IIR filter holds it, in
        four lanes: lane 0 holds a call's own design, lane 1 the one made ahead (see process()). */
    struct StageLanes
    {
        FloatLanes b0 { 1.0f, 1.0f, 1.0f, 1.0f }, b1 {}, b2 {}, a1 {}, a2 {};
    };

    /** One channel's four stages of transposed direct form II state. */
    struct Cascade
    {
        std::array<std::array<float, 2>, 4> state {};
        void reset() noexcept { state = {}; }
    };

    /** Clamps and designs this call's cutoff and Q into lane 0 and the next call's into lane 1,
        and runs lane 0; false (and nothing changed) for a non-finite cutoff or Q. */
    bool design (float cutoff, float q, float nextCutoff, float nextQ, int slope) noexcept;

    Kind kind;
    float sampleRate = 44100.0f;
    float maxCutoff = std::min (0.45f * 44100.0f, 20000.0f); // 0.45 x sample rate, at most 20 kHz
    std::array<StageLanes, 4> stages;
    int lane = 0; // the lane of the stages both cascades run
    // What the design in lane 1 was made for, while it waits for the next call.
    bool designedAhead = false;
    float aheadCutoff = 0.0f, aheadQ = 0.0f;
    int aheadSlope = 0;
    std::array<Cascade, 2> cascades;
    Smoother cutoffSmoother;
    Smoother qSmoother;
    float lastCutoff = 0.0f;
    float lastQ = 0.0f;
    // The slope setting rounded to its stage count, for the last value seen.
    CachedValue slopeIndex;
};

} // namespace qv
