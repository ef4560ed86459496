#include "TapeSimModule.h"

#include "PlatformRandom.h"

#include "../../params/ParameterIds.h"

namespace qv
{

namespace
{
constexpr float twoPi = 6.2831855f;

float wrapPhase (float p) noexcept
{
    return p >= 1.0f ? p - 1.0f : p;
}

/** sin (twoPi x phase) for four phases, the angle rounded to float as a library call would
    take it: a quarter-turn reduction in three exact parts and the short polynomials of the
    classic single-precision sine and cosine, inline and without the library's call and range
    checks. Within a unit or two in the last place of the library's sinf. */
FloatLanes sinesOfPhases (FloatLanes phases) noexcept
{
    const FloatLanes angle = twoPi * phases;
    // Nearest quarter turn, by the round-to-nearest of adding and taking away 1.5 x 2^23.
    const FloatLanes quarters = (angle * 0.63661977f + 12582912.0f) - 12582912.0f;
    const FloatLanes r = ((angle - quarters * 1.5703125f) - quarters * 4.8375129699707031e-4f)
                           - quarters * 7.5497899548918822e-8f;
    const FloatLanes r2 = r * r;
    const FloatLanes sinR = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    const FloatLanes cosR = 1.0f - 0.5f * r2 + r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
    const LaneMask quadrant = __builtin_convertvector (quarters, LaneMask);
    const FloatLanes v = (quadrant & 1) != 0 ? cosR : sinR;
    return (quadrant & 2) != 0 ? -v : v;
}

/** The flutter waveform sin th + 0.3 sin 3th + 0.1 sin 7th from s = sin th: sin 3th = 3s - 4s^3
    and sin 7th = 7s - 56s^3 + 112s^5 - 64s^7 sum to the odd polynomial below (in double, so that
    its cancellations add no rounding of their own). */
float flutterWave (float sine) noexcept
{
    const double s = sine, q = s * s;
    return (float) (s * (2.6 + q * (-6.8 + q * (11.2 + q * -6.4))));
}
} // namespace

std::span<const SettingRow<TapeSimModule>> TapeSimModule::settingRows()
{
    static const SettingRow<TapeSimModule> rows[] = {
        { ParamID::tapesimWow, &TapeSimModule::wow, 0.0f, 100.0f, true },
        { ParamID::tapesimWowRange, &TapeSimModule::wowRange, 0.0f, 100.0f, false },
        { ParamID::tapesimMix, &TapeSimModule::mix, 0.0f, 100.0f, true },
        { ParamID::tapesimMixRange, &TapeSimModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::tapesimFlutter, &TapeSimModule::flutter, 0.0f, 100.0f, false },
        { ParamID::tapesimFlutterRange, &TapeSimModule::flutterRange, 0.0f, 100.0f, false },
        { ParamID::tapesimInput, &TapeSimModule::input, -24.0f, 24.0f, true },
        { ParamID::tapesimInputRange, &TapeSimModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::tapesimOutput, &TapeSimModule::output, -24.0f, 24.0f, true },
        { ParamID::tapesimOutputRange, &TapeSimModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void TapeSimModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (! (spec.sampleRate > 0.0) || spec.maximumBlockSize == 0)
        return;

    sampleRate = (float) spec.sampleRate;

    // Room for the longest swing (10 ms) plus the one-sample centre.
    const int capacity = 1 + (int) (0.01 * spec.sampleRate);
    for (auto& d : delayLines)
        d.prepare (capacity);
    wowStep = 0.5f / sampleRate;
    flutterStep = 15.0f / sampleRate;
    swingSamples = 0.01f * sampleRate * 0.1f;
    maximumDelay = 0.01f * sampleRate;

    updateToneFilters();
    prepared = true;
    reset();
}

void TapeSimModule::reset() noexcept
{
    for (auto& d : delayLines)
        d.reset();
    lowPass.reset();
    highPass.reset();
    noisePhase = FloatLanes {};
    wowPhase = 0.0f;
    flutterPhase = 0.0f;
}

void TapeSimModule::updateToneFilters()
{
    if (sampleRate <= 0.0f)
        return;
    const double rate = sampleRate;
    highPassCoeffs = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        rate, (float) std::min (0.45 * rate, 35.0), (float) 0.707);
    lowPassCoeffs = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        rate, (float) std::min (0.45 * rate, 15000.0), (float) 0.707);
}

void TapeSimModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    const int first = std::max (io.first, 0), end = std::min (io.end, 2);
    if (mode == followInactive || first >= end || ! prepared)
        return;

