#include "DeesserModule.h"

#include "FastExp2.h"

#include <cstring>
#include <type_traits>

#include "../../params/ParameterIds.h"

namespace qv
{

namespace
{
constexpr float maxSignal = 1.0e30f;

/** tan x for 0 <= x <= 0.45 pi, the crossover's range, as the [9/8] Pade approximant (Lambert's
    continued fraction cut after 17), numerator and denominator apart: within 2e-13 of the
    library's tan there, at a fraction of the cost. */
template <typename D>
struct TangentParts
{
    D num, den;
};

/** For a double or for double lanes (several cutoffs at once, the same numbers lane by lane). */
template <typename D>
TangentParts<D> tanBelowNyquist (D x) noexcept
{
    // Estrin's scheme rather than Horner's: the design sits on every sample's critical path.
    const D q = x * x, q2 = q * q;
    return { x * ((34459425.0 - 4729725.0 * q) + q2 * ((135135.0 - 990.0 * q) + q2)),
             (34459425.0 - 16216200.0 * q) + q2 * ((945945.0 - 13860.0 * q) + q2 * 45.0) };
}

constexpr float crossR2 = 1.41421356237309515f;

/** The framework's crossover design, g = tan (pi f / rate) and h = 1 / (1 + R2 g + g^2), for
    x = pi f / rate, with h taken from the tangent's parts so that the two divisions run side by
    side; for a double or for double lanes. */
template <typename D>
std::pair<D, D> crossoverDesign (D x) noexcept
{
    const auto [n, d] = tanBelowNyquist (x);
    return { n / d, d * d / (d * d + (double) crossR2 * n * d + n * n) };
}

using DoubleLanes = double __attribute__ ((vector_size (16)));
using FloatPair = float __attribute__ ((vector_size (8)));

/** A sample with the input gain, kept finite and within the range the filter arithmetic takes:
    a non-finite sample, or one so large that it overflows, would poison the filter memories for good. */
float inputGained (float x, float inGain) noexcept
{
    return juce::jlimit (-maxSignal, maxSignal, sanitise (x * inGain));
}

/** The square root of each lane, correctly rounded as std::sqrt is. */
DeesserModule::Lanes squareRoot (DeesserModule::Lanes v) noexcept
{
#if defined(__SSE__)
    return __builtin_ia32_sqrtps (v);
#else
    for (int c = 0; c < 4; ++c)
        v[c] = std::sqrt (v[c]);
    return v;
#endif
}
} // namespace

std::span<const SettingRow<DeesserModule>> DeesserModule::settingRows()
{
    static const SettingRow<DeesserModule> rows[] = {
        { ParamID::deesserFreq, &DeesserModule::freq, 1000.0f, 10000.0f, true },
        { ParamID::deesserFreqRange, &DeesserModule::freqRange, 1000.0f, 10000.0f, false },
        { ParamID::deesserMix, &DeesserModule::mix, 0.0f, 100.0f, true },
        { ParamID::deesserMixRange, &DeesserModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::deesserThreshold, &DeesserModule::threshold, -50.0f, 0.0f, false },
        { ParamID::deesserThresholdRange, &DeesserModule::thresholdRange, -50.0f, 0.0f, false },
        { ParamID::deesserInput, &DeesserModule::input, -24.0f, 24.0f, true },
        { ParamID::deesserInputRange, &DeesserModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::deesserOutput, &DeesserModule::output, -24.0f, 24.0f, true },
        { ParamID::deesserOutputRange, &DeesserModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void DeesserModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Without a usable rate there is nothing to design: stay unprepared and pass through.
    if (spec.sampleRate <= 0.0 || spec.numChannels == 0)
    {
        numChannels = 0;
        return;
    }

    sampleRate = (float) spec.sampleRate;

    // Each band state runs one framework channel; both are kept so the channel count can
    // change without touching memory on the audio thread.
    piOverRate = juce::MathConstants<double>::pi / spec.sampleRate;
    designedCutoff = std::numeric_limits<float>::quiet_NaN();

    const auto frequencySteps = (int) std::floor (sampleRate * 0.05f);
    const auto thresholdSteps = (int) std::floor (sampleRate * 0.02f);

    for (int c = 0; c < 2; ++c)
    {
        smoothedFrequency[(size_t) c].reset (frequencySteps);
        smoothedThreshold[(size_t) c].reset (thresholdSteps);
    }
    attackCoefficient = std::exp (-1.0f / (sampleRate * 0.0001f));
    releaseCoefficient = std::exp (-1.0f / (sampleRate * 0.01f));
    updateFilters (freq);

    numChannels = (int) std::min<juce::uint32> (spec.numChannels, 2);
    reset();
}

void DeesserModule::reset() noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        for (auto* v : { &bands.s1, &bands.s2, &bands.lowS3, &bands.lowS4, &bands.highS3, &bands.highS4, &bands.envelope })
            (*v)[c] = 0.0f;
        smoothedFrequency[(size_t) c].setCurrentAndTarget (freq);
        smoothedThreshold[(size_t) c].setCurrentAndTarget (threshold);
    }
}

// The per-sample helpers are inline: folded into process, the design, the crossover and the
// gain interleave instead of waiting on one another (about a fifth of the module's time).
inline void DeesserModule::updateFilters (float frequency) noexcept
{
    const float f = designableCutoff (frequency);
    if (f == designedCutoff)
        return;
    designedCutoff = f;
    const auto [g, h] = crossoverDesign (piOverRate * f);
    crossG = (float) g;
    crossH = (float) h;
}

inline float DeesserModule::designableCutoff (float frequency) const noexcept
{
    // Designs at or above Nyquist turn the crossover unstable.
    return juce::jlimit (10.0f, 0.45f * sampleRate, frequency);
}

inline float DeesserModule::thresholdScale (float t) noexcept
{
    return thresholdFactor.map (t, [] (float db) { return fastExp2 (0.75f * dbToLog2 * db); });
}

inline float DeesserModule::highBandGain (float envelope, float t) noexcept
{
    if (reductionSlope == 0.75f)
    {
        // 10^(0.05 x 0.75 x (t - L)) with L = 20 log10 (envelope) is 10^(0.0375 t) x envelope^-0.75:
        // one power per threshold, shared by the channels, and two square roots. Capped at 1: no
        // reduction below the threshold. The level's -100 dB floor lies below every threshold.
        const float k = thresholdFactor.map (t, [] (float db) { return std::exp2 (0.75f * dbToLog2 * db); });
        const float r = std::sqrt (envelope);
        return std::min (1.0f, k / (r * std::sqrt (r)));
    }

    // Decibels through base-2 logarithm and power, which cost a fraction of log10 and pow.
    const float levelDb = envelope > 0.0f ? std::max (-100.0f, log2ToDb * std::log2 (envelope)) : -100.0f;
    const float reductionDb = std::min (0.0f, (t - levelDb) * reductionSlope);
    return reductionDb < 0.0f ? std::exp2 (dbToLog2 * reductionDb) : 1.0f;
}

template <bool allLanes>
inline DeesserModule::Lanes DeesserModule::processLanes (Lanes x, int lane, float m, float freqTarget,
                                                         float thresholdTarget, float outGain) noexcept
{
    // The lanes' cutoffs and thresholds; the design is remembered, so lanes that agree share it.
    Lanes g {}, h {}, t {}, k {};
    for (int c = allLanes ? 0 : lane; c < (allLanes ? 2 : lane + 1); ++c)
    {
        auto& frequencyNow = smoothedFrequency[(size_t) c];
        auto& thresholdNow = smoothedThreshold[(size_t) c];
        updateFilters (frequencyNow.next (freqTarget));
        t[c] = thresholdNow.next (thresholdTarget);
        g[c] = crossG;
        h[c] = crossH;
        if (reductionSlope == 0.75f)
            k[c] = thresholdScale (t[c]);
    }
    return stepLanes<allLanes> (x, lane, { g, h, t, k }, m, outGain);
}

template <bool allLanes>
inline DeesserModule::Lanes DeesserModule::stepLanes (Lanes x, int lane, const LaneDesign& design, float m,
                                                      float outGain) noexcept
{
    const Lanes &g = design.g, &h = design.h, &t = design.t, &k = design.k;
    auto& b = bands;
    const Lanes gR2 = crossR2 + g;
    const Lanes yH = (x - gR2 * b.s1 - b.s2) * h;
    const Lanes yB = g * yH + b.s1;
    const Lanes s1 = g * yH + yB;
    const Lanes yL = g * yB + b.s2;
    const Lanes s2 = g * yB + yL;

    auto secondStage = [&] (Lanes in, Lanes s3, Lanes s4, Lanes& newS3, Lanes& newS4, Lanes& yH2)
    {
        yH2 = (in - gR2 * s3 - s4) * h;
        const Lanes yB2 = g * yH2 + s3;
        newS3 = g * yH2 + yB2;
        const Lanes yL2 = g * yB2 + s4;
        newS4 = g * yB2 + yL2;
        return yL2;
    };
    Lanes lowS3, lowS4, highS3, highS4, hi, unusedHigh;
    const Lanes lo = secondStage (yL, b.lowS3, b.lowS4, lowS3, lowS4, unusedHigh);
    secondStage (yH, b.highS3, b.highS4, highS3, highS4, hi);

    using Mask = LaneMask;
    const Lanes level = (Lanes) ((Mask) hi & 0x7fffffff); // |hi|
    const Lanes e = b.envelope;
    const Lanes envelope = (e - level) * (e < level ? attackCoefficient + Lanes {} : releaseCoefficient + Lanes {})
                           + level;

    Lanes gain {};
    if (reductionSlope == 0.75f)
    {
        // 10^(0.05 x 0.75 x (t - L)) with L = 20 log10 (envelope) is 10^(0.0375 t) x envelope^-0.75:
        // one power per threshold, shared by the channels, and two square roots. Capped at 1: no
        // reduction below the threshold. The level's -100 dB floor lies below every threshold.
        const Lanes r = squareRoot (envelope);
        const Lanes v = k / (r * squareRoot (r));
        gain = v < 1.0f ? v : 1.0f + Lanes {};
    }
    else
        for (int c = allLanes ? 0 : lane; c < (allLanes ? 2 : lane + 1); ++c)
            gain[c] = highBandGain (envelope[c], t[c]);

    const Lanes out = outGain * (x + m * 0.01f * (lo + gain * hi - x));

    // Idle lanes keep their state.
    const auto keep = [lane] (Lanes next, Lanes old)
    {
        if constexpr (allLanes)
            return next;
        const Mask at = Mask { 0, 1, 2, 3 } == lane;
        return at ? next : old;
    };
    b.s1 = keep (s1, b.s1);
    b.s2 = keep (s2, b.s2);
    b.lowS3 = keep (lowS3, b.lowS3);
    b.lowS4 = keep (lowS4, b.lowS4);
    b.highS3 = keep (highS3, b.highS3);
    b.highS4 = keep (highS4, b.highS4);
    b.envelope = keep (envelope, b.envelope);
    return out;
}

void DeesserModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || numChannels <= 0)
        return;

    const Sweep sw = frame.sweep (mode);
    const float inGain = inputGain (sw (input, inputRange));
    const float m = sw (mix, mixRange);
    const float outGain = outputGain (sw (output, outputRange));

    if (std::abs (m) < 0.001f)
    {
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = inputGained (io.x[ch], inGain) * outGain;
        return;
    }

    const float freqTarget = sw (freq, freqRange), thresholdTarget = sw (threshold, thresholdRange);
    if (numChannels == 2 && io.first == 0 && io.end == 2)
    {
        const Lanes y = processLanes<true> (Lanes { inputGained (io.x[0], inGain), inputGained (io.x[1], inGain), 0.0f, 0.0f }, 0, m,
                                            freqTarget, thresholdTarget, outGain);
        io.x[0] = y[0];
        io.x[1] = y[1];
        return;
    }

    // One channel at a time; channels beyond the prepared ones run through the last lane.
    for (int ch = io.first; ch < io.end; ++ch)
    {
        const int lane = juce::jlimit (0, numChannels - 1, ch);
        Lanes in {};
        in[lane] = inputGained (io.x[ch], inGain);
        io.x[ch] = processLanes<false> (in, lane, m, freqTarget, thresholdTarget, outGain)[lane];
    }
}

void DeesserModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                                int channels) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || numChannels <= 0)
        return;
    if (numChannels != 2 || channels != 2 || reductionSlope != 0.75f)
    {
        for (size_t i = 0; i < frames.size(); ++i)
            processFrame ({ frames[i], 0, channels }, positions[i]);
        return;
    }

    const float inStart = input, inEnd = inputRange, mixStart = mix, mixEnd = mixRange, outStart = output,
                outEnd = outputRange, freqStart = freq, freqEnd = freqRange, thresholdStart = threshold,
                thresholdEnd = thresholdRange;

    // Ramps that stand in the same state take the same steps: the second channel's follow the first's.
    const auto same = [] (const LinearRamp& a, const LinearRamp& b)
    { return std::memcmp (&a, &b, sizeof (LinearRamp)) == 0; };
    const bool rampsInStep = same (smoothedFrequency[0], smoothedFrequency[1])
                             && same (smoothedThreshold[0], smoothedThreshold[1]);
    static_assert (std::is_trivially_copyable_v<LinearRamp> && sizeof (LinearRamp) == 4 * sizeof (float) + 2 * sizeof (int),
                   "equal bytes are equal states: no padding");

    // A few frames at a time: first what does not hang on the signal (gains, ramps, designs), then
    // the filters, whose chain from one sample to the next no longer waits on a design.
    constexpr size_t chunk = 16;
    struct FrameWork
    {
        float inGain, m, outGain;
        bool bypass;
        float cutoff[2];
    };
    std::array<FrameWork, chunk> work;
    std::array<LaneDesign, chunk> designs;
    FloatPair lastCutoffs { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN() };
    Lanes lastG {}, lastH {};

    for (size_t start = 0; start < frames.size(); start += chunk)
    {
        const size_t n = std::min (chunk, frames.size() - start);
        for (size_t i = 0; i < n; ++i)
        {
            const Sweep sw = positions[start + i].sweep (mode);
            auto& w = work[i];
            w.inGain = inputGain (sw (inStart, inEnd));
            w.m = sw (mixStart, mixEnd);
            w.outGain = outputGain (sw (outStart, outEnd));
            w.bypass = std::abs (w.m) < 0.001f;
            if (w.bypass)
                continue;
            const float freqTarget = sw (freqStart, freqEnd), thresholdTarget = sw (thresholdStart, thresholdEnd);
            auto& d = designs[i];
            d.t = d.k = Lanes {};
            for (size_t c = 0; c < (rampsInStep ? 1 : 2); ++c)
            {
                w.cutoff[c] = designableCutoff (smoothedFrequency[c].next (freqTarget));
                d.t[c] = smoothedThreshold[c].next (thresholdTarget);
                d.k[c] = thresholdScale (d.t[c]);
            }
            if (rampsInStep)
            {
                w.cutoff[1] = w.cutoff[0];
                d.t[1] = d.t[0];
                d.k[1] = d.k[0];
            }
        }

        for (size_t i = 0; i < n; ++i)
        {
            if (work[i].bypass)
                continue;
            // A cutoff that stands still keeps its design.
            const FloatPair cutoffs { work[i].cutoff[0], work[i].cutoff[1] };
            const auto same = cutoffs == lastCutoffs;
            if ((same[0] & same[1]) == 0)
            {
                const auto [g, h] = crossoverDesign (piOverRate * __builtin_convertvector (cutoffs, DoubleLanes));
                const FloatPair gs = __builtin_convertvector (g, FloatPair), hs = __builtin_convertvector (h, FloatPair);
                lastG = Lanes { gs[0], gs[1], 0.0f, 0.0f };
                lastH = Lanes { hs[0], hs[1], 0.0f, 0.0f };
                lastCutoffs = cutoffs;
            }
            designs[i].g = lastG;
            designs[i].h = lastH;
        }

        for (size_t i = 0; i < n; ++i)
        {
            float* x = frames[start + i];
            const auto& w = work[i];
            const Lanes in { inputGained (x[0], w.inGain), inputGained (x[1], w.inGain), 0.0f, 0.0f };
            const Lanes y = w.bypass ? in * w.outGain : stepLanes<true> (in, 0, designs[i], w.m, w.outGain);
            x[0] = y[0];
            x[1] = y[1];
        }
    }
    if (rampsInStep)
    {
        smoothedFrequency[1] = smoothedFrequency[0];
        smoothedThreshold[1] = smoothedThreshold[0];
    }
    // The remembered design is for the last cutoff asked frame by frame; the run asked others.
    designedCutoff = std::numeric_limits<float>::quiet_NaN();
}

} // namespace qv
