#include "PassFilterCascade.h"

namespace qv
{

namespace
{
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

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

PassFilterCascade::Biquad PassFilterCascade::filterDesign (float cutoff, float q) const noexcept
{
    return kind == Kind::lowPass ? ArrayCoefficients::makeLowPass (sampleRate, cutoff, q)
                                 : ArrayCoefficients::makeHighPass (sampleRate, cutoff, q);
}

PassFilterCascade::Biquad PassFilterCascade::firstOrderDesign (float cutoff) const noexcept
{
    const auto c = kind == Kind::lowPass ? ArrayCoefficients::makeFirstOrderLowPass (sampleRate, cutoff)
                                         : ArrayCoefficients::makeFirstOrderHighPass (sampleRate, cutoff);
    return { c[0], c[1], 0.0f, c[2], c[3], 0.0f };
}

void PassFilterCascade::assign (Cascade& cascade, const std::array<Biquad, 4>& stages) noexcept
{
    // Into the existing coefficient objects: no allocation, and the filter state carries on.
    *cascade.get<0>().coefficients = stages[0];
    *cascade.get<1>().coefficients = stages[1];
    *cascade.get<2>().coefficients = stages[2];
    *cascade.get<3>().coefficients = stages[3];
}

void PassFilterCascade::updateFilters (float cutoff, float q, int slope) noexcept
{
    if (! (sampleRate > 0.0f) || ! std::isfinite (cutoff) || ! std::isfinite (q))
        return;

    cutoff = cutoff < 20.0f ? 20.0f : std::min ({ cutoff, 0.45f * sampleRate, 20000.0f });
    q = q < 0.1f ? 0.1f : std::min (q, 18.0f);
    slope = juce::jlimit (0, 4, slope);

    const Biquad allPass = ArrayCoefficients::makeAllPass (sampleRate, cutoff, 1.0f / std::sqrt (2.0f));
    std::array<Biquad, 4> stages { allPass, allPass, allPass, filterDesign (cutoff, q) };

    switch (slope)
    {
        case 1:
            stages[2] = firstOrderDesign (cutoff);
            break;
        case 2:
            stages[2] = filterDesign (cutoff, butterworthQ);
            break;
        case 3:
            stages[1] = firstOrderDesign (cutoff);
            stages[2] = filterDesign (cutoff, butterworthQ);
            break;
        case 4:
            stages[0] = stages[1] = stages[2] = filterDesign (cutoff, butterworthQ);
            break;
        default:
            break;
    }

    for (auto& cascade : cascades)
        assign (cascade, stages);
}

float PassFilterCascade::process (float a, int channel, float cutoffTarget, float qTarget, float slope) noexcept
{
    cutoffSmoother.setTargetValue (cutoffTarget);
    qSmoother.setTargetValue (qTarget);
    const float cutoff = cutoffSmoother.getNextValue();
    const float q = qSmoother.getNextValue();

    if (std::abs (cutoff - lastCutoff) > 0.1f || std::abs (q - lastQ) > 0.001f)
    {
        updateFilters (cutoff, q, (int) std::roundf (slope));
        lastCutoff = cutoff;
        lastQ = q;
    }

    auto& cascade = cascades[(size_t) (channel & 1)];
    float y = cascade.get<0>().processSample (a);
    y = cascade.get<1>().processSample (y);
    y = cascade.get<2>().processSample (y);
    y = cascade.get<3>().processSample (y);

    if (! (std::abs (y) < runawayLevel))
    {
        cascade.reset();
        return 0.0f;
    }
    return softClip (y);
}

} // namespace qv
