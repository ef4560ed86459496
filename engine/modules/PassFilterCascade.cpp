#include "PassFilterCascade.h"

#include "FastTanLanes.h"

#include <cstring>

namespace qv
{

namespace
{
// A stage whose output reaches this has run away (huge or non-finite input); it is cleared
// so that it cannot ring on for seconds after the input has calmed down.
constexpr float runawayLevel = 1.0e10f;
constexpr float butterworthQ = 0.707f;
// The same Q for the double-precision designs, and the all-pass's 1/sqrt(2) as the framework's
// makers hold it in double.
constexpr double wideButterworthQ = 0.707;
constexpr double inverseRootTwo = 0.70710678118654752440;
} // namespace

PassFilterCascade::PassFilterCascade (Kind k) : kind (k)
{
    // Every stage holds a second-order design from here on (first-order designs are padded),
    // so a filter's order never changes while running.
    updateFilters (kind == Kind::lowPass ? 8000.0f : 80.0f, butterworthQ, 2);
}

void PassFilterCascade::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    maxCutoff = std::min (0.45f * sampleRate, 20000.0f);
    wide = sampleRate > 48000.0f;
    const int rampSteps = sampleRate > 0.0f ? (int) std::floor (0.01 * (double) sampleRate) : 0;
    cutoffSmoother.reset (rampSteps);
    qSmoother.reset (rampSteps);

    // A new rate: every design made so far is void. Two cache lines a frame (2 MiB in all), or
    // four in double precision (4 MiB).
    static_assert (sizeof (RememberedDesign) == 128 && sizeof (RememberedWideDesign) == 256);
    if (! wide && remembered.empty())
        remembered.resize ((size_t) rememberedFrames);
    if (wide && rememberedWide.empty())
        rememberedWide.resize ((size_t) rememberedFrames);
    for (auto& r : remembered)
        r.key = DesignKey {};
    for (auto& r : rememberedWide)
        r.key = DesignKey {};
}

void PassFilterCascade::reset (float cutoff, float q, int slope) noexcept
{
    state = {};
    wideState = {};
    cutoffSmoother.setCurrentAndTargetValue (cutoff);
    qSmoother.setCurrentAndTargetValue (q);
    lastCutoff = cutoff;
    lastQ = q;
    updateFilters (cutoff, q, slope);
}

FloatLanes PassFilterCascade::softClip (FloatLanes y) noexcept
{
    const FloatLanes magnitude = lanes::abs (y);
    const FloatLanes sign = lanes::select (y < 0.0f, lanes::splat (-1.0f), lanes::splat (1.0f));
    const FloatLanes cubic = sign * (1.5f * magnitude - 0.5f * magnitude * magnitude * magnitude);
    return lanes::select (magnitude <= 0.667f, y, lanes::select (magnitude >= 1.0f, sign, cubic));
}

namespace
{
/** Three numbers of a stage's design, one design per lane (see CompactDesign). */
struct Compact
{
    FloatLanes x, y, z;
};

// The designs of the framework's coefficient makers (makeAllPass, makeLowPass / makeHighPass,
// makeFirstOrderLowPass / makeFirstOrderHighPass), operation for operation, with their
// normalisation by a0, from the tangent evaluated once per redesign. Each lane rounds as the
// framework's float design does. Only the numbers that differ are kept: the others are copies,
// negations or doubles of them, which are exact.
Compact allPass (FloatLanes cot) noexcept
{
    const FloatLanes n = cot;
    const FloatLanes nSquared = n * n;
    const float invQ = 1 / (1.0f / std::sqrt (2.0f));
    const FloatLanes c1 = 1.0f / (1.0f + invQ * n + nSquared);
    const FloatLanes b0 = c1 * (1.0f - n * invQ + nSquared);
    const FloatLanes b1 = c1 * 2.0f * (1.0f - nSquared);
    return { b0, b1, FloatLanes {} };
}

Compact secondOrder (bool lowPass, FloatLanes t, FloatLanes cot, FloatLanes quality) noexcept
{
    const FloatLanes n = lowPass ? cot : t;
    const FloatLanes nSquared = n * n;
    const FloatLanes invQ = 1.0f / quality;
    const FloatLanes c1 = 1.0f / (1.0f + invQ * n + nSquared);
    return { c1, lowPass ? c1 * 2.0f * (1.0f - nSquared) : c1 * 2.0f * (nSquared - 1.0f), c1 * (1.0f - invQ * n + nSquared) };
}

Compact firstOrder (bool lowPass, FloatLanes t) noexcept
{
    const FloatLanes n = t;
    const FloatLanes a0Inv = 1.0f / (n + 1.0f);
    return { lowPass ? n * a0Inv : a0Inv, (n - 1.0f) * a0Inv, FloatLanes {} };
}

} // namespace

