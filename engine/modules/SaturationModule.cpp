#include "SaturationModule.h"

#include "FastTanh.h"
#include "../../params/ParameterIds.h"

#include <cstring>

namespace qv
{

std::span<const SettingRow<SaturationModule>> SaturationModule::settingRows()
{
    static const SettingRow<SaturationModule> rows[] = {
        { ParamID::saturationDrive, &SaturationModule::drive, -unclamped, unclamped, true },
        { ParamID::saturationDriveRange, &SaturationModule::driveRange, -unclamped, unclamped, false },
        { ParamID::saturationWarmth, &SaturationModule::warmth, -unclamped, unclamped, false },
        { ParamID::saturationWarmthRange, &SaturationModule::warmthRange, -unclamped, unclamped, false },
        { ParamID::saturationMix, &SaturationModule::mix, -unclamped, unclamped, true },
        { ParamID::saturationMixRange, &SaturationModule::mixRange, -unclamped, unclamped, false },
        { ParamID::saturationInput, &SaturationModule::input, -unclamped, unclamped, true },
        { ParamID::saturationInputRange, &SaturationModule::inputRange, -unclamped, unclamped, false },
        { ParamID::saturationOutput, &SaturationModule::output, -unclamped, unclamped, true },
        { ParamID::saturationOutputRange, &SaturationModule::outputRange, -unclamped, unclamped, false },
    };
    return rows;
}

void SaturationModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    prepared = sampleRate > 0.0f && std::isfinite (sampleRate);
    if (! prepared)
        return;

    // The shelf's corner (450 Hz, held below Nyquist at low rates) never moves: its cosine and
    // sine serve every redesign. Same float operations as the framework's low-shelf maker.
    const float corner = std::min (450.0f, 0.45f * sampleRate);
    const float omega = (2.0f * juce::MathConstants<float>::pi * std::max (corner, 2.0f)) / sampleRate;
    shelfCos = std::cos (omega);
    shelfSin = std::sin (omega);

    shelf.forget();
    reset();
}

void SaturationModule::reset() noexcept
{
    if (! prepared)
        return;

    shelfState.reset();
    envelope = FloatLanes {};
    updateShelfFilters (warmth);
}

void SaturationModule::updateShelfFilters (float warmthPercent) noexcept
{
    if (prepared)
        shelf.use (warmthFraction (warmthPercent), [this] (float w) { return shelfDesign (w); });
}

float SaturationModule::warmthFraction (float warmthPercent) noexcept
{
    return juce::jlimit (0.0f, 100.0f, std::isfinite (warmthPercent) ? warmthPercent : 0.0f) * 0.01f;
}

float SaturationModule::shelfGain (float w) noexcept
{
    // 10^0.45 = 2.818 dB of boost at full warmth.
    return std::pow (10.0f, 0.05f * std::pow (10.0f, 0.45f) * w);
}

namespace
{
float squareRoot (float v) noexcept { return std::sqrt (v); }
FloatLanes squareRoot (FloatLanes v) noexcept
{
    return FloatLanes { std::sqrt (v[0]), std::sqrt (v[1]), std::sqrt (v[2]), std::sqrt (v[3]) };
}
/** std::max (0.0f, v). */
float atLeastZero (float v) noexcept { return std::max (0.0f, v); }
FloatLanes atLeastZero (FloatLanes v) noexcept { return FloatLanes {} < v ? v : FloatLanes {}; }
} // namespace

