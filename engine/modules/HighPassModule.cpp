/*
 * Runs a high-pass filter module: a table maps parameter IDs to its settings and their limits,
 * prepare and reset set up the filter, and two processing paths feed it. Each frame sweeps its
 * settings by the frame's position and hands gains, mix, frequency, Q and slope to the filter,
 * which works in place. Stereo runs go to the shared pass-module run path, and other channel
 * counts go frame by frame.
 */
#include "HighPassModule.h"

#include "../../params/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<HighPassModule>> HighPassModule::settingRows()
{
    static const SettingRow<HighPassModule> rows[] = {
        { ParamID::hipassFreq, &HighPassModule::freq, 20.0f, 20000.0f, true },
        { ParamID::hipassFreqRange, &HighPassModule::freqRange, 20.0f, 20000.0f, false },
        { ParamID::hipassMix, &HighPassModule::mix, 0.0f, 100.0f, true },
        { ParamID::hipassMixRange, &HighPassModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::hipassQ, &HighPassModule::q, 0.1f, 18.0f, true },
        { ParamID::hipassQRange, &HighPassModule::qRange, 0.1f, 18.0f, false },
        { ParamID::hipassSlope, &HighPassModule::slope, 0.0f, 4.0f, false },
        { ParamID::hipassInput, &HighPassModule::input, -24.0f, 24.0f, true },
        { ParamID::hipassInputRange, &HighPassModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::hipassOutput, &HighPassModule::output, -24.0f, 24.0f, true },
        { ParamID::hipassOutputRange, &HighPassModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void HighPassModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    filter.prepare (sampleRate);
    // A zero or negative rate leaves prepared false, and both processing calls then return,
    // leaving the input untouched.
    prepared = sampleRate > 0.0f;
    reset();
}

void HighPassModule::reset() noexcept
{
    // Starts from the unswept frequency and Q, with the slope cut to an int, so 2.7 gives 2.
    filter.reset (freq, q, (int) slope.get());
}

void HighPassModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared.load (std::memory_order_relaxed))
        return;

    // With no mix the filter stands still.
    const Sweep sweep = frame.sweep (mode);
    // The filter also gets the frame's slice position in stutter mode and its refresh position in
    // any other mode.
    filter.processFrame (io, inputGain (sweep (input, inputRange)), sweep (mix, mixRange),
                         outputGain (sweep (output, outputRange)), sweep (freq, freqRange), sweep (q, qRange), slope,
                         mode == followStutter ? frame.slicePos : frame.refreshPos);
}

void HighPassModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                              int channels) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared.load (std::memory_order_relaxed))
        return;
    // Only a run of exactly two channels takes the shared run path; any other count goes through
    // processFrame over channels [0, channels).
    if (channels == 2)
    {
        runPassModule (*this, filter, inputGain, outputGain, false, mode, frames, positions);
        return;
    }
    for (size_t k = 0; k < frames.size(); ++k)
        processFrame ({ frames[k], 0, channels }, positions[k]);
}

} // namespace qv