void PassFilterCascade::updateFilters (float cutoff, float q, int slope) noexcept
{
    if (design (cutoff, q, cutoff, q, slope, false))
        lanesSplit = false;
}

PassFilterCascade::DesignKey PassFilterCascade::keyOf (float cutoff0, float q0, float cutoff1, float q1,
                                                       int slope) const noexcept
{
    const auto clampCutoff = [this] (float f) { return f < 20.0f ? 20.0f : std::min (f, maxCutoff); };
    const auto clampQ = [] (float v) { return v < 0.1f ? 0.1f : std::min (v, 18.0f); };
    return { clampCutoff (cutoff0), clampQ (q0), clampCutoff (cutoff1), clampQ (q1), juce::jlimit (0, 4, slope) };
}

bool PassFilterCascade::design (float cutoff0, float q0, float cutoff1, float q1, int slope, bool channelOneOnly,
                                int position) noexcept
{
    if (! (sampleRate > 0.0f) || ! std::isfinite (cutoff0) || ! std::isfinite (q0))
        return false;

    const DesignKey key = keyOf (cutoff0, q0, cutoff1, q1, slope);
    if (wide)
    {
        if (position >= 0 && position < (int) rememberedWide.size())
        {
            auto& r = rememberedWide[(size_t) position];
            if (! (r.key == key))
            {
                makeWideDesign (key, r.design);
                r.key = key;
            }
            useWideDesign (r.design, key.slope, channelOneOnly);
        }
        else
        {
            WideCompactDesign d;
            makeWideDesign (key, d);
            useWideDesign (d, key.slope, channelOneOnly);
        }
        return true;
    }
    const auto makeStages = [&] {
        if (position >= 0 && position < (int) remembered.size())
        {
            auto& r = remembered[(size_t) position];
            if (! (r.key == key))
            {
                makeDesign (key, r.design);
                r.key = key;
            }
            useDesign (r.design, key.slope);
        }
        else
        {
            CompactDesign d;
            makeDesign (key, d);
            useDesign (d, key.slope);
        }
    };
    if (! channelOneOnly)
    {
        makeStages();
        return true;
    }

    // Channel 0 keeps the design it had.
    const auto before = stages;
    makeStages();
    const LaneMask channelOne { 0, -1, 0, -1 };
    for (size_t i = 0; i < stages.size(); ++i)
    {
        auto& s = stages[i];
        const auto& b = before[i];
        s = { lanes::select (channelOne, s.b0, b.b0), lanes::select (channelOne, s.b1, b.b1),
              lanes::select (channelOne, s.b2, b.b2), lanes::select (channelOne, s.a1, b.a1),
              lanes::select (channelOne, s.a2, b.a2) };
    }
    return true;
}

