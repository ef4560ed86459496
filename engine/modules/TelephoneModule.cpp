#include "TelephoneModule.h"

#include "DesignAhead.h"
#include "FastTanLanes.h"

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

    designedPeak = pendingPeak = std::numeric_limits<float>::quiet_NaN();
    // A new rate: every design made so far is void.
    if (remembered.empty())
        remembered.resize ((size_t) rememberedFrames);
    for (auto& r : remembered)
        r.peak = std::numeric_limits<float>::quiet_NaN();
    reset();
}

void TelephoneModule::reset() noexcept
{
    if (! prepared)
        return;

    state = {};
    updateFilters (peak);
}

float TelephoneModule::peakFraction (float peakPercent) noexcept
{
    return juce::jlimit (0.0f, 100.0f, std::isfinite (peakPercent) ? peakPercent : 0.0f) * 0.01f;
}

void TelephoneModule::updateFilters (float peakPercent) noexcept
{
    if (prepared)
        useDesign (peakFraction (peakPercent), -1, [] { return std::numeric_limits<float>::quiet_NaN(); });
}

std::array<TelephoneModule::Design, 2> TelephoneModule::designPair (float p0, float p1) const noexcept
{
    // The framework's makeHighPass, makePeakFilter and makeLowPass, operation for operation, with
    // their normalisation by a0 (which is 1 for the two pass designs). The tangents are inlined
    // and the cut's sine and cosine, whose frequency never moves, come from prepare(). Every
    // design is a long chain of dependent steps, so two peak fractions are designed side by side,
    // lane by lane, in the time of one. The two pass designs differ only in n (the tangent or its
    // reciprocal) and a sign: the high-pass of p0, the low-pass of p0, the high-pass of p1 and the
    // low-pass of p1 run in lanes 0 to 3.
    const FloatLanes p { p0, p0, p1, p1 };
    // Kept below Nyquist so that low sample rates still give stable designs.
    const float maxFrequency = 0.45f * sampleRate;
    const FloatLanes q = 1.1f + 2.2f * p;
    const FloatLanes invQ = 1 / q;

    const LaneMask lowPass { 0, -1, 0, -1 };
    const FloatLanes frequency = lowPass ? 4400.0f - 2200.0f * p : 570.0f + 1140.0f * p;
    const FloatLanes angle = juce::MathConstants<float>::pi * lanes::min (frequency, lanes::splat (maxFrequency)) / sampleRate;
    FloatLanes tangent;
    if (lanes::fitsFastTanSmall (angle))
        tangent = lanes::fastTanSmall (angle);
    else
        tangent = FloatLanes { fastTan (angle[0]), fastTan (angle[1]), fastTan (angle[2]), fastTan (angle[3]) };
    const FloatLanes n = lowPass ? 1 / tangent : tangent;
    const FloatLanes nSquared = n * n;
    const FloatLanes c1 = 1 / (1 + invQ * n + nSquared);
    // c1 2 (n^2 - 1) for the high-pass, c1 2 (1 - n^2) for the low-pass: the same numbers negated.
    const FloatLanes a1 = c1 * 2 * ((nSquared - 1) * FloatLanes { 1.0f, -1.0f, 1.0f, -1.0f });
    const FloatLanes a2 = c1 * (1 - invQ * n + nSquared);

    // The cut of p0 in lane 0 and of p1 in lane 1.
    const FloatLanes cutP { p0, p1, p0, p1 };
    const FloatLanes gainFactor { std::pow (10.0f, 0.05f * (-0.75f - 1.5f * p0)), std::pow (10.0f, 0.05f * (-0.75f - 1.5f * p1)),
                                  1.0f, 1.0f };
    const FloatLanes root { std::sqrt (gainFactor[0]), std::sqrt (gainFactor[1]), 1.0f, 1.0f };
    const FloatLanes a = 0.0f < root ? root : FloatLanes {}; // std::max (0.0f, root)
    const FloatLanes alpha = cutSine / ((1.8f + 3.6f * cutP) * 2);
    const FloatLanes alphaTimesA = alpha * a;
    const FloatLanes alphaOverA = alpha / a;
    const FloatLanes a0Inv = 1.0f / (1 + alphaOverA);
    const FloatLanes cutB0 = (1 + alphaTimesA) * a0Inv, cutB1 = cutCosineTerm * a0Inv;
    const FloatLanes cutB2 = (1 - alphaTimesA) * a0Inv, cutA2 = (1 - alphaOverA) * a0Inv;

    std::array<Design, 2> d;
    for (size_t i = 0; i < 2; ++i)
    {
        const int hp = (int) (2 * i), lp = hp + 1, cut = (int) i;
        d[i] = { c1[hp], a1[hp], a2[hp], cutB0[cut], cutB1[cut], cutB2[cut], cutA2[cut], c1[lp], a1[lp], a2[lp] };
    }
    return d;
}

