/*
 * Runs a flanger. Each channel's input-gained signal, plus its fed-back last output, goes into a
 * ring line and is read back at a delay that a sine LFO sweeps between 0.1 and 10 ms. The result
 * passes a DC blocker and is added to the dry signal by the mix. open snapshots the settings,
 * frameSettings turns them into one frame's gains, LFO increment and scales, and step or runStereo
 * apply them; runStereo does both channels side by side with processOne's arithmetic. Ring lines,
 * LFO phases, feedback and DC-blocker state persist between calls and are cleared by reset; until
 * prepare succeeds, open reports inactive.
 */
#include "FlangerModule.h"

#include "ChannelLanes.h"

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
    // Only the range is stored here; updateLfoIncrement retunes from rate, and the swept rate
    // reaches the sines per frame through frameSettings.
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
    // Cleared first so open reports inactive while the lines and LFOs are rebuilt; a sample rate
    // of zero or below returns with it still cleared, leaving the module inactive.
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
    // Set last, after reset, with release ordering paired with open's acquire load.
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
    // Feedback and DC-blocker state go to zero with the lines, so nothing from before the reset
    // recirculates.
    feedbackSample.fill (0.0f);
    dcBlocker.fill ({});
}

void FlangerModule::updateLfoIncrement() noexcept
{
    // Only rate is read, clamped to 0.01..50; both LFOs get the same value.
    const float r = juce::jlimit (0.01f, 50.0f, rate.get());
    for (auto& lfo : lfos)
        lfo.setRate (r);
}

float FlangerModule::sineStep (size_t c, float increment) noexcept
{
    auto& lfo = lfos[c];
    // The sine of the current phase is returned and the phase advanced afterwards, so the first
    // sample after reset uses phase 0 on channel 0 and pi on channel 1.
    const float s = std::sin (lfo.phase);
    lfo.phase = SineLfo::advanced (lfo.phase, increment);
    return s;
}

float FlangerModule::processOne (float x, size_t c, float s, const FrameSettings& f) noexcept
{
    // h is both the dry signal and what enters the line.
    const float h = x * f.input;

    // At depth 100 the delay sweeps 0.1..10 ms around its 5.05 ms centre.
    const float t = juce::jlimit (0.1f, 10.0f, 5.05f + f.depthScale * s);

    auto& line = rings[c];
    // The line is written before it is read, so a delay of one sample reads the sample just
    // written.
    line.ring[(size_t) line.writeIndex] = sanitise (f.feedback * feedbackSample[c] + h);
    line.writeIndex = (line.writeIndex + 1) & FlangerRing::mask;

    // Milliseconds to samples: 5.05 ms at 48 kHz is 242.4 samples, then held between 1 and the
    // mask.
    float delay = t / 1000.0f * sampleRate;
    delay = delay > 1.0f ? juce::jmin (delay, (float) FlangerRing::mask) : 1.0f; // NaN -> 1
    // With writeIndex 100 and a delay of 242.4, p = -142.4 wraps by one ring size and keeps the
    // fraction 0.6, so the later sample weighs 0.6 and the earlier 0.4.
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
    // A one-pole DC blocker: the wet signal's first difference plus 0.995 of the last output, so a
    // constant input decays away.
    float y = v - dc.lastInput + 0.995f * dc.lastOutput;
    if (! std::isfinite (y)) // an input near the float limit must not lock the loop at infinity
        y = 0.0f;
    dc.lastInput = v;
    dc.lastOutput = y;
    // Music never recirculates above +80 dBFS; holding the loop there lets a wild input die out
    // in a fraction of a second instead of ringing at huge levels for seconds.
    feedbackSample[c] = juce::jlimit (-1.0e4f, 1.0e4f, y);

    // The wet path is added to the dry one, not crossfaded: mix 50 gives h + 0.5 y.
    return f.output * (h + f.wetScale * y);
}

FlangerModule::Opening FlangerModule::open() const noexcept
{
    Opening s {};
    s.mode = followMode;
    // Not being prepared counts as inactive, so callers test the mode alone.
    if (s.mode == followInactive || ! prepared.load (std::memory_order_acquire))
    {
        s.mode = followInactive;
        return s;
    }
    // Each setting is copied once, so every frame of a run uses the same values.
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
    // Only a stereo run takes the lane path; any other channel count goes frame by frame through
    // step with the same snapshot.
    if (channels != 2)
    {
        for (size_t k = 0; k < frames.size(); ++k)
            step ({ frames[k], 0, channels }, positions[k], s);
        return;
    }

    // Chunks of at most maxRunFrames, the size of runStereo's per-frame arrays.
    for (size_t start = 0; start < frames.size(); start += maxRunFrames)
    {
        const size_t n = std::min (maxRunFrames, frames.size() - start);
        runStereo (frames.subspan (start, n), positions.subspan (start, n), s);
    }
}

