#include "DistortionModule.h"

#include "ExpLanes.h"
#include "FastTan.h"

#include "../../params/ParameterIds.h"

#include <cstdint>
#include <cstring>

namespace qv
{

std::span<const SettingRow<DistortionModule>> DistortionModule::settingRows()
{
    static const SettingRow<DistortionModule> rows[] = {
        { ParamID::distortionDrive, &DistortionModule::drive, -unclamped, unclamped, true },
        { ParamID::distortionDriveRange, &DistortionModule::driveRange, -unclamped, unclamped, false },
        { ParamID::distortionTone, &DistortionModule::tone, -unclamped, unclamped, false },
        { ParamID::distortionToneRange, &DistortionModule::toneRange, -unclamped, unclamped, false },
        { ParamID::distortionMix, &DistortionModule::mix, -unclamped, unclamped, true },
        { ParamID::distortionMixRange, &DistortionModule::mixRange, -unclamped, unclamped, false },
        { ParamID::distortionInput, &DistortionModule::input, -unclamped, unclamped, true },
        { ParamID::distortionInputRange, &DistortionModule::inputRange, -unclamped, unclamped, false },
        { ParamID::distortionOutput, &DistortionModule::output, -unclamped, unclamped, true },
        { ParamID::distortionOutputRange, &DistortionModule::outputRange, -unclamped, unclamped, false },
    };
    return rows;
}

namespace
{

using Lanes = FloatLanes;
using Bits = std::uint32_t __attribute__ ((vector_size (16)));
// What a lane-wise comparison gives: all ones where it holds.
using Mask = LaneMask;

constexpr std::uint32_t signBit = 0x80000000u;

inline Bits bitsOf (Lanes v) noexcept
{
    return (Bits) v;
}

inline Lanes magnitude (Lanes v) noexcept
{
    return (Lanes) (bitsOf (v) & ~signBit);
}

/** jlimit (low, high, v), lane by lane. */
inline Lanes limited (Lanes low, Lanes high, Lanes v) noexcept
{
    return v < low ? low : (high < v ? high : v);
}

/** Lanes where v is neither infinite nor NaN. */
inline Mask finite (Lanes v) noexcept
{
    return magnitude (v) <= lanes::splat (std::numeric_limits<float>::max());
}

/** The framework's snapToZero rule (state of 1e-8 or less in size, or NaN, becomes 0). */
inline Lanes snapped (Lanes v) noexcept
{
    return magnitude (v) > lanes::splat (1.0e-8f) ? v : Lanes {};
}

/** One filter step per lane with its state snapped in the same pass: what processSample and
    then snapToZero give, operation for operation. */
template <typename Coefficients, typename State>
inline Lanes step (const Coefficients& c, State& s, Lanes in) noexcept
{
    const Lanes out = (c.b0 * in) + s.z0;
    s.z0 = snapped ((c.b1 * in) - (c.a1 * out) + s.z1);
    s.z1 = snapped ((c.b2 * in) - (c.a2 * out));
    return out;
}

} // namespace

void DistortionModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    prepared = sampleRate > 0.0f && std::isfinite (sampleRate);
    if (! prepared)
        return;

    // A new rate: every design made so far is void.
    if (remembered.empty())
        remembered.resize ((size_t) rememberedFrames);
    for (auto& r : remembered)
        r.tone = std::numeric_limits<float>::quiet_NaN();
    spare.tone = standingTone = std::numeric_limits<float>::quiet_NaN();
    reset();
}

void DistortionModule::reset() noexcept
{
    if (! prepared)
        return;

    for (auto* f : { &highPass, &peakFilter, &lowPass })
        *f = LaneState {};
    updateToneFilters (tone);
}

float DistortionModule::toneFraction (float toneValue) noexcept
{
    return juce::jlimit (0.0f, 100.0f, std::isfinite (toneValue) ? toneValue : 0.0f) * 0.01f;
}

void DistortionModule::updateToneFilters (float toneValue) noexcept
{
    if (! prepared)
        return;

    const float t = toneFraction (toneValue);
    if (t != standingTone)
        designStanding (t);
}