template <typename T>
std::array<T, 6> SaturationModule::shelfSection (T gain) const noexcept
{
    // The framework's low-shelf design (Q 0.707), operation for operation, on the corner's
    // cosine and sine from prepare: the same coefficients without a cosine and sine per redesign.
    // (The shelf's low-frequency gain hangs on the last bits of these coefficients.)
    const T A = atLeastZero (squareRoot (gain));
    const T aMinus1 = A - 1.0f;
    const T aPlus1 = A + 1.0f;
    const T beta = shelfSin * squareRoot (A) / 0.707f;
    const T aMinus1TimesCos = aMinus1 * shelfCos;
    return { A * (aPlus1 - aMinus1TimesCos + beta),
             A * 2.0f * (aMinus1 - aPlus1 * shelfCos),
             A * (aPlus1 - aMinus1TimesCos - beta),
             aPlus1 + aMinus1TimesCos + beta,
             -2.0f * (aMinus1 + aPlus1 * shelfCos),
             aPlus1 + aMinus1TimesCos - beta };
}

BiquadCoefficients SaturationModule::shelfDesign (float w) const noexcept
{
    BiquadCoefficients c;
    c = shelfSection (shelfGain (w));
    return c;
}

namespace
{
using Lanes = FloatLanes;

/** The sign bit of every lane. */
constexpr int signOnly = std::numeric_limits<int>::min();
constexpr LaneMask signBit { signOnly, signOnly, signOnly, signOnly };

/** |a| with the sign of v, lane by lane (std::copysign). */
Lanes copySign (Lanes a, Lanes v) noexcept
{
    return (Lanes) (((LaneMask) a & ~signBit) | ((LaneMask) v & signBit));
}

/** std::max (lo, v) lane by lane. */
Lanes max (float lo, Lanes v) noexcept
{
    return v < lanes::splat (lo) ? lanes::splat (lo) : v;
}

/** Whether the condition holds in any lane. */
bool anyLane (LaneMask m) noexcept
{
    return ((m[0] | m[1]) | (m[2] | m[3])) != 0;
}

/** The framework's snap of a filter state to zero, lane by lane. */
Lanes snapToZero (Lanes z) noexcept
{
    return lanes::abs (z) > lanes::splat (1.0e-8f) ? z : Lanes {};
}
} // namespace

SaturationModule::Shaping SaturationModule::shapingOf (float d, float w, float m, float outGain) noexcept
{
    Shaping s;
    s.D = std::max (0.0f, std::min (d, 100.0f)) * 0.01f;
    s.W = std::max (0.0f, std::min (w, 100.0f)) * 0.01f;
    s.H = 0.5f * s.D;
    s.knee = 0.7f - 0.2f * s.H;
    s.L = 0.8f - 0.2f * s.D;

    // Make-up: 10^0.15, about +3 dB, more with drive and warmth.
    const float makeUp = std::pow (10.0f, 0.15f) * (1.0f + s.H + 0.3f * s.W);
    s.wetGain = outGain * (m * 0.01f) * makeUp;
    s.dryGain = 1.0f - m * 0.01f;
    return s;
}

SaturationModule::ShapingOf<FloatLanes> SaturationModule::pair (const Shaping& a, const Shaping& b) noexcept
{
    const auto join = [] (float x, float y) { return Lanes { x, x, y, y }; };
    return { join (a.D, b.D),       join (a.W, b.W),           join (a.H, b.H),          join (a.knee, b.knee),
             join (a.L, b.L),       join (a.wetGain, b.wetGain), join (a.dryGain, b.dryGain) };
}

namespace
{
// One frame's constant (a float, its conditions plain truths) or two frames' (lanes, their
// conditions lane masks), read the same way by the shaping stages.
Lanes lanesOf (float v) noexcept { return lanes::splat (v); }
Lanes lanesOf (Lanes v) noexcept { return v; }
bool atLeast (float v, float bound) noexcept { return v >= bound; }
LaneMask atLeast (Lanes v, float bound) noexcept { return v >= lanes::splat (bound); }
bool holds (bool c) noexcept { return c; }
bool holds (LaneMask c) noexcept { return anyLane (c); }
Lanes pick (bool c, Lanes a, Lanes b) noexcept { return c ? a : b; }
Lanes pick (LaneMask c, Lanes a, Lanes b) noexcept { return c ? a : b; }
LaneMask both (bool c, LaneMask m) noexcept { return c ? m : LaneMask {}; }
LaneMask both (LaneMask c, LaneMask m) noexcept { return c & m; }
} // namespace