void PassFilterCascade::makeDesign (const DesignKey& key, CompactDesign& d) const noexcept
{
    // Both channels' tangents side by side where the series alone covers them (the same bits).
    const FloatLanes angles = juce::MathConstants<float>::pi * FloatLanes { key.cutoff0, key.cutoff1, key.cutoff0, key.cutoff1 }
                              / sampleRate;
    FloatLanes tangents;
    if (lanes::fitsFastTanSmall (angles))
    {
        tangents = lanes::fastTanSmall (angles);
    }
    else
    {
        const float t0 = fastTan (angles[0]);
        const float t1 = key.cutoff1 == key.cutoff0 ? t0 : fastTan (angles[1]);
        tangents = FloatLanes { t0, t1, t0, t1 };
    }
    const FloatLanes cotangents = 1.0f / tangents;
    const FloatLanes qs { key.q0, key.q1, key.q0, key.q1 };
    const bool lowPass = kind == Kind::lowPass;

    const auto put = [&d] (size_t stage, const Compact& c) {
        const FloatLanes* v[3] = { &c.x, &c.y, &c.z };
        for (size_t i = 0; i < 3; ++i)
            for (size_t ch = 0; ch < 2; ++ch)
                d.values[stage][i][ch] = (*v[i])[ch];
    };
    // The last stage filters at the set Q; the slope turns the all-passes ahead of it into
    // Butterworth or first-order stages.
    put (1, secondOrder (lowPass, tangents, cotangents, qs));
    const FloatLanes butterworth = lanes::splat (butterworthQ);
    if (key.slope == 4)
    {
        put (0, secondOrder (lowPass, tangents, cotangents, butterworth));
        return;
    }
    put (0, allPass (cotangents));
    if (key.slope >= 2)
        put (2, secondOrder (lowPass, tangents, cotangents, butterworth));
    if (key.slope == 1 || key.slope == 3)
        put (3, firstOrder (lowPass, tangents));
}

void PassFilterCascade::useDesign (const CompactDesign& d, int slope) noexcept
{
    const bool lowPass = kind == Kind::lowPass;
    const auto get = [&d] (size_t stage, size_t i) {
        const float* v = d.values[stage][i];
        return FloatLanes { v[0], v[1], v[0], v[1] };
    };
    const auto second = [&] (size_t from) {
        const FloatLanes c1 = get (from, 0);
        return StageLanes { c1, lowPass ? c1 * 2.0f : c1 * -2.0f, c1, get (from, 1), get (from, 2) };
    };
    const auto first = [&] (size_t from) {
        const FloatLanes b0 = get (from, 0);
        return StageLanes { b0, lowPass ? b0 : -b0, FloatLanes {}, get (from, 1), FloatLanes {} };
    };

    stages[3] = second (1);
    if (slope == 4)
    {
        stages[0] = second (0);
        stages[1] = stages[2] = stages[0];
        return;
    }
    const FloatLanes b0 = get (0, 0), b1 = get (0, 1);
    stages[0] = { b0, b1, lanes::splat (1.0f), b1, b0 };
    stages[1] = slope == 3 ? first (3) : stages[0];
    stages[2] = slope >= 2 ? second (2) : (slope == 1 ? first (3) : stages[0]);
}

void PassFilterCascade::makeWideDesign (const DesignKey& key, WideCompactDesign& d) const noexcept
{
    // The framework's coefficient makers in double precision, operation for operation, both
    // channels side by side, with the tangent taken once per channel. The second-order makers'
    // a0 is 1, so only the first-order ones are normalised.
    using D = DoubleLanes;
    const double rate = (double) sampleRate;
    const auto tangent = [rate] (float f) { return std::tan (juce::MathConstants<double>::pi * (double) f / rate); };
    const double t0 = tangent (key.cutoff0);
    const D t { t0, key.cutoff1 == key.cutoff0 ? t0 : tangent (key.cutoff1) };
    const D cot = 1 / t;
    const bool lowPass = kind == Kind::lowPass;

    const auto put = [&d] (size_t stage, D x, D y, D z) {
        const D* v[3] = { &x, &y, &z };
        for (size_t i = 0; i < 3; ++i)
            for (size_t ch = 0; ch < 2; ++ch)
                d.values[stage][i][ch] = (*v[i])[ch];
    };
    // c1 (= b0 = b2, b1 its double), a1 and a2.
    const auto secondOrder = [&] (size_t stage, D quality) {
        const D n = lowPass ? cot : t;
        const D nSquared = n * n;
        const D invQ = 1 / quality;
        const D c1 = 1 / (1 + invQ * n + nSquared);
        put (stage, c1, lowPass ? c1 * 2 * (1 - nSquared) : c1 * 2 * (nSquared - 1), c1 * (1 - invQ * n + nSquared));
    };

    secondOrder (1, D { key.q0, key.q1 });
    const D butterworth { wideButterworthQ, wideButterworthQ };
    if (key.slope == 4)
    {
        secondOrder (0, butterworth);
        return;
    }
    {
        // The all-pass: b0 and b1.
        const D n = cot;
        const D nSquared = n * n;
        const double invQ = 1 / inverseRootTwo;
        const D c1 = 1 / (1 + invQ * n + nSquared);
        put (0, c1 * (1 - n * invQ + nSquared), c1 * 2 * (1 - nSquared), D {});
    }
    if (key.slope >= 2)
        secondOrder (2, butterworth);
    if (key.slope == 1 || key.slope == 3)
    {
        // The first-order stage: b0 and a1.
        const D n = t;
        const D a0Inv = 1 / (n + 1);
        put (3, lowPass ? n * a0Inv : a0Inv, (n - 1) * a0Inv, D {});
    }
}

