#include "PassFilterCascade.h"

#include "FastTan.h"

namespace qv
{

namespace
{
// A stage whose output reaches this has run away (huge or non-finite input); it is cleared
// so that it cannot ring on for seconds after the input has calmed down.
constexpr float runawayLevel = 1.0e10f;
constexpr float butterworthQ = 0.707f;
} // namespace

PassFilterCascade::PassFilterCascade (Kind k) : kind (k)
{
    // Every stage holds a second-order design from here on (first-order designs are padded),
    // so a filter's order never changes and its state is never reallocated while running.
    updateFilters (kind == Kind::lowPass ? 8000.0f : 80.0f, butterworthQ, 2);
    for (auto& cascade : cascades)
        cascade.reset();
}

void PassFilterCascade::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    maxCutoff = std::min (0.45f * sampleRate, 20000.0f);
    designedAhead = false;
    const int rampSteps = sampleRate > 0.0f ? (int) std::floor (0.01 * (double) sampleRate) : 0;
    cutoffSmoother.reset (rampSteps);
    qSmoother.reset (rampSteps);
}

void PassFilterCascade::reset (float cutoff, float q, int slope) noexcept
{
    for (auto& cascade : cascades)
        cascade.reset();
    cutoffSmoother.setCurrentAndTargetValue (cutoff);
    qSmoother.setCurrentAndTargetValue (q);
    lastCutoff = cutoff;
    lastQ = q;
    updateFilters (cutoff, q, slope);
}

float PassFilterCascade::softClip (float y) noexcept
{
    const float magnitude = std::abs (y);
    if (magnitude <= 0.667f)
        return y;
    const float sign = y < 0.0f ? -1.0f : 1.0f;
    if (magnitude >= 1.0f)
        return sign;
    return sign * (1.5f * magnitude - 0.5f * magnitude * magnitude * magnitude);
}

namespace
{
/** One second-order section's coefficients, one design per lane. */
struct Coefficients
{
    FloatLanes b0, b1, b2, a1, a2;
};

// The designs of the framework's coefficient makers (makeAllPass, makeLowPass / makeHighPass,
// makeFirstOrderLowPass / makeFirstOrderHighPass), operation for operation, with their
// normalisation by a0, from the tangent evaluated once per redesign. Each lane rounds as the
// framework's float design does.
Coefficients allPass (FloatLanes cot) noexcept
{
    const FloatLanes n = cot;
    const FloatLanes nSquared = n * n;
    const float invQ = 1 / (1.0f / std::sqrt (2.0f));
    const FloatLanes c1 = 1.0f / (1.0f + invQ * n + nSquared);
    const FloatLanes b0 = c1 * (1.0f - n * invQ + nSquared);
    const FloatLanes b1 = c1 * 2.0f * (1.0f - nSquared);
    return { b0, b1, FloatLanes {} + 1.0f, b1, b0 };
}

Coefficients secondOrder (bool lowPass, FloatLanes t, FloatLanes cot, FloatLanes quality) noexcept
{
    const FloatLanes n = lowPass ? cot : t;
    const FloatLanes nSquared = n * n;
    const FloatLanes invQ = 1.0f / quality;
    const FloatLanes c1 = 1.0f / (1.0f + invQ * n + nSquared);
    return { c1,
             lowPass ? c1 * 2.0f : c1 * -2.0f,
             c1,
             lowPass ? c1 * 2.0f * (1.0f - nSquared) : c1 * 2.0f * (nSquared - 1.0f),
             c1 * (1.0f - invQ * n + nSquared) };
}

Coefficients firstOrder (bool lowPass, FloatLanes t) noexcept
{
    const FloatLanes n = t;
    const FloatLanes a0Inv = 1.0f / (n + 1.0f);
    const FloatLanes zero {};
    return lowPass ? Coefficients { n * a0Inv, n * a0Inv, zero, (n - 1.0f) * a0Inv, zero }
                   : Coefficients { a0Inv, -a0Inv, zero, (n - 1.0f) * a0Inv, zero };
}

} // namespace

void PassFilterCascade::updateFilters (float cutoff, float q, int slope) noexcept
{
    design (cutoff, q, cutoff, q, slope);
    designedAhead = false;
}

