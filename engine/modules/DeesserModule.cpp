#include "DeesserModule.h"

#include "../../params/ParameterIds.h"

namespace qv
{

namespace
{
constexpr float maxSignal = 1.0e30f;

/** tan x for 0 <= x <= 0.45 pi, the crossover's range, as the [9/8] Pade approximant (Lambert's
    continued fraction cut after 17), numerator and denominator apart: within 2e-13 of the
    library's tan there, at a fraction of the cost. */
struct TangentParts
{
    double num, den;
};

TangentParts tanBelowNyquist (double x) noexcept
{
    // Estrin's scheme rather than Horner's: the design sits on every sample's critical path.
    const double q = x * x, q2 = q * q;
    return { x * ((34459425.0 - 4729725.0 * q) + q2 * ((135135.0 - 990.0 * q) + q2)),
             (34459425.0 - 16216200.0 * q) + q2 * ((945945.0 - 13860.0 * q) + q2 * 45.0) };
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

    for (int c = 0; c < (int) bands.size(); ++c)
    {
        auto& band = bands[(size_t) c];
        band.smoothedFrequency.reset (frequencySteps);
        band.smoothedThreshold.reset (thresholdSteps);
        band.attackCoefficient = std::exp (-1.0f / (sampleRate * 0.0001f));
        band.releaseCoefficient = std::exp (-1.0f / (sampleRate * 0.01f));
    }
    updateFilters (freq);

    numChannels = (int) std::min<juce::uint32> (spec.numChannels, 2);
    reset();
}

void DeesserModule::reset() noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        auto& band = bands[(size_t) c];
        band.s1 = band.s2 = band.lowS3 = band.lowS4 = band.highS3 = band.highS4 = 0.0f;
        band.envelope = 0.0f;
        band.smoothedFrequency.setCurrentAndTargetValue (freq);
        band.smoothedThreshold.setCurrentAndTargetValue (threshold);
    }
}

// The per-sample helpers are inline: folded into process, the design, the crossover and the
// gain interleave instead of waiting on one another (about a fifth of the module's time).
inline void DeesserModule::updateFilters (float frequency) noexcept
{
    // Designs at or above Nyquist turn the crossover unstable.
    const float f = juce::jlimit (10.0f, 0.45f * sampleRate, frequency);
    if (f == designedCutoff)
        return;
    designedCutoff = f;
    // The framework's design, g = tan (pi f / rate) and h = 1 / (1 + R2 g + g^2), with h taken
    // from the tangent's parts so that the two divisions run side by side.
    const auto [n, d] = tanBelowNyquist (piOverRate * f);
    crossG = (float) (n / d);
    crossH = (float) (d * d / (d * d + (double) crossR2 * n * d + n * n));
}

inline void DeesserModule::splitBands (BandSplitFilter& band, float x, float& low, float& high) const noexcept
{
    const float g = crossG, h = crossH, R2 = crossR2;

    const float yH = (x - (R2 + g) * band.s1 - band.s2) * h;
    const float yB = g * yH + band.s1;
    band.s1 = g * yH + yB;
    const float yL = g * yB + band.s2;
    band.s2 = g * yB + yL;

    auto secondStage = [g, h, R2] (float in, float& s3, float& s4)
    {
        const float yH2 = (in - (R2 + g) * s3 - s4) * h;
        const float yB2 = g * yH2 + s3;
        s3 = g * yH2 + yB2;
        const float yL2 = g * yB2 + s4;
        s4 = g * yB2 + yL2;
        return std::pair { yL2, yH2 };
    };
    low = secondStage (yL, band.lowS3, band.lowS4).first;
    high = secondStage (yH, band.highS3, band.highS4).second;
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

inline float DeesserModule::processBand (BandSplitFilter& band, float h, float m, float freqTarget,
                                        float thresholdTarget, float outGain) noexcept
{
    band.smoothedFrequency.setTargetValue (freqTarget);
    band.smoothedThreshold.setTargetValue (thresholdTarget);
    const float f = band.smoothedFrequency.getNextValue();
    const float t = band.smoothedThreshold.getNextValue();

    updateFilters (f);

    float lo, hi;
    splitBands (band, h, lo, hi);

    const float level = std::abs (hi);
    const float e = band.envelope;
    const float k = e < level ? band.attackCoefficient : band.releaseCoefficient;
    band.envelope = (e - level) * k + level;

    const float gain = highBandGain (band.envelope, t);

    return outGain * (h + m * 0.01f * (lo + gain * hi - h));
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

    // A non-finite sample, or one so large that the filter arithmetic overflows, would poison
    // the filter memories for good.
    auto inputGained = [inGain] (float x) { return juce::jlimit (-maxSignal, maxSignal, sanitise (x * inGain)); };

    if (std::abs (m) < 0.001f)
    {
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = inputGained (io.x[ch]) * outGain;
        return;
    }

    const float freqTarget = sw (freq, freqRange), thresholdTarget = sw (threshold, thresholdRange);
    // Channels beyond the prepared ones run through the last band.
    for (int ch = io.first; ch < io.end; ++ch)
        io.x[ch] = processBand (bands[(size_t) juce::jlimit (0, numChannels - 1, ch)], inputGained (io.x[ch]), m,
                                freqTarget, thresholdTarget, outGain);
}

} // namespace qv