inline FloatLanes SaturationModule::shelve (const BiquadLaneCoefficients& c, Lanes in, LaneMask active, Lanes& env) noexcept
{
    Lanes v = shelfState.process (c, in, active);
    // An overflowing input must not leave the shelf stuck on infinity or NaN.
    if (const LaneMask overflow = ~lanes::isFinite (v) & active; anyLane (overflow))
    {
        shelfState.z0 = overflow ? Lanes {} : shelfState.z0;
        shelfState.z1 = overflow ? Lanes {} : shelfState.z1;
        v = overflow ? Lanes {} : v;
    }
    shelfState.z0 = snapToZero (shelfState.z0);
    shelfState.z1 = snapToZero (shelfState.z1);

    env = lanes::abs (v) * 0.001f + envelope * 0.999f;
    // No denormals on long silence (below 1e-15 the drive below sees the same 1 - 0.3 x env).
    envelope = active ? (env < lanes::splat (1.0e-15f) ? Lanes {} : env) : envelope;
    return v;
}

template <typename T>
inline FloatLanes SaturationModule::ShapingOf<T>::shape (Lanes v, Lanes env, Lanes x) const noexcept
{
    // A condition that rarely holds (a level past the knee or the limit) is tested for all lanes
    // at once and skipped when none needs it, so the usual sample waits on no selection; where
    // one does, it picks lane by lane.

    // Stage 1: polynomial tanh whose strength eases off with the level (k >= D / 10).
    if (const auto driven = atLeast (D, 0.001f); holds (driven))
    {
        // (The envelope is never negative: 1 - 0.3 env is at most 1 already.)
        const Lanes k = D * max (0.1f, 1.0f - 0.3f * env);
        // The tanh is fully saturated well before |B| = 10; bounding v there keeps B^5 from
        // overflowing into inf - inf on huge inputs and changes no result.
        const Lanes B = (6.0f * k + 1.0f) * lanes::limit (-10.0f, 10.0f, v);
        const Lanes B2 = B * B;
        // B - B^3/3 + B^5/5, nested: fewer steps between the input and the tanh.
        const Lanes C = lanes::fastTanh (0.8f * B * (1.0f + B2 * (0.2f * B2 - 1.0f / 3.0f)));
        const Lanes ease = 1.0f / (1.5f * k + 1.0f); // ready before the tanh is
        const Lanes shaped = v + (C * ease - v) * k;
        v = pick (driven, pick (atLeast (D, 0.01f), shaped, k >= lanes::splat (0.001f) ? shaped : v), v);
    }

    // Stages 2 to 4 keep the sign and shape the magnitude.
    Lanes a = lanes::abs (v);

    // Stage 2: soft knee.
    if (const LaneMask over = both (atLeast (H, 0.001f), a > lanesOf (knee)); anyLane (over))
        a = over ? (a - knee) / (3.0f * H + 1.0f) + knee : a;

    // Stage 3: colour.
    if (const auto coloured = atLeast (W, 0.01f); holds (coloured))
    {
        const T quartic = 0.04f * W;
        a = pick (coloured, a + a * a * (0.08f * W + quartic * a * a), a);
    }

    // Stage 4: limit.
    if (const LaneMask over = a >= lanesOf (L); anyLane (over))
    {
        const T headroom = 1.0f - L;
        a = over ? lanes::fastTanh ((a - L) / headroom) * headroom + L : a;
    }

    return wetGain * copySign (a, v) + dryGain * x;
}

void SaturationModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int follow = followMode;
    if (follow == followInactive || ! prepared)
        return;

    const Sweep sweep = frame.sweep (follow);

    const float m = sweep (mix, mixRange);
    if (std::abs (m) < 0.001f)
        return;

    const float d = sweep (drive, driveRange);
    const float w = sweep (warmth, warmthRange);
    const float gi = inputGain (sweep (input, inputRange));
    const float go = outputGain (sweep (output, outputRange));

    updateShelfFilters (w);
    // Channel 1 ends the frame: the next frame's shelf, while nothing waits on it (a warmth that
    // stands still has it already).
    if (io.end == 2 && std::abs (warmthRange - warmth) >= 0.001f)
        shelf.prepareNext (warmthFraction (Sweep { DesignAhead::nextProgress (frame, follow) } (warmth, warmthRange)),
                           [this] (float next) { return shelfDesign (next); });

    const Shaping shaping = shapingOf (d, w, m, go);

    // Both channels side by side.
    const Lanes x = lanes::load (io);
    BiquadLaneCoefficients shelfLanes;
    shelfLanes = shelf.coefficients();
    Lanes env;
    const Lanes v = shelve (shelfLanes, x * gi, lanes::ofFrame (io), env);
    lanes::store (io, shaping.shape (v, env, x));
}

bool SaturationModule::standsStill() const noexcept
{
    const auto stands = [] (float start, float end) { return std::abs (end - start) < 0.001f; };
    return stands (mix, mixRange) && stands (drive, driveRange) && stands (warmth, warmthRange)
           && stands (input, inputRange) && stands (output, outputRange);
}

void SaturationModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept
{
    const int follow = followMode;
    if (follow == followInactive || ! prepared)
        return;

    if (channels != 2)
    {
        for (size_t k = 0; k < frames.size(); ++k)
            processFrame ({ frames[k], 0, channels }, positions[k]);
        return;
    }
    if (! standsStill())
    {
        for (size_t start = 0; start < frames.size(); start += maxRun)
        {
            const size_t n = std::min (maxRun, frames.size() - start);
            processSweeping (frames.subspan (start, n), positions.subspan (start, n), follow);
        }
        return;
    }

    // Nothing sweeps: every frame sees the start values, as processFrame would read them.
    const float m = mix;
    if (std::abs (m) < 0.001f)
        return;

    const float w = warmth;
    const float gi = inputGain (input);
    const Shaping shaping = shapingOf (drive, w, m, outputGain (output));
    updateShelfFilters (w);
    BiquadLaneCoefficients shelfLanes;
    shelfLanes = shelf.coefficients();

    // The shelf and the follower feed back frame to frame; the shaping does not, so it takes two
    // frames' channels at once, in all four lanes.
    const LaneMask both { -1, -1, 0, 0 };
    for (size_t start = 0; start < frames.size(); start += maxRun)
    {
        const size_t n = std::min (maxRun, frames.size() - start);
        float* const x = frames[start];
        alignas (16) float shelved[maxRun + 1][2], levels[maxRun + 1][2];
        for (size_t k = 0; k < n; ++k)
        {
            Lanes env;
            const Lanes v = shelve (shelfLanes, Lanes { x[2 * k], x[2 * k + 1], 0.0f, 0.0f } * gi, both, env);
            shelved[k][0] = v[0], shelved[k][1] = v[1];
            levels[k][0] = env[0], levels[k][1] = env[1];
        }
        // An odd count's last pair works on silence beside its frame.
        shelved[n][0] = shelved[n][1] = levels[n][0] = levels[n][1] = 0.0f;
        for (size_t k = 0; k < n; k += 2)
        {
            Lanes v, env, in {};
            std::memcpy (&v, shelved[k], sizeof (v));
            std::memcpy (&env, levels[k], sizeof (env));
            std::memcpy (&in, x + 2 * k, (k + 1 < n ? 4 : 2) * sizeof (float));
            const Lanes out = shaping.shape (v, env, in);
            std::memcpy (x + 2 * k, &out, (k + 1 < n ? 4 : 2) * sizeof (float));
        }
    }
}

