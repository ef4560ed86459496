/*
 * Runs the low-pass filter cascade over a frame or a run of frames. At each frame the follow mode
 * sweeps mix, gains, frequency and Q between their start and range settings, and these go to the
 * cascade with the slope and a position. Stereo runs are handed to runPassModule with the same
 * filter and gain caches, while other channel counts go through processFrame one frame at a time.
 * prepare sets the rate and the prepared flag, and nothing is processed until that flag is set.
 */
#include "LowPassModule.h"

#include "../../params/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<LowPassModule>> LowPassModule::settingRows()
{
    static const SettingRow<LowPassModule> rows[] = {
        { ParamID::lopassFreq, &LowPassModule::freq, 20.0f, 20000.0f, true },
        { ParamID::lopassFreqRange, &LowPassModule::freqRange, 20.0f, 20000.0f, false },
        { ParamID::lopassMix, &LowPassModule::mix, 0.0f, 100.0f, true },
        { ParamID::lopassMixRange, &LowPassModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::lopassQ, &LowPassModule::q, 0.1f, 18.0f, true },
        { ParamID::lopassQRange, &LowPassModule::qRange, 0.1f, 18.0f, false },
        { ParamID::lopassSlope, &LowPassModule::slope, 0.0f, 4.0f, false },
        { ParamID::lopassInput, &LowPassModule::input, -24.0f, 24.0f, true },
        { ParamID::lopassInputRange, &LowPassModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::lopassOutput, &LowPassModule::output, -24.0f, 24.0f, true },
        { ParamID::lopassOutputRange, &LowPassModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void LowPassModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    // A rate that is zero or negative leaves prepared false, so both processing calls return at
    // once.
    sampleRate = (float) spec.sampleRate;
    filter.prepare (sampleRate);
    prepared = sampleRate > 0.0f;
    // Primes the cascade at the unswept frequency, Q and slope.
    reset();
}

void LowPassModule::reset() noexcept
{
    // The cast truncates the slope, so 2.7 selects slope 2.
    filter.reset (freq, q, (int) slope.get());
}

void LowPassModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    // An inactive follow mode or an unprepared filter leaves the samples untouched.
    if (mode == followInactive || ! prepared.load (std::memory_order_relaxed))
        return;

    const Sweep sweep = frame.sweep (mode);
    const float m = sweep (mix, mixRange);
    // With no mix the filter stands still; the output gain then is the unswept start value.
    const float outputDb = std::abs (m) < 0.001f ? output.get() : sweep (output, outputRange);
    filter.processFrame (io, inputGain (sweep (input, inputRange)), m, outputGain (outputDb), sweep (freq, freqRange),
                         sweep (q, qRange), slope,
                         mode == followStutter ? frame.slicePos : frame.refreshPos);
}

void LowPassModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                              int channels) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared.load (std::memory_order_relaxed))
        return;
    // Only a two-channel run takes the run path; any other count is processed frame by frame.
    if (channels == 2)
    {
        runPassModule (*this, filter, inputGain, outputGain, true, mode, frames, positions);
        return;
    }
    for (size_t k = 0; k < frames.size(); ++k)
        processFrame ({ frames[k], 0, channels }, positions[k]);
}

} // namespace qv
