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

// The designs of the framework's coefficient makers (makeAllPass, makeLowPass / makeHighPass,
// makeFirstOrderLowPass / makeFirstOrderHighPass), operation for operation, with their
// normalisation by a0; each takes the tangent (and its reciprocal) evaluated once per redesign.
PassFilterCascade::Biquad PassFilterCascade::allPass (float cot) noexcept
{
    const float n = cot;
    const float nSquared = n * n;
    const float invQ = 1 / (1.0f / std::sqrt (2.0f));
    const float c1 = 1 / (1 + invQ * n + nSquared);
    const float b0 = c1 * (1 - n * invQ + nSquared);
    const float b1 = c1 * 2 * (1 - nSquared);
    return { b0, b1, 1, b1, b0 };
}

PassFilterCascade::Biquad PassFilterCascade::secondOrder (float t, float cot, float quality) const noexcept
{
    const float n = kind == Kind::lowPass ? cot : t;
    const float nSquared = n * n;
    const float invQ = 1 / quality;
    const float c1 = 1 / (1 + invQ * n + nSquared);
    Biquad b;
    b.b0 = c1;
    b.b1 = kind == Kind::lowPass ? c1 * 2 : c1 * -2;
    b.b2 = c1;
    b.a1 = kind == Kind::lowPass ? c1 * 2 * (1 - nSquared) : c1 * 2 * (nSquared - 1);
    b.a2 = c1 * (1 - invQ * n + nSquared);
    return b;
}

PassFilterCascade::Biquad PassFilterCascade::firstOrder (float t) const noexcept
{
    const float n = t;
    const float a0Inv = 1.0f / (n + 1);
    return kind == Kind::lowPass ? Biquad { n * a0Inv, n * a0Inv, 0.0f, (n - 1) * a0Inv, 0.0f }
                                 : Biquad { 1 * a0Inv, -1 * a0Inv, 0.0f, (n - 1) * a0Inv, 0.0f };
}

void PassFilterCascade::updateFilters (float cutoff, float q, int slope) noexcept
{
    if (! (sampleRate > 0.0f) || ! std::isfinite (cutoff) || ! std::isfinite (q))
        return;

    cutoff = cutoff < 20.0f ? 20.0f : std::min (cutoff, maxCutoff);
    q = q < 0.1f ? 0.1f : std::min (q, 18.0f);
    slope = juce::jlimit (0, 4, slope);

    // Redesigned at nearly every sample while the cutoff sweeps: one tangent serves every
    // stage, and only the designs this slope uses are made.
    const float t = fastTan (juce::MathConstants<float>::pi * cutoff / sampleRate);
    const float cot = 1 / t;

    // The last stage filters at the set Q; the slope turns the all-passes ahead of it into
    // Butterworth or first-order stages.
    stages[3] = secondOrder (t, cot, q);
    if (slope == 4)
    {
        stages[0] = stages[1] = stages[2] = secondOrder (t, cot, butterworthQ);
        return;
    }

    const Biquad ap = allPass (cot);
    stages[0] = ap;
    stages[1] = slope == 3 ? firstOrder (t) : ap;
    stages[2] = slope == 1 ? firstOrder (t) : (slope >= 2 ? secondOrder (t, cot, butterworthQ) : ap);
}

float PassFilterCascade::process (float a, int channel, float cutoffTarget, float qTarget, float slope) noexcept
{
    cutoffSmoother.setTargetValue (cutoffTarget);
    qSmoother.setTargetValue (qTarget);
    const float cutoff = cutoffSmoother.getNextValue();
    const float q = qSmoother.getNextValue();

    if (std::abs (cutoff - lastCutoff) > 0.1f || std::abs (q - lastQ) > 0.001f)
    {
        updateFilters (cutoff, q, (int) slopeIndex.map (slope, [] (float s) { return (float) (int) std::roundf (s); }));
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
        y = (c.b0 * in) + z[0];
        z[0] = (c.b1 * in) - (c.a1 * y) + z[1];
        z[1] = (c.b2 * in) - (c.a2 * y);
    }

    if (! (std::abs (y) < runawayLevel))
    {
        cascade.reset();
        return 0.0f;
    }
    return softClip (y);
}

} // namespace qv