template <typename NextPeak>
void TelephoneModule::useDesign (float p, int position, NextPeak&& nextPeak) noexcept
{
    if (p == designedPeak)
        return;
    designedPeak = p;

    const bool remembers = position >= 0 && position < (int) remembered.size();
    Design d;
    if (remembers && remembered[(size_t) position].peak == p)
    {
        d = remembered[(size_t) position].design;
    }
    else
    {
        if (p == pendingPeak)
        {
            d = pendingDesign;
        }
        else
        {
            const float pNext = nextPeak();
            const auto pair = designPair (p, pNext == pNext ? pNext : p);
            d = pair[0];
            pendingDesign = pair[1];
            pendingPeak = pNext;
        }
        if (remembers)
            remembered[(size_t) position] = { p, d };
    }
    stages[0] = StageLanes { lanes::splat (d[0]), lanes::splat (d[0] * -2), lanes::splat (d[0]), lanes::splat (d[1]),
                             lanes::splat (d[2]) };
    stages[1] = StageLanes { lanes::splat (d[3]), lanes::splat (d[4]), lanes::splat (d[5]), lanes::splat (d[4]),
                             lanes::splat (d[6]) };
    stages[2] = StageLanes { lanes::splat (d[7]), lanes::splat (d[7] * 2), lanes::splat (d[7]), lanes::splat (d[8]),
                             lanes::splat (d[9]) };
}

FloatLanes TelephoneModule::filter (FloatLanes a, std::array<StageState, 3>& z, FrameSamples io) const noexcept
{
    // Transposed direct form II, as the framework's filter runs it, both channels at once.
    std::array<StageState, 3> next;
    FloatLanes y = a;
    for (size_t i = 0; i < stages.size(); ++i)
    {
        const auto& c = stages[i];
        const auto& s = z[i];
        const FloatLanes in = y;
        y = (c.b0 * in) + s.z0;
        next[i] = { (c.b1 * in) - (c.a1 * y) + s.z1, (c.b2 * in) - (c.a2 * y) };
    }

    // Tiny state values are snapped to zero as the framework's filters do on Intel; an overflowing
    // input must not leave the filters stuck on infinity or NaN, so that channel's filters are
    // cleared. A channel outside the frame keeps its state.
    const LaneMask finite = lanes::isFinite (y);
    const auto settle = [finite] (FloatLanes v) {
#if JUCE_INTEL
        return lanes::select (finite & (lanes::abs (v) > 1.0e-8f), v, FloatLanes {});
#else
        return lanes::select (finite, v, FloatLanes {});
#endif
    };
    if (io.first == 0 && io.end == 2)
    {
        for (size_t i = 0; i < z.size(); ++i)
            z[i] = { settle (next[i].z0), settle (next[i].z1) };
    }
    else
    {
        const LaneMask inFrame = lanes::ofFrame (io);
        for (size_t i = 0; i < z.size(); ++i)
            z[i] = { lanes::select (inFrame, settle (next[i].z0), z[i].z0),
                     lanes::select (inFrame, settle (next[i].z1), z[i].z1) };
    }
    return lanes::select (finite, y, FloatLanes {});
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

    // The next frame's peak is designed with this one's: a sweep moves on by one sample's step.
    const float peakStart = peak, peakEnd = peakRange;
    useDesign (peakFraction (sweep (peakStart, peakEnd)), follow == followStutter ? frame.slicePos : frame.refreshPos,
               [&] { return peakFraction (Sweep { DesignAhead::nextProgress (frame, follow) } (peakStart, peakEnd)); });

    const FloatLanes y = filter (a, state, io);
    lanes::store (io, outputGain (sweep (output, outputRange)) * y * (m * 0.01f) + (1.0f - m * 0.01f) * a);
}

void TelephoneModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                                  int channels) noexcept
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

    // The settings once for the run, the filter state in locals: the sample writes cannot touch it.
    const float peakStart = peak, peakEnd = peakRange, mixStart = mix, mixEnd = mixRange, inputStart = input,
                inputEnd = inputRange, outputStart = output, outputEnd = outputRange;
    const FrameSamples whole { nullptr, 0, 2 };
    auto z = state;
    for (size_t k = 0; k < frames.size(); ++k)
    {
        const FramePosition& frame = positions[k];
        const Sweep sweep = frame.sweep (follow);
        float* const x = frames[k];
        const FloatLanes a = FloatLanes { x[0], x[1], 0.0f, 0.0f } * inputGain (sweep (inputStart, inputEnd));
        const float m = sweep (mixStart, mixEnd);
        FloatLanes out;
        if (std::abs (m) < 0.001f)
        {
            out = a * outputGain (sweep (outputStart, outputEnd));
        }
        else
        {
            useDesign (peakFraction (sweep (peakStart, peakEnd)),
                       follow == followStutter ? frame.slicePos : frame.refreshPos, [&] {
                           return peakFraction (Sweep { DesignAhead::nextProgress (frame, follow) } (peakStart, peakEnd));
                       });
            const FloatLanes y = filter (a, z, whole);
            out = outputGain (sweep (outputStart, outputEnd)) * y * (m * 0.01f) + (1.0f - m * 0.01f) * a;
        }
        x[0] = out[0];
        x[1] = out[1];
    }
    state = z;
}

} // namespace qv