void DistortionModule::designStanding (float t) noexcept
{
    ToneDesign d;
    designToneFilters (d, t);
    standing.highPass = d.highPass;
    standing.peak = d.peak;
    standing.lowPass = d.lowPass;
    standingTone = t;
}

void DistortionModule::remember (RememberedDesign& r, float t) const noexcept
{
    designToneFilters (r.design, t);
    r.tone = t;
}

namespace
{

// The framework's designs (juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass, makePeakFilter,
// makeLowPass), operation for operation, so the numbers are the framework's. Written out here
// they inline into one function: the three designs overlap, the quotients of constants fold,
// and the division by an a0 of exactly 1 drops out when BiquadCoefficients normalises.

constexpr float pi = juce::MathConstants<float>::pi;

std::array<float, 6> highPassDesign (float rate, float frequency, float q) noexcept
{
    const float n = fastTan (pi * frequency / rate);
    const float nSquared = n * n;
    const float invQ = 1 / q;
    const float c1 = 1 / (1 + invQ * n + nSquared);
    return { c1, c1 * -2, c1, 1, c1 * 2 * (nSquared - 1), c1 * (1 - invQ * n + nSquared) };
}

std::array<float, 6> lowPassDesign (float rate, float frequency, float q) noexcept
{
    const float n = 1 / fastTan (pi * frequency / rate);
    const float nSquared = n * n;
    const float invQ = 1 / q;
    const float c1 = 1 / (1 + invQ * n + nSquared);
    return { c1, c1 * 2, c1, 1, c1 * 2 * (1 - nSquared), c1 * (1 - invQ * n + nSquared) };
}

std::array<float, 6> peakDesign (float rate, float frequency, float q, float gainFactor) noexcept
{
    const float a = juce::jmax (0.0f, std::sqrt (gainFactor));
    const float omega = (2 * pi * juce::jmax (frequency, 2.0f)) / rate;
    const float alpha = std::sin (omega) / (q * 2);
    const float c2 = -2 * std::cos (omega);
    const float alphaTimesA = alpha * a;
    const float alphaOverA = alpha / a;
    return { 1 + alphaTimesA, c2, 1 - alphaTimesA, 1 + alphaOverA, c2, 1 - alphaOverA };
}

} // namespace

void DistortionModule::designToneFilters (ToneDesign& d, float t) const noexcept
{
    // Kept below Nyquist: the 12 kHz low-pass would otherwise be unstable below 24 kHz.
    const float maxFrequency = 0.45f * sampleRate;

    d.highPass = highPassDesign (sampleRate, std::min (80.0f + 400.0f * t, maxFrequency), 1.2f);
    d.peak = peakDesign (sampleRate, std::min (500.0f + 3000.0f * t, maxFrequency), 2.0f, dbToGain ((t - 0.5f) * 12.0f));
    d.lowPass = lowPassDesign (sampleRate, std::min (12000.0f - 8000.0f * t, maxFrequency), 0.5f);
}

DistortionModule::DriveStage DistortionModule::DriveStage::at (float u) noexcept
{
    DriveStage s;
    s.set (u);
    return s;
}

DistortionModule::DriveStage DistortionModule::DriveStage::join (const DriveStage& a, const DriveStage& b) noexcept
{
    DriveStage s = a;
    for (auto field : { &DriveStage::gain, &DriveStage::foldLevel, &DriveStage::kneeLevel, &DriveStage::kneeRate,
                        &DriveStage::kneeSoft, &DriveStage::kneeHard, &DriveStage::polyLinear, &DriveStage::polyCubic,
                        &DriveStage::polyQuintic, &DriveStage::harmCubic, &DriveStage::harmQuintic,
                        &DriveStage::harmSeptic, &DriveStage::expanderLevel })
        s.*field = Lanes { (a.*field)[0], (a.*field)[1], (b.*field)[2], (b.*field)[3] };
    return s;
}