void SaturationModule::processSweeping (std::span<float[2]> frames, std::span<const FramePosition> positions, int follow) noexcept
{
    // Each frame's settings as processFrame reads them; a frame whose mix is off passes through
    // and leaves the shelf and follower as they are.
    const size_t n = frames.size();
    const float mixStart = mix, mixEnd = mixRange, driveStart = drive, driveEnd = driveRange;
    const float warmthStart = warmth, warmthEnd = warmthRange, inputStart = input, inputEnd = inputRange;
    const float outputStart = output, outputEnd = outputRange;
    std::array<Shaping, maxRun + 1> shaping;
    std::array<BiquadCoefficients, maxRun> designs;
    std::array<float, maxRun + 3> fractions {};
    std::array<float, maxRun> inGains;
    std::array<bool, maxRun + 1> passes;
    for (size_t k = 0; k < n; ++k)
    {
        const Sweep sweep = positions[k].sweep (follow);
        const float m = sweep (mixStart, mixEnd);
        passes[k] = std::abs (m) < 0.001f;
        if (passes[k])
        {
            shaping[k] = shapingOf (0.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        const float w = sweep (warmthStart, warmthEnd);
        fractions[k] = warmthFraction (w);
        inGains[k] = inputGain (sweep (inputStart, inputEnd));
        shaping[k] = shapingOf (sweep (driveStart, driveEnd), w, m, outputGain (sweep (outputStart, outputEnd)));
    }
    shaping[n] = shapingOf (0.0f, 0.0f, 0.0f, 0.0f);
    passes[n] = true;

    if (std::abs (warmthEnd - warmthStart) < 0.001f)
    {
        updateShelfFilters (warmthStart);
        designs.fill (shelf.coefficients());
    }
    else
    {
        // A sweeping warmth's shelves, four frames' side by side, each normalised as
        // BiquadCoefficients does.
        for (size_t k = 0; k < n; k += 4)
        {
            const auto v = shelfSection (Lanes { shelfGain (fractions[k]), shelfGain (fractions[k + 1]),
                                                 shelfGain (fractions[k + 2]), shelfGain (fractions[k + 3]) });
            const Lanes a0Inv = v[3] != Lanes {} ? 1.0f / v[3] : Lanes {};
            const Lanes b0 = v[0] * a0Inv, b1 = v[1] * a0Inv, b2 = v[2] * a0Inv, a1 = v[4] * a0Inv, a2 = v[5] * a0Inv;
            for (size_t i = 0; i < 4 && k + i < n; ++i)
                designs[k + i] = BiquadCoefficients { b0[i], b1[i], b2[i], a1[i], a2[i] };
        }
    }

    alignas (16) float shelved[maxRun + 1][2] {}, levels[maxRun + 1][2] {};
    const LaneMask both { -1, -1, 0, 0 };
    float* const x = frames[0];
    for (size_t k = 0; k < n; ++k)
    {
        if (passes[k])
            continue;
        BiquadLaneCoefficients c;
        c = designs[k];
        Lanes env;
        const Lanes v = shelve (c, Lanes { x[2 * k], x[2 * k + 1], 0.0f, 0.0f } * inGains[k], both, env);
        shelved[k][0] = v[0], shelved[k][1] = v[1];
        levels[k][0] = env[0], levels[k][1] = env[1];
    }
    for (size_t k = 0; k < n; k += 2)
    {
        Lanes v, env, in {};
        std::memcpy (&v, shelved[k], sizeof (v));
        std::memcpy (&env, levels[k], sizeof (env));
        const size_t count = k + 1 < n ? 4 : 2;
        std::memcpy (&in, x + 2 * k, count * sizeof (float));
        const LaneMask through { -(int) passes[k], -(int) passes[k], -(int) passes[k + 1], -(int) passes[k + 1] };
        const Lanes out = through ? in : pair (shaping[k], shaping[k + 1]).shape (v, env, in);
        std::memcpy (x + 2 * k, &out, count * sizeof (float));
    }
}

} // namespace qv
