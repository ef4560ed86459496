#include "ExciterModule.h"

#include "FastTanh.h"
#include "../../params/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<ExciterModule>> ExciterModule::settingRows()
{
    static const SettingRow<ExciterModule> rows[] = {
        { ParamID::exciterFreq, &ExciterModule::freq, -unclamped, unclamped, true },
        { ParamID::exciterFreqRange, &ExciterModule::freqRange, -unclamped, unclamped, false },
        { ParamID::exciterMix, &ExciterModule::mix, -unclamped, unclamped, true },
        { ParamID::exciterMixRange, &ExciterModule::mixRange, -unclamped, unclamped, false },
        { ParamID::exciterAmt, &ExciterModule::amt, -unclamped, unclamped, false },
        { ParamID::exciterAmtRange, &ExciterModule::amtRange, -unclamped, unclamped, false },
        { ParamID::exciterInput, &ExciterModule::input, -unclamped, unclamped, true },
        { ParamID::exciterInputRange, &ExciterModule::inputRange, -unclamped, unclamped, false },
        { ParamID::exciterOutput, &ExciterModule::output, -unclamped, unclamped, true },
        { ParamID::exciterOutputRange, &ExciterModule::outputRange, -unclamped, unclamped, false },
    };
    return rows;
}

void ExciterModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    const bool usable = sampleRate > 0.0f && std::isfinite (sampleRate);
    const int count = usable ? (int) spec.numChannels : 0;

    // Hidden while the filters are rebuilt; a rate of 0 leaves the module passing through.
    channelCount = 0;

    if ((int) filters.size() != count)
    {
        filters.clear();
        filters.resize ((size_t) count);
    }

    for (auto& filter : filters)
    {
        filter.coefficients = &highPass.coefficients();
        filter.reset();
    }
    highPass.forget();

    channelCount = count;
    reset();
}

void ExciterModule::reset() noexcept
{
    if (sampleRate <= 0.0f)
        return;

    for (int ch = 0; ch < channelCount; ++ch)
    {
        filters[(size_t) ch].reset();
        updateFilter (ch, freq);
    }
}

void ExciterModule::updateFilter (int channel, float frequency) noexcept
{
    if (channel >= 0 && channel < channelCount && sampleRate > 0.0f)
        highPass.use (designFrequency (frequency), [this] (float f) { return highPassDesign (f); });
}

float ExciterModule::designFrequency (float frequency) const noexcept
{
    // The 1..20 kHz range is held below Nyquist too, so low sample rates stay stable.
    return std::min (juce::jlimit (1000.0f, 20000.0f, std::isfinite (frequency) ? frequency : 1000.0f),
                     0.45f * sampleRate);
}

BiquadCoefficients ExciterModule::highPassDesign (float f) const noexcept
{
    // The framework's high-pass design at Q 0.7, operation for operation (its a0 is 1, so the
    // coefficients need no normalising), but for the tangent: a Pade approximant in double,
    // rounded to float, gives the correctly rounded tangent without a library call (the
    // library's float tangent is one ulp off in about one design in 25).
    const double theta = (double) (juce::MathConstants<float>::pi * f / sampleRate); // up to 0.45 pi
    const bool folded = theta > 0.78539816339744831; // tan (theta) = 1 / tan (pi/2 - theta)
    const double x = folded ? 1.5707963267948966 - theta : theta;
    const double z = x * x;
    const double p = x * (135135.0 + z * (-17325.0 + z * (378.0 - z)));
    const double q = 135135.0 + z * (-62370.0 + z * (3150.0 - 28.0 * z));
    const float n = (float) (folded ? q / p : p / q);
    const float nSquared = n * n;
    constexpr float invQ = 1.0f / 0.7f;
    const float c1 = 1.0f / (1.0f + invQ * n + nSquared);
    BiquadCoefficients c;
    c.b0 = c1;
    c.b1 = c1 * -2.0f;
    c.b2 = c1;
    c.a1 = c1 * 2.0f * (nSquared - 1.0f);
    c.a2 = c1 * (1.0f - invQ * n + nSquared);
    return c;
}

void ExciterModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    processChannels (io.x + io.first, io.first, io.end, frame);
}

void ExciterModule::processChannels (float* x, int first, int channelsEnd, const FramePosition& frame) noexcept
{
    // Channels beyond the prepared count pass through.
    const int end = std::min (channelsEnd, channelCount);
    const int follow = followMode;
    if (follow == followInactive || first >= end)
        return;

    // A finer threshold than the other modules: every audible sweep of the frequency moves.
    constexpr float threshold = 0.000001f;
    const Sweep sweep = frame.sweep (follow, threshold);

    const float gi = inputGain (sweep (input, inputRange));
    const float m = sweep (mix, mixRange);
    const float go = outputGain (sweep (output, outputRange));
    const float f = sweep (freq, freqRange);

    if (std::abs (m) < 0.001f)
    {
        for (int c = first; c < end; ++c)
            x[c - first] = go * (gi * x[c - first]);
        return;
    }

    updateFilter (first, f);
    if (channelCount - 1 < end) // the last channel is in this frame: the next frame's design, while nothing waits on it
    {
        const Sweep next { DesignAhead::nextProgress (frame, follow), threshold };
        highPass.prepareNext (designFrequency (next (freq, freqRange)),
                              [this] (float nf) { return highPassDesign (nf); });
    }

    const float wet = m * 0.005f;
    for (int c = first; c < end; ++c)
    {
        const float a = gi * x[c - first];
        auto& filter = filters[(size_t) c];
        float h = filter.processSample (a);
        if (std::isfinite (h))
        {
            filter.snapToZero();
        }
        else
        {
            // An overflowing input must not leave the filter stuck on infinity or NaN.
            filter.reset();
            h = 0.0f;
        }

        // Drive of 2 x 10^0.8, about 12.62.
        const float e = fastTanh (2.0f * std::pow (10.0f, 0.8f) * h);
        x[c - first] = go * (a + e * wet);
    }
}

} // namespace qv