void PassFilterCascade::useWideDesign (const WideCompactDesign& d, int slope, bool channelOneOnly) noexcept
{
    using D = DoubleLanes;
    const bool lowPass = kind == Kind::lowPass;
    const auto get = [&d] (size_t stage, size_t i) { return D { d.values[stage][i][0], d.values[stage][i][1] }; };
    const auto second = [&] (size_t from) {
        const D c1 = get (from, 0);
        return WideStage { c1, lowPass ? c1 * 2 : c1 * -2, c1, get (from, 1), get (from, 2) };
    };
    const auto first = [&] (size_t from) {
        const D b0 = get (from, 0);
        return WideStage { b0, lowPass ? b0 : -b0, D {}, get (from, 1), D {} };
    };

    std::array<WideStage, 4> designed;
    designed[3] = second (1);
    if (slope == 4)
    {
        designed[0] = designed[1] = designed[2] = second (0);
    }
    else
    {
        const D b0 = get (0, 0), b1 = get (0, 1);
        designed[0] = { b0, b1, D { 1.0, 1.0 }, b1, b0 };
        designed[1] = slope == 3 ? first (3) : designed[0];
        designed[2] = slope >= 2 ? second (2) : (slope == 1 ? first (3) : designed[0]);
    }

    if (! channelOneOnly)
    {
        wideStages = designed;
        return;
    }
    // Channel 0 keeps the design it had.
    for (size_t i = 0; i < wideStages.size(); ++i)
    {
        auto& s = wideStages[i];
        const auto& n = designed[i];
        s.b0[1] = n.b0[1];
        s.b1[1] = n.b1[1];
        s.b2[1] = n.b2[1];
        s.a1[1] = n.a1[1];
        s.a2[1] = n.a2[1];
    }
}

void PassFilterCascade::joinLanes() noexcept
{
    if (wide)
    {
        for (auto& s : wideStages)
            for (DoubleLanes* c : { &s.b0, &s.b1, &s.b2, &s.a1, &s.a2 })
                (*c)[0] = (*c)[1];
        lanesSplit = false;
        return;
    }
    // Channel one's design into both channels' lanes.
    for (auto& s : stages)
        for (FloatLanes* c : { &s.b0, &s.b1, &s.b2, &s.a1, &s.a2 })
            *c = __builtin_shufflevector (*c, *c, 1, 1, 3, 3);
    lanesSplit = false;
}

[[gnu::always_inline]] inline void PassFilterCascade::followTargets (FrameSamples io, float cutoffTarget, float qTarget, float slope,
                                       int position) noexcept
{
    // Each channel steps the smoothers and tests for a redesign in turn. A channel that moved
    // them far enough runs the design of its own smoothed values; any other runs the design
    // before it: made in an earlier frame, or by channel 0 of this one.
    float cutoffs[2] {}, qs[2] {};
    bool redesign[2] { false, false };
    const auto step = [&] (int ch) {
        cutoffSmoother.setTargetValue (cutoffTarget);
        qSmoother.setTargetValue (qTarget);
        const float cutoff = cutoffSmoother.getNextValue();
        const float q = qSmoother.getNextValue();
        if (std::abs (cutoff - lastCutoff) > 0.1f || std::abs (q - lastQ) > 0.001f)
        {
            // A non-finite value is not designed: the channel keeps the design before it.
            redesign[ch] = std::isfinite (cutoff) && std::isfinite (q);
            cutoffs[ch] = cutoff;
            qs[ch] = q;
            lastCutoff = cutoff;
            lastQ = q;
        }
    };
    if (io.first == 0 && io.end == 2)
    {
        step (0);
        step (1);
    }
    else
    {
        for (int ch = io.first; ch < io.end; ++ch)
            step (ch);
    }

    if (lanesSplit && ! redesign[0])
        joinLanes();
    if (redesign[0] || redesign[1])
    {
        // Both channels' designs are made side by side, in one pass.
        const int s = (int) slopeIndex.map (slope, [] (float v) { return (float) (int) std::roundf (v); });
        const int zero = redesign[0] ? 0 : 1, one = redesign[1] ? 1 : 0;
        if (design (cutoffs[zero], qs[zero], cutoffs[one], qs[one], s, ! redesign[0], position))
            lanesSplit = redesign[1];
    }
}