void FlangerModule::runStereo (std::span<float[2]> frames, std::span<const FramePosition> positions, const Opening& s) noexcept
{
    // Every frame's settings and both LFOs' sines first: the library sine calls in a loop of their
    // own, so the loop through the lines keeps its values in registers.
    const size_t n = frames.size();
    std::array<FrameSettings, maxRunFrames> settingsAt;
    std::array<bool, maxRunFrames> wetAt;
    std::array<FloatLanes, maxRunFrames> sineAt;
    for (size_t k = 0; k < n; ++k)
    {
        // The LFOs advance only on wet frames, as in step, so a dry stretch holds the sweep where
        // it is.
        wetAt[k] = frameSettings (positions[k], s, settingsAt[k]);
        if (wetAt[k])
        {
            const float s0 = sineStep (0, settingsAt[k].increment);
            // Lanes 2 and 3 carry zeros through the lane arithmetic and are never written back.
            sineAt[k] = FloatLanes { s0, sineStep (1, settingsAt[k].increment), 0.0f, 0.0f };
        }
    }

    // Both channels side by side in lanes 0 and 1, processOne's arithmetic lane by lane; the loops'
    // state stays in registers over the run.
    FloatLanes fed { feedbackSample[0], feedbackSample[1], 0.0f, 0.0f };
    FloatLanes lastIn { dcBlocker[0].lastInput, dcBlocker[1].lastInput, 0.0f, 0.0f };
    FloatLanes lastOut { dcBlocker[0].lastOutput, dcBlocker[1].lastOutput, 0.0f, 0.0f };
    for (size_t k = 0; k < n; ++k)
    {
        float* const x = frames[k];
        const FrameSettings& f = settingsAt[k];
        // Dry frames take only the two gains; the lines, feedback and DC blocker stay as they are,
        // as in step.
        if (! wetAt[k])
        {
            for (int ch = 0; ch < 2; ++ch)
                x[ch] = x[ch] * f.input * f.output;
            continue;
        }

        const FloatLanes h = FloatLanes { x[0], x[1], 0.0f, 0.0f } * f.input;
        const FloatLanes t = lanes::limit (0.1f, 10.0f, 5.05f + f.depthScale * sineAt[k]);

        // Both lines are written before either is read, matching processOne's order for each
        // channel.
        const FloatLanes written = lanes::sanitise (f.feedback * fed + h);
        FloatLanes writeIndex;
        for (size_t c = 0; c < 2; ++c)
        {
            auto& line = rings[c];
            line.ring[(size_t) line.writeIndex] = written[c];
            line.writeIndex = (line.writeIndex + 1) & FlangerRing::mask;
            writeIndex[c] = (float) line.writeIndex;
        }
        // The unused lanes get defined values before the conversions below.
        writeIndex[2] = writeIndex[3] = 0.0f;

        FloatLanes delay = t / 1000.0f * sampleRate;
        delay = delay > 1.0f ? lanes::min (delay, lanes::splat ((float) FlangerRing::mask)) : lanes::splat (1.0f); // NaN -> 1
        // The delay is at most the mask, so one turn brings any position back into the ring.
        FloatLanes p = writeIndex - delay;
        p = p < 0.0f ? p + (float) FlangerRing::size : p;
        // Truncation equals the floor here, since the delay is at most the mask and p is never
        // negative after the wrap.
        const IntLanes whole = __builtin_convertvector (p, IntLanes);
        const FloatLanes frac = p - __builtin_convertvector (whole, FloatLanes);
        const IntLanes i = whole & FlangerRing::mask;
        FloatLanes a {}, b {};
        for (size_t c = 0; c < 2; ++c)
        {
            a[c] = rings[c].ring[(size_t) i[c]];
            b[c] = rings[c].ring[(size_t) ((i[c] + 1) & FlangerRing::mask)];
        }
        const FloatLanes v = (1.0f - frac) * a + frac * b;

        const FloatLanes y = lanes::sanitise (v - lastIn + 0.995f * lastOut);
        lastIn = v;
        lastOut = y;
        // The fed-back value is held to ±1e4 as in processOne, while the DC blocker keeps the
        // unheld output.
        fed = lanes::limit (-1.0e4f, 1.0e4f, y);

        const FloatLanes out = f.output * (h + f.wetScale * y);
        x[0] = out[0];
        x[1] = out[1];
    }
    // The loop's state goes back to the members, so the next call on either path resumes from it.
    for (size_t c = 0; c < 2; ++c)
    {
        feedbackSample[c] = fed[c];
        dcBlocker[c] = { lastIn[c], lastOut[c] };
    }
}

bool FlangerModule::frameSettings (const FramePosition& frame, const Opening& s, FrameSettings& f) noexcept
{
    const Sweep sw = frame.sweep (s.mode);

    // Input and output gains are set before the dry test, because callers apply them to dry frames
    // too.
    f.input = inputGain (sw (s.input, s.inputRange));
    const float m = sw (s.mix, s.mixRange);
    f.output = outputGain (sw (s.output, s.outputRange));
    if (std::abs (m) < 0.001f)
        return false;

    const float r = juce::jlimit (0.01f, 50.0f, sw (s.rate, s.rateRange));
    // The increment is recomputed only when the swept rate differs from the last one, so a
    // standing rate costs one comparison per frame.
    if (r != incrementRate)
    {
        incrementRate = r;
        increment = SineLfo::incrementOf (r, sampleRate);
    }
    f.increment = increment;
    // Depth 100 gives 4.95 ms of swing; depth 50 gives 2.475, a sweep over 2.575..7.525 ms.
    f.depthScale = 4.95f * (sw (s.depth, s.depthRange) * 0.01f);
    f.feedback = sw (s.feedback, s.feedbackRange);
    f.wetScale = m * 0.01f;
    return true;
}

void FlangerModule::step (FrameSamples io, const FramePosition& frame, const Opening& s) noexcept
{
    FrameSettings f;
    if (! frameSettings (frame, s, f))
    {
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = io.x[ch] * f.input * f.output;
        return;
    }
    // Each channel advances its own LFO, so a call covering one channel moves only that channel's
    // phase.
    for (int ch = io.first; ch < io.end; ++ch)
        io.x[ch] = processOne (io.x[ch], (size_t) ch, sineStep ((size_t) ch, f.increment), f);
}

} // namespace qv