void DistortionModule::DriveStage::set (float u) noexcept
{
    auto& s = *this;
    s.u = u;
    s.makeup = 1.0f - 0.3f * u;
    const float v = 0.8f - 0.3f * u;
    const float b = 0.3f + 0.4f * u;
    s.kneeReachable = b <= v;
    s.polynomial = u >= 0.01f;
    const float h = 0.5f * u;
    s.harmonics = h >= 0.01f;
    s.gain = lanes::splat (12.0f * u + 1.0f);
    s.foldLevel = lanes::splat (v);
    s.kneeLevel = lanes::splat (b);
    s.kneeRate = lanes::splat (20.0f * u + 5.0f);
    s.kneeSoft = lanes::splat (1.0f - u);
    s.kneeHard = lanes::splat (u * b);
    s.polyLinear = lanes::splat (1.0f - 0.3f * u);
    s.polyCubic = lanes::splat (0.5f * u);
    s.polyQuintic = lanes::splat (0.2f * u);
    s.harmCubic = lanes::splat (0.3f * h);
    s.harmQuintic = lanes::splat (0.1f * h);
    s.harmSeptic = lanes::splat (0.05f * h);
    s.expanderLevel = lanes::splat (0.01f - 0.008f * u);
}

namespace
{
/** Whether the condition holds in lane 0 or 1, or with allLanes in any lane. */
template <bool allLanes>
inline bool anyOf (Mask m) noexcept
{
    if constexpr (allLanes)
        return ((m[0] | m[1]) | (m[2] | m[3])) != 0;
    else
        return (m[0] | m[1]) != 0;
}
} // namespace

template <bool allLanes>
inline DistortionModule::Lanes DistortionModule::shape (Lanes t, const DriveStage& s) noexcept
{
    // Where a test is a coin toss on noise, both outcomes are worked out on every lane and the
    // choice is a lane select; a branch only where it nearly always goes one way or saves a call.

    // Fold-back: the part above v is reflected back, alternating sign with each further multiple.
    const Lanes v = s.foldLevel;
    const Lanes level = magnitude (t);
    const Mask folds = level > v;
    const Lanes r = level - v;
    // Negating is flipping the sign bit: -f where the count is odd, and again where t < 0 (t is
    // not zero where the fold is taken: its level exceeds v).
    const Bits signOfT = bitsOf (t) & signBit;
    // The rounded r / v reaches 1 exactly where r >= v: below v it is at most 1 - 2^-24.
    const Mask further = folds & (r >= v);
    if (! anyOf<allLanes> (further))
    {
        // Less than one further multiple (n = 0): the remainder is r itself, below v, and the
        // count is even. Tested rather than selected, so the usual path needs no division.
        t = folds ? (Lanes) (bitsOf (v - r) ^ signOfT) : t;
    }
    else
    {
        const Lanes q = r / v;
        // trunc (q): through the integers below 2^23, where that is exact; above, q is whole.
        // (Where q < 0 the fold is not taken, so the sign of a zero there does not matter.)
        const Mask small = q < lanes::splat (8388608.0f);
        const Lanes n = small ? __builtin_convertvector (__builtin_convertvector (small ? q : Lanes {}, Mask), Lanes) : q;
        // Beyond 2^24 multiples the remainder is lost to rounding; keep it inside 0..v.
        const Lanes rest = limited (Lanes {}, v, r - n * v);
        // Odd multiples flip the sign. Floats from 2^24 up are even; an infinite count counts
        // as odd, as its remainder modulo 2 is not zero.
        const Mask exact = n < lanes::splat (16777216.0f);
        const Bits whole = (Bits) __builtin_convertvector (exact ? n : Lanes {}, Mask);
        const Bits odd = exact ? whole << 31 : (Bits) ~(n <= lanes::splat (std::numeric_limits<float>::max())) & signBit;
        t = folds ? (Lanes) (bitsOf (v - rest) ^ odd ^ signOfT) : t;
    }

    // Exponential knee. The fold leaves |t| at or below v, so a knee above v never acts.
    if (s.kneeReachable)
    {
        const Lanes b = s.kneeLevel;
        const Mask above = magnitude (t) >= b;
        if (anyOf<allLanes> (above))
        {
            const Lanes over = magnitude (t) - b;
            // Both channels' lanes at once, inline, with the library's numbers.
            const Lanes e = allLanes ? expOfLanes (-s.kneeRate * over) : expOfFirstTwoLanes (-s.kneeRate * over);
            const Lanes sign = t > Lanes {} ? lanes::splat (1.0f) : lanes::splat (-1.0f);
            const Lanes kneed = sign * (s.kneeSoft * (b + (1.0f - e) * over / s.kneeRate) + s.kneeHard);
            t = above ? kneed : t;
        }
    }

    // Polynomial shaper.
    if (s.polynomial)
    {
        const Lanes t2 = t * t;
        t = limited (lanes::splat (-1.5f), lanes::splat (1.5f), s.polyLinear * t + s.polyCubic * t2 * t - s.polyQuintic * t2 * t2 * t);
    }

    // Odd harmonics.
    if (s.harmonics)
    {
        const Lanes t2 = t * t;
        const Lanes t3 = t2 * t;
        t = t + s.harmCubic * t3 + s.harmQuintic * t3 * t2 + s.harmSeptic * t3 * t2 * t2;
    }

    // Low-level expander. Rarely reached, so it is a branch: the division stays off the usual path.
    const Lanes e0 = s.expanderLevel;
    const Mask quiet = magnitude (t) <= e0;
    if (anyOf<allLanes> (quiet))
    {
        const Lanes ratio = magnitude (t) / e0;
        t = quiet ? t * ratio * ratio * ratio : t;
    }
    return t;
}

void DistortionModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int follow = followMode;
    if (follow == followInactive || ! prepared)
        return;

    const Sweep sweep = frame.sweep (follow);
    Gains g;
    if (! open (sweep, g))
        return;

    const float toneStart = tone, toneEnd = toneRange;
    if (std::abs (toneEnd - toneStart) >= sweep.threshold)
    {
        const int position = follow == followStutter ? frame.slicePos : frame.refreshPos;
        processChannels (io, sweptDesign (toneFraction (sweep (toneStart, toneEnd)), position), g.inGain, g.wetGain, g.m, g.dry);
    }
    else
    {
        const float t = toneFraction (toneStart);
        if (t != standingTone)
            designStanding (t);
        processChannels (io, standing, g.inGain, g.wetGain, g.m, g.dry);
    }
}

bool DistortionModule::open (const Sweep& sweep, Gains& g) noexcept
{
    g.m = sweep (mix, mixRange);
    if (std::abs (g.m) < 0.001f)
        return false;

    // Both channels of a frame see the same settings: the drive stage and the gains are made
    // once for the frame.
    const float u = juce::jlimit (0.0f, 100.0f, sweep (drive, driveRange)) * 0.01f;
    if (! (u == stage.u))
        stage.set (u); // in place: a sweeping drive moves every frame

    g.inGain = inputGain (sweep (input, inputRange));
    g.wetGain = stage.makeup * outputGain (sweep (output, outputRange));
    g.dry = dryShare.map (g.m, [] (float mixValue) { return 1.0f - mixValue / 100.0f; });
    return true;
}

bool DistortionModule::standsStill() const noexcept
{
    const auto stands = [] (float start, float end) { return std::abs (end - start) < Sweep { 0.0f }.threshold; };
    return stands (mix, mixRange) && stands (drive, driveRange) && stands (tone, toneRange) && stands (input, inputRange)
           && stands (output, outputRange);
}

void DistortionModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept
{
    const int follow = followMode;
    if (follow == followInactive || ! prepared)
        return;

    // Where nothing sweeps, every frame sees the start values: any sweep position gives them.
    const bool still = channels == 2 && standsStill();
    Gains g {};
    if (still)
    {
        if (! open (Sweep { 0.0f }, g))
            return;
        const float t = toneFraction (tone);
        if (t != standingTone)
            designStanding (t);
    }

    const bool toneSweeps = std::abs (toneRange - tone) >= Sweep { 0.0f }.threshold;
    for (size_t start = 0; start < frames.size(); start += maxRun)
    {
        const size_t n = std::min (maxRun, frames.size() - start);
        const auto part = frames.subspan (start, n);
        const auto at = positions.subspan (start, n);
        const bool done = channels != 2 ? false
                          : still       ? processStanding (frames[start], n, g)
                          : toneSweeps  ? processSweeping<true> (part, at, follow)
                                        : processSweeping<false> (part, at, follow);
        if (! done)
            for (size_t k = start; k < start + n; ++k)
                processFrame ({ frames[k], 0, channels }, positions[k]);
    }
}

