#include "TelephoneModule.h"

#include "FastTan.h"

#include "../../params/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<TelephoneModule>> TelephoneModule::settingRows()
{
    static const SettingRow<TelephoneModule> rows[] = {
        { ParamID::telephonePeak, &TelephoneModule::peak, -unclamped, unclamped, true },
        { ParamID::telephonePeakRange, &TelephoneModule::peakRange, -unclamped, unclamped, false },
        { ParamID::telephoneMix, &TelephoneModule::mix, -unclamped, unclamped, true },
        { ParamID::telephoneMixRange, &TelephoneModule::mixRange, -unclamped, unclamped, false },
        { ParamID::telephoneInput, &TelephoneModule::input, -unclamped, unclamped, true },
        { ParamID::telephoneInputRange, &TelephoneModule::inputRange, -unclamped, unclamped, false },
        { ParamID::telephoneOutput, &TelephoneModule::output, -unclamped, unclamped, true },
        { ParamID::telephoneOutputRange, &TelephoneModule::outputRange, -unclamped, unclamped, false },
    };
    return rows;
}

void TelephoneModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    prepared = sampleRate > 0.0f && std::isfinite (sampleRate);
    if (! prepared)
        return;

    for (size_t ch = 0; ch < 2; ++ch)
    {
        highPass[ch].coefficients = &highPassCoeffs;
        peakCut[ch].coefficients = &peakCutCoeffs;
        lowPass[ch].coefficients = &lowPassCoeffs;
    }

    // The cut sits at 1.2 kHz whatever the peak: its sine and cosine are the rate's alone.
    const float omega = (2 * juce::MathConstants<float>::pi * std::max (std::min (1200.0f, 0.45f * sampleRate), 2.0f))
                        / sampleRate;
    cutSine = std::sin (omega);
    cutCosineTerm = -2 * std::cos (omega);

    designedPeak = std::numeric_limits<float>::quiet_NaN();
    reset();
}

void TelephoneModule::resetChannel (size_t channel) noexcept
{
    highPass[channel].reset();
    peakCut[channel].reset();
    lowPass[channel].reset();
}

void TelephoneModule::reset() noexcept
{
    if (! prepared)
        return;

    resetChannel (0);
    resetChannel (1);
    updateFilters (peak);
}

void TelephoneModule::updateFilters (float peakPercent) noexcept
{
    if (! prepared)
        return;

    const float p = juce::jlimit (0.0f, 100.0f, std::isfinite (peakPercent) ? peakPercent : 0.0f) * 0.01f;
    if (p == designedPeak)
        return;
    designedPeak = p;

    // Kept below Nyquist so that low sample rates still give stable designs.
    const float maxFrequency = 0.45f * sampleRate;
    const float q = 1.1f + 2.2f * p;
    const float invQ = 1 / q;

    // The framework's makeHighPass, makePeakFilter and makeLowPass, operation for operation, with
    // their normalisation by a0 (which is 1 for the two pass designs). The tangents are inlined
    // and the cut's sine and cosine, whose frequency never moves, come from prepare().
    {
        const float n = fastTan (juce::MathConstants<float>::pi * std::min (570.0f + 1140.0f * p, maxFrequency) / sampleRate);
        const float nSquared = n * n;
        const float c1 = 1 / (1 + invQ * n + nSquared);
        highPassCoeffs.b0 = c1;
        highPassCoeffs.b1 = c1 * -2;
        highPassCoeffs.b2 = c1;
        highPassCoeffs.a1 = c1 * 2 * (nSquared - 1);
        highPassCoeffs.a2 = c1 * (1 - invQ * n + nSquared);
    }
    {
        const float gainFactor = std::pow (10.0f, 0.05f * (-0.75f - 1.5f * p));
        const float a = std::max (0.0f, std::sqrt (gainFactor));
        const float alpha = cutSine / ((1.8f + 3.6f * p) * 2);
        const float alphaTimesA = alpha * a;
        const float alphaOverA = alpha / a;
        const float a0Inv = 1.0f / (1 + alphaOverA);
        peakCutCoeffs.b0 = (1 + alphaTimesA) * a0Inv;
        peakCutCoeffs.b1 = cutCosineTerm * a0Inv;
        peakCutCoeffs.b2 = (1 - alphaTimesA) * a0Inv;
        peakCutCoeffs.a1 = cutCosineTerm * a0Inv;
        peakCutCoeffs.a2 = (1 - alphaOverA) * a0Inv;
    }
    {
        const float n = 1 / fastTan (juce::MathConstants<float>::pi * std::min (4400.0f - 2200.0f * p, maxFrequency) / sampleRate);
        const float nSquared = n * n;
        const float c1 = 1 / (1 + invQ * n + nSquared);
        lowPassCoeffs.b0 = c1;
        lowPassCoeffs.b1 = c1 * 2;
        lowPassCoeffs.b2 = c1;
        lowPassCoeffs.a1 = c1 * 2 * (1 - nSquared);
        lowPassCoeffs.a2 = c1 * (1 - invQ * n + nSquared);
    }
}

float TelephoneModule::process (float x, int channel, const FramePosition& frame) noexcept
{
    const int follow = followMode;
    if (follow == followInactive || channel < 0 || channel > 1 || ! prepared)
        return x;

    const Sweep sweep = frame.sweep (follow);

    const float a = x * inputGain (sweep (input, inputRange));
    const float m = sweep (mix, mixRange);
    if (std::abs (m) < 0.001f)
        return a * outputGain (sweep (output, outputRange));

    updateFilters (sweep (peak, peakRange));

    const auto ch = (size_t) channel;
    float y = lowPass[ch].processSample (peakCut[ch].processSample (highPass[ch].processSample (a)));

    if (std::isfinite (y))
    {
        highPass[ch].snapToZero();
        peakCut[ch].snapToZero();
        lowPass[ch].snapToZero();
    }
    else
    {
        // An overflowing input must not leave the filters stuck on infinity or NaN.
        resetChannel (ch);
        y = 0.0f;
    }

    return outputGain (sweep (output, outputRange)) * y * (m * 0.01f) + (1.0f - m * 0.01f) * a;
}

} // namespace qv
