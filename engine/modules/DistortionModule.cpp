#include "DistortionModule.h"

#include "../../params/ParameterIds.h"

#include <bit>
#include <cstdint>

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

void DistortionModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    prepared = sampleRate > 0.0f && std::isfinite (sampleRate);
    if (! prepared)
        return;

    for (size_t ch = 0; ch < 2; ++ch)
    {
        highPass[ch].coefficients = &highPassCoeffs;
        peakFilter[ch].coefficients = &peakCoeffs;
        lowPass[ch].coefficients = &lowPassCoeffs;
    }

    designedTone = std::numeric_limits<float>::quiet_NaN();
    reset();
}

void DistortionModule::resetChannel (size_t channel) noexcept
{
    highPass[channel].reset();
    peakFilter[channel].reset();
    lowPass[channel].reset();
}

void DistortionModule::reset() noexcept
{
    if (! prepared)
        return;

    resetChannel (0);
    resetChannel (1);
    updateToneFilters (tone);
}

void DistortionModule::updateToneFilters (float toneValue) noexcept
{
    if (! prepared)
        return;

    const float t = juce::jlimit (0.0f, 100.0f, std::isfinite (toneValue) ? toneValue : 0.0f) * 0.01f;
    if (t != designedTone)
        designToneFilters (t);
}

void DistortionModule::designToneFilters (float t) noexcept
{
    designedTone = t;

    // Kept below Nyquist: the 12 kHz low-pass would otherwise be unstable below 24 kHz.
    const float maxFrequency = 0.45f * sampleRate;
    const double rate = (double) sampleRate;

    highPassCoeffs = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        rate, std::min (80.0f + 400.0f * t, maxFrequency), 1.2f);
    peakCoeffs = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        rate, std::min (500.0f + 3000.0f * t, maxFrequency), 2.0f, dbToGain ((t - 0.5f) * 12.0f));
    lowPassCoeffs = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        rate, std::min (12000.0f - 8000.0f * t, maxFrequency), 0.5f);
}

namespace
{

/** The framework's snapToZero rule (state of 1e-8 or less in size, or NaN, becomes 0), as a
    select rather than a branch. */
inline float snapped (float v) noexcept
{
    return std::abs (v) > 1.0e-8f ? v : 0.0f;
}

/** One filter step with its state snapped in the same pass: what processSample and then
    snapToZero give, operation for operation, with the state written once instead of
    written, read back and written again. */
inline float stepSnapped (BiquadFilter& f, float in) noexcept
{
    const auto& c = *f.coefficients;
    const float out = (c.b0 * in) + f.z0;
    f.z0 = snapped ((c.b1 * in) - (c.a1 * out) + f.z1);
    f.z1 = snapped ((c.b2 * in) - (c.a2 * out));
    return out;
}

} // namespace

DistortionModule::DriveStage DistortionModule::DriveStage::at (float u) noexcept
{
    DriveStage s;
    s.u = u;
    s.gain = 12.0f * u + 1.0f;
    s.foldLevel = 0.8f - 0.3f * u;
    s.kneeLevel = 0.3f + 0.4f * u;
    s.kneeRate = 20.0f * u + 5.0f;
    s.kneeSoft = 1.0f - u;
    s.kneeHard = u * s.kneeLevel;
    s.polynomial = u >= 0.01f;
    s.polyLinear = 1.0f - 0.3f * u;
    s.polyCubic = 0.5f * u;
    s.polyQuintic = 0.2f * u;
    const float h = 0.5f * u;
    s.harmonics = h >= 0.01f;
    s.harmCubic = 0.3f * h;
    s.harmQuintic = 0.1f * h;
    s.harmSeptic = 0.05f * h;
    s.expanderLevel = 0.01f - 0.008f * u;
    s.makeup = 1.0f - 0.3f * u;
    return s;
}

