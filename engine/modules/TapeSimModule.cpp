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
    const juce::dsp::ProcessSpec oneChannel { spec.sampleRate, spec.maximumBlockSize, 1 };
    for (auto& d : delayLines)
    {
        d.setMaximumDelayInSamples (capacity);
        d.prepare (oneChannel);
    }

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
        t = std::tanh ((3.0f * s + 1.0f) * t) / (0.5f * s + 1.0f);

    delayLines[c].pushSample (0, t);

    // Both oscillators advance once per frame.
    if (channel == 0)
    {
        wowPhase = wrapPhase (wowPhase + 0.5f / sampleRate);
        flutterPhase = wrapPhase (flutterPhase + 15.0f / sampleRate);
    }

    const float wowDepth = W / 100.0f;
    // Both oscillators' sines are the same for every channel of a frame.
    const float w = wowDepth < 0.001f ? 0.0f : wowDepth * wowSine.map (wowPhase, [] (float p) { return std::sin (twoPi * p); });

    const float flutterDepth = F / 100.0f;
    float f = 0.0f;
    if (flutterDepth >= 0.001f)
    {
        f = flutterDepth * 0.5f * flutterShape.map (flutterPhase, [] (float p) {
                const float th = twoPi * p;
                return std::sin (th) + 0.3f * std::sin (3.0f * th) + 0.1f * std::sin (7.0f * th);
            });
    }

    float d = 1.0f + (w + f) * 0.01f * sampleRate * 0.1f;
    d = d < 0.1f ? 0.1f : std::min (d, 0.01f * sampleRate);
    const float D = delayLines[c].popSample (0, d);

    float E = 0.0f;
    const float n = W * 0.005f;
    if (n >= 0.001f)
    {
        noisePhase[c] = wrapPhase (noisePhase[c] + 0.1f * n);
        const int r = platformRand();
        E = std::sin (twoPi * noisePhase[c]) * (2.0f * (float) r / (float) platformRandMax - 1.0f) * 0.1f * n;
    }

    return h + m * 0.01f * (outputGain (sw (output, outputRange)) * (D + E) - h);
}

} // namespace qv
