/*
 * Produces a vibrato: each channel's input-gained sample goes into its own ring buffer and is read
 * back through a delay that an LFO sine swings between 0 and depth percent of 50 ms, interpolating
 * linearly between neighbouring samples, then blended with the dry sample by the mix. prepare
 * sizes the rings; while bufferLength is under 2 both process calls return with the samples
 * untouched. processFrame reads the LFO phase and write index for channel 0, then moves both, so
 * channel 1 of the same frame reads and writes one step later; processRun reproduces that order by
 * working out each frame's before and after values first. Frames with a mix under 0.001 percent
 * are only gained and leave the LFO and write position still.
 */
#include "VibratoModule.h"

#include "RunSweep.h"

#include "../../params/ParameterIds.h"

namespace qv
{

namespace
{
/** i % length for i >= 0; indices run at most one past the end, so the division is rarely needed. */
int wrap (int i, int length) noexcept
{
    return i < length ? i : i % length;
}
} // namespace

std::span<const SettingRow<VibratoModule>> VibratoModule::settingRows()
{
    static const SettingRow<VibratoModule> rows[] = {
        { ParamID::vibratoRate, &VibratoModule::rate, 0.1f, 10.0f, true },
        { ParamID::vibratoRateRange, &VibratoModule::rateRange, 0.1f, 10.0f, false },
        { ParamID::vibratoMix, &VibratoModule::mix, 0.0f, 100.0f, true },
        { ParamID::vibratoMixRange, &VibratoModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::vibratoDepth, &VibratoModule::depth, 0.0f, 100.0f, false },
        { ParamID::vibratoDepthRange, &VibratoModule::depthRange, 0.0f, 100.0f, false },
        { ParamID::vibratoInput, &VibratoModule::input, -24.0f, 24.0f, true },
        { ParamID::vibratoInputRange, &VibratoModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::vibratoOutput, &VibratoModule::output, -24.0f, 24.0f, true },
        { ParamID::vibratoOutputRange, &VibratoModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void VibratoModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;

    // One second plus one block: far more than the 50 ms the delay can reach.
    const int length = sampleRate > 0.0f ? (int) spec.maximumBlockSize + (int) sampleRate : 0;
    bufferLength = 0;
    delayBuffer.setSize (ringChannels, juce::jmax (length, 1));
    // The buffer always keeps at least one sample, but a length under 2 leaves bufferLength at 0,
    // which disables processing.
    bufferLength = length >= 2 ? length : 0;
    lfoIncrement.forget(); // the step depends on the sample rate
    reset();
}

void VibratoModule::reset() noexcept
{
    // Cleared rings make the delayed signal silent until new samples have been written.
    delayBuffer.clear();
    writeIndex = 0;
    lfoPhase = 0.0f;
}

void VibratoModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    // Only channels with a ring are processed; any other channel of the frame passes through.
    const int first = std::max (io.first, 0), end = std::min (io.end, ringChannels);
    if (mode == followInactive || bufferLength < 2 || first >= end)
        return;

    const Sweep sw = frame.sweep (mode);
    const float inGain = inputGain (sw (input, inputRange));
    const float outGain = outputGain (sw (output, outputRange));
    const float m = sw (mix, mixRange);
    if (std::abs (m) < 0.001f)
    {
        // Nothing is written to the ring here, so a later wet frame reads the samples of the last
        // wet frames as its history.
        for (int c = first; c < end; ++c)
            io.x[c] = io.x[c] * inGain * outGain;
        return;
    }

    // Depth percent to milliseconds: 100 percent gives a 50 ms swing.
    const float swing = sw (depth, depthRange) * 0.01f * 50.0f;
    float* const* rings = delayBuffer.getArrayOfWritePointers();
    for (int c = first; c < end; ++c)
    {
        const float g = io.x[c] * inGain;

        // At the sine's crest with depth 100 at 44100 Hz this is (1 + 1) * 0.5 * 50 / 1000 * 44100
        // = 2205 samples; at the trough it is 0.
        float d = (lfoSine.map (lfoPhase, [] (float phase) { return std::sin (phase); }) + 1.0f) * 0.5f * swing / 1000.0f * sampleRate;
        d = d > 0.0f ? juce::jmin (d, (float) (bufferLength - 2)) : 0.0f; // also maps NaN to 0

        float* ring = rings[c];
        // Written before the read, so a zero delay returns this very sample.
        ring[writeIndex] = sanitise (g);

        float p = (float) writeIndex - d;
        if (p < 0.0f)
            p += (float) bufferLength;
        // The fraction is taken from the unwrapped position: a tiny delay at write index 0 rounds p
        // up to exactly bufferLength, and that must still read the sample just written, not the
        // one a whole ring ago.
        const int base = (int) p;
        const int i0 = wrap (base, bufferLength);
        const int i1 = wrap (i0 + 1, bufferLength);
        const float f = juce::jlimit (0.0f, 1.0f, p - (float) base);
        const float y = (1.0f - f) * ring[i0] + f * ring[i1];

        // The LFO and the ring move on after channel 0: channel 1 reads and writes one position on.
        if (c == 0)
        {
            constexpr float twoPi = juce::MathConstants<float>::twoPi;
            // Clamped to 0.01..50 Hz here, independently of the setting rows' 0.1..10.
            const float r = juce::jlimit (0.01f, 50.0f, sw (rate, rateRange));
            // The step in radians per frame comes through lfoIncrement, which prepare forgets; 5
            // Hz at 44100 Hz gives about 0.000712.
            lfoPhase += lfoIncrement.map (r, [this] (float hz) { return twoPi * hz / sampleRate; });
            if (lfoPhase > twoPi)
                lfoPhase -= twoPi;
            writeIndex = wrap (writeIndex + 1, bufferLength);
        }

        // The output gain acts on the delayed signal only; a mix of 100 gives outGain * y, 0 gives
        // g.
        io.x[c] = g + m * 0.01f * (outGain * y - g);
    }
}

void VibratoModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                                int channels) noexcept
{
    const int mode = followMode;
    // Channels beyond the ring count pass through.
    const int end = std::min (channels, ringChannels);
    if (mode == followInactive || bufferLength < 2 || end <= 0)
        return;

    using namespace runsweep;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const float rateStart = rate, rateEnd = rateRange, mixStart = mix, mixEnd = mixRange;
    const float depthStart = depth, depthEnd = depthRange;
    const float inStart = input, inEnd = inputRange, outStart = output, outEnd = outputRange;
    // The same delay cap as processFrame.
    const float longest = (float) (bufferLength - 2);
    float* const* rings = delayBuffer.getArrayOfWritePointers();

    inPieces (frames, positions, [&] (std::span<float[2]> piece, std::span<const FramePosition> at) {
        const int n = (int) piece.size();
        Values p, in, out, m, swing, step;
        progressOf (at, mode, p);
        exactLevelOver (inStart, inEnd, p, n, inputGain, in);
        exactLevelOver (outStart, outEnd, p, n, outputGain, out);
        sweepOver (mixStart, mixEnd, p, n, m);
        sweepOver (depthStart, depthEnd, p, n, swing);
        sweepOver (rateStart, rateEnd, p, n, step);
        for (int k = 0; k < n; k += 4)
        {
            swing.setLanes (k, swing.lanesAt (k) * 0.01f * 50.0f);
            // The same depth scaling, rate clamp and radians step as processFrame, four frames at
            // once.
            step.setLanes (k, twoPi * lanes::limit (0.01f, 50.0f, step.lanesAt (k)) / sampleRate);
        }

        // The LFO and the write position through the run: channel 0 of a frame reads them before
        // they move on, channel 1 after.
        bool wet[chunk];
        // writeBefore is where channel 0 writes for each frame, writeAfter where channel 1 does;
        // for a dry frame the two are equal.
        int writeBefore[chunk], writeAfter[chunk];
        Values phaseBefore, phaseAfter;
        float phase = lfoPhase;
        int w = writeIndex;
        for (int k = 0; k < n; ++k)
        {
            wet[k] = ! (std::abs (m[k]) < 0.001f);
            phaseBefore[k] = phase;
            writeBefore[k] = w;
            if (wet[k])
            {
                phase += step[k];
                if (phase > twoPi)
                    phase -= twoPi;
                w = wrap (w + 1, bufferLength);
            }
            phaseAfter[k] = phase;
            writeAfter[k] = w;
        }
        // Written back after each piece, so the next piece starts from this one's position.
        lfoPhase = phase;
        writeIndex = w;

        // The sines of the phases the channels read, in the order they read them.
        Values sine[2];
        const auto sineOf = [] (float ph) { return std::sin (ph); };
        // The padding slots past n get 0 so the four-wide delay loop reads defined values.
        for (int k = 0; k < roundedToLanes (n); ++k)
        {
            const bool reads = k < n && wet[k];
            sine[0][k] = reads ? lfoSine.map (phaseBefore[k], sineOf) : 0.0f;
            // Channel 1's sine is only worked out when the run has two channels.
            sine[1][k] = reads && end > 1 ? lfoSine.map (phaseAfter[k], sineOf) : 0.0f;
        }

        // All of channel 0's frames are done before channel 1's; each channel has its own ring, so
        // the result matches processFrame's frame-by-frame order.
        for (int c = 0; c < end; ++c)
        {
            // Each frame's delay in samples, four frames at a time.
            Values delay;
            for (int k = 0; k < n; k += 4)
            {
                const FloatLanes d = (sine[c].lanesAt (k) + 1.0f) * 0.5f * swing.lanesAt (k) / 1000.0f * sampleRate;
                delay.setLanes (k, d > 0.0f ? lanes::min (d, lanes::splat (longest)) : FloatLanes {}); // NaN to 0
            }

            float* ring = rings[c];
            const int* writeAt = c == 0 ? writeBefore : writeAfter;
            for (int k = 0; k < n; ++k)
            {
                float& x = piece[(size_t) k][c];
                if (! wet[k])
                {
                    // Dry frames do not touch the ring, as in processFrame.
                    x = x * in[k] * out[k];
                    continue;
                }
                const float g = x * in[k];
                const int wk = writeAt[k];
                ring[wk] = sanitise (g);

                float pos = (float) wk - delay[k];
                // The unwrapped position gives the fraction, as in processFrame.
                if (pos < 0.0f)
                    pos += (float) bufferLength;
                const int base = (int) pos;
                const int i0 = wrap (base, bufferLength);
                const int i1 = wrap (i0 + 1, bufferLength);
                const float f = juce::jlimit (0.0f, 1.0f, pos - (float) base);
                const float y = (1.0f - f) * ring[i0] + f * ring[i1];
                x = g + m[k] * 0.01f * (out[k] * y - g);
            }
        }
    });
}

} // namespace qv