bool DistortionModule::processStanding (float* x, size_t n, const Gains& g) noexcept
{
    // The high-pass feeds back frame to frame, then the shaping does not: it takes two frames'
    // channels at once, in all four lanes; then the peak and low-pass, frame by frame again.
    // The filters' state in locals: held in registers across the loops, written back once.
    LaneState high = highPass, peak = peakFilter, low = lowPass;
    alignas (16) float driven[maxRun + 1][2], shaped[maxRun + 1][2], out[maxRun][2];
    Mask overflow {};
    for (size_t k = 0; k < n; ++k)
    {
        const Lanes t = step (standing.highPass, high, g.inGain * Lanes { x[2 * k], x[2 * k + 1], 0.0f, 0.0f }) * stage.gain;
        overflow |= ~finite (t);
        driven[k][0] = t[0], driven[k][1] = t[1];
    }
    // An odd count's last pair works on silence beside its frame.
    driven[n][0] = driven[n][1] = 0.0f;
    for (size_t k = 0; k < n; k += 2)
    {
        Lanes t;
        std::memcpy (&t, driven[k], sizeof (t));
        t = shape<true> (t, stage);
        std::memcpy (shaped[k], &t, sizeof (t));
    }
    for (size_t k = 0; k < n; ++k)
    {
        const Lanes y = step (standing.lowPass, low,
                              step (standing.peak, peak, Lanes { shaped[k][0], shaped[k][1], 0.0f, 0.0f }));
        overflow |= ~finite (y);
        const Lanes o = g.wetGain * y * g.m / 100.0f + g.dry * Lanes { x[2 * k], x[2 * k + 1], 0.0f, 0.0f };
        out[k][0] = o[0], out[k][1] = o[1];
    }
    if ((overflow[0] | overflow[1]) != 0)
        return false;
    highPass = high, peakFilter = peak, lowPass = low;
    std::memcpy (x, out, n * sizeof (out[0]));
    return true;
}

template <bool toneSweeps>
bool DistortionModule::processSweeping (std::span<float[2]> frames, std::span<const FramePosition> positions, int follow) noexcept
{
    // Each frame's settings and designs as processFrame makes them; a frame whose mix is off
    // passes through and leaves the filters as they are.
    const size_t n = frames.size();
    std::array<Gains, maxRun> gains;
    std::array<float, maxRun + 1> drives;
    std::array<bool, maxRun> passes;
    std::array<ToneDesign, toneSweeps ? maxRun : 0> designs;
    if constexpr (! toneSweeps)
        if (const float t = toneFraction (tone); t != standingTone)
            designStanding (t);
    for (size_t k = 0; k < n; ++k)
    {
        const Sweep sweep = positions[k].sweep (follow);
        passes[k] = ! open (sweep, gains[k]);
        drives[k] = stage.u;
        if constexpr (toneSweeps)
            if (! passes[k])
                designs[k] = sweptDesign (toneFraction (sweep (tone, toneRange)),
                                          follow == followStutter ? positions[k].slicePos : positions[k].refreshPos);
    }
    drives[n] = drives[n - 1];

    const auto designOf = [&] (size_t k) -> const auto& {
        if constexpr (toneSweeps)
            return designs[k];
        else
            return standing;
    };

    // The filters' state in locals: held in registers across the loops, written back once.
    LaneState high = highPass, peak = peakFilter, low = lowPass;
    alignas (16) float driven[maxRun + 1][2] {}, shaped[maxRun + 1][2];
    float* const x = frames[0];
    Mask overflow {};
    for (size_t k = 0; k < n; ++k)
    {
        if (passes[k])
            continue;
        const Lanes in = gains[k].inGain * Lanes { x[2 * k], x[2 * k + 1], 0.0f, 0.0f };
        const Lanes t = step (designOf (k).highPass, high, in) * (12.0f * drives[k] + 1.0f);
        overflow |= ~finite (t);
        driven[k][0] = t[0], driven[k][1] = t[1];
    }
    DriveStage next = DriveStage::at (drives[0]);
    for (size_t k = 0; k < n; k += 2)
    {
        const DriveStage first = next;
        if (! (drives[k + 1] == next.u))
            next.set (drives[k + 1]);
        Lanes t;
        std::memcpy (&t, driven[k], sizeof (t));
        if (first.branchesAs (next))
            t = shape<true> (t, DriveStage::join (first, next));
        else
        {
            const Lanes low = shape<false> (Lanes { t[0], t[1], 0.0f, 0.0f }, first);
            const Lanes high = shape<false> (Lanes { t[2], t[3], 0.0f, 0.0f }, next);
            t = Lanes { low[0], low[1], high[0], high[1] };
        }
        std::memcpy (shaped[k], &t, sizeof (t));
        if (k + 2 < n && ! (drives[k + 2] == next.u))
            next.set (drives[k + 2]);
    }
    alignas (16) float out[maxRun][2];
    for (size_t k = 0; k < n; ++k)
    {
        const Lanes in { x[2 * k], x[2 * k + 1], 0.0f, 0.0f };
        if (passes[k])
        {
            out[k][0] = in[0], out[k][1] = in[1];
            continue;
        }
        const auto& design = designOf (k);
        const Lanes y = step (design.lowPass, low, step (design.peak, peak, Lanes { shaped[k][0], shaped[k][1], 0.0f, 0.0f }));
        overflow |= ~finite (y);
        const Gains& g = gains[k];
        const Lanes o = g.wetGain * y * g.m / 100.0f + g.dry * in;
        out[k][0] = o[0], out[k][1] = o[1];
    }
    if ((overflow[0] | overflow[1]) != 0)
        return false;
    highPass = high, peakFilter = peak, lowPass = low;
    std::memcpy (x, out, n * sizeof (out[0]));
    return true;
}

