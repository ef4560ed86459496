#include "VinylModule.h"

#include "PlatformRandom.h"

#include "../../params/ParameterIds.h"

namespace qv
{

namespace
{
/** A draw of the shared 15-bit source as a uniform value 0..1. */
float unitRand (int draw) noexcept
{
    return (float) draw / (float) platformRandMax;
}
} // namespace

void RandomStepGenerator::setRate (float hertz) noexcept
{
    increment = juce::jlimit (0.0f, 1.0f, hertz / sampleRate);
}

float RandomStepGenerator::nextSmoothedRandom (float r) noexcept
{
    phase += increment;
    const float blend = juce::jlimit (0.0f, 1.0f, (increment - 0.25f) * 4.0f);
    const float n = 2.0f * r - 1.0f;

    float out = value;
    float correction = 0.0f;
    if (phase >= 1.0f)
    {
        phase -= 1.0f;
        const float t = phase / increment;
        const float d = n - heldValue;
        out += 0.5f * t * t * d;
        correction = -0.5f * (1.0f - t) * (1.0f - t) * d;
        heldValue = n;
    }
    value = heldValue + correction;
    return out + (n - out) * blend;
}

std::span<const SettingRow<VinylModule>> VinylModule::settingRows()
{
    static const SettingRow<VinylModule> rows[] = {
        { ParamID::vinylAge, &VinylModule::age, 0.0f, 100.0f, true },
        { ParamID::vinylAgeRange, &VinylModule::ageRange, 0.0f, 100.0f, false },
        { ParamID::vinylMix, &VinylModule::mix, -unclamped, unclamped, true },
        { ParamID::vinylMixRange, &VinylModule::mixRange, -unclamped, unclamped, false },
        { ParamID::vinylInput, &VinylModule::input, -60.0f, 60.0f, true },
        { ParamID::vinylInputRange, &VinylModule::inputRange, -60.0f, 60.0f, false },
        { ParamID::vinylOutput, &VinylModule::output, -60.0f, 60.0f, true },
        { ParamID::vinylOutputRange, &VinylModule::outputRange, -60.0f, 60.0f, false },
    };
    return rows;
}

void VinylModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.maximumBlockSize == 0 || spec.numChannels == 0 || ! (spec.sampleRate > 0.0))
        return;

    sampleRate = (float) spec.sampleRate;
    numChannels = (int) spec.numChannels;
    declicker.prepare (spec.sampleRate, 0.01);

    for (auto* g : { &rumbleLeft, &rumbleRight })
    {
        g->phase = 0.0f;
        g->heldValue = 0.0f;
        g->value = 0.0f;
        g->increment = 0.001f;
        g->sampleRate = sampleRate;
    }

    decayFactor = std::exp (-1.0f / (sampleRate * 0.008f));

    hissCoeffs = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        spec.sampleRate, (float) std::min (8000.0, 0.45 * spec.sampleRate), (float) 0.707);
    for (auto& f : hissFilter)
        f.coefficients = &hissCoeffs;

    prepared = true;
    reset();
}

void VinylModule::reset() noexcept
{
    frameNeedsNoise = true;
    rumbleEnvelope = {};
    noise = {};
    for (auto& f : hissFilter)
        f.reset();
}

void VinylModule::generateNoise (float ageFraction, float& left, float& right) noexcept
{
    const float a = juce::jlimit (0.0f, 1.0f, ageFraction);

    rumbleLeft.setRate (0.5f + 11.5f * a + 2.0f * random.nextFloat());
    rumbleRight.setRate (0.5f + 11.5f * a + 2.0f * random.nextFloat());

    // The frame's four draws of the shared source in one go, in the order they are used: the
    // left and right rumble (drawn whether or not they take a new value), the left and right click.
    std::array<int, 4> draws;
    platformRand (draws);

    const std::array<float, 2> f { rumbleLeft.nextSmoothedRandom (unitRand (draws[0])),
                                   rumbleRight.nextSmoothedRandom (unitRand (draws[1])) };
    for (size_t s = 0; s < 2; ++s)
    {
        // A jump in the rumble re-triggers its envelope; otherwise the envelope dies away.
        if (std::abs (f[s] - lastRumbleValue[s]) > 0.1f)
            rumbleEnvelope[s] = 1.0f;
        else
            rumbleEnvelope[s] *= decayFactor;
        lastRumbleValue[s] = f[s];
    }

    const float p = 0.3f * juce::jlimit (0.0f, 1.0f, 0.6f * a);
    std::array<float, 2> click {};
    for (size_t s = 0; s < 2; ++s)
    {
        const float c = unitRand (draws[2 + s]);
        click[s] = p > c ? c / p : 0.0f;
    }

    std::array<float, 2> hiss {};
    for (size_t s = 0; s < 2; ++s)
        hiss[s] = hissFilter[s].processSample (0.08f * a * (2.0f * random.nextFloat() - 1.0f));

    left += 0.25f * a * click[0] + 0.15f * a * rumbleEnvelope[0] * f[0] + hiss[0];
    right += 0.25f * a * click[1] + 0.15f * a * rumbleEnvelope[1] * f[1] + hiss[1];
}

float VinylModule::process (float x, int channel, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared)
        return x;

    if (channel == 0)
        frameNeedsNoise = true;

    if (frame.sliceLength <= 0 || frame.refreshPeriod <= 0)
        return x;

    const Sweep sw = frame.sweep (mode);

    const float g = x * inputGain (sw (input, inputRange));
    const float m = sw (mix, mixRange);
    if (std::abs (m) < 0.001f)
        return g * outputGain (sw (output, outputRange));

    const float a = juce::jlimit (0.0f, 1.0f, sw (age, ageRange) * 0.01f);

    const bool mono = numChannels < 2;
    float n;
    if (mono)
    {
        float left = 0.0f, right = 0.0f;
        generateNoise (a, left, right);
        n = left;
    }
    else
    {
        if (frameNeedsNoise)
        {
            noise = {};
            generateNoise (a, noise[0], noise[1]);
            frameNeedsNoise = false;
        }
        n = channel == 0 ? noise[0] : noise[1];
    }

    float w = g + n;
    if (mode == followRefresh)
    {
        if (frame.sliceLength < frame.refreshPeriod)
            w = declicker.fadeOut (declicker.fadeInOut (w, frame.refreshPos, frame.refreshPeriod), frame.refreshPos, frame.refreshPeriod);
    }
    else
    {
        w = declicker.fadeInOut (w, frame.slicePos, frame.sliceLength);
    }

    const float y = outputGain (sw (output, outputRange)) * (g + m / 100.0f * (w - g));
    return mono ? y : juce::jlimit (-1.0f, 1.0f, y);
}

} // namespace qv
