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

    // The cut sits at 1.2 kHz whatever the peak: its sine and cosine are the rate's alone.
    const float omega = (2 * juce::MathConstants<float>::pi * std::max (std::min (1200.0f, 0.45f * sampleRate), 2.0f))
                        / sampleRate;
    cutSine = std::sin (omega);
    cutCosineTerm = -2 * std::cos (omega);

    designedPeak = std::numeric_limits<float>::quiet_NaN();
    reset();
}

void TelephoneModule::reset() noexcept
{
    if (! prepared)
        return;

    state = {};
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
        stages[0] = StageLanes { lanes::splat (c1), lanes::splat (c1 * -2), lanes::splat (c1),
                                 lanes::splat (c1 * 2 * (nSquared - 1)), lanes::splat (c1 * (1 - invQ * n + nSquared)) };
    }
    {
        const float gainFactor = std::pow (10.0f, 0.05f * (-0.75f - 1.5f * p));
        const float a = std::max (0.0f, std::sqrt (gainFactor));
        const float alpha = cutSine / ((1.8f + 3.6f * p) * 2);
        const float alphaTimesA = alpha * a;
        const float alphaOverA = alpha / a;
        const float a0Inv = 1.0f / (1 + alphaOverA);
        stages[1] = StageLanes { lanes::splat ((1 + alphaTimesA) * a0Inv), lanes::splat (cutCosineTerm * a0Inv),
                                 lanes::splat ((1 - alphaTimesA) * a0Inv), lanes::splat (cutCosineTerm * a0Inv),
                                 lanes::splat ((1 - alphaOverA) * a0Inv) };
    }
    {
        const float n = 1 / fastTan (juce::MathConstants<float>::pi * std::min (4400.0f - 2200.0f * p, maxFrequency) / sampleRate);
        const float nSquared = n * n;
        const float c1 = 1 / (1 + invQ * n + nSquared);
        stages[2] = StageLanes { lanes::splat (c1), lanes::splat (c1 * 2), lanes::splat (c1),
                                 lanes::splat (c1 * 2 * (1 - nSquared)), lanes::splat (c1 * (1 - invQ * n + nSquared)) };
    }
}

void TelephoneModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int follow = followMode;
    if (follow == followInactive || ! prepared)
        return;

    const Sweep sweep = frame.sweep (follow);

    const FloatLanes a = lanes::load (io) * inputGain (sweep (input, inputRange));
    const float m = sweep (mix, mixRange);
    if (std::abs (m) < 0.001f)
    {
        lanes::store (io, a * outputGain (sweep (output, outputRange)));
        return;
    }

    updateFilters (sweep (peak, peakRange));

    // Transposed direct form II, as the framework's filter runs it, both channels at once.
    std::array<StageState, 3> next;
    FloatLanes y = a;
    for (size_t i = 0; i < stages.size(); ++i)
    {
        const auto& c = stages[i];
        const auto& z = state[i];
        const FloatLanes in = y;
        y = (c.b0 * in) + z.z0;
        next[i] = { (c.b1 * in) - (c.a1 * y) + z.z1, (c.b2 * in) - (c.a2 * y) };
    }

    // Tiny state values are snapped to zero as the framework's filters do on Intel; an overflowing
    // input must not leave the filters stuck on infinity or NaN, so that channel's filters are
    // cleared. A channel outside the frame keeps its state.
    const LaneMask finite = lanes::isFinite (y);
    const auto settle = [finite] (FloatLanes z) {
#if JUCE_INTEL
        return lanes::select (finite & ((z < -1.0e-8f) | (z > 1.0e-8f)), z, FloatLanes {});
#else
        return lanes::select (finite, z, FloatLanes {});
#endif
    };
    if (io.first == 0 && io.end == 2)
    {
        for (size_t i = 0; i < state.size(); ++i)
            state[i] = { settle (next[i].z0), settle (next[i].z1) };
    }
    else
    {
        const LaneMask inFrame = lanes::ofFrame (io);
        for (size_t i = 0; i < state.size(); ++i)
            state[i] = { lanes::select (inFrame, settle (next[i].z0), state[i].z0),
                         lanes::select (inFrame, settle (next[i].z1), state[i].z1) };
    }
    y = lanes::select (finite, y, FloatLanes {});

    lanes::store (io, outputGain (sweep (output, outputRange)) * y * (m * 0.01f) + (1.0f - m * 0.01f) * a);
}

} // namespace qv