namespace
{
/** The four stages in transposed direct form II, as the framework's filter runs them, both
    channels at once: in single or in double precision. */
template <typename Lanes, typename Stage, typename State>
[[gnu::always_inline]] inline Lanes throughStages (const std::array<Stage, 4>& stages, std::array<State, 4>& z,
                                                   Lanes y) noexcept
{
    for (size_t i = 0; i < stages.size(); ++i)
    {
        const auto& c = stages[i];
        auto& s = z[i];
        const Lanes in = y;
        y = (c.b0 * in) + s.z0;
        s.z0 = (c.b1 * in) - (c.a1 * y) + s.z1;
        s.z1 = (c.b2 * in) - (c.a2 * y);
    }
    return y;
}
} // namespace

[[gnu::always_inline]] inline FloatLanes PassFilterCascade::filter (FloatLanes a, std::array<StageState, 4>& z, LaneMask inFrame) const noexcept
{
    FloatLanes y = throughStages (stages, z, a);

    // A channel whose output ran away (huge or non-finite input) has its cascade cleared, so
    // that it cannot ring on for seconds after the input has calmed down.
    const LaneMask runaway = (! (lanes::abs (y) < runawayLevel)) & inFrame;
    if (runaway[0] | runaway[1]) [[unlikely]]
    {
        for (auto& s : z)
            s = { lanes::select (runaway, FloatLanes {}, s.z0), lanes::select (runaway, FloatLanes {}, s.z1) };
        y = lanes::select (runaway, FloatLanes {}, y);
    }
    return y;
}

[[gnu::always_inline]] inline FloatLanes PassFilterCascade::filterWide (FloatLanes a, std::array<WideState, 4>& z,
                                                                        LaneMask inFrame) const noexcept
{
    DoubleLanes y = throughStages (wideStages, z, DoubleLanes { (double) a[0], (double) a[1] });

    for (int ch = 0; ch < 2; ++ch)
    {
        if (inFrame[ch] != 0 && ! (std::abs (y[ch]) < (double) runawayLevel)) [[unlikely]]
        {
            for (auto& s : z)
                s.z0[ch] = s.z1[ch] = 0.0;
            y[ch] = 0.0;
        }
    }
    return lanes::leftRight ((float) y[0], (float) y[1]);
}

FloatLanes PassFilterCascade::process (FloatLanes a, FrameSamples io, float cutoffTarget, float qTarget,
                                       float slope, int position) noexcept
{
    followTargets (io, cutoffTarget, qTarget, slope, position);
    const LaneMask inFrame = lanes::ofFrame (io);
    if (wide)
    {
        if (io.first == 0 && io.end == 2)
            return softClip (filterWide (a, wideState, inFrame));

        // A channel outside the frame keeps its state.
        auto z = wideState;
        const FloatLanes y = softClip (filterWide (a, z, inFrame));
        for (int ch = io.first; ch < io.end; ++ch)
            for (size_t i = 0; i < z.size(); ++i)
            {
                wideState[i].z0[ch] = z[i].z0[ch];
                wideState[i].z1[ch] = z[i].z1[ch];
            }
        return y;
    }
    if (io.first == 0 && io.end == 2)
        return softClip (filter (a, state, inFrame));

    // A channel outside the frame keeps its state.
    auto z = state;
    const FloatLanes y = softClip (filter (a, z, inFrame));
    for (size_t i = 0; i < state.size(); ++i)
        state[i] = { lanes::select (inFrame, z[i].z0, state[i].z0), lanes::select (inFrame, z[i].z1, state[i].z1) };
    return y;
}

