/*
 * A stereo chorus. Each channel's input, times the input gain, goes into a shared interleaved
 * ring, and three voices read it back at delays that swing around 15 ms under sine LFOs. Their
 * weighted average passes through a one-pole low pass and a tanh and is mixed with the dry signal.
 * prepare fills the tables that depend on the sample rate and resets the state; processFrame reads
 * the settings at the frame's sweep position. It runs both channels together in lanes when their
 * voices stand in the same state, otherwise channel by channel through cached taps. A change of
 * rate or depth recomputes the increments or swing and drops every cached tap.
 */
#include "ChorusModule.h"

#include "FastTanh.h"
#include "SineLfo.h"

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

// Per voice: a factor on the LFO rate, a delay in ms added to the 15 ms base, the LFO's start
// phase, and its gain for a mono, left and right output.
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
/** Whether every lane of a equals the same lane of b. */
bool allEqual (FloatLanes a, FloatLanes b) noexcept
{
    // A lane comparison gives all bits set where true, so the AND of the four lanes is nonzero
    // only when every lane matches; a NaN phase never matches.
    const LaneMask same = a == b;
    return (same[0] & same[1] & same[2] & same[3]) != 0;
}

/** The sines of the three voices' phases. */
FloatLanes sinesOf (FloatLanes phases) noexcept
{
    // Lane 3 is set to 0 without taking a sine, as its phase stays 0.
    return FloatLanes { std::sin (phases[0]), std::sin (phases[1]), std::sin (phases[2]), 0.0f };
}

constexpr FloatLanes rateFactors { voiceSetups[0].rateFactor, voiceSetups[1].rateFactor, voiceSetups[2].rateFactor, 1.0f };

} // namespace

void ChorusModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Cleared first, so that processing calls, which load it with acquire, pass their input
    // through while the tables below are rewritten.
    prepared.store (false, std::memory_order_release);

    sampleRate = (float) spec.sampleRate;
    numChannels = (int) juce::jmin (spec.numChannels, (juce::uint32) 2);

    // With no usable rate the module stays unprepared and passes its input through.
    if (sampleRate <= 0.0f)
        return;

    // A 12 kHz one-pole low pass, kept below 0.45 x the sample rate.
    const float toneHz = juce::jmin (12000.0f, 0.45f * sampleRate);
    // At 44100 Hz: 2 pi x 12000 / 44100 is about 1.71, exp (-1.71) about 0.181, so the coefficient
    // is about 0.819.
    toneCoefficient = 1.0f - std::exp (-twoPi * toneHz / sampleRate);

    // 15 ms in samples: 661.5 at 44100 Hz; voice 2's centre is 0.6 ms (26.46 samples) later,
    // 687.96.
    const float baseDelay = 0.015f * sampleRate;
    for (size_t i = 0; i < (size_t) voicesPerChannel; ++i)
    {
        const auto& s = voiceSetups[i];
        centreDelays[i] = s.offsetMs * 0.001f * sampleRate + baseDelay;
        startPhases[i] = s.startPhase;
    }
    // The spare lane gets a sane delay, so the lane-wise tap arithmetic stays in range there.
    centreDelays[voicesPerChannel] = baseDelay;

    const bool stereo = numChannels >= 2;
    for (int c = 0; c < 2; ++c)
    {
        std::array<float, voicesPerChannel> gains {};
        for (size_t i = 0; i < (size_t) voicesPerChannel; ++i)
            gains[i] = ! stereo ? voiceSetups[i].gainMono : (c == 0 ? voiceSetups[i].gainLeft : voiceSetups[i].gainRight);
        float gainSum = 0.0f;
        for (const float g : gains)
            gainSum += g;
        // Weights are normalised to sum to 1 per channel, e.g. mono gains 0.8, 0.3, 0.3 sum to 1.4
        // and give about 0.571, 0.214, 0.214. Lanes 2 and 3 stay 0.
        for (size_t i = 0; i < (size_t) voicesPerChannel; ++i)
            weights[i][c] = gainSum > 0.0f ? gains[i] / gainSum : gains[i];
    }

    // The cached increments, swing and taps depend on the sample rate.
    incrementsRate = std::numeric_limits<float>::quiet_NaN();
    // 8 ms in samples: 352.8 at 44100 Hz.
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

    rings.samples.fill (0.0f);
    for (auto& cv : channels)
    {
        cv.writeIndex = 0;
        // Both channels start with the same write index and phases, so voicesInStep holds after a
        // reset.
        cv.phases = startPhases;
    }
    toneState = FloatLanes {};
}

void ChorusModule::forgetTaps() noexcept
{
    for (auto& tap : taps)
        tap.phase = std::numeric_limits<float>::quiet_NaN();
}

