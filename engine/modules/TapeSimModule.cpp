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

/** The flutter waveform sin th + 0.3 sin 3th + 0.1 sin 7th from one sine: with s = sin th,
    sin 3th = 3s - 4s^3 and sin 7th = 7s - 56s^3 + 112s^5 - 64s^7, which sum to the odd polynomial
    below (in double, so that its cancellations add no rounding of their own). */
float flutterWave (float phase) noexcept
{
    const double s = std::sin (twoPi * phase);
    const double q = s * s;
    return (float) (s * (2.6 + q * (-6.8 + q * (11.2 + q * -6.4))));
}
} // namespace

void TapeSimModule::WobbleDelay::prepare (int maximumDelay)
{
    size = std::max (4, maximumDelay + 1);
    ring.assign ((size_t) (2 * size), 0.0f);
    position = 0;
}

void TapeSimModule::WobbleDelay::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    position = 0;
}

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

float TapeSimModule::process (float x, int channel, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || channel < 0 || channel > 1 || ! prepared)
        return x;

    const Sweep sw = frame.sweep (mode);

    const float h = inputGain (sw (input, inputRange)) * x;
    const float m = sw (mix, mixRange);
    if (std::abs (m) < 0.001f)
        return outputGain (sw (output, outputRange)) * h;

    const float W = sw (wow, wowRange);
    const float F = sw (flutter, flutterRange);
    const auto c = (size_t) channel;

    // A stray NaN or infinity would stay in the filters for good.
    float t = lowPass[c].processSample (highPass[c].processSample (sanitise (h)));

    const float s = (W + F) * 0.005f;
    if (s >= 0.001f)
        t = tanhOver ((3.0f * s + 1.0f) * t, 0.5f * s + 1.0f);

    delayLines[c].push (t);

    // Both oscillators advance once per frame.
    if (channel == 0)
    {
        wowPhase = wrapPhase (wowPhase + wowStep);
        flutterPhase = wrapPhase (flutterPhase + flutterStep);
    }

    const float wowDepth = W / 100.0f;
    // Both oscillators' sines are the same for every channel of a frame.
    const float w = wowDepth < 0.001f ? 0.0f : wowDepth * wowSine.map (wowPhase, [] (float p) { return std::sin (twoPi * p); });

    const float flutterDepth = F / 100.0f;
    float f = 0.0f;
    if (flutterDepth >= 0.001f)
    {
        f = flutterDepth * 0.5f * flutterShape.map (flutterPhase, flutterWave);
    }

    float d = 1.0f + (w + f) * 0.01f * sampleRate * 0.1f;
    d = d < 0.1f ? 0.1f : std::min (d, 0.01f * sampleRate);
    const float D = delayLines[c].pop (d);

    float E = 0.0f;
    const float n = W * 0.005f;
    if (n >= 0.001f)
    {
        noisePhase[c] = wrapPhase (noisePhase[c] + 0.1f * n);
        const int r = platformRand();
        // Both channels' noise phases run in step: the second costs a compare.
        const float shape = noiseSine.map (noisePhase[c], [] (float p) { return std::sin (twoPi * p); });
        E = shape * (2.0f * (float) r / (float) platformRandMax - 1.0f) * 0.1f * n;
    }

    return h + m * 0.01f * (outputGain (sw (output, outputRange)) * (D + E) - h);
}

} // namespace qv