template <typename Design>
void DistortionModule::processChannels (FrameSamples io, const Design& design, float inGain, float wetGain, float m, float dry) noexcept
{
    if (io.first == 0 && io.end == 2)
        processLanes<true> (io, design, inGain, wetGain, m, dry);
    else
        for (int ch = std::max (io.first, 0); ch < std::min (io.end, 2); ++ch)
            processLanes<false> ({ io.x, ch, ch + 1 }, design, inGain, wetGain, m, dry);
}

template <bool bothChannels, typename Design>
void DistortionModule::processLanes (FrameSamples io, const Design& design, float inGain, float wetGain, float m, float dry) noexcept
{
    LaneState* const filters[3] = { &highPass, &peakFilter, &lowPass };

    // One channel alone still runs in its lane; the other lanes run on silence and get their
    // state back afterwards.
    const Mask alone = Mask { 0, 1, 2, 3 } == io.first;
    LaneState saved[3];
    Lanes x;
    if constexpr (bothChannels)
    {
        x = Lanes { io.x[0], io.x[1], 0.0f, 0.0f };
    }
    else
    {
        x = alone ? lanes::splat (io.x[io.first]) : Lanes {};
        for (size_t i = 0; i < 3; ++i)
            saved[i] = *filters[i];
    }

    // An overflowing input must not leave the filters stuck on infinity or NaN: a channel that
    // goes non-finite starts its filters afresh and goes on from silence.
    const auto restart = [&filters] (Lanes& v) {
        const Mask ok = finite (v);
        if ((ok[0] & ok[1]) == 0)
        {
            for (auto* f : filters)
            {
                f->z0 = ok ? f->z0 : Lanes {};
                f->z1 = ok ? f->z1 : Lanes {};
            }
            v = ok ? v : Lanes {};
        }
    };

    Lanes t = step (design.highPass, highPass, inGain * x) * stage.gain;
    restart (t);

    Lanes y = step (design.lowPass, lowPass, step (design.peak, peakFilter, shape<false> (t, stage)));
    restart (y);

    const Lanes out = wetGain * y * m / 100.0f + dry * x;

    if constexpr (bothChannels)
    {
        io.x[0] = out[0];
        io.x[1] = out[1];
    }
    else
    {
        io.x[io.first] = out[io.first];
        for (size_t i = 0; i < 3; ++i)
        {
            filters[i]->z0 = alone ? filters[i]->z0 : saved[i].z0;
            filters[i]->z1 = alone ? filters[i]->z1 : saved[i].z1;
        }
    }
}

} // namespace qv
