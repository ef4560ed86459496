#include "CompressorModule.h"

#include "FastExp2.h"

#include "../../params/ParameterIds.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace qv
{

namespace
{
// The compressor's decibel rule (no silence floor).
float powerGain (float db) noexcept
{
    return std::pow (10.0f, 0.05f * db);
}
} // namespace

namespace
{
void storeThreshold (CompressorModule& m, float value)
{
    const float t = juce::jlimit (-60.0f, 0.0f, value);
    m.threshold = t;
    m.linearThreshold = std::pow (10.0f, 0.05f * t);
}

void storeRatio (CompressorModule& m, float value)
{
    const float r = juce::jlimit (1.0f, 20.0f, value);
    m.ratio = r;
    m.inverseRatio = 1.0f / r;
}

/** 20 log10 (x), with -100 for levels at or below 1e-10. */
float levelDb (float x) noexcept
{
    return x <= 1.0e-10f ? -100.0f : 20.0f * std::log10 (x);
}

/** levelDb through the polynomial logarithm, for finite levels; an infinite one stays infinite. */
float fastLevelDb (float x) noexcept
{
    if (x <= 1.0e-10f)
        return -100.0f;
    return x <= std::numeric_limits<float>::max() ? log2ToDb * fastLog2 (x) : x;
}

// The knee's top lies its width (2 dB) above the threshold: 10^(2 / 20).
constexpr float kneeTopOverThreshold = 1.2589254f;

// Under this the gain state is far below any reduction real material can ask for; holding it
// there keeps a wild input from leaving the compressor near silent for minutes.
constexpr float minGainState = 1.0e-6f;

constexpr float maxSignal = 1.0e30f;

/** The knee-rate search always visits the same midpoints for the same comparison outcomes:
    its tree of midpoints, built once, spares a square root on every step of every redesign.
    The search ends between two neighbours of the sorted guesses (the bounds included), and the
    bracket's index is the search's outcomes read as a binary number (1 = guess too low). */
class KneeSearchTree
{
public:
    static constexpr int steps = 15;
    static constexpr int brackets = 1 << steps;
    static constexpr float firstLower = 0.1f, firstUpper = 10000.0f, firstGuess = 5.0f;

    static const KneeSearchTree& get()
    {
        static const KneeSearchTree tree;
        return tree;
    }

    /** The guess at a node: the root is 0, a node's children are 2n + 1 (guess too high) and 2n + 2. */
    float guess (int node) const noexcept { return guesses[(size_t) node]; }

    /** The bracket's ends: edge (k) and edge (k + 1) for k in 0 .. brackets - 1. */
    float edge (int k) const noexcept { return edges[(size_t) k]; }

private:
    KneeSearchTree()
    {
        build (0, 0, firstLower, firstUpper, firstGuess);
        edges.front() = firstLower;
        edges.back() = firstUpper;
        std::copy (guesses.begin(), guesses.end(), edges.begin() + 1);
        std::sort (edges.begin() + 1, edges.end() - 1);
    }

    void build (int node, int depth, float lower, float upper, float h)
    {
        guesses[(size_t) node] = h;
        if (depth + 1 == steps)
            return;
        build (2 * node + 1, depth + 1, lower, h, std::sqrt (h * lower));
        build (2 * node + 2, depth + 1, h, upper, std::sqrt (upper * h));
    }

    std::array<float, brackets - 1> guesses {};
    std::array<float, brackets + 1> edges {};
};

/** Slope of the knee curve at its top G, in dB terms, for a knee rate h. */
float kneeSlopeAtTop (float T, float G, float h) noexcept
{
    return h * G / (fastExp ((G - T) * h) * (T * h + 1.0f) - 1.0f);
}

/** The full search: the index of the bracket it ends in. */
int searchKneeBracket (float T, float G, float inv) noexcept
{
    const auto& tree = KneeSearchTree::get();
    int node = 0, bracket = 0;
    for (int step = 0; step < KneeSearchTree::steps; ++step)
    {
        const bool tooHigh = inv > kneeSlopeAtTop (T, G, tree.guess (node));
        node = 2 * node + (tooHigh ? 1 : 2);
        bracket = 2 * bracket + (tooHigh ? 0 : 1);
    }
    return bracket;
}

/** The bracket the full search would end in, found from the last one: the search ends in the
    bracket whose lower end is not too high and whose upper end is (the slope falls as the rate
    grows; the search's own bounds count as not too high and too high). Steps of 1, 2, 4, ...
    away from the last bracket find two edges around it, a bisection between them the bracket,
    so a slow sweep costs two slopes a redesign and a fast one a few more instead of fifteen. */
int walkKneeBracket (int from, float T, float G, float inv) noexcept
{
    constexpr int last = KneeSearchTree::brackets;
    const auto& tree = KneeSearchTree::get();
    const auto tooHigh = [&] (int edge) {
        return edge >= last || (edge > 0 && inv > kneeSlopeAtTop (T, G, tree.edge (edge)));
    };
    int lower = from, upper = from + 1; // edges known (once tested) not too high and too high
    if (tooHigh (from))
    {
        upper = from;
        for (int step = 1;; step *= 2)
        {
            lower = std::max (0, from - step);
            if (! tooHigh (lower))
                break;
            upper = lower;
        }
    }
    else
    {
        for (int step = 1;; step *= 2)
        {
            upper = std::min (last, from + step);
            if (tooHigh (upper))
                break;
            lower = upper;
        }
    }
    while (upper - lower > 1)
    {
        const int middle = lower + (upper - lower) / 2;
        (tooHigh (middle) ? upper : lower) = middle;
    }
    return lower;
}
} // namespace

std::span<const SettingRow<CompressorModule>> CompressorModule::settingRows()
{
    static const SettingRow<CompressorModule> rows[] = {
        { ParamID::compressorThreshold, &CompressorModule::threshold, -60.0f, 0.0f, true, &storeThreshold },
        { ParamID::compressorThresholdRange, &CompressorModule::thresholdRange, -60.0f, 0.0f, false },
        { ParamID::compressorMix, &CompressorModule::mix, 0.0f, 100.0f, true },
        { ParamID::compressorMixRange, &CompressorModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::compressorRatio, &CompressorModule::ratio, 1.0f, 20.0f, false, &storeRatio },
        { ParamID::compressorRatioRange, &CompressorModule::ratioRange, 1.0f, 20.0f, false },
        { ParamID::compressorAttack, &CompressorModule::attack, 0.1f, 100.0f, false },
        { ParamID::compressorAttackRange, &CompressorModule::attackRange, 0.1f, 100.0f, false },
        { ParamID::compressorRelease, &CompressorModule::release, 1.0f, 1000.0f, false },
        { ParamID::compressorReleaseRange, &CompressorModule::releaseRange, 1.0f, 1000.0f, false },
        { ParamID::compressorInput, &CompressorModule::input, -24.0f, 24.0f, true },
        { ParamID::compressorInputRange, &CompressorModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::compressorOutput, &CompressorModule::output, -24.0f, 24.0f, true },
        { ParamID::compressorOutputRange, &CompressorModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void CompressorModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    prepared = sampleRate > 0.0f;
    KneeSearchTree::get(); // built here, not on the audio thread
    reset();
}

void CompressorModule::reset() noexcept
{
    if (sampleRate <= 0.0f)
        return;
    detectorLevel = { 1.0f, 1.0f };
    gainState = { 1.0f, 1.0f };
    attackPeak = { -1.0f, -1.0f };
    designedAttack = std::numeric_limits<float>::quiet_NaN();
    releaseStep.forget(); // the rate may have changed
    detectorRate = 1.0f / (sampleRate * 0.0025f);
    kneeBracket = -1;
    curveSpan = {};
    updateCoefficients (attack, ratio, threshold);
}

void CompressorModule::updateCoefficients (float attackMs, float newRatio, float thresholdDb) noexcept
{
    if (sampleRate <= 0.0f)
        return;
    updateAttackRate (attackMs);
    const float thresholdStart = threshold;
    if (curveIsFor (newRatio, thresholdDb, thresholdStart))
        return;
    useCurve (designCurve (newRatio, thresholdDb, thresholdStart));
}

void CompressorModule::updateAttackRate (float attackMs) noexcept
{
    // The attack time sets only its own rate; a sweep of it alone leaves the curve as it is.
    if (attackMs != designedAttack)
    {
        designedAttack = attackMs;
        attackRate = 1.0f / (sampleRate * attackMs * 0.001f);
    }
}

bool CompressorModule::curveIsFor (float newRatio, float thresholdDb, float thresholdStart) noexcept
{
    // The curve depends only on these values (and the rate, fixed since reset): while nothing
    // sweeps, a redesign would give the same numbers again.
    if (newRatio == designedRatio && thresholdDb == designedThreshold && thresholdStart == designedThresholdStart)
        return true;
    designedRatio = newRatio;
    designedThreshold = thresholdDb;
    designedThresholdStart = thresholdStart;
    return false;
}

CompressorModule::Curve CompressorModule::designCurve (float newRatio, float thresholdDb, float thresholdStart) noexcept
{
    Curve c;
    const float T = fastExp2 (dbToLog2 * thresholdDb);
    const float inv = 1.0f / newRatio;
    c.threshold = T;
    c.inverseRatio = inv;

    const float G = T * kneeTopOverThreshold;
    c.kneeTop = G;

    // Knee rate h: the slope of the knee curve at G, in dB terms, must meet the ratio.
    const int bracket = kneeBracket < 0 ? searchKneeBracket (T, G, inv) : walkKneeBracket (kneeBracket, T, G, inv);
    kneeBracket = bracket;
    const auto& tree = KneeSearchTree::get();
    const float h = std::sqrt (tree.edge (bracket + 1) * tree.edge (bracket));
    c.kneeRate = h;

    const float yTop = T + (1.0f - fastExp (-(G - T) * h)) / h;
    c.kneeOutputLevel = yTop <= 1.0e-10f ? -100.0f : log2ToDb * fastLog2 (yTop);

    // Above the knee the static gain is a power of the level: log2 v = upperOffset + upperSlope log2 u.
    c.upperOffset = dbToLog2 * (c.kneeOutputLevel - (thresholdStart + kneeWidth) * inv);
    c.upperSlope = inv - 1.0f;

    // A full-scale level lies above the knee unless the threshold is within the knee of 0 dB.
    c.makeup = G <= 1.0f ? fastExp2 (-0.6f * c.upperOffset)
                         : std::pow (1.0f / gainOnCurve (c, 1.0f, thresholdStart), 0.6f);
    return c;
}

void CompressorModule::useCurve (const Curve& c) noexcept
{
    curve = c;
    publishCurve();
}

void CompressorModule::publishCurve() noexcept
{
    const Curve& c = curve;
    curvePublished = true;
    linearThreshold = c.threshold;
    inverseRatio = c.inverseRatio;
    kneeTop = c.kneeTop;
    kneeRate = c.kneeRate;
    kneeOutputLevel = c.kneeOutputLevel;
    makeup = c.makeup;
}

float CompressorModule::gainOnCurve (const Curve& c, float level, float thresholdStart) const noexcept
{
    if (level < c.threshold)
        return level;
    if (level < c.kneeTop)
        return c.threshold + (1.0f - std::exp (-(level - c.threshold) * c.kneeRate)) / c.kneeRate;
    return std::pow (10.0f, 0.05f * (c.kneeOutputLevel + (levelDb (level) - thresholdStart - kneeWidth) * c.inverseRatio));
}

float CompressorModule::computeGainReduction (float level) const noexcept
{
    return gainOnCurve (curve, level, threshold);
}

inline void CompressorModule::followCurve (float p, float newRatio, float thresholdDb, const FramePosition& frame,
                                           int mode, const SettingValues& values) noexcept
{
    const float thresholdStart = values.threshold;
    if (curveIsFor (newRatio, thresholdDb, thresholdStart))
        return;

    // The curve is a smooth function of the sweep position while the settings stay: designed at
    // positions some frames apart and interpolated between them. A position outside the span
    // (a slice wrap, a new capture) or a moved setting designs afresh there.
    auto& s = curveSpan;
    const bool sameSettings = s.thresholdStart == thresholdStart && s.thresholdEnd == values.thresholdRange
                              && s.ratioStart == values.ratio && s.ratioEnd == values.ratioRange;
    if (! sameSettings || ! (p >= s.from && p <= s.to))
        newCurveSpan (p, newRatio, thresholdDb, frame, mode, values, sameSettings);
    // Published once the frame or run is through: only the per-sample work reads it before.
    curve = interpolate (s.fromCurve, s.toCurve, (p - s.from) * s.reciprocalSpan);
    curvePublished = false;
}

void CompressorModule::newCurveSpan (float p, float newRatio, float thresholdDb, const FramePosition& frame, int mode,
                                     const SettingValues& values, bool sameSettings) noexcept
{
    const float thresholdStart = values.threshold;
    const float thresholdEnd = values.thresholdRange, ratioStart = values.ratio, ratioEnd = values.ratioRange;
    auto& s = curveSpan;
    s.thresholdStart = thresholdStart;
    s.thresholdEnd = thresholdEnd;
    s.ratioStart = ratioStart;
    s.ratioEnd = ratioEnd;
    const float next = getProgress (mode, frame.slicePos + curveSpanFrames, frame.sliceLength,
                                    frame.refreshPos + curveSpanFrames, frame.refreshPeriod);
    // Going on from the last span's end keeps its design.
    if (sameSettings && p > s.to && p <= s.to + (s.to - s.from) && s.to > s.from)
    {
        s.fromCurve = s.toCurve;
        s.from = s.to;
    }
    else
    {
        s.fromCurve = designCurve (newRatio, thresholdDb, thresholdStart);
        s.from = p;
    }
    s.to = std::max (next, p);
    const Sweep end { s.to };
    s.toCurve = s.to > s.from ? designCurve (end (ratioStart, ratioEnd), end (thresholdStart, thresholdEnd), thresholdStart)
                              : s.fromCurve;
    s.reciprocalSpan = s.to > s.from ? 1.0f / (s.to - s.from) : 0.0f;
}

CompressorModule::Curve CompressorModule::interpolate (const Curve& a, const Curve& b, float w) noexcept
{
    const auto at = [w] (float x, float y) { return x + (y - x) * w; };
    return { at (a.threshold, b.threshold),     at (a.kneeTop, b.kneeTop),         at (a.kneeRate, b.kneeRate),
             at (a.kneeOutputLevel, b.kneeOutputLevel), at (a.inverseRatio, b.inverseRatio),
             at (a.upperOffset, b.upperOffset), at (a.upperSlope, b.upperSlope), at (a.makeup, b.makeup) };
}

CompressorModule::SettingValues CompressorModule::readSettings() const noexcept
{
    return { threshold, thresholdRange, mix, mixRange, ratio, ratioRange, attack, attackRange,
             release,   releaseRange,   input, inputRange, output, outputRange };
}

void CompressorModule::settleFrame (const SettingValues& values, const FramePosition& frame, int mode) noexcept
{
    const float progress = frame.progress (mode);
    const Sweep sw { progress };
    auto& f = frameSettings;
    f.progress = progress;
    f.mode = mode;
    f.inputGain = inputGain.map (sw (values.input, values.inputRange), powerGain);
    f.outputGain = outputGain.map (sw (values.output, values.outputRange), powerGain);
    f.mix = sw (values.mix, values.mixRange);
    f.weight = f.mix / 100.0f;
    f.release = sw (values.release, values.releaseRange);
    if (f.mix >= 0.001f && sampleRate > 0.0f)
    {
        updateAttackRate (sw (values.attack, values.attackRange));
        followCurve (progress, sw (values.ratio, values.ratioRange), sw (values.threshold, values.thresholdRange), frame,
                     mode, values);
    }
}

const CompressorModule::FrameSettings& CompressorModule::settingsFor (bool firstChannel, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    const float progress = frame.progress (mode);
    auto& f = frameSettings;
    if (firstChannel || progress != f.progress || mode != f.mode)
        settleFrame (readSettings(), frame, mode);
    if (! curvePublished)
        publishCurve();
    return f;
}

struct CompressorModule::RunPlan
{
    // Room for a spare frame or two, so the frames can go two and four at a time.
    static constexpr int frameSize = maxPlanFrames + 4, sampleSize = 2 * frameSize;
    int frames = 0;
    bool steadyAttack = false; // every frame's attack rate the same
    // Per frame.
    alignas (16) float inputGain[frameSize], outputGain[frameSize], weight[frameSize], makeup[frameSize];
    alignas (16) float threshold[frameSize], kneeTop[frameSize], kneeRate[frameSize], upperOffset[frameSize],
        upperSlope[frameSize];
    alignas (16) float attackRate[frameSize], releaseStep[frameSize];
    alignas (16) std::int32_t compressing[frameSize]; // all bits set where the mix is on
    // Per sample, two to a frame: the input (then the output), the input-gained sample, the static
    // gain, the detector's recovery step and the gain state.
    alignas (16) float x[sampleSize], g[sampleSize], v[sampleSize], b[sampleSize], s[sampleSize];

    /** Frame k's curve coefficients. */
    void takeCurve (int k, const Curve& c) noexcept
    {
        makeup[k] = c.makeup;
        threshold[k] = c.threshold;
        kneeTop[k] = c.kneeTop;
        kneeRate[k] = c.kneeRate;
        upperOffset[k] = c.upperOffset;
        upperSlope[k] = c.upperSlope;
    }

    /** Copies the last frame into the spare one, when the count is odd. */
    void padToPairs() noexcept
    {
        if (frames % 2 == 0)
            return;
        const int from = frames - 1, to = frames;
        for (auto* a : { inputGain, outputGain, weight, makeup, threshold, kneeTop, kneeRate, upperOffset, upperSlope,
                         attackRate, releaseStep })
            a[to] = a[from];
        x[2 * to] = x[2 * from];
        x[2 * to + 1] = x[2 * from + 1];
        compressing[to] = 0;
    }
};

namespace
{
/** The release's step for release times in ms: 5 dB of the gain state per release time. */
FloatLanes releaseStepOf (FloatLanes ms, float sampleRate) noexcept
{
    return fastExp2 (dbToLog2 * 5.0f / (ms * sampleRate * 0.001f));
}
} // namespace

void CompressorModule::planRun (RunPlan& plan, std::span<const FramePosition> positions, int mode, const SettingValues& values) noexcept
{
    using namespace lanes;
    const int n = plan.frames, quads = (n + 3) / 4 * 4;
    alignas (16) float progress[RunPlan::frameSize], inputDb[RunPlan::frameSize], outputDb[RunPlan::frameSize],
        mixes[RunPlan::frameSize], releases[RunPlan::frameSize], attacks[RunPlan::frameSize], ratios[RunPlan::frameSize],
        thresholds[RunPlan::frameSize];
    for (int k = 0; k < quads; ++k)
        progress[k] = positions[(size_t) std::min (k, n - 1)].progress (mode);

    // The sweeps, four frames at a time: Sweep's operations lane by lane.
    const auto sweep = [&] (float start, float end, float* out) {
        const bool sweeps = ! (std::abs (end - start) < 0.001f);
        for (int k = 0; k < quads; k += 4)
        {
            FloatLanes p;
            std::memcpy (&p, progress + k, sizeof (p));
            const FloatLanes value = sweeps ? start + (end - start) * p : splat (start);
            std::memcpy (out + k, &value, sizeof (value));
        }
    };
    sweep (values.input, values.inputRange, inputDb);
    sweep (values.output, values.outputRange, outputDb);
    sweep (values.mix, values.mixRange, mixes);
    sweep (values.release, values.releaseRange, releases);
    sweep (values.attack, values.attackRange, attacks);
    sweep (values.ratio, values.ratioRange, ratios);
    sweep (values.threshold, values.thresholdRange, thresholds);

    // A release time that stands still keeps its step from run to run.
    const bool steadyRelease = std::abs (values.releaseRange - values.release) < 0.001f;
    const FloatLanes steadyReleaseStep = splat (
        steadyRelease ? releaseStep.map (values.release, [this] (float ms) { return releaseStepOf (splat (ms), sampleRate)[0]; })
                      : 0.0f);
    plan.steadyAttack = std::abs (values.attackRange - values.attack) < 0.001f;
    for (int k = 0; k < quads; k += 4)
    {
        FloatLanes mix, release, attack;
        std::memcpy (&mix, mixes + k, sizeof (mix));
        std::memcpy (&release, releases + k, sizeof (release));
        std::memcpy (&attack, attacks + k, sizeof (attack));
        const FloatLanes weight = mix / 100.0f;
        const FloatLanes step = steadyRelease ? steadyReleaseStep : releaseStepOf (release, sampleRate);
        const FloatLanes rate = 1.0f / (sampleRate * attack * 0.001f);
        const LaneMask on = mix >= 0.001f;
        std::memcpy (plan.weight + k, &weight, sizeof (weight));
        std::memcpy (plan.releaseStep + k, &step, sizeof (step));
        std::memcpy (plan.attackRate + k, &rate, sizeof (rate));
        std::memcpy (plan.compressing + k, &on, sizeof (on));
    }

    // The gains and the curve, frame by frame: each remembers its last design.
    int lastOn = -1;
    for (int k = 0; k < n; ++k)
    {
        plan.inputGain[k] = inputGain.map (inputDb[k], powerGain);
        plan.outputGain[k] = outputGain.map (outputDb[k], powerGain);
        if (plan.compressing[k] != 0)
        {
            lastOn = k;
            followCurve (progress[k], ratios[k], thresholds[k], positions[(size_t) k], mode, values);
        }
        plan.takeCurve (k, curve);
    }
    if (lastOn >= 0)
    {
        designedAttack = attacks[lastOn];
        attackRate = plan.attackRate[lastOn];
    }

    auto& f = frameSettings;
    f.progress = progress[n - 1];
    f.mode = mode;
    f.inputGain = plan.inputGain[n - 1];
    f.outputGain = plan.outputGain[n - 1];
    f.mix = mixes[n - 1];
    f.weight = plan.weight[n - 1];
    f.release = releases[n - 1];
}

namespace
{
using namespace lanes;

FloatLanes loadLanes (const float* p) noexcept
{
    FloatLanes v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

void storeLanes (float* p, FloatLanes v) noexcept { std::memcpy (p, &v, sizeof (v)); }

/** A frame's two channels from a per-sample array, repeated in the spare lanes. */
FloatLanes loadPair (const float* p) noexcept { return leftRight (p[0], p[1]); }

/** Two frames' values, each in its two channels' lanes. */
FloatLanes loadFrames (const float* p) noexcept { return FloatLanes { p[0], p[0], p[1], p[1] }; }

LaneMask loadFrames (const std::int32_t* p) noexcept { return LaneMask { p[0], p[0], p[1], p[1] }; }

void storePair (float* p, FloatLanes v) noexcept
{
    p[0] = v[0];
    p[1] = v[1];
}

FloatLanes sqrtLanes (FloatLanes x) noexcept
{
#if defined(__SSE2__)
    return (FloatLanes) _mm_sqrt_ps ((__m128) x);
#else
    return FloatLanes { std::sqrt (x[0]), std::sqrt (x[1]), std::sqrt (x[2]), std::sqrt (x[3]) };
#endif
}

/** levelDb through the polynomial logarithm, lane by lane, as fastLevelDb. */
FloatLanes fastLevelDb (FloatLanes x) noexcept
{
    const FloatLanes finite = select (x <= std::numeric_limits<float>::max(), log2ToDb * fastLog2 (x), x);
    return select (x <= 1.0e-10f, splat (-100.0f), finite);
}

// The gain smoother works in the arcsine domain of levels 0..1: these two short polynomials
// (within 2.5e-7 of the exact values) stand in for the library's general asin and sin.

/** asin (x) x 2 / pi for x in 0..1: odd series on the lower half, half-angle form above it. */
FloatLanes arcsineFraction (FloatLanes x) noexcept
{
    const auto upper = x > 0.5f;
    const FloatLanes z = select (upper, 0.5f * (1.0f - x), x * x);
    const FloatLanes r = select (upper, sqrtLanes (z), x);
    const FloatLanes z2 = z * z;
    const FloatLanes series = (1.6666752e-1f + 7.4953003e-2f * z) + z2 * ((4.5470026e-2f + 2.4181311e-2f * z) + 4.2163199e-2f * z2);
    const FloatLanes p = series * (z * r) + r;
    return select (upper, 1.5707964f - 2.0f * p, p) * 0.63661975f;
}

/** sin (s x pi / 2) for s in 0..1 (Taylor series to the 11th power). */
FloatLanes quarterSine (FloatLanes s) noexcept
{
    const FloatLanes x = 1.5707964f * s;
    const FloatLanes x2 = x * x;
    const FloatLanes x4 = x2 * x2;
    return x
           * ((1.0f - 1.6666667e-1f * x2)
              + x4 * ((8.3333333e-3f - 1.9841270e-4f * x2) + x4 * (2.7557319e-6f - 2.5052108e-8f * x2)));
}

/** a < b ? a : b lane by lane, in one instruction where there is one. */
FloatLanes lessOf (FloatLanes a, FloatLanes b) noexcept
{
#if defined(__SSE2__)
    return (FloatLanes) _mm_min_ps ((__m128) a, (__m128) b);
#else
    return select (a < b, a, b);
#endif
}

/** a > b ? a : b lane by lane, in one instruction where there is one. */
FloatLanes greaterOf (FloatLanes a, FloatLanes b) noexcept
{
#if defined(__SSE2__)
    return (FloatLanes) _mm_max_ps ((__m128) a, (__m128) b);
#else
    return select (a > b, a, b);
#endif
}

} // namespace

namespace
{
/** The coefficients the static gain of a sample asks, in its lane. */
struct CurveLanes
{
    FloatLanes inputGain, threshold, kneeTop, kneeRate, upperOffset, upperSlope;
};

/** A sample's input-gained value, its static gain and the step by which the detector would recover towards it. */
struct StaticGain
{
    FloatLanes g, v, b;
};

/** The static gain: 1 under the threshold (or for levels under 0.0001), the knee's curve within
    the knee, a power of the level above it. */
[[gnu::always_inline]] inline StaticGain staticGain (FloatLanes x, const CurveLanes& c, float detectorRate) noexcept
{
    // A non-finite input carries no level the detector could use, a near-overflow one would overflow the output gain.
    const FloatLanes g = limit (-maxSignal, maxSignal, lanes::sanitise (c.inputGain * x));
    const FloatLanes u = lanes::abs (g);
    const auto under = (u < 0.0001f) | (u < c.threshold);
    const auto upper = ~under & ~(u < c.kneeTop);

    FloatLanes v = splat (1.0f), vDb {};
    // Within the knee the gain's level is its logarithm's (so also above it, should the power's not be a number).
    auto inKnee = ~under & ~upper;
    if ((upper[0] | upper[1] | upper[2] | upper[3]) != 0)
    {
        const FloatLanes log2v = c.upperOffset + c.upperSlope * fastLog2 (u);
        const FloatLanes vUpper = fastExp2 (log2v);
        const FloatLanes dbUpper = select (vUpper <= 1.0e-10f, splat (-100.0f), log2v * log2ToDb);
        v = select (upper, vUpper, v);
        vDb = select (upper, dbUpper, vDb);
        inKnee |= upper & (dbUpper != dbUpper);
    }
    if ((inKnee[0] | inKnee[1] | inKnee[2] | inKnee[3]) != 0)
    {
        const FloatLanes y = c.threshold + (1.0f - fastExp (-(u - c.threshold) * c.kneeRate)) / c.kneeRate;
        v = select (upper | under, v, y / u);
        vDb = select (inKnee, fastLevelDb (v), vDb);
    }

    // The detector recovers at a rate that grows with the depth of the reduction (at least 2 dB).
    const FloatLanes minusDb = -vDb;
    const FloatLanes r = select (2.0f < minusDb, minusDb, splat (2.0f)) * detectorRate * dbToLog2;
    // The step is small at audio rates: the full power only where the rate makes it large.
    const auto large = r >= 0.5f;
    FloatLanes step = fastExp2Near0 (r);
    if ((large[0] | large[1] | large[2] | large[3]) != 0)
        step = select (large, fastExp2 (r), step);
    return { g, v, step - 1.0f };
}

/** The detector falls to the static gain at once and recovers towards it by the step. */
FloatLanes detectorStep (FloatLanes d, FloatLanes v, FloatLanes b) noexcept
{
    d = d + (v - d) * select (v > d, b, splat (1.0f));
    // Capped at 1. v and the step are finite and v > d where the step applies, so d stays
    // within 0..1: no value to sanitise.
    return lessOf (d, splat (1.0f));
}

/** The attack's step factor for attack rates and log2 of its base. */
FloatLanes attackStepOf (FloatLanes rate, FloatLanes base) noexcept
{
    return 1.0f - fastExp2 (rate * base);
}

/** The gain state and what its attack remembers, both channels in lanes 0 and 1 (repeated in 2 and 3). */
struct GainFollower
{
    FloatLanes s, peak, peakAt, base;

    /** One frame towards the target: multiplicative release, attack by a fraction that grows with
        the largest overshoot since the last release. True when the attack's base changed. */
    bool follow (FloatLanes target, FloatLanes attackStep, float attackRate, float releaseStep) noexcept
    {
        bool newBase = false;
        const auto releasing = s < target; // under 0 dB: the gain state lies below the target
        // The overshoot in dB is needed only when it may pass the peak held so far. The gain state
        // over the target against the held level, without the division: the two comparisons differ
        // only within a rounding of the held level, which lies far enough under the peak that no
        // quotient there makes a new one.
        const auto mayPeak = ~releasing & ((peak == -1.0f) | (s > peakAt * target));
        if ((mayPeak[0] | mayPeak[1]) != 0)
            for (int c = 0; c < 2; ++c)
                if (mayPeak[c] != 0)
                {
                    const float p = CompressorModule::sanitize (qv::fastLevelDb (s[c] / target[c]), 1.0f);
                    if (peak[c] == -1.0f || p > peak[c])
                    {
                        peak[c] = p;
                        // Just under the peak's level (by far more than the rounding of a level in dB), so a
                        // quotient at or below it cannot make a higher peak.
                        peakAt[c] = fastExp2 (p * dbToLog2) * 0.9999f;
                        base[c] = base[c + 2] = fastLog2 (0.25f / std::max (0.5f, p));
                        newBase = true;
                    }
                }
        if (newBase)
            attackStep = attackStepOf (splat (attackRate), base);
        peak = select (releasing, splat (-1.0f), peak);
        // Both steps' outcomes, then the one that applies: the comparison waits on no step.
        const auto stepped = [this, target] (FloatLanes q) {
            return select (q < 1.0f, s + (target - s) * q, lessOf (s * q, splat (1.0f)));
        };
        s = select (releasing, stepped (splat (releaseStep)), stepped (attackStep));
        // Held within minGainState .. 1; the target and steps are finite, so s is (no value to sanitise).
        s = greaterOf (lessOf (s, splat (1.0f)), splat (minGainState));
        return newBase;
    }
};

/** The output: the dry part keeps the input gain, the makeup applies to the compressed part only. */
FloatLanes mixOut (FloatLanes g, FloatLanes outputGain, FloatLanes weight, FloatLanes makeup, FloatLanes s) noexcept
{
    return outputGain * g * ((1.0f - weight) + weight * makeup * quarterSine (s));
}
} // namespace

void CompressorModule::compressPlan (RunPlan& plan, int first, int end) noexcept
{
    plan.padToPairs();
    const int samples = 2 * plan.frames + 2 * (plan.frames % 2);
    using namespace lanes;

    for (int j = 0; j < samples; j += 4)
    {
        const int k = j / 2;
        const CurveLanes c { loadFrames (plan.inputGain + k), loadFrames (plan.threshold + k),  loadFrames (plan.kneeTop + k),
                             loadFrames (plan.kneeRate + k),  loadFrames (plan.upperOffset + k), loadFrames (plan.upperSlope + k) };
        const auto sg = staticGain (loadLanes (plan.x + j), c, detectorRate);
        storeLanes (plan.g + j, sg.g);
        storeLanes (plan.v + j, sg.v);
        storeLanes (plan.b + j, sg.b);
    }

    // Frame by frame, the two chains that feed back: the detector, and the gain state that follows
    // the detector's target. Two frames a step, so the target's arcsine and the attack's power
    // take both frames' channels in their four lanes.
    FloatLanes d = leftRight (detectorLevel[0], detectorLevel[1]);
    GainFollower gain { leftRight (gainState[0], gainState[1]), leftRight (attackPeak[0], attackPeak[1]),
                        leftRight (peakLevel[0], peakLevel[1]), leftRight (attackBase[0], attackBase[1]) };
    const auto detect = [&plan, &d] (int k) {
        if (plan.compressing[k] != 0)
            d = detectorStep (d, loadPair (plan.v + 2 * k), loadPair (plan.b + 2 * k));
        return d;
    };
    const auto attackSteps = [&plan, &gain] (int k) {
        const float now = plan.attackRate[k], next = plan.attackRate[k + 1];
        return attackStepOf (FloatLanes { now, now, next, next }, gain.base);
    };
    const auto follow = [&plan, &gain] (int k, FloatLanes target, FloatLanes attackStep) {
        const bool newBase = plan.compressing[k] != 0 && gain.follow (target, attackStep, plan.attackRate[k], plan.releaseStep[k]);
        storePair (plan.s + 2 * k, gain.s);
        return newBase;
    };
    // While the attack time stands still, its steps change only with a new peak.
    FloatLanes steadySteps = attackSteps (0);
    for (int k = 0; k < samples / 2; k += 2)
    {
        const FloatLanes now = detect (k);
        const FloatLanes targets = arcsineFraction (__builtin_shufflevector (now, detect (k + 1), 0, 1, 4, 5));
        FloatLanes steps = plan.steadyAttack ? steadySteps : attackSteps (k);
        bool newBase = follow (k, targets, steps);
        if (newBase)
            steps = attackSteps (k);
        newBase |= follow (k + 1, __builtin_shufflevector (targets, targets, 2, 3, 2, 3),
                           __builtin_shufflevector (steps, steps, 2, 3, 2, 3));
        if (newBase && plan.steadyAttack)
            steadySteps = attackSteps (k);
    }
    keepState (d, gain, first, end);

    for (int j = 0; j < samples; j += 4)
    {
        const int k = j / 2;
        const FloatLanes g = loadLanes (plan.g + j), outputGain = loadFrames (plan.outputGain + k);
        const FloatLanes wet = mixOut (g, outputGain, loadFrames (plan.weight + k), loadFrames (plan.makeup + k), loadLanes (plan.s + j));
        storeLanes (plan.x + j, select (loadFrames (plan.compressing + k), wet, g * outputGain));
    }
}

template <typename Lanes, typename Follower>
void CompressorModule::keepState (Lanes d, const Follower& gain, int first, int end) noexcept
{
    // Channel by channel (a loop over a variable range would copy through memcpy).
    const auto keep = [&] (int c) {
        detectorLevel[(size_t) c] = d[c];
        gainState[(size_t) c] = gain.s[c];
        attackPeak[(size_t) c] = gain.peak[c];
        peakLevel[(size_t) c] = gain.peakAt[c];
        attackBase[(size_t) c] = gain.base[c];
    };
    if (first == 0)
        keep (0);
    if (first <= 1 && end > 1)
        keep (1);
}

void CompressorModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int end = std::min (io.end, 2);
    if (followMode == followInactive || ! prepared || io.first >= end)
        return;

    const auto& f = settingsFor (io.first == 0, frame);
    if (f.mix < 0.001f)
    {
        for (int ch = io.first; ch < end; ++ch)
            io.x[ch] = juce::jlimit (-maxSignal, maxSignal, sanitise (f.inputGain * io.x[ch])) * f.outputGain;
        return;
    }

    // The run's stages for this one frame, in lanes without the run's arrays.
    using namespace lanes;
    const FloatLanes x { io.first == 0 ? io.x[0] : 0.0f, io.first <= 1 && end > 1 ? io.x[1] : 0.0f, 0.0f, 0.0f };
    const CurveLanes c { splat (f.inputGain), splat (curve.threshold),   splat (curve.kneeTop),
                         splat (curve.kneeRate), splat (curve.upperOffset), splat (curve.upperSlope) };
    const auto sg = staticGain (x, c, detectorRate);
    const FloatLanes d = detectorStep (leftRight (detectorLevel[0], detectorLevel[1]), sg.v, sg.b);
    GainFollower gain { leftRight (gainState[0], gainState[1]), leftRight (attackPeak[0], attackPeak[1]),
                        leftRight (peakLevel[0], peakLevel[1]), leftRight (attackBase[0], attackBase[1]) };
    const float release = releaseStep.map (f.release, [this] (float ms) { return releaseStepOf (splat (ms), sampleRate)[0]; });
    gain.follow (arcsineFraction (d), attackStepOf (splat (attackRate), gain.base), attackRate, release);
    keepState (d, gain, io.first, end);
    const FloatLanes y = mixOut (sg.g, splat (f.outputGain), splat (f.weight), splat (curve.makeup), gain.s);
    if (io.first == 0)
        io.x[0] = y[0];
    if (io.first <= 1 && end > 1)
        io.x[1] = y[1];
}

void CompressorModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept
{
    const int mode = followMode;
    const int end = std::min (channels, 2);
    if (mode == followInactive || ! prepared || end <= 0 || frames.empty())
        return;

    const SettingValues values = readSettings();
    RunPlan plan;
    for (size_t start = 0; start < frames.size(); start += maxPlanFrames)
    {
        plan.frames = (int) std::min<size_t> (maxPlanFrames, frames.size() - start);
        planRun (plan, positions.subspan (start, (size_t) plan.frames), mode, values);
        for (int k = 0; k < plan.frames; ++k)
        {
            plan.x[2 * k] = frames[start + (size_t) k][0];
            plan.x[2 * k + 1] = end > 1 ? frames[start + (size_t) k][1] : 0.0f;
        }
        compressPlan (plan, 0, end);
        for (int k = 0; k < plan.frames; ++k)
            for (int ch = 0; ch < end; ++ch)
                frames[start + (size_t) k][ch] = plan.x[2 * k + ch];
    }
    if (! curvePublished)
        publishCurve();
}

} // namespace qv
