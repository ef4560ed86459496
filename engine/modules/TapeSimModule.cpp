#include "TapeSimModule.h"

#include "PlatformRandom.h"

#include "../../params/ParameterIds.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace qv
{

namespace
{
constexpr float twoPi = 6.2831855f;

float wrapPhase (float p) noexcept
{
    return p >= 1.0f ? p - 1.0f : p;
}

/** sin (twoPi x phase) for four phases, the angle rounded to float as a library call would
    take it: a quarter-turn reduction in three exact parts and the short polynomials of the
    classic single-precision sine and cosine, inline and without the library's call and range
    checks. Within a unit or two in the last place of the library's sinf. */
[[gnu::always_inline]] inline FloatLanes sinesOfPhases (FloatLanes phases) noexcept
{
    const FloatLanes angle = twoPi * phases;
    // Nearest quarter turn, by the round-to-nearest of adding and taking away 1.5 x 2^23.
    const FloatLanes quarters = (angle * 0.63661977f + 12582912.0f) - 12582912.0f;
    const FloatLanes r = ((angle - quarters * 1.5703125f) - quarters * 4.8375129699707031e-4f)
                           - quarters * 7.5497899548918822e-8f;
    const FloatLanes r2 = r * r;
    const FloatLanes sinR = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    const FloatLanes cosR = 1.0f - 0.5f * r2 + r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
    const LaneMask quadrant = __builtin_convertvector (quarters, LaneMask);
    const FloatLanes v = (quadrant & 1) != 0 ? cosR : sinR;
    return (quadrant & 2) != 0 ? -v : v;
}

/** The flutter waveform sin th + 0.3 sin 3th + 0.1 sin 7th from s = sin th: sin 3th = 3s - 4s^3
    and sin 7th = 7s - 56s^3 + 112s^5 - 64s^7 sum to the odd polynomial below (in double, so that
    its cancellations add no rounding of their own). */
template <typename Wide>
Wide flutterPolynomial (Wide s) noexcept
{
    const Wide q = s * s;
    return s * (2.6 + q * (-6.8 + q * (11.2 + q * -6.4)));
}

float flutterWave (float sine) noexcept
{
    return (float) flutterPolynomial<double> (sine);
}

/** flutterWave of four sines, lane by lane. */
FloatLanes flutterWaves (FloatLanes sines) noexcept
{
    using DoublePair = double __attribute__ ((vector_size (16)));
    const DoublePair low = flutterPolynomial (DoublePair { sines[0], sines[1] });
    const DoublePair high = flutterPolynomial (DoublePair { sines[2], sines[3] });
    return FloatLanes { (float) low[0], (float) low[1], (float) high[0], (float) high[1] };
}

/** The longest run worked out in one go: the engine's runs fit whole. */
constexpr size_t runChunk = 64;

FloatLanes loadLanes (const float* v) noexcept
{
    FloatLanes l;
    std::memcpy (&l, v, sizeof (l));
    return l;
}

void storeLanes (float* v, FloatLanes l) noexcept
{
    std::memcpy (v, &l, sizeof (l));
}
} // namespace

std::span<const SettingRow<TapeSimModule>> TapeSimModule::settingRows()
{
    static const SettingRow<TapeSimModule> rows[] = {
        { ParamID::tapesimWow, &TapeSimModule::wow, 0.0f, 100.0f, true },
        { ParamID::tapesimWowRange, &TapeSimModule::wowRange, 0.0f, 100.0f, false },
        { ParamID::tapesimMix, &TapeSimModule::mix, 0.0f, 100.0f, true },
        { ParamID::tapesimMixRange, &TapeSimModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::tapesimFlutter, &TapeSimModule::flutter, 0.0f, 100.0f, false },
        { ParamID::tapesimFlutterRange, &TapeSimModule::flutterRange, 0.0f, 100.0f, false },
        { ParamID::tapesimInput, &TapeSimModule::input, -24.0f, 24.0f, true },
        { ParamID::tapesimInputRange, &TapeSimModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::tapesimOutput, &TapeSimModule::output, -24.0f, 24.0f, true },
        { ParamID::tapesimOutputRange, &TapeSimModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void TapeSimModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (! (spec.sampleRate > 0.0) || spec.maximumBlockSize == 0)
        return;

    sampleRate = (float) spec.sampleRate;

    // Room for the longest swing (10 ms) plus the one-sample centre.
    const int capacity = 1 + (int) (0.01 * spec.sampleRate);
    delayLines.prepare (capacity);
    wowStep = 0.5f / sampleRate;
    flutterStep = 15.0f / sampleRate;
    swingSamples = 0.01f * sampleRate * 0.1f;
    maximumDelay = 0.01f * sampleRate;

    updateToneFilters();
    prepared = true;
    reset();
}

void TapeSimModule::reset() noexcept
{
    delayLines.reset();
    lowPass.reset();
    highPass.reset();
    noisePhase = FloatLanes {};
    wowPhase = 0.0f;
    flutterPhase = 0.0f;
}

void TapeSimModule::updateToneFilters()
{
    if (sampleRate <= 0.0f)
        return;
    const double rate = sampleRate;
    highPassCoeffs = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        rate, (float) std::min (0.45 * rate, 35.0), (float) 0.707);
    lowPassCoeffs = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        rate, (float) std::min (0.45 * rate, 15000.0), (float) 0.707);
    const auto pair = [] (FloatLanes high, FloatLanes low) noexcept { return __builtin_shufflevector (high, low, 0, 1, 4, 5); };
    bandCoeffs.b0 = pair (highPassCoeffs.b0, lowPassCoeffs.b0);
    bandCoeffs.b1 = pair (highPassCoeffs.b1, lowPassCoeffs.b1);
    bandCoeffs.b2 = pair (highPassCoeffs.b2, lowPassCoeffs.b2);
    bandCoeffs.a1 = pair (highPassCoeffs.a1, lowPassCoeffs.a1);
    bandCoeffs.a2 = pair (highPassCoeffs.a2, lowPassCoeffs.a2);
}

void TapeSimModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    const int first = std::max (io.first, 0), end = std::min (io.end, 2);
    if (mode == followInactive || first >= end || ! prepared)
        return;

    const Sweep sw = frame.sweep (mode);
    const float inGain = inputGain (sw (input, inputRange));
    const float outGain = outputGain (sw (output, outputRange));
    const float m = sw (mix, mixRange);
    if (std::abs (m) < 0.001f)
    {
        for (int c = first; c < end; ++c)
            io.x[c] = outGain * (inGain * io.x[c]);
        return;
    }

    const float W = sw (wow, wowRange);
    const float F = sw (flutter, flutterRange);

    const LaneMask active = lanes::ofChannels (first, end);
    const bool left = first == 0, right = end == 2;
    const FloatLanes h = inGain * FloatLanes { left ? io.x[0] : 0.0f, right ? io.x[1] : 0.0f };

    // The fixed band (a stray NaN or infinity would stay in the filters for good), then the
    // saturation: tanh ((3s + 1) t) / (0.5s + 1), the division one reciprocal for the frame.
    FloatLanes t = lowPass.process (lowPassCoeffs, highPass.process (highPassCoeffs, lanes::sanitise (h), active), active);
    const float s = (W + F) * 0.005f;
    if (s >= 0.001f)
        t = lanes::fastTanh ((3.0f * s + 1.0f) * t) * (1.0f / (0.5f * s + 1.0f));
    if (left)
        delayLines.push (0, t[0]);
    if (right)
        delayLines.push (1, t[1]);

    // Both oscillators advance once per frame, on channel 0; each channel has its own noise phase.
    if (first == 0)
    {
        wowPhase = wrapPhase (wowPhase + wowStep);
        flutterPhase = wrapPhase (flutterPhase + flutterStep);
    }
    const float n = W * 0.005f;
    const bool noisy = n >= 0.001f;
    if (noisy)
    {
        const FloatLanes moved = noisePhase + 0.1f * n;
        noisePhase = active ? (moved >= lanes::splat (1.0f) ? moved - 1.0f : moved) : noisePhase;
    }

    // Wow and flutter, and so the delay, are the same for both channels.
    const FloatLanes sines = sinesOfPhases (FloatLanes { wowPhase, flutterPhase, noisePhase[0], noisePhase[1] });
    const float wowDepth = W * 0.01f;
    const float w = wowDepth < 0.001f ? 0.0f : wowDepth * sines[0];

    const float flutterDepth = F * 0.01f;
    const float f = flutterDepth < 0.001f ? 0.0f : flutterDepth * 0.5f * flutterWave (sines[1]);

    float d = 1.0f + (w + f) * swingSamples;
    d = d < 0.1f ? 0.1f : std::min (d, maximumDelay);
    const FractionalDelay delay = delayLines.delayOf (d);

    const FloatLanes D { left ? delayLines.pop (0, delay) : 0.0f, right ? delayLines.pop (1, delay) : 0.0f };

    FloatLanes E {};
    if (noisy)
    {
        // The frame's draws in one go, channel 0's first.
        std::array<int, 2> draws {};
        sharedDraws.take (std::span<int> (draws.data() + first, (size_t) (end - first)));
        const FloatLanes r { (float) draws[0], (float) draws[1] };
        E = FloatLanes { sines[2], sines[3] } * (r * (2.0f / (float) platformRandMax) - 1.0f) * (0.1f * n);
    }

    const FloatLanes y = h + m * 0.01f * (outGain * (D + E) - h);
    if (left)
        io.x[0] = y[0];
    if (right)
        io.x[1] = y[1];
}

void TapeSimModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || channels <= 0 || ! prepared)
        return;
    if (channels < 2 || ! delayLines.inStep())
    {
        for (size_t k = 0; k < frames.size(); ++k)
            processFrame ({ frames[k], 0, channels }, positions[k]);
        return;
    }
    for (size_t start = 0; start < frames.size(); start += runChunk)
    {
        const size_t n = std::min (runChunk, frames.size() - start);
        processStereoRun (frames.subspan (start, n), positions.subspan (start, n), mode);
    }
}

/** processFrame's arithmetic for both channels of up to runChunk frames, in passes: the settings once,
    the oscillators' phases frame after frame, their sines, the delays and the saturation's constants
    four frames to the lanes, the noise draws in frame order, then the audio frame after frame. */
void TapeSimModule::processStereoRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                                      int mode) noexcept
{
    const size_t n = frames.size();
    const size_t padded = (n + 3) & ~(size_t) 3;
    using Values = std::array<float, runChunk>;

    // Each frame's sweep values, as Sweep gives them.
    alignas (16) Values progress;
    for (size_t k = 0; k < n; ++k)
        progress[k] = positions[k].progress (mode);
    const auto sweep = [&progress, n] (float start, float end, Values& out) noexcept {
        const bool still = std::abs (end - start) < 0.001f;
        for (size_t k = 0; k < n; ++k)
            out[k] = still ? start : start + (end - start) * progress[k];
        return still;
    };
    alignas (16) Values m, W, F, inGains, outGains;
    sweep (mix, mixRange, m);
    sweep (wow, wowRange, W);
    sweep (flutter, flutterRange, F);
    const auto gains = [&] (float start, float end, CachedGain& cache, Values& out) noexcept {
        if (sweep (start, end, out))
            out.fill (cache (start));
        else
            for (size_t k = 0; k < n; ++k)
                out[k] = cache (out[k]);
    };
    gains (input, inputRange, inputGain, inGains);
    gains (output, outputRange, outputGain, outGains);

    // The phases frame after frame: a frame with the mix at 0 moves none of them.
    std::array<bool, runChunk> live;
    // Both channels' noise phases move together: when they start equal, one set of sines serves both.
    const bool sameNoise = std::bit_cast<uint32_t> (noisePhase[0]) == std::bit_cast<uint32_t> (noisePhase[1]);
    alignas (16) Values wowPhases, flutterPhases, leftNoisePhases, rightNoisePhases;
    {
        float wowP = wowPhase, flutterP = flutterPhase, leftP = noisePhase[0], rightP = noisePhase[1];
        for (size_t k = 0; k < n; ++k)
        {
            live[k] = ! (std::abs (m[k]) < 0.001f);
            if (live[k])
            {
                wowP = wrapPhase (wowP + wowStep);
                flutterP = wrapPhase (flutterP + flutterStep);
                const float noiseLevel = W[k] * 0.005f;
                if (noiseLevel >= 0.001f)
                {
                    leftP = wrapPhase (leftP + 0.1f * noiseLevel);
                    rightP = wrapPhase (rightP + 0.1f * noiseLevel);
                }
            }
            wowPhases[k] = wowP;
            flutterPhases[k] = flutterP;
            leftNoisePhases[k] = leftP;
            rightNoisePhases[k] = rightP;
        }
        wowPhase = wowP;
        flutterPhase = flutterP;
        noisePhase[0] = leftP;
        noisePhase[1] = rightP;
        for (size_t k = n; k < padded; ++k)
            m[k] = W[k] = F[k] = wowPhases[k] = flutterPhases[k] = leftNoisePhases[k] = rightNoisePhases[k] = 0.0f;
    }

    // Four frames to the lanes: the sines, the delay, the saturation's gains and the noise's sines.
    alignas (16) Values fractions, drives, makeUps, leftNoiseSines, rightNoiseSines;
    alignas (16) std::array<int, runChunk> wholes;
    alignas (16) std::array<int, runChunk> saturated; // all bits set where the frame saturates
    const float longest = (float) delayLines.getMaximumDelayInSamples();
    for (size_t k = 0; k < padded; k += 4)
    {
        const FloatLanes wows = loadLanes (&W[k]), flutters = loadLanes (&F[k]);
        const FloatLanes wowDepth = wows * 0.01f;
        const FloatLanes w = wowDepth < 0.001f ? FloatLanes {} : wowDepth * sinesOfPhases (loadLanes (&wowPhases[k]));
        const FloatLanes flutterDepth = flutters * 0.01f;
        const FloatLanes f = flutterDepth < 0.001f ? FloatLanes {}
                                                   : flutterDepth * 0.5f * flutterWaves (sinesOfPhases (loadLanes (&flutterPhases[k])));
        FloatLanes d = 1.0f + (w + f) * swingSamples;
        d = d < 0.1f ? lanes::splat (0.1f) : lanes::min (d, lanes::splat (maximumDelay));
        // FractionalDelay::of lane by lane; the clamped delay is never negative, so truncation is its floor.
        d = d > 0.0f ? lanes::min (d, lanes::splat (longest)) : FloatLanes {};
        const IntLanes whole = __builtin_convertvector (d, IntLanes);
        std::memcpy (&wholes[k], &whole, sizeof (whole));
        storeLanes (&fractions[k], d - __builtin_convertvector (whole, FloatLanes));

        const FloatLanes s = (wows + flutters) * 0.005f;
        const LaneMask saturating = s >= 0.001f;
        std::memcpy (&saturated[k], &saturating, sizeof (saturating));
        storeLanes (&drives[k], 3.0f * s + 1.0f);
        storeLanes (&makeUps[k], 1.0f / (0.5f * s + 1.0f));
        storeLanes (&leftNoiseSines[k], sinesOfPhases (loadLanes (&leftNoisePhases[k])));
        storeLanes (&rightNoiseSines[k], sameNoise ? loadLanes (&leftNoiseSines[k]) : sinesOfPhases (loadLanes (&rightNoisePhases[k])));
    }

    // The noise, frame after frame in draw order.
    std::array<FloatLanes, runChunk> noises;
    for (size_t k = 0; k < n; ++k)
    {
        FloatLanes E {};
        const float noiseLevel = W[k] * 0.005f;
        if (live[k] && noiseLevel >= 0.001f)
        {
            std::array<int, 2> draws {};
            sharedDraws.take (std::span<int> (draws));
            const FloatLanes r { (float) draws[0], (float) draws[1] };
            E = FloatLanes { leftNoiseSines[k], rightNoiseSines[k] } * (r * (2.0f / (float) platformRandMax) - 1.0f) * (0.1f * noiseLevel);
        }
        noises[k] = E;
    }

    // Frames with the mix at 0 take their gains only; the others go through the band, one after another.
    std::array<unsigned char, runChunk> liveFrames;
    size_t liveCount = 0;
    for (size_t k = 0; k < n; ++k)
    {
        float* const x = frames[k];
        if (live[k])
        {
            liveFrames[liveCount++] = (unsigned char) k;
            continue;
        }
        x[0] = outGains[k] * (inGains[k] * x[0]);
        x[1] = outGains[k] * (inGains[k] * x[1]);
    }
    if (liveCount == 0)
        return;

    const auto gained = [&] (size_t k) noexcept { return inGains[k] * FloatLanes { frames[k][0], frames[k][1], 0.0f, 0.0f }; };
    const auto pair = [] (FloatLanes a, FloatLanes b) noexcept { return __builtin_shufflevector (a, b, 0, 1, 4, 5); };
    // The rest of frames a and b (both, or a alone) from their gained inputs (h: a's in lanes 0 and 1, b's in 2
    // and 3) and band-limited samples (lanes 2 and 3 of bandA, bandB): saturation, delay, noise and mix, both
    // frames' arithmetic in one set of lanes, the delay's pushes and reads in frame order.
    const auto finish = [&] (size_t a, size_t b, bool both, FloatLanes h, FloatLanes bandA, FloatLanes bandB) noexcept {
        const auto lanesOf = [a, b] (const Values& v) noexcept { return FloatLanes { v[a], v[a], v[b], v[b] }; };
        FloatLanes t = __builtin_shufflevector (bandA, bandB, 2, 3, 6, 7);
        if ((saturated[a] | saturated[b]) != 0)
        {
            const LaneMask saturating { saturated[a], saturated[a], saturated[b], saturated[b] };
            t = saturating ? lanes::fastTanh (lanesOf (drives) * t) * lanesOf (makeUps) : t;
        }
        delayLines.pushPair (t[0], t[1]);
        FloatLanes D = delayLines.popPair ({ wholes[a], fractions[a] });
        if (both)
        {
            delayLines.pushPair (t[2], t[3]);
            D = pair (D, delayLines.popPair ({ wholes[b], fractions[b] }));
        }
        const FloatLanes y = h + lanesOf (m) * 0.01f * (lanesOf (outGains) * (D + pair (noises[a], noises[b])) - h);
        frames[a][0] = y[0];
        frames[a][1] = y[1];
        if (both)
        {
            frames[b][0] = y[2];
            frames[b][1] = y[3];
        }
    };

    // The high-pass (lanes 0 and 1) runs a frame ahead of the low-pass (lanes 2 and 3) in one section of
    // four lanes: each lane does its own filter's arithmetic, one pass a frame for both.
    const BiquadLaneCoefficients bandDesign = bandCoeffs;
    BiquadLanes band { pair (highPass.z0, lowPass.z0), pair (highPass.z1, lowPass.z1) };
    const LaneMask highOnly { -1, -1, 0, 0 }, all { -1, -1, -1, -1 };
    const auto step = [&] (FloatLanes next, FloatLanes previous, LaneMask active) noexcept {
        return band.process (bandDesign, pair (lanes::sanitise (next), previous), active);
    };
    FloatLanes h = gained (liveFrames[0]);
    FloatLanes out = band.process (bandDesign, lanes::sanitise (h), highOnly);
    size_t j = 1;
    for (; j + 1 < liveCount; j += 2)
    {
        const FloatLanes nextA = gained (liveFrames[j]), nextB = gained (liveFrames[j + 1]);
        const FloatLanes outA = step (nextA, out, all);
        out = step (nextB, outA, all);
        finish (liveFrames[j - 1], liveFrames[j], true, pair (h, nextA), outA, out);
        h = nextB;
    }
    if (j < liveCount)
    {
        const FloatLanes nextA = gained (liveFrames[j]);
        const FloatLanes outA = step (nextA, out, all);
        out = step (FloatLanes {}, outA, ~highOnly);
        finish (liveFrames[j - 1], liveFrames[j], true, pair (h, nextA), outA, out);
    }
    else
    {
        out = step (FloatLanes {}, out, ~highOnly);
        finish (liveFrames[j - 1], liveFrames[j - 1], false, h, out, out);
    }
    highPass.z0 = __builtin_shufflevector (band.z0, highPass.z0, 0, 1, 6, 7);
    highPass.z1 = __builtin_shufflevector (band.z1, highPass.z1, 0, 1, 6, 7);
    lowPass.z0 = __builtin_shufflevector (band.z0, lowPass.z0, 2, 3, 6, 7);
    lowPass.z1 = __builtin_shufflevector (band.z1, lowPass.z1, 2, 3, 6, 7);
}

