/*
 * Applies the fade's input gain, a swept volume with de-click ramps, a wet/dry mix and an output
 * gain to each frame. Every start/range pair is read at the frame's progress as shaped by the
 * curve. processFrame handles one frame. processRun gives the same numbers for a run, filling
 * progress, gains and ramps for a piece of frames before touching any sample. Standing levels go
 * through the exact conversion and its cache; sweeping ones go through fastExp2. Until prepare has
 * run, both paths leave the samples as they are.
 */
#include "FadeModule.h"

#include "FastExp2.h"
#include "RunSweep.h"

#include "../../params/ParameterIds.h"

namespace qv
{

// Each row ties a parameter to the setting it drives, with the parameter's bounds; the volume pair
// starts at -60.1 dB, the level the volume conversion treats as silence.
std::span<const SettingRow<FadeModule>> FadeModule::settingRows()
{
    static const SettingRow<FadeModule> rows[] = {
        { ParamID::fadeVol, &FadeModule::vol, -60.1f, 0.0f, true },
        { ParamID::fadeVolRange, &FadeModule::volRange, -60.1f, 0.0f, false },
        { ParamID::fadeMix, &FadeModule::mix, 0.0f, 100.0f, true },
        { ParamID::fadeMixRange, &FadeModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::fadeCurve, &FadeModule::curve, 0.0f, 2.0f, false },
        { ParamID::fadeInput, &FadeModule::input, -24.0f, 24.0f, true },
        { ParamID::fadeInputRange, &FadeModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::fadeOutput, &FadeModule::output, -24.0f, 24.0f, true },
        { ParamID::fadeOutputRange, &FadeModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void FadeModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    declicker.prepare (spec.sampleRate, 0.01);
    // Both process paths test this flag before anything else.
    prepared = true;
}

// Each curve keeps 0 at 0 and 1 at 1. p = 0.25 gives 0.0625 quadratic and (sin (-pi/4) + 1) / 2 =
// 0.146 for the S-curve, which passes 0.5 at p = 0.5.
float FadeModule::shapeProgress (float p, int curveIndex) noexcept
{
    if (curveIndex == 1)
        return p * p;
    if (curveIndex == 2)
        return (std::sin ((p - 0.5f) * 3.1415927f) + 1.0f) / 2.0f;
    return p;
}

void FadeModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    // A zero-length slice or refresh period leaves the frame untouched, before any gain is worked
    // out.
    if (! prepared || mode == followInactive || frame.sliceLength < 1 || frame.refreshPeriod < 1)
        return;

    // Every pair glides along the same curve, not the volume alone.
    const float p = shapeProgress (frame.progress (mode), (int) curve);
    const auto sw = [p] (const Setting& start, const Setting& end) {
        const float s = start, e = end;
        // Pairs closer than 0.001 stand at the start value, so a setting that does not move stays
        // exactly on it.
        return std::abs (e - s) < 0.001f ? s : s + (e - s) * p;
    };
    // A level that stands is converted once, exactly; one that sweeps is new every frame and
    // goes through exp2 (within 2e-7 of the exact gain).
    const auto level = [p] (const Setting& start, const Setting& end, CachedValue& cache, auto exact, auto fast) {
        const float s = start, e = end;
        if (std::abs (e - s) < 0.001f)
            return cache.map (s, exact);
        const float db = s + (e - s) * p;
        return fast (db);
    };

    const float in = level (input, inputRange, inputGain, dbToGain, [] (float db) { return fastDbToGain (db); });
    const float m = sw (mix, mixRange);
    const float out = level (output, outputRange, outputGain, dbToGain, [] (float db) { return fastDbToGain (db); });
    // With no wet share only the input and output gains apply; the volume and the ramps are not
    // computed.
    if (std::abs (m) < 0.001f)
    {
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = out * (in * io.x[ch]);
        return;
    }

    const float volume = level (vol, volRange, volumeGain, volumeDbToGain,
                                [] (float db) { return fastVolumeDbToGain (db); });
    // The de-click factors are the same for every channel; a refresh cycle's end is ramped twice.
    const bool refresh = mode == followRefresh;
    // In refresh mode the ramp follows the refresh cycle, otherwise the slice.
    const float ramp = refresh ? runsweep::inOutGain (declicker, frame.refreshPos, frame.refreshPeriod)
                               : runsweep::inOutGain (declicker, frame.slicePos, frame.sliceLength);
    const float endRamp = refresh ? runsweep::outGain (declicker, frame.refreshPos, frame.refreshPeriod) : 1.0f;

    // The mix is in percent: 50 gives a share of 0.5.
    const float wetShare = m / 100.0f;
    for (int ch = io.first; ch < io.end; ++ch)
    {
        const float a = in * io.x[ch];
        // With volume gain 0.5, ramp 1 and mix 50, a = 1 gives w = 0.5 and out times 1 + (0.5 - 1)
        // x 0.5 = 0.75.
        float w = volume * a * ramp;
        if (refresh)
            w *= endRamp;
        // The dry share is the input-gained signal.
        io.x[ch] = out * (a + (w - a) * wetShare);
    }
}

void FadeModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                             int channels) noexcept
{
    const int mode = followMode;
    if (! prepared || mode == followInactive)
        return;

    using namespace runsweep;
    const int curveIndex = (int) curve;
    // Each setting is read once here, and these copies serve every piece of the run.
    const float volStart = vol, volEnd = volRange, mixStart = mix, mixEnd = mixRange;
    const float inStart = input, inEnd = inputRange, outStart = output, outEnd = outputRange;
    const bool refresh = mode == followRefresh;

    inPieces (frames, positions, [&] (std::span<float[2]> piece, std::span<const FramePosition> at) {
        const int n = (int) piece.size();
        Values p, in, out, volume, wetShare, ramp, endRamp;
        progressOf (at, mode, p);
        // Any other index is linear, which shapeProgress would return unchanged, so the loop is
        // skipped.
        if (curveIndex == 1 || curveIndex == 2)
            for (int k = 0; k < n; ++k)
                p[k] = shapeProgress (p[k], curveIndex);

        levelOver (inStart, inEnd, p, n, inputGain, dbToGain, [] (FloatLanes db) { return fastDbToGain (db); }, in);
        levelOver (outStart, outEnd, p, n, outputGain, dbToGain, [] (FloatLanes db) { return fastDbToGain (db); }, out);
        levelOver (volStart, volEnd, p, n, volumeGain, volumeDbToGain,
                   [] (FloatLanes db) { return fastVolumeDbToGain (db); }, volume);
        sweepOver (mixStart, mixEnd, p, n, wetShare);

        for (int k = 0; k < n; ++k)
        {
            const auto& f = at[(size_t) k];
            // Ramps are worked out for every frame, including those the next loop passes over.
            ramp[k] = refresh ? inOutGain (declicker, f.refreshPos, f.refreshPeriod)
                              : inOutGain (declicker, f.slicePos, f.sliceLength);
            endRamp[k] = refresh ? outGain (declicker, f.refreshPos, f.refreshPeriod) : 1.0f;
        }

        for (int k = 0; k < n; ++k)
        {
            const auto& f = at[(size_t) k];
            // As in processFrame, a zero-length slice or refresh period leaves this frame's
            // samples untouched.
            if (f.sliceLength < 1 || f.refreshPeriod < 1)
                continue;
            float* x = piece[(size_t) k];
            const float m = wetShare[k];
            // wetShare holds the swept mix in percent; near zero only the input and output gains
            // apply.
            if (std::abs (m) < 0.001f)
            {
                for (int ch = 0; ch < channels; ++ch)
                    x[ch] = out[k] * (in[k] * x[ch]);
                continue;
            }
            const float share = m / 100.0f;
            for (int ch = 0; ch < channels; ++ch)
            {
                const float a = in[k] * x[ch];
                // Times 1 outside the refresh ramp's end: the same bits as leaving it out.
                const float w = volume[k] * a * ramp[k] * endRamp[k];
                x[ch] = out[k] * (a + (w - a) * share);
            }
        }
    });
}

} // namespace qv
