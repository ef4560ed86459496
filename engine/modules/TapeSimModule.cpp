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

/** tanh (y) / divisor from one exponential and one division: the library's tanhf goes through
    expm1f and costs several times as much. Off by a few units in the last place (absolute), far
    below what can be heard. Beyond |y| = 9 tanh is 1 in float; the limit keeps e finite. */
float tanhOver (float y, float divisor) noexcept
{
    const float e = std::exp (2.0f * std::clamp (y, -9.0f, 9.0f));
    return (e - 1.0f) / ((e + 1.0f) * divisor);
}

/** sin (twoPi x phase) for three phases, the angle rounded to float as a library call would
    take it: a quarter-turn reduction in three exact parts and the short polynomials of the
    classic single-precision sine and cosine, inline and without the library's call and range
    checks. Within a unit or two in the last place of the library's sinf. */
std::array<float, 3> sinesOfPhases (const std::array<float, 3>& phases) noexcept
{
    std::array<float, 3> out;
    for (size_t i = 0; i < 3; ++i)
    {
        const float angle = twoPi * phases[i];
        // Nearest quarter turn, by the round-to-nearest of adding and taking away 1.5 x 2^23.
        const float quarters = (angle * 0.63661977f + 12582912.0f) - 12582912.0f;
        const float r = ((angle - quarters * 1.5703125f) - quarters * 4.8375129699707031e-4f)
                        - quarters * 7.5497899548918822e-8f;
        const float r2 = r * r;
        const float sinR = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
        const float cosR = 1.0f - 0.5f * r2 + r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
        const int quadrant = (int) quarters;
        const float v = (quadrant & 1) != 0 ? cosR : sinR;
        out[i] = (quadrant & 2) != 0 ? -v : v;
    }
    return out;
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

    updateToneFilters();
    prepared = true;
    reset();
}

void TapeSimModule::reset() noexcept
{
    for (size_t c = 0; c < 2; ++c)
    {
        delayLines[c].reset();
        lowPass[c].reset();
        highPass[c].reset();
        noisePhase[c] = 0.0f;
    }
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
    for (size_t c = 0; c < 2; ++c)
    {
        highPass[c].coefficients = &highPassCoeffs;
        lowPass[c].coefficients = &lowPassCoeffs;
    }
}

const std::array<float, 3>& TapeSimModule::sinesAt (float noise) noexcept
{
    // Both channels' noise phases run in step, so the second channel of a frame costs compares.
    const std::array<float, 3> phases { wowPhase, flutterPhase, noise };
    if (phases[0] != sinePhases[0] || phases[1] != sinePhases[1] || phases[2] != sinePhases[2])
    {
        sinePhases = phases;
        sines = sinesOfPhases (phases);
    }
    return sines;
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

    // Band limit and saturation, each channel into its own delay line.
    std::array<float, 2> h {};
    const float s = (W + F) * 0.005f;
    for (int c = first; c < end; ++c)
    {
        const auto k = (size_t) c;
        h[k] = inGain * io.x[c];
        // A stray NaN or infinity would stay in the filters for good.
        float t = lowPass[k].processSample (highPass[k].processSample (sanitise (h[k])));
        if (s >= 0.001f)
            t = tanhOver ((3.0f * s + 1.0f) * t, 0.5f * s + 1.0f);
        delayLines[k].push (t);
    }

    // Both oscillators advance once per frame, on channel 0; each channel has its own noise phase.
    if (first == 0)
    {
        wowPhase = wrapPhase (wowPhase + wowStep);
        flutterPhase = wrapPhase (flutterPhase + flutterStep);
    }
    const float n = W * 0.005f;
    const bool noisy = n >= 0.001f;
    if (noisy)
        for (int c = first; c < end; ++c)
            noisePhase[(size_t) c] = wrapPhase (noisePhase[(size_t) c] + 0.1f * n);

    // One delay for the frame: wow and flutter are shared.
    const auto& shared = sinesAt (noisePhase[(size_t) first]);
    const float wowDepth = W / 100.0f;
    const float w = wowDepth < 0.001f ? 0.0f : wowDepth * shared[0];

    const float flutterDepth = F / 100.0f;
    float f = 0.0f;
    if (flutterDepth >= 0.001f)
        f = flutterDepth * 0.5f * flutterShape.map (shared[1], flutterWave);

    float d = 1.0f + (w + f) * 0.01f * sampleRate * 0.1f;
    d = d < 0.1f ? 0.1f : std::min (d, 0.01f * sampleRate);
    const FractionalDelay delay = delayLines[0].delayOf (d);

    // The frame's draws in one go, channel 0's first.
    std::array<int, 2> draws {};
    if (noisy)
        platformRand (std::span<int> (draws.data(), (size_t) (end - first)));

    for (int c = first; c < end; ++c)
    {
        const auto k = (size_t) c;
        const float D = delayLines[k].pop (delay);
        float E = 0.0f;
        if (noisy)
            E = sinesAt (noisePhase[k])[2] * (2.0f * (float) draws[(size_t) (c - first)] / (float) platformRandMax - 1.0f)
                * 0.1f * n;
        io.x[c] = h[k] + m * 0.01f * (outGain * (D + E) - h[k]);
    }
}

} // namespace qv
