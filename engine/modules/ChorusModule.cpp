#include "ChorusModule.h"

#include "FastTanh.h"

#include "../../params/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<ChorusModule>> ChorusModule::settingRows()
{
    static const SettingRow<ChorusModule> rows[] = {
        { ParamID::chorusDepth, &ChorusModule::depth, 0.0f, 100.0f, true },
        { ParamID::chorusDepthRange, &ChorusModule::depthRange, 0.0f, 100.0f, false },
        { ParamID::chorusMix, &ChorusModule::mix, 0.0f, 100.0f, true },
        { ParamID::chorusMixRange, &ChorusModule::mixRange, 0.0f, 100.0f, false },
        // Wider than the parameter (0.1..5 Hz).
        { ParamID::chorusRate, &ChorusModule::rate, 0.1f, 10.0f, false },
        { ParamID::chorusRateRange, &ChorusModule::rateRange, 0.1f, 10.0f, false },
        { ParamID::chorusInput, &ChorusModule::input, -24.0f, 24.0f, true },
        { ParamID::chorusInputRange, &ChorusModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::chorusOutput, &ChorusModule::output, -24.0f, 24.0f, true },
        { ParamID::chorusOutputRange, &ChorusModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

struct VoiceSetup
{
    float rateFactor;
    float offsetMs;
    float startPhase;
    float gainMono;
    float gainLeft;
    float gainRight;
};

// Voice 0 carries most of the weight; the stereo trims tilt the two outer voices apart.
constexpr VoiceSetup voiceSetups[3] = {
    { 0.8f, 0.0f, 0.0f, 0.8f, 0.8f, 0.8f * 0.7f },
    { 1.0f, 0.3f, twoPi / 3.0f, 0.3f, 0.3f * 0.85f, 0.3f * 0.85f },
    { 1.2f, 0.6f, 2.0f * twoPi / 3.0f, 0.3f, 0.3f * 0.7f, 0.3f },
};
} // namespace

void ChorusModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    prepared.store (false, std::memory_order_release);

    sampleRate = (float) spec.sampleRate;
    numChannels = (int) juce::jmin (spec.numChannels, (juce::uint32) 2);

    if (sampleRate <= 0.0f)
        return;

    // A 12 kHz one-pole low pass, kept below 0.45 x the sample rate.
    const float toneHz = juce::jmin (12000.0f, 0.45f * sampleRate);
    toneCoefficient.fill (1.0f - std::exp (-twoPi * toneHz / sampleRate));

    const bool stereo = numChannels >= 2;
    for (size_t c = 0; c < voices.size(); ++c)
    {
        for (size_t i = 0; i < (size_t) voicesPerChannel; ++i)
        {
            auto& v = voices[c][i];
            const auto& s = voiceSetups[i];
            v.sampleRate = sampleRate;
            v.increment = twoPi * v.rate / sampleRate;
            v.baseDelay = 0.015f * sampleRate;
            v.delayOffset = s.offsetMs * 0.001f * sampleRate;
            v.gain = ! stereo ? s.gainMono : (c == 0 ? s.gainLeft : s.gainRight);
            v.startPhase = s.startPhase;
            v.phase = s.startPhase;
        }
        float gainSum = 0.0f;
        for (const auto& v : voices[c])
            gainSum += v.gain;
        for (size_t i = 0; i < (size_t) voicesPerChannel; ++i)
            weights[c][i] = gainSum > 0.0f ? voices[c][i].gain / gainSum : voices[c][i].gain;
    }

    // The cached increments, swing and taps depend on the sample rate.
    incrementsRate = std::numeric_limits<float>::quiet_NaN();
    fullSwing = sampleRate * 8.0f / 1000.0f;
    swingDepth = std::numeric_limits<float>::quiet_NaN();
    forgetTaps();

    reset();
    prepared.store (true, std::memory_order_release);
}

void ChorusModule::reset() noexcept
{
    if (sampleRate <= 0.0f)
        return;

    for (auto& channelVoices : voices)
    {
        for (auto& v : channelVoices)
        {
            v.ring.fill (0.0f);
            v.writeIndex = 0;
            v.phase = v.startPhase;
        }
    }
    toneState.fill (0.0f);
}

void ChorusModule::forgetTaps() noexcept
{
    for (auto& tap : taps)
        tap.phase = std::numeric_limits<float>::quiet_NaN();
}

void ChorusModule::updateTap (Tap& tap, const ChorusVoice& v) const noexcept
{
    tap.phase = v.phase;
    tap.writeIndex = v.writeIndex;

    float phase = v.phase + v.increment;
    if (phase >= twoPi)
    {
        phase -= twoPi;
        if (phase >= twoPi) // only at absurdly low sample rates
            phase = std::fmod (phase, twoPi);
    }
    tap.nextPhase = std::isfinite (phase) ? phase : 0.0f;

    float delay = v.delayOffset + v.baseDelay + std::sin (v.phase) * swing;
    delay = delay > 1.0f ? juce::jmin (delay, (float) ChorusVoice::ringMask) : 1.0f; // NaN -> 1

    float p = (float) v.writeIndex - delay;
    if (p < 0.0f)
        p += (float) ChorusVoice::ringSize;
    // p >= 0 here, so truncation is floor.
    const int whole = (int) p;
    tap.index = whole & ChorusVoice::ringMask;
    tap.fraction = p - (float) whole;
}

float ChorusModule::process (float x, int channel, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared.load (std::memory_order_acquire))
        return x;

    const Sweep sw = frame.sweep (mode);

    const float h = x * inputGain (sw (input, inputRange));
    const float m = sw (mix, mixRange);
    if (std::abs (m) < 0.001f)
        return h * outputGain (sw (output, outputRange));

    const float d = sw (depth, depthRange);
    const float r = sw (rate, rateRange);
    const auto c = (size_t) juce::jlimit (0, 1, channel);
    auto& channelVoices = voices[c];

    if (r != incrementsRate)
    {
        incrementsRate = r;
        for (size_t i = 0; i < (size_t) voicesPerChannel; ++i)
        {
            rates[i] = juce::jlimit (0.01f, 50.0f, voiceSetups[i].rateFactor * r);
            increments[i] = twoPi * rates[i] / sampleRate;
            for (auto& each : voices)
            {
                each[i].rate = rates[i];
                each[i].increment = increments[i];
            }
        }
        forgetTaps();
    }

    if (d != swingDepth)
    {
        swingDepth = d;
        // Depth 100 % swings each voice by 8 ms either way.
        swing = fullSwing * (d / 100.0f);
        forgetTaps();
    }

    const float stored = sanitise (h);
    float e = 0.0f;
    for (size_t k = 0; k < (size_t) voicesPerChannel; ++k)
    {
        auto& v = channelVoices[k];
        v.ring[(size_t) v.writeIndex] = stored;
        v.writeIndex = (v.writeIndex + 1) & ChorusVoice::ringMask;

        auto& tap = taps[k];
        if (v.phase != tap.phase || v.writeIndex != tap.writeIndex)
            updateTap (tap, v);
        v.phase = tap.nextPhase;

        const float f = tap.fraction;
        const float value = (1.0f - f) * v.ring[(size_t) tap.index]
                            + f * v.ring[(size_t) ((tap.index + 1) & ChorusVoice::ringMask)];
        e += weights[c][k] * value;
    }

    toneState[c] += (e - toneState[c]) * toneCoefficient[c];
    e = toneState[c];

    // out x (h + wet x (tanh / 1.15 - h)), regrouped so that only one multiply and one add wait
    // for the tanh.
    const float out = outputGain (sw (output, outputRange));
    const float wet = wetShare.map (m, [] (float percent) { return percent / 100.0f; });
    const float dry = out * h * (1.0f - wet);
    return dry + out * wet * (1.0f / 1.15f) * fastTanh (1.3f * e);
}

} // namespace qv