bool PassFilterCascade::design (float cutoff, float q, float nextCutoff, float nextQ, int slope) noexcept
{
    if (! (sampleRate > 0.0f) || ! std::isfinite (cutoff) || ! std::isfinite (q))
        return false;

    const auto clampCutoff = [this] (float f) { return f < 20.0f ? 20.0f : std::min (f, maxCutoff); };
    const auto clampQ = [] (float v) { return v < 0.1f ? 0.1f : std::min (v, 18.0f); };
    const auto tangent = [this] (float f) { return fastTan (juce::MathConstants<float>::pi * f / sampleRate); };

    // Lanes 0 and 2 take this call's design, 1 and 3 the next call's.
    const float t = tangent (clampCutoff (cutoff));
    const float nextT = nextCutoff == cutoff ? t : tangent (clampCutoff (nextCutoff));
    const FloatLanes tangents { t, nextT, t, nextT };
    const FloatLanes cotangents = 1.0f / tangents;
    const FloatLanes qs { clampQ (q), clampQ (nextQ), clampQ (q), clampQ (nextQ) };
    const bool lowPass = kind == Kind::lowPass;
    slope = juce::jlimit (0, 4, slope);

    // The last stage filters at the set Q; the slope turns the all-passes ahead of it into
    // Butterworth or first-order stages.
    const auto put = [this] (size_t stage, const Coefficients& c) { stages[stage] = { c.b0, c.b1, c.b2, c.a1, c.a2 }; };
    put (3, secondOrder (lowPass, tangents, cotangents, qs));
    const FloatLanes butterworth = FloatLanes {} + butterworthQ;
    if (slope == 4)
    {
        put (0, secondOrder (lowPass, tangents, cotangents, butterworth));
        stages[1] = stages[2] = stages[0];
    }
    else
    {
        put (0, allPass (cotangents));
        if (slope == 3)
            put (1, firstOrder (lowPass, tangents));
        else
            stages[1] = stages[0];
        if (slope == 1)
            put (2, firstOrder (lowPass, tangents));
        else if (slope >= 2)
            put (2, secondOrder (lowPass, tangents, cotangents, butterworth));
        else
            stages[2] = stages[0];
    }
    lane = 0;
    return true;
}

float PassFilterCascade::process (float a, int channel, float cutoffTarget, float qTarget, float slope) noexcept
{
    cutoffSmoother.setTargetValue (cutoffTarget);
    qSmoother.setTargetValue (qTarget);
    const float cutoff = cutoffSmoother.getNextValue();
    const float q = qSmoother.getNextValue();

    if (std::abs (cutoff - lastCutoff) > 0.1f || std::abs (q - lastQ) > 0.001f)
    {
        const int s = (int) slopeIndex.map (slope, [] (float v) { return (float) (int) std::roundf (v); });
        if (designedAhead && cutoff == aheadCutoff && q == aheadQ && s == aheadSlope)
        {
            // The call before made this design beside its own.
            lane = 1;
            designedAhead = false;
        }
        else
        {
            // The frame's other channel comes next with the same targets, so its smoothed values
            // are the smoothers' next ones: when they move far enough to redesign, that design
            // is made now, in the lanes beside this one, for little more than the cost of one.
            float nextCutoff = cutoff, nextQ = q;
            if (channel == 0)
            {
                auto cutoffAhead = cutoffSmoother;
                auto qAhead = qSmoother;
                const float c = cutoffAhead.getNextValue(), v = qAhead.getNextValue();
                if (std::isfinite (c) && std::isfinite (v) && (std::abs (c - cutoff) > 0.1f || std::abs (v - q) > 0.001f))
                    nextCutoff = c, nextQ = v;
            }
            designedAhead = design (cutoff, q, nextCutoff, nextQ, s) && (nextCutoff != cutoff || nextQ != q);
            aheadCutoff = nextCutoff;
            aheadQ = nextQ;
            aheadSlope = s;
        }
        lastCutoff = cutoff;
        lastQ = q;
    }

    auto& cascade = cascades[(size_t) (channel & 1)];
    float y = a;
    for (size_t i = 0; i < stages.size(); ++i)
    {
        // Transposed direct form II, as the framework's filter runs it.
        const auto& c = stages[i];
        auto& z = cascade.state[i];
        const float in = y;
        y = (c.b0[lane] * in) + z[0];
        z[0] = (c.b1[lane] * in) - (c.a1[lane] * y) + z[1];
        z[1] = (c.b2[lane] * in) - (c.a2[lane] * y);
    }

    if (! (std::abs (y) < runawayLevel))
    {
        cascade.reset();
        return 0.0f;
    }
    return softClip (y);
}

} // namespace qv
