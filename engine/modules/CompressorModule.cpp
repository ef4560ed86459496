#include "CompressorModule.h"

#include "FastExp2.h"

#include "../../params/ParameterIds.h"

#include <algorithm>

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

// The gain smoother works in the arcsine domain of levels 0..1: these two short polynomials
// (within 2.5e-7 of the exact values) stand in for the library's general asin and sin.

/** asin (x) x 2 / pi for x in 0..1: odd series on the lower half, half-angle form above it. */
float arcsineFraction (float x) noexcept
{
    const bool upper = x > 0.5f;
    const float z = upper ? 0.5f * (1.0f - x) : x * x;
    const float r = upper ? std::sqrt (z) : x;
    const float z2 = z * z;
    const float series = (1.6666752e-1f + 7.4953003e-2f * z) + z2 * ((4.5470026e-2f + 2.4181311e-2f * z) + 4.2163199e-2f * z2);
    const float p = series * (z * r) + r;
    return (upper ? 1.5707964f - 2.0f * p : p) * 0.63661975f;
}

/** sin (s x pi / 2) for s in 0..1 (Taylor series to the 11th power). */
float quarterSine (float s) noexcept
{
    const float x = 1.5707964f * s;
    const float x2 = x * x;
    const float x4 = x2 * x2;
    return x
           * ((1.0f - 1.6666667e-1f * x2)
              + x4 * ((8.3333333e-3f - 1.9841270e-4f * x2) + x4 * (2.7557319e-6f - 2.5052108e-8f * x2)));
}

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
    attackStep = {};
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

void CompressorModule::followCurve (const Sweep& sw, const FramePosition& frame, int mode) noexcept
{
    const float thresholdStart = threshold;
    const float thresholdEnd = thresholdRange, ratioStart = ratio, ratioEnd = ratioRange;
    const float newRatio = sw (ratioStart, ratioEnd), thresholdDb = sw (thresholdStart, thresholdEnd);
    if (curveIsFor (newRatio, thresholdDb, thresholdStart))
        return;

    // The curve is a smooth function of the sweep position while the settings stay: designed at
    // positions some frames apart and interpolated between them. A position outside the span
    // (a slice wrap, a new capture) or a moved setting designs afresh there.
    auto& s = curveSpan;
    const bool sameSettings = s.thresholdStart == thresholdStart && s.thresholdEnd == thresholdEnd
                              && s.ratioStart == ratioStart && s.ratioEnd == ratioEnd;
    const float p = sw.progress;
    if (! sameSettings || ! (p >= s.from && p <= s.to))
    {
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
    useCurve (interpolate (s.fromCurve, s.toCurve, (p - s.from) * s.reciprocalSpan));
}

CompressorModule::Curve CompressorModule::interpolate (const Curve& a, const Curve& b, float w) noexcept
{
    const auto at = [w] (float x, float y) { return x + (y - x) * w; };
    return { at (a.threshold, b.threshold),     at (a.kneeTop, b.kneeTop),         at (a.kneeRate, b.kneeRate),
             at (a.kneeOutputLevel, b.kneeOutputLevel), at (a.inverseRatio, b.inverseRatio),
             at (a.upperOffset, b.upperOffset), at (a.upperSlope, b.upperSlope), at (a.makeup, b.makeup) };
}

const CompressorModule::FrameSettings& CompressorModule::settingsFor (bool firstChannel, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    const float progress = frame.progress (mode);
    auto& f = frameSettings;
    if (firstChannel || progress != f.progress || mode != f.mode)
    {
        const Sweep sw { progress };
        f.progress = progress;
        f.mode = mode;
        f.inputGain = inputGain.map (sw (input, inputRange), powerGain);
        f.outputGain = outputGain.map (sw (output, outputRange), powerGain);
        f.mix = sw (mix, mixRange);
        f.weight = f.mix / 100.0f;
        f.release = sw (release, releaseRange);
        if (f.mix >= 0.001f && sampleRate > 0.0f)
        {
            updateAttackRate (sw (attack, attackRange));
            followCurve (sw, frame, mode);
        }
    }
    return f;
}

float CompressorModule::inputSample (const FrameSettings& f, float x) noexcept
{
    return juce::jlimit (-maxSignal, maxSignal, sanitise (f.inputGain * x));
}

void CompressorModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    if (followMode == followInactive || ! prepared || io.first >= io.end)
        return;

    const auto& f = settingsFor (io.first == 0, frame);
    if (f.mix < 0.001f)
    {
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = inputSample (f, io.x[ch]) * f.outputGain;
        return;
    }

    if (io.end - io.first == 2)
        compress<2> (io.x, io.first, f);
    else
        compress<1> (io.x, io.first, f);
}