void PassFilterCascade::processRun (std::span<float[2]> frames, std::span<const RunFrame> settings,
                                    float slope) noexcept
{
    if (wide)
        run<true> (frames, settings, slope);
    else
        run<false> (frames, settings, slope);
}

template <bool inDouble>
void PassFilterCascade::run (std::span<float[2]> frames, std::span<const RunFrame> settings, float slope) noexcept
{
    // The filter's output first, frame by frame: each frame waits on the one before it through
    // the smoothers and the filter state (held in locals: the sample writes cannot touch it).
    // Then the soft clip and the mix, which wait on nothing but that output, two frames at a time.
    const FrameSamples whole { nullptr, 0, 2 };
    const LaneMask inFrame = lanes::ofFrame (whole);
    constexpr size_t chunk = 64;
    alignas (16) float filtered[chunk + 1][2];
    auto z = state;
    auto wz = wideState;
    for (size_t from = 0; from < frames.size(); from += chunk)
    {
        const size_t n = std::min (chunk, frames.size() - from);
        const auto frame = [&] (size_t k) { return frames[from + k]; };
        const auto at = [&] (size_t k) -> const RunFrame& { return settings[from + k]; };
        for (size_t k = 0; k < n; ++k)
        {
            const RunFrame& s = at (k);
            if (std::abs (s.mix) < 0.001f)
            {
                filtered[k][0] = filtered[k][1] = 0.0f;
                continue;
            }
            const float* x = frame (k);
            const FloatLanes a = lanes::sanitise (s.inputGain * FloatLanes { x[0], x[1], 0.0f, 0.0f });
            followTargets (whole, s.cutoff, s.q, slope, s.position);
            const FloatLanes y = inDouble ? filterWide (a, wz, inFrame) : filter (a, z, inFrame);
            filtered[k][0] = y[0];
            filtered[k][1] = y[1];
        }
        filtered[n][0] = filtered[n][1] = 0.0f;

        for (size_t k = 0; k < n; k += 2)
        {
            // Frames k and k + 1 in lanes 0, 1 and 2, 3; past the run's end a silent frame.
            const bool pair = k + 1 < n;
            const RunFrame& s0 = at (k);
            const RunFrame& s1 = pair ? at (k + 1) : s0;
            const auto perFrame = [] (float v0, float v1) { return FloatLanes { v0, v0, v1, v1 }; };
            FloatLanes x {}, y;
            if (pair)
                std::memcpy (&x, frame (k), sizeof (x));
            else
                std::memcpy (&x, frame (k), sizeof (x) / 2);
            std::memcpy (&y, filtered[k], sizeof (y));
            const FloatLanes a = lanes::sanitise (perFrame (s0.inputGain, s1.inputGain) * x);
            const FloatLanes mix = perFrame (s0.mix, s1.mix), outputGain = perFrame (s0.outputGain, s1.outputGain);
            const FloatLanes wet = outputGain * (a + (softClip (y) - a) * mix / 100.0f);
            const FloatLanes out = lanes::select (lanes::abs (mix) < 0.001f, outputGain * a, wet);
            if (pair)
                std::memcpy (frame (k), &out, sizeof (out));
            else
                std::memcpy (frame (k), &out, sizeof (out) / 2);
        }
    }
    if constexpr (inDouble)
        wideState = wz;
    else
        state = z;
}

void PassFilterCascade::processFrame (FrameSamples io, float inputGain, float mix, float outputGain,
                                      float cutoffTarget, float qTarget, float slope, int position) noexcept
{
    const FloatLanes a = lanes::sanitise (inputGain * lanes::load (io));
    if (std::abs (mix) < 0.001f)
    {
        lanes::store (io, outputGain * a);
        return;
    }
    const FloatLanes y = process (a, io, cutoffTarget, qTarget, slope, position);
    lanes::store (io, outputGain * (a + (y - a) * mix / 100.0f));
}

} // namespace qv
