#include "FlangerModule.h"

#include "../../params/ParameterIds.h"

namespace qv
{

namespace
{
// Wider than the parameter (0.1..10 Hz); a new rate retunes both LFOs at once.
void storeRate (FlangerModule& m, float value) noexcept
{
    m.rate = juce::jlimit (0.1f, 20.0f, value);
    m.updateLfoIncrement();
}

void storeRateRange (FlangerModule& m, float value) noexcept
{
    m.rateRange = juce::jlimit (0.1f, 20.0f, value);
    m.updateLfoIncrement();
}
} // namespace

std::span<const SettingRow<FlangerModule>> FlangerModule::settingRows()
{
    static const SettingRow<FlangerModule> rows[] = {
        { ParamID::flangerDepth, &FlangerModule::depth, 0.0f, 100.0f, true },
        { ParamID::flangerDepthRange, &FlangerModule::depthRange, 0.0f, 100.0f, false },
        { ParamID::flangerMix, &FlangerModule::mix, 0.0f, 100.0f, true },
        { ParamID::flangerMixRange, &FlangerModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::flangerRate, &FlangerModule::rate, 0.1f, 20.0f, false, &storeRate },
        { ParamID::flangerRateRange, &FlangerModule::rateRange, 0.1f, 20.0f, false, &storeRateRange },
        { ParamID::flangerFeedback, &FlangerModule::feedback, -0.95f, 0.95f, false },
        { ParamID::flangerFeedbackRange, &FlangerModule::feedbackRange, -0.95f, 0.95f, false },
        { ParamID::flangerInput, &FlangerModule::input, -24.0f, 24.0f, true },
        { ParamID::flangerInputRange, &FlangerModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::flangerOutput, &FlangerModule::output, -24.0f, 24.0f, true },
        { ParamID::flangerOutputRange, &FlangerModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void FlangerModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    prepared.store (false, std::memory_order_release);
    sampleRate = (float) spec.sampleRate;
    if (sampleRate <= 0.0f)
        return;

    for (auto& lfo : lfos)
    {
        lfo.sampleRate = sampleRate;
        lfo.setRate (lfo.rate);
    }
    updateLfoIncrement();
    // The increment depends on the sample rate.
    incrementRate = std::numeric_limits<float>::quiet_NaN();
    reset();
    prepared.store (true, std::memory_order_release);
}

void FlangerModule::reset() noexcept
{
    for (auto& r : rings)
    {
        r.ring.fill (0.0f);
        r.writeIndex = 0;
    }
    // The two channels sweep half a cycle apart.
    lfos[0].phase = 0.0f;
    lfos[1].phase = juce::MathConstants<float>::pi;
    feedbackSample.fill (0.0f);
    dcBlocker.fill ({});
}

void FlangerModule::updateLfoIncrement() noexcept
{
    const float r = juce::jlimit (0.01f, 50.0f, rate.get());
    for (auto& lfo : lfos)
        lfo.setRate (r);
}

float FlangerModule::processOne (float x, size_t c, const FrameSettings& f) noexcept
{
    const float h = x * f.input;

    auto& lfo = lfos[c];
    const float s = std::sin (lfo.phase);
    lfo.phase = SineLfo::advanced (lfo.phase, f.increment);

    // At depth 100 the delay sweeps 0.1..10 ms around its 5.05 ms centre.
    const float t = juce::jlimit (0.1f, 10.0f, 5.05f + f.depthScale * s);

    auto& line = rings[c];
    line.ring[(size_t) line.writeIndex] = sanitise (f.feedback * feedbackSample[c] + h);
    line.writeIndex = (line.writeIndex + 1) & FlangerRing::mask;

    float delay = t / 1000.0f * sampleRate;
    delay = delay > 1.0f ? juce::jmin (delay, (float) FlangerRing::mask) : 1.0f; // NaN -> 1
    float p = (float) line.writeIndex - delay;
    while (p < 0.0f)
        p += (float) FlangerRing::size;
    const int whole = (int) p;
    const float frac = p - (float) whole;
    // A tiny negative position can round up to exactly 4096 on wrapping; the mask reads index 0,
    // which is the sample that position stands for.
    const int i = whole & FlangerRing::mask;
    const float v = (1.0f - frac) * line.ring[(size_t) i] + frac * line.ring[(size_t) ((i + 1) & FlangerRing::mask)];

    auto& dc = dcBlocker[c];
    float y = v - dc.lastInput + 0.995f * dc.lastOutput;
    if (! std::isfinite (y)) // an input near the float limit must not lock the loop at infinity
        y = 0.0f;
    dc.lastInput = v;
    dc.lastOutput = y;
    // Music never recirculates above +80 dBFS; holding the loop there lets a wild input die out
    // in a fraction of a second instead of ringing at huge levels for seconds.
    feedbackSample[c] = juce::jlimit (-1.0e4f, 1.0e4f, y);

    return f.output * (h + f.wetScale * y);
}

FlangerModule::Opening FlangerModule::open() const noexcept
{
    Opening s {};
    s.mode = followMode;
    if (s.mode == followInactive || ! prepared.load (std::memory_order_acquire))
    {
        s.mode = followInactive;
        return s;
    }
    s.depth = depth;
    s.depthRange = depthRange;
    s.mix = mix;
    s.mixRange = mixRange;
    s.rate = rate;
    s.rateRange = rateRange;
    s.feedback = feedback;
    s.feedbackRange = feedbackRange;
    s.input = input;
    s.inputRange = inputRange;
    s.output = output;
    s.outputRange = outputRange;
    return s;
}

void FlangerModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const Opening s = open();
    if (s.mode != followInactive)
        step (io, frame, s);
}

void FlangerModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept
{
    const Opening s = open();
    if (s.mode == followInactive)
        return;
    for (size_t k = 0; k < frames.size(); ++k)
        step ({ frames[k], 0, channels }, positions[k], s);
}

void FlangerModule::step (FrameSamples io, const FramePosition& frame, const Opening& s) noexcept
{
    const Sweep sw = frame.sweep (s.mode);

    const float in = inputGain (sw (s.input, s.inputRange));
    const float m = sw (s.mix, s.mixRange);
    const float out = outputGain (sw (s.output, s.outputRange));
    if (std::abs (m) < 0.001f)
    {
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = io.x[ch] * in * out;
        return;
    }

    const float r = juce::jlimit (0.01f, 50.0f, sw (s.rate, s.rateRange));
    if (r != incrementRate)
    {
        incrementRate = r;
        increment = SineLfo::incrementOf (r, sampleRate);
    }

    const FrameSettings f { in,
                            out,
                            increment,
                            4.95f * (sw (s.depth, s.depthRange) * 0.01f),
                            sw (s.feedback, s.feedbackRange),
                            m * 0.01f };
    for (int ch = io.first; ch < io.end; ++ch)
        io.x[ch] = processOne (io.x[ch], (size_t) ch, f);
}

} // namespace qv