void TapeSimModule::countDraws (std::span<const FramePosition> positions, int channels, DrawCounts counts) const noexcept
{
    // One noise value a channel while the wow makes noise and the mix is up.
    const int mode = followMode;
    const size_t end = (size_t) std::min (channels, 2);
    const float mixStart = mix, mixEnd = mixRange, wowStart = wow, wowEnd = wowRange;
    const auto draws = [&] (const Sweep& sw) {
        const bool noisy = ! (std::abs (sw (mixStart, mixEnd)) < 0.001f || sw (wowStart, wowEnd) * 0.005f < 0.001f);
        return std::array<std::uint8_t, 2> { (std::uint8_t) (noisy && end > 0), (std::uint8_t) (noisy && end > 1) };
    };
    if (mode == followInactive || end < 1 || ! prepared)
    {
        std::fill (counts.begin(), counts.end(), std::array<std::uint8_t, 2> {});
        return;
    }
    // Settings that do not sweep decide the whole run at once.
    const Sweep anyFrame { 0.0f };
    if (std::abs (mixEnd - mixStart) < anyFrame.threshold && std::abs (wowEnd - wowStart) < anyFrame.threshold)
    {
        std::fill (counts.begin(), counts.end(), draws (anyFrame));
        return;
    }
    for (size_t k = 0; k < positions.size(); ++k)
        counts[k] = draws (positions[k].sweep (mode));
}

} // namespace qv
