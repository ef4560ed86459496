#include "PhaserModule.h"

#include "../../params/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<PhaserModule>> PhaserModule::settingRows()
{
    static const SettingRow<PhaserModule> rows[] = {
        { ParamID::phaserDepth, &PhaserModule::depth, 0.0f, 100.0f, true },
        { ParamID::phaserDepthRange, &PhaserModule::depthRange, 0.0f, 100.0f, false },
        { ParamID::phaserMix, &PhaserModule::mix, 0.0f, 100.0f, true },
        { ParamID::phaserMixRange, &PhaserModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::phaserRate, &PhaserModule::rate, 0.1f, 10.0f, false },
        { ParamID::phaserRateRange, &PhaserModule::rateRange, 0.1f, 10.0f, false },
        // The parameter spans 0..5: 0 and 1 both give one stage.
        { ParamID::phaserOrder, &PhaserModule::order, 1.0f, 6.0f, false },
        { ParamID::phaserInput, &PhaserModule::input, -24.0f, 24.0f, true },
        { ParamID::phaserInputRange, &PhaserModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::phaserOutput, &PhaserModule::output, -24.0f, 24.0f, true },
        { ParamID::phaserOutputRange, &PhaserModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void PhaserModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    prepared.store (false, std::memory_order_release);
    sampleRate = (float) spec.sampleRate;
    if (sampleRate <= 0.0f)
        return;

    // Sweep bounds as fractions of half the sample rate; at low sample rates the design
    // frequencies stay at or below 0.45 x the sample rate.
    const float nyquist = sampleRate / 2.0f;
    const float highest = 0.45f * sampleRate;
    sweepMin = juce::jlimit (0.0001f, 0.9999f, juce::jmin (200.0f, highest) / nyquist);
    sweepMax = juce::jlimit (0.0001f, 0.9999f, juce::jmin (4000.0f, highest) / nyquist);

    for (auto& lfo : lfos)
    {
        lfo.sampleRate = sampleRate;
        lfo.setRate (lfo.rate);
    }
    reset();
    prepared.store (true, std::memory_order_release);
}

void PhaserModule::reset() noexcept
{
    for (auto& channelStages : stages)
        for (auto& s : channelStages)
            s.state = 0.0f;
    // The two channels sweep a quarter cycle apart.
    lfos[0].phase = 0.0f;
    lfos[1].phase = juce::MathConstants<float>::halfPi;
    feedbackSample.fill (0.0f);
}

float PhaserModule::processOne (float x, size_t c, const FrameSettings& f) noexcept
{
    const float h = x * f.input;

    auto& lfo = lfos[c];
    lfo.setRate (f.lfoRate);
    const float s = lfo.next();

    const float w = sweepMin + (sweepMax - sweepMin) * ((s + 1.0f) * 0.5f) * f.depthScale;
    float k = (1.0f - w) / (1.0f + w);
    k = k > -0.99f ? juce::jmin (k, 0.99f) : -0.99f; // also maps NaN to a valid coefficient

    // Fixed feedback of 0.7 from the chain's output; tanh keeps the loop bounded.
    float v = std::tanh ((0.7f * feedbackSample[c] + sanitise (h)) * 0.8f);

    auto& chain = stages[c];
    for (int i = 0; i < f.stages; ++i)
    {
        auto& stage = chain[(size_t) i];
        const float y = stage.state - k * v;
        stage.state = k * y + v;
        v = y;
    }

    feedbackSample[c] = v;
    return f.output * (h + f.wetScale * v);
}

void PhaserModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared.load (std::memory_order_acquire))
        return;

    const Sweep sw = frame.sweep (mode);

    const float in = inputGain (sw (input, inputRange));
    const float m = sw (mix, mixRange);
    const float out = outputGain (sw (output, outputRange));
    if (std::abs (m) < 0.001f)
    {
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = io.x[ch] * in * out;
        return;
    }

    const float o = order;
    const FrameSettings f { in,
                            out,
                            juce::jlimit (0.01f, 50.0f, sw (rate, rateRange)),
                            sw (depth, depthRange) / 100.0f,
                            m / 100.0f,
                            std::isfinite (o) ? juce::jlimit (1, maxStages, (int) juce::jlimit (1.0f, 6.0f, o)) : 1 };
    for (int ch = io.first; ch < io.end; ++ch)
        io.x[ch] = processOne (io.x[ch], (size_t) ch, f);
}

} // namespace qv