    const Sweep sw = frame.sweep (mode);
    const float inGain = inputGain (sw (input, inputRange));
    const float outGain = outputGain (sw (output, outputRange));
    const float m = sw (mix, mixRange);
    if (std::abs (m) < 0.001f)
    {
        for (int c = first; c < end; ++c)
            io.x[c] = outGain * (inGain * io.x[c]);
        return;
    }

    const float W = sw (wow, wowRange);
    const float F = sw (flutter, flutterRange);

    const LaneMask active = lanes::ofChannels (first, end);
    const bool left = first == 0, right = end == 2;
    const FloatLanes h = inGain * FloatLanes { left ? io.x[0] : 0.0f, right ? io.x[1] : 0.0f };

    // The fixed band (a stray NaN or infinity would stay in the filters for good), then the
    // saturation: tanh ((3s + 1) t) / (0.5s + 1), the division one reciprocal for the frame.
    FloatLanes t = lowPass.process (lowPassCoeffs, highPass.process (highPassCoeffs, lanes::sanitise (h), active), active);
    const float s = (W + F) * 0.005f;
    if (s >= 0.001f)
        t = lanes::fastTanh ((3.0f * s + 1.0f) * t) * (1.0f / (0.5f * s + 1.0f));
    if (left)
        delayLines[0].push (t[0]);
    if (right)
        delayLines[1].push (t[1]);

    // Both oscillators advance once per frame, on channel 0; each channel has its own noise phase.
    if (first == 0)
    {
        wowPhase = wrapPhase (wowPhase + wowStep);
        flutterPhase = wrapPhase (flutterPhase + flutterStep);
    }
    const float n = W * 0.005f;
    const bool noisy = n >= 0.001f;
    if (noisy)
    {
        const FloatLanes moved = noisePhase + 0.1f * n;
        noisePhase = active ? (moved >= lanes::splat (1.0f) ? moved - 1.0f : moved) : noisePhase;
    }

    // Wow and flutter, and so the delay, are the same for both channels.
    const FloatLanes sines = sinesOfPhases (FloatLanes { wowPhase, flutterPhase, noisePhase[0], noisePhase[1] });
    const float wowDepth = W * 0.01f;
    const float w = wowDepth < 0.001f ? 0.0f : wowDepth * sines[0];

    const float flutterDepth = F * 0.01f;
    const float f = flutterDepth < 0.001f ? 0.0f : flutterDepth * 0.5f * flutterWave (sines[1]);

    float d = 1.0f + (w + f) * swingSamples;
    d = d < 0.1f ? 0.1f : std::min (d, maximumDelay);
    const FractionalDelay delay = delayLines[0].delayOf (d);

    const FloatLanes D { left ? delayLines[0].pop (delay) : 0.0f, right ? delayLines[1].pop (delay) : 0.0f };

    FloatLanes E {};
    if (noisy)
    {
        // The frame's draws in one go, channel 0's first.
        std::array<int, 2> draws {};
        sharedDraws.take (std::span<int> (draws.data() + first, (size_t) (end - first)));
        const FloatLanes r { (float) draws[0], (float) draws[1] };
        E = FloatLanes { sines[2], sines[3] } * (r * (2.0f / (float) platformRandMax) - 1.0f) * (0.1f * n);
    }

    const FloatLanes y = h + m * 0.01f * (outGain * (D + E) - h);
    if (left)
        io.x[0] = y[0];
    if (right)
        io.x[1] = y[1];
}

void TapeSimModule::countDraws (std::span<const FramePosition> positions, int channels, DrawCounts counts) const noexcept
{
    // One noise value a channel while the wow makes noise and the mix is up.
    const int mode = followMode;
    const size_t end = (size_t) std::min (channels, 2);
    for (size_t k = 0; k < positions.size(); ++k)
    {
        counts[k] = {};
        if (mode == followInactive || end < 1 || ! prepared)
            continue;
        const Sweep sw = positions[k].sweep (mode);
        if (std::abs (sw (mix, mixRange)) < 0.001f || sw (wow, wowRange) * 0.005f < 0.001f)
            continue;
        for (size_t c = 0; c < end; ++c)
            counts[k][c] = 1;
    }
}

} // namespace qv
