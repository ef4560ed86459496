/*
 * Applies a tremolo: the input-gained sample is scaled by a sine gain whose speed and depth sweep
 * with the frame position, the output gain is applied on the wet path, and the result is blended
 * with the dry sample by the mix. The member phase is the only state carried between calls:
 * processFrame advances it once per frame when channel 0 is in the frame, and processRun advances
 * it frame by frame through a run, so either call continues where the last one stopped. A mix
 * under 0.001 percent only gains the samples and leaves the phase still.
 */
#include "TremoloModule.h"

#include "FastSine.h"
#include "RunSweep.h"

#include "../../params/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<TremoloModule>> TremoloModule::settingRows()
{
    static const SettingRow<TremoloModule> rows[] = {
        { ParamID::tremoloSpeed, &TremoloModule::speed, 0.1f, 20.0f, true },
        { ParamID::tremoloSpeedRange, &TremoloModule::speedRange, 0.1f, 20.0f, false },
        { ParamID::tremoloMix, &TremoloModule::mix, 0.0f, 100.0f, true },
        { ParamID::tremoloMixRange, &TremoloModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::tremoloDepth, &TremoloModule::depth, 0.0f, 100.0f, false },
        { ParamID::tremoloDepthRange, &TremoloModule::depthRange, 0.0f, 100.0f, false },
        { ParamID::tremoloInput, &TremoloModule::input, -24.0f, 24.0f, true },
        { ParamID::tremoloInputRange, &TremoloModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::tremoloOutput, &TremoloModule::output, -24.0f, 24.0f, true },
        { ParamID::tremoloOutputRange, &TremoloModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void TremoloModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    // prepared is set whatever the rate; a rate of zero or less only stops the phase from
    // stepping.
    prepared = true;
    reset();
}

void TremoloModule::reset() noexcept
{
    // Only the phase is cleared; the gain and sine caches keep their last values.
    phase = 0.0f;
}

void TremoloModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (! prepared || mode == followInactive)
        return;

    const Sweep sw = frame.sweep (mode);

    const float inGain = inputGain (sw (input, inputRange));
    const float m = sw (mix, mixRange);
    // Dry path: this return comes before the phase step, so a near-silent mix also freezes the
    // oscillator.
    if (std::abs (m) < 0.001f)
    {
        const float outGain = outputGain (sw (output, outputRange));
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = outGain * (inGain * io.x[ch]);
        return;
    }

    const float depthPercent = sw (depth, depthRange);

    // One step per frame, taken with channel 0: every channel of the frame sees the same phase.
    if (io.first == 0 && sampleRate > 0.0f)
    {
        // For example, a speed of 4 at 44100 Hz steps 4 / 44100, about 0.0000907 cycles, so one
        // cycle takes 11025 frames.
        phase += sw (speed, speedRange) / sampleRate;
        if (phase >= 1.0f)
            phase -= 1.0f;
        // The negated test also catches NaN or infinity from a non-finite speed, and a step so
        // large that one subtraction leaves the phase at 1 or above; all of these restart at 0.
        if (! (phase >= 0.0f && phase < 1.0f))
            phase = 0.0f;
    }

    const float s = sine.map (phase, [] (float p) { return fastSinRadians (6.2831855f * p); });
    const float d = juce::jlimit (0.0f, 1.0f, depthPercent * 0.01f);
    // The gain swings between 1 - d and 1: a depth of 50 gives d = 0.5, gain 0.75 + 0.25 s, so 0.5
    // at the trough and 1 at the crest.
    const float gain = 1.0f - d / 2.0f + (d / 2.0f) * s;

    // The output gain acts on the wet path only.
    const float outGain = outputGain (sw (output, outputRange));
    for (int ch = io.first; ch < io.end; ++ch)
    {
        const float a = inGain * io.x[ch];
        // A mix of 100 gives gain * a * outGain, a mix of 0 leaves a, and 50 lands halfway between
        // them.
        io.x[ch] = a + (gain * a * outGain - a) * m * 0.01f;
    }
}

void TremoloModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                                int channels) noexcept
{
    const int mode = followMode;
    if (! prepared || mode == followInactive)
        return;

    using namespace runsweep;
    // Settings are read once for the whole run.
    const float speedStart = speed, speedEnd = speedRange, mixStart = mix, mixEnd = mixRange;
    const float depthStart = depth, depthEnd = depthRange;
    const float inStart = input, inEnd = inputRange, outStart = output, outEnd = outputRange;
    // Without a positive rate the phase never steps and the division by the rate is skipped.
    const bool moves = sampleRate > 0.0f;

    inPieces (frames, positions, [&] (std::span<float[2]> piece, std::span<const FramePosition> at) {
        const int n = (int) piece.size();
        Values p, in, out, m, gain, phases;
        progressOf (at, mode, p);
        exactLevelOver (inStart, inEnd, p, n, inputGain, in);
        exactLevelOver (outStart, outEnd, p, n, outputGain, out);
        sweepOver (mixStart, mixEnd, p, n, m);

        // The phase steps only at the frames with a wet share, one after another.
        Values step;
        sweepOver (speedStart, speedEnd, p, n, step);
        if (moves)
            for (int k = 0; k < n; k += 4)
                step.setLanes (k, step.lanesAt (k) / sampleRate);
        float ph = phase;
        // The loop runs to the lane-rounded count so the padding slots hold the last phase and the
        // four-wide sine below reads defined values; only real wet frames step.
        for (int k = 0; k < roundedToLanes (n); ++k)
        {
            if (k < n && ! (std::abs (m[k]) < 0.001f) && moves)
            {
                ph += step[k];
                if (ph >= 1.0f)
                    ph -= 1.0f;
                if (! (ph >= 0.0f && ph < 1.0f))
                    ph = 0.0f;
            }
            phases[k] = ph;
        }
        // Written back after each piece, so the next piece starts from this one's phase.
        phase = ph;

        Values d;
        sweepOver (depthStart, depthEnd, p, n, d);
        for (int k = 0; k < n; k += 4)
        {
            const FloatLanes s = fastSinRadians (6.2831855f * phases.lanesAt (k));
            const FloatLanes share = lanes::limit (0.0f, 1.0f, d.lanesAt (k) * 0.01f);
            // The same gain formula as processFrame, four frames at once.
            gain.setLanes (k, 1.0f - share / 2.0f + (share / 2.0f) * s);
        }

        for (int k = 0; k < n; ++k)
        {
            float* x = piece[(size_t) k];
            // Dry frames take the gains only, matching processFrame's bypass.
            if (std::abs (m[k]) < 0.001f)
                for (int ch = 0; ch < channels; ++ch)
                    x[ch] = out[k] * (in[k] * x[ch]);
            else
                for (int ch = 0; ch < channels; ++ch)
                {
                    const float a = in[k] * x[ch];
                    x[ch] = a + (gain[k] * a * out[k] - a) * m[k] * 0.01f;
                }
        }
    });
}

} // namespace qv
