/*
 * Runs a stereo phaser frame by frame: prepare() derives the sweep bounds from the sample rate,
 * clears all state through reset() and only then marks the module prepared. open() copies the
 * settings once for a frame or a run and reports inactive while unprepared. step() then works both
 * channels side by side in lanes, each with its own LFO phase, through the shared stage count.
 */
#include "PhaserModule.h"

#include "FastSine.h"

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
    // Cleared first so that open() on another thread sees an inactive module while the bounds and
    // state change.
    prepared.store (false, std::memory_order_release);
    sampleRate = (float) spec.sampleRate;
    // A non-positive rate leaves the module unprepared, so open() keeps reporting it inactive.
    if (sampleRate <= 0.0f)
        return;

    // Sweep bounds as fractions of half the sample rate; at low sample rates the design
    // frequencies stay at or below 0.45 x the sample rate.
    const float nyquist = sampleRate / 2.0f;
    const float highest = 0.45f * sampleRate;
    // At 44.1 kHz: 200 / 22050 ≈ 0.0091 and 4000 / 22050 ≈ 0.181; at 8 kHz the top is held at 3600
    // Hz, giving 0.9.
    sweepMin = juce::jlimit (0.0001f, 0.9999f, juce::jmin (200.0f, highest) / nyquist);
    sweepMax = juce::jlimit (0.0001f, 0.9999f, juce::jmin (4000.0f, highest) / nyquist);

    // The increment depends on the sample rate.
    incrementRate = std::numeric_limits<float>::quiet_NaN();
    reset();
    prepared.store (true, std::memory_order_release);
}

void PhaserModule::reset() noexcept
{
    stageStates.fill (FloatLanes {});
    // The two channels sweep a quarter cycle apart.
    lfos[0].phase = 0.0f;
    lfos[1].phase = juce::MathConstants<float>::halfPi;
    feedbackSamples = FloatLanes {};
}

PhaserModule::Opening PhaserModule::open() const noexcept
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
    s.input = input;
    s.inputRange = inputRange;
    s.output = output;
    s.outputRange = outputRange;
    const float o = order;
    // A non-finite order gives one stage; a finite one is clamped to 1..6 and truncated, so 3.7
    // gives 3 stages.
    s.stageCount = std::isfinite (o) ? juce::jlimit (1, maxStages, (int) juce::jlimit (1.0f, 6.0f, o)) : 1;
    return s;
}

void PhaserModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const Opening s = open();
    if (s.mode != followInactive)
        step (io, frame, s);
}

void PhaserModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept
{
    const Opening s = open();
    if (s.mode == followInactive)
        return;
    for (size_t k = 0; k < frames.size(); ++k)
        step ({ frames[k], 0, channels }, positions[k], s);
}

void PhaserModule::step (FrameSamples io, const FramePosition& frame, const Opening& s) noexcept
{
    const Sweep sw = frame.sweep (s.mode);

    const float in = inputGain (sw (s.input, s.inputRange));
    const float m = sw (s.mix, s.mixRange);
    const float out = outputGain (sw (s.output, s.outputRange));
    // With no mix only the gains apply; the LFO phases, stage states and feedback stand still.
    if (std::abs (m) < 0.001f)
    {
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = io.x[ch] * in * out;
        return;
    }

    const float r = juce::jlimit (0.01f, 50.0f, sw (s.rate, s.rateRange));
    // NaN in incrementRate never equals r, so the first frame after prepare() always recomputes
    // the increment.
    if (r != incrementRate)
    {
        incrementRate = r;
        increment = SineLfo::incrementOf (r, sampleRate);
    }

    const int stageCount = s.stageCount;
    const float depthScale = sw (s.depth, s.depthRange) / 100.0f;

    // Each lane does what one channel's sample alone would do, so a frame gives the numbers of
    // its channels handed over one at a time.
    const LaneMask active = lanes::ofFrame (io);
    const FloatLanes h = lanes::load (io) * in;

    const FloatLanes phases { lfos[0].phase, lfos[1].phase, 0.0f, 0.0f };
    const FloatLanes sine = fastSinRadians (phases);
    const FloatLanes next = SineLfo::advanced (phases, lanes::splat (increment));
    // Only the frame's channels advance their phase, so a channel handed over alone moves only its
    // own LFO.
    for (int ch = io.first; ch < io.end; ++ch)
        lfos[(size_t) ch].phase = next[ch];

    // w runs from sweepMin (sine at -1 or zero depth) up to sweepMin + (sweepMax - sweepMin) x
    // depth; at 44.1 kHz, full depth and sine 1, w ≈ 0.181.
    const FloatLanes w = sweepMin + (sweepMax - sweepMin) * ((sine + 1.0f) * 0.5f) * depthScale;
    // The shared all-pass coefficient: w ≈ 0.181 gives k = 0.819 / 1.181 ≈ 0.693, and a smaller w
    // pushes k towards 1.
    FloatLanes k = (1.0f - w) / (1.0f + w);
    // NaN fails the comparison and takes -0.99, so k stays within [-0.99, 0.99].
    k = k > -0.99f ? lanes::min (k, lanes::splat (0.99f)) : lanes::splat (-0.99f); // also maps NaN to a valid coefficient

    // Fixed feedback of 0.7 from the chain's output; tanh keeps the loop bounded.
    FloatLanes v = lanes::fastTanh ((0.7f * feedbackSamples + lanes::sanitise (h)) * 0.8f);
    for (int i = 0; i < stageCount; ++i)
    {
        auto& state = stageStates[(size_t) i];
        // A first-order all-pass with one state per stage: y = s - k v, then s becomes k y + v;
        // lanes outside the frame keep their state.
        const FloatLanes y = state - k * v;
        state = active ? k * y + v : state;
        v = y;
    }
    feedbackSamples = active ? v : feedbackSamples;

    // The dry signal stays at full level and the all-pass output is added at mix percent; both go
    // through the output gain.
    lanes::store (io, out * (h + (m / 100.0f) * v));
}

} // namespace qv