void ChorusModule::updateTap (Tap& tap, size_t k, float phase, int writeIndex) const noexcept
{
    tap.phase = phase;
    tap.writeIndex = writeIndex;
    tap.nextPhase = SineLfo::advanced (phase, increments[k]);

    float delay = centreDelays[k] + std::sin (phase) * swing;
    // The write index has already moved past the newest sample, so a delay of 1 reads that sample.
    delay = delay > 1.0f ? juce::jmin (delay, (float) ringMask) : 1.0f; // NaN -> 1

    float p = (float) writeIndex - delay;
    // E.g. write index 10 and delay 661.5: p = -651.5 + 8192 = 7540.5, giving index 7540 and
    // fraction 0.5.
    if (p < 0.0f)
        p += (float) ringSize;
    // p >= 0 here, so truncation is floor.
    const int whole = (int) p;
    tap.index = whole & ringMask;
    tap.fraction = p - (float) whole;
}

const ChorusModule::Tap& ChorusModule::tapFor (size_t k, FloatLanes& phases, int writeIndex) noexcept
{
    auto& tap = taps[k];
    // A forgotten tap's NaN phase never compares equal, so it is always worked out again; the
    // second channel in the first's state finds the tap ready.
    if (phases[k] != tap.phase || writeIndex != tap.writeIndex)
        updateTap (tap, k, phases[k], writeIndex);
    // The phase moves on whether or not the tap was reused.
    phases[k] = tap.nextPhase;
    return tap;
}

float ChorusModule::processChannelVoices (float x, size_t c, const FrameGains& g) noexcept
{
    const float h = x * g.input;
    auto& cv = channels[c];
    rings.write (cv.writeIndex, c, sanitise (h));
    cv.writeIndex = (cv.writeIndex + 1) & ringMask;

    float e = 0.0f;
    for (size_t k = 0; k < (size_t) voicesPerChannel; ++k)
    {
        const Tap& tap = tapFor (k, cv.phases, cv.writeIndex);
        const auto i = 2 * (size_t) tap.index + c;
        // The next position of the same channel sits 2 floats on; the copy of position 0 after the
        // last lets index ringMask read it without wrapping.
        e += weights[k][c] * ((1.0f - tap.fraction) * rings.samples[i] + tap.fraction * rings.samples[i + 2]);
    }

    toneState[c] += (e - toneState[c]) * toneCoefficient;
    e = toneState[c];

    // out x (h + wet x (tanh / 1.15 - h)), regrouped so that only one multiply and one add wait
    // for the tanh.
    const float dry = g.output * h * g.dryShare;
    return dry + g.wetScale * fastTanh (1.3f * e);
}

[[gnu::always_inline]] inline FloatLanes ChorusModule::advanceVoicesTogether() noexcept
{
    const FloatLanes phase = channels[0].phases;
    // Both channels get the same new phases, which keeps them in step; valid only when they
    // already were.
    channels[0].phases = channels[1].phases = SineLfo::advanced (phase, increments);
    return phase;
}

void ChorusModule::processVoicesTogether (float* x, const FrameGains& g) noexcept
{
    // Every frame moves the phases on, so the taps kept for channel-by-channel calls would rarely
    // match; they stay valid for the state they were made for.
    mixVoicesTogether (x, g, sinesOf (advanceVoicesTogether()), swing);
}

[[gnu::always_inline]] inline void ChorusModule::mixVoicesTogether (float* x, const FrameGains& g, FloatLanes sine, float swingNow) noexcept
{
    auto& left = channels[0];
    auto& right = channels[1];
    const FloatLanes h = FloatLanes { x[0], x[1], 0.0f, 0.0f } * g.input;
    const int w = left.writeIndex;
    rings.writeBoth (w, lanes::sanitise (h));
    left.writeIndex = right.writeIndex = (w + 1) & ringMask;

    // The three voices' taps side by side, lane k for voice k, worked out the way updateTap does.
    FloatLanes delay = centreDelays + sine * swingNow;
    // A NaN delay fails the comparison and becomes 1, as in updateTap.
    delay = delay > 1.0f ? lanes::min (delay, lanes::splat ((float) ringMask)) : lanes::splat (1.0f); // NaN -> 1
    FloatLanes p = (float) left.writeIndex - delay;
    p = p < 0.0f ? p + (float) ringSize : p;
    // p >= 0 here, so truncation is floor.
    const IntLanes whole = __builtin_convertvector (p, IntLanes);
    const IntLanes index = whole & ringMask;
    const FloatLanes fraction = p - __builtin_convertvector (whole, FloatLanes);

    // Each voice's nearer samples (lanes 0 and 1) and farther ones (lanes 2 and 3) weighed, then
    // added to each other as the channel-by-channel reading does.
    FloatLanes e {};
    for (size_t k = 0; k < (size_t) voicesPerChannel; ++k)
    {
        const float f = fraction[k], n = 1.0f - f;
        const FloatLanes t = FloatLanes { n, n, f, f } * rings.pair (index[k]);
        // The weights' lanes 2 and 3 are 0, so e keeps only the two channels' sums and lanes 2 and
        // 3 of toneState stay 0.
        e += weights[k] * (t + FloatLanes { t[2], t[3], 0.0f, 0.0f });
    }

    toneState += (e - toneState) * toneCoefficient;
    const FloatLanes y = g.output * h * g.dryShare + g.wetScale * lanes::fastTanh (1.3f * toneState);
    x[0] = y[0];
    x[1] = y[1];
}