template <int count>
void CompressorModule::compress (float* x, int first, const FrameSettings& f) noexcept
{
    std::array<float, count> g, u, v, db;
    std::array<size_t, count> c;
    for (int i = 0; i < count; ++i)
    {
        g[i] = inputSample (f, x[first + i]);
        u[i] = std::abs (g[i]);
        c[i] = (size_t) juce::jlimit (0, 1, first + i);
    }

    // The static gain: 1 under the threshold (or for levels under 0.0001), the knee's curve
    // within the knee, a power of the level above it.
    std::array<bool, count> under, upper;
    std::array<float, count> log2u;
    for (int i = 0; i < count; ++i)
    {
        under[i] = u[i] < 0.0001f || u[i] < curve.threshold;
        upper[i] = ! under[i] && ! (u[i] < curve.kneeTop);
        if (upper[i])
            log2u[i] = fastLog2 (u[i]);
    }
    for (int i = 0; i < count; ++i)
    {
        if (upper[i])
        {
            const float log2v = curve.upperOffset + curve.upperSlope * log2u[i];
            v[i] = fastExp2 (log2v);
            db[i] = v[i] <= 1.0e-10f ? -100.0f : log2v * log2ToDb;
        }
        else if (under[i])
        {
            v[i] = 1.0f;
            db[i] = 0.0f;
        }
        else
        {
            const float y = curve.threshold + (1.0f - fastExp (-(u[i] - curve.threshold) * curve.kneeRate)) / curve.kneeRate;
            v[i] = y / u[i];
            db[i] = std::numeric_limits<float>::quiet_NaN();
        }
    }

    // The detector falls to the static gain at once and recovers at a rate that grows with the
    // depth of the reduction.
    std::array<float, count> target;
    for (int i = 0; i < count; ++i)
    {
        float d = detectorLevel[c[i]];
        float b = 1.0f;
        if (v[i] > d)
        {
            const float vDb = std::isnan (db[i]) ? fastLevelDb (v[i]) : db[i];
            const float y = std::max (2.0f, -vDb) * detectorRate * dbToLog2;
            b = (y < 0.5f ? fastExp2Near0 (y) : fastExp2 (y)) - 1.0f;
        }
        d = std::min (1.0f, d + (v[i] - d) * b);
        d = sanitize (d, 1.0f);
        detectorLevel[c[i]] = d;
        target[i] = arcsineFraction (d);
    }

    for (int i = 0; i < count; ++i)
    {
        const auto ci = c[i];
        float q;
        if (gainState[ci] < target[i]) // under 0 dB: the gain state lies below the target
        {
            attackPeak[ci] = -1.0f;
            // 5 dB of the gain state per release time.
            q = releaseStep.map (f.release,
                                 [this] (float ms) { return fastExp2 (dbToLog2 * 5.0f / (ms * sampleRate * 0.001f)); });
        }
        else
        {
            const float quotient = gainState[ci] / target[i];
            // The overshoot in dB is needed only when it may pass the peak held so far.
            if (attackPeak[ci] == -1.0f || quotient > peakLevel[ci])
            {
                const float p = sanitize (fastLevelDb (quotient), 1.0f);
                if (attackPeak[ci] == -1.0f || p > attackPeak[ci])
                {
                    attackPeak[ci] = p;
                    // Just under the peak's level (by far more than the rounding of a level in dB), so a
                    // quotient at or below it cannot make a higher peak.
                    peakLevel[ci] = fastExp2 (p * dbToLog2) * 0.9999f;
                    attackBase[ci] = fastLog2 (0.25f / std::max (0.5f, p));
                }
            }
            // The base changes only with a new peak, the attack rate only while it sweeps.
            auto& step = attackStep[ci];
            if (attackRate != step.rate || attackBase[ci] != step.base)
                step = { attackRate, attackBase[ci], 1.0f - fastExp2 (attackRate * attackBase[ci]) };
            q = step.step;
        }

        float s = gainState[ci];
        if (q < 1.0f)
            s = s + (target[i] - s) * q;
        else
            s = std::min (1.0f, s * q);
        gainState[ci] = juce::jlimit (minGainState, 1.0f, sanitize (s, 1.0f));
    }

    for (int i = 0; i < count; ++i)
        x[first + i] = f.outputGain * g[i] * ((1.0f - f.weight) + f.weight * curve.makeup * quarterSine (gainState[c[i]]));
}

} // namespace qv