float DistortionModule::shape (float t, const DriveStage& s) noexcept
{
    // Fold-back: the part above v is reflected back, alternating sign with each further multiple.
    // On noise each of its tests is a coin toss, so the fold is worked out on every sample and
    // its signs and the choice are applied as bit masks, never as branches.
    const float v = s.foldLevel;
    const float level = std::abs (t);
    {
        float r = level - v;
        const float n = std::trunc (r / v);
        // Beyond 2^24 multiples the remainder is lost to rounding; keep it inside 0..v.
        r = juce::jlimit (0.0f, v, r - n * v);
        // Odd multiples flip the sign. Floats from 2^24 up are even; an infinite count counts
        // as odd, as its remainder modulo 2 is not zero.
        const bool odd = n < 16777216.0f ? (((long long) n) & 1) != 0 : ! (n <= std::numeric_limits<float>::max());
        // Negating is flipping the sign bit: -f where the count is odd, and again where t < 0
        // (t is not zero here: its level exceeds v).
        const auto signOf = [] (float x) { return std::bit_cast<std::uint32_t> (x) & 0x80000000u; };
        const std::uint32_t flip = ((std::uint32_t) odd << 31) ^ signOf (t);
        const std::uint32_t folded = std::bit_cast<std::uint32_t> (v - r) ^ flip;
        const std::uint32_t keep = 0u - (std::uint32_t) (level > v);
        t = std::bit_cast<float> ((folded & keep) | (std::bit_cast<std::uint32_t> (t) & ~keep));
    }

    // Exponential knee.
    const float B = s.kneeLevel;
    if (std::abs (t) >= B)
    {
        const float over = std::abs (t) - B;
        const float e = std::exp (-s.kneeRate * over);
        const float sign = t > 0.0f ? 1.0f : -1.0f;
        t = sign * (s.kneeSoft * (B + (1.0f - e) * over / s.kneeRate) + s.kneeHard);
    }

    // Polynomial shaper.
    if (s.polynomial)
    {
        const float t2 = t * t;
        t = juce::jlimit (-1.5f, 1.5f, s.polyLinear * t + s.polyCubic * t2 * t - s.polyQuintic * t2 * t2 * t);
    }

    // Odd harmonics.
    if (s.harmonics)
    {
        const float t2 = t * t;
        const float t3 = t2 * t;
        t = t + s.harmCubic * t3 + s.harmQuintic * t3 * t2 + s.harmSeptic * t3 * t2 * t2;
    }

    // Low-level expander.
    const float e0 = s.expanderLevel;
    if (std::abs (t) <= e0)
    {
        const float ratio = std::abs (t) / e0;
        t = t * ratio * ratio * ratio;
    }
    return t;
}

float DistortionModule::process (float x, int channel, const FramePosition& frame) noexcept
{
    const int follow = followMode;
    if (follow == followInactive || channel < 0 || channel > 1 || ! prepared)
        return x;

    const Sweep sweep = frame.sweep (follow);

    const float m = sweep (mix, mixRange);
    if (std::abs (m) < 0.001f)
        return x;

    // Both channels of a frame see the same settings: the second finds the drive stage, the
    // tone design and the gains already made for the first.
    const float d = sweep (drive, driveRange);
    updateToneFilters (sweep (tone, toneRange));

    const auto ch = (size_t) channel;
    const float u = juce::jlimit (0.0f, 100.0f, d) * 0.01f;
    if (! (u == stage.u))
        stage = DriveStage::at (u);

    float t = stepSnapped (highPass[ch], inputGain (sweep (input, inputRange)) * x) * stage.gain;
    if (! std::isfinite (t))
    {
        // An overflowing input must not leave the filters stuck on infinity or NaN.
        resetChannel (ch);
        t = 0.0f;
    }

    float y = stepSnapped (lowPass[ch], stepSnapped (peakFilter[ch], shape (t, stage)));
    if (! std::isfinite (y))
    {
        resetChannel (ch);
        y = 0.0f;
    }

    const float dry = dryShare.map (m, [] (float mixValue) { return 1.0f - mixValue / 100.0f; });
    return stage.makeup * outputGain (sweep (output, outputRange)) * y * m / 100.0f + dry * x;
}

} // namespace qv