[[gnu::always_inline]] inline ChorusModule::FrameGains ChorusModule::frameGains (float in, float m, float out, float d, float r) noexcept
{
    // The first call always recomputes, as incrementsRate starts as NaN.
    if (r != incrementsRate)
    {
        incrementsRate = r;
        // The spare lane's phase stays 0.
        increments = twoPi * lanes::limit (0.01f, 50.0f, rateFactors * r) / sampleRate * FloatLanes { 1.0f, 1.0f, 1.0f, 0.0f };
        // Each tap's next phase and delay came from the old increments or swing.
        forgetTaps();
    }

    if (d != swingDepth)
    {
        swingDepth = d;
        // Depth 100 % swings each voice by 8 ms either way.
        swing = fullSwing * (d / 100.0f);
        forgetTaps();
    }

    const float wet = wetShare.map (m, [] (float percent) { return percent / 100.0f; });
    return { in, out, wet, 1.0f - wet, out * wet * (1.0f / 1.15f) };
}

bool ChorusModule::voicesInStep() const noexcept
{
    return channels[0].writeIndex == channels[1].writeIndex && allEqual (channels[0].phases, channels[1].phases);
}

void ChorusModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared.load (std::memory_order_acquire))
        return;

    const Sweep sw = frame.sweep (mode);

    const float in = inputGain (sw (input, inputRange));
    const float m = sw (mix, mixRange);
    const float out = outputGain (sw (output, outputRange));
    // Near-zero mix applies only the gains: nothing is written to the ring and the phases do not
    // move.
    if (std::abs (m) < 0.001f)
    {
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = io.x[ch] * in * out;
        return;
    }

    const FrameGains g = frameGains (in, m, out, sw (depth, depthRange), sw (rate, rateRange));
    // The lane path needs both channels in this call; processing one channel alone lets the two
    // fall out of step.
    const bool together = io.first == 0 && io.end == 2 && voicesInStep();
    if (together)
        processVoicesTogether (io.x, g);
    else
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = processChannelVoices (io.x[ch], (size_t) ch, g);
}

void ChorusModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                               int channelCount) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared.load (std::memory_order_acquire))
        return;
    // Channels in step stay in step through a stereo run; any other run goes frame by frame.
    if (channelCount != 2 || ! voicesInStep())
    {
        for (size_t i = 0; i < frames.size(); ++i)
            processFrame ({ frames[i], 0, channelCount }, positions[i]);
        return;
    }

    // Settings are read once, so every frame of the run sweeps between the same values.
    const float inStart = input, inEnd = inputRange, mixStart = mix, mixEnd = mixRange, outStart = output,
                outEnd = outputRange, depthStart = depth, depthEnd = depthRange, rateStart = rate, rateEnd = rateRange;

    // A few frames at a time: first the settings and the phases, then the sines, which no longer
    // wait on one another, then the voices.
    constexpr size_t chunk = 16;
    struct FrameWork
    {
        FrameGains gains;
        bool bypass;
        float swing;
        FloatLanes phases;
    };
    std::array<FrameWork, chunk> work;
    std::array<FloatLanes, chunk> sines;

    for (size_t start = 0; start < frames.size(); start += chunk)
    {
        const size_t n = std::min (chunk, frames.size() - start);
        for (size_t i = 0; i < n; ++i)
        {
            const Sweep sw = positions[start + i].sweep (mode);
            auto& w = work[i];
            const float in = inputGain (sw (inStart, inEnd));
            const float m = sw (mixStart, mixEnd);
            const float out = outputGain (sw (outStart, outEnd));
            // Bypassed frames skip frameGains and leave the phases, as processFrame does.
            w.bypass = std::abs (m) < 0.001f;
            if (w.bypass)
            {
                w.gains = { in, out, 0.0f, 0.0f, 0.0f };
                continue;
            }
            w.gains = frameGains (in, m, out, sw (depthStart, depthEnd), sw (rateStart, rateEnd));
            // Kept per frame: a later frame of the chunk may change the swing through frameGains.
            w.swing = swing;
            // The phases before the move, whose sines this frame's voices use.
            w.phases = advanceVoicesTogether();
        }

        for (size_t i = 0; i < n; ++i)
            if (! work[i].bypass)
                sines[i] = sinesOf (work[i].phases);

        for (size_t i = 0; i < n; ++i)
        {
            float* x = frames[start + i];
            const auto& w = work[i];
            if (w.bypass)
            {
                x[0] = x[0] * w.gains.input * w.gains.output;
                x[1] = x[1] * w.gains.input * w.gains.output;
            }
            else
                mixVoicesTogether (x, w.gains, sines[i], w.swing);
        }
    }
}

} // namespace qv
