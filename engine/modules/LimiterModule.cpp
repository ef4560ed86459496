#include "LimiterModule.h"

#include "../../params/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<LimiterModule>> LimiterModule::settingRows()
{
    static const SettingRow<LimiterModule> rows[] = {
        { ParamID::limiterThreshold, &LimiterModule::threshold, -24.0f, 0.0f, true },
        { ParamID::limiterThresholdRange, &LimiterModule::thresholdRange, -24.0f, 0.0f, false },
        { ParamID::limiterMix, &LimiterModule::mix, 0.0f, 100.0f, true },
        { ParamID::limiterMixRange, &LimiterModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::limiterRelease, &LimiterModule::release, 1.0f, 100.0f, false },
        { ParamID::limiterReleaseRange, &LimiterModule::releaseRange, 1.0f, 100.0f, false },
        { ParamID::limiterInput, &LimiterModule::input, -24.0f, 24.0f, true },
        { ParamID::limiterInputRange, &LimiterModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::limiterOutput, &LimiterModule::output, -24.0f, 24.0f, true },
        { ParamID::limiterOutputRange, &LimiterModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void LimiterModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.sampleRate <= 0.0 || spec.maximumBlockSize == 0)
    {
        // Nothing usable to size for: stay unprepared, which passes blocks through.
        maxBlockSize = 0;
        return;
    }

    sampleRate = (float) spec.sampleRate;
    numChannels = (int) spec.numChannels;

    // Room for stereo at least, so a wider block later never needs memory on the audio thread.
    juce::dsp::ProcessSpec sized = spec;
    sized.numChannels = std::max<juce::uint32> (spec.numChannels, 2);
    limiter.prepare (sized);
    dryBuffer.setSize ((int) sized.numChannels, (int) spec.maximumBlockSize, false, false, false);
    maxBlockSize = (int) spec.maximumBlockSize;

    updateLimiter (threshold, release);
    limiter.reset();
    dryBuffer.clear();
}

void LimiterModule::reset() noexcept
{
    if (maxBlockSize <= 0)
        return;
    limiter.reset();
    dryBuffer.clear();
}

void LimiterModule::updateLimiter (float thresholdDb, float releaseMs) noexcept
{
    limiter.setThreshold (juce::jlimit (-24.0f, 0.0f, thresholdDb));
    limiter.setRelease (juce::jlimit (1.0f, 100.0f, releaseMs));
}

namespace
{
constexpr float maxLimiterInput = 1000.0f;

/** std::isfinite as one compare (false for infinities and NaN), so the sample loops vectorise. */
bool isFinite (float v) noexcept
{
    return std::abs (v) <= std::numeric_limits<float>::max();
}

void applyGain (juce::AudioBuffer<float>& buffer, int channels, float db) noexcept
{
    if (std::abs (db) <= 0.001f)
        return;
    const float gain = dbToGain (db);
    if (! isFinite (gain))
        return;
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain, buffer.getNumSamples());
}
} // namespace

void LimiterModule::processBlock (juce::AudioBuffer<float>& buffer, int slicePos, int sliceLength, int refreshPos,
                                  int refreshPeriod) noexcept
{
    if (followMode == followInactive)
        return;

    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    if (maxBlockSize <= 0 || channels == 0 || samples == 0 || channels > dryBuffer.getNumChannels())
        return;

    const int mode = followMode;
    const Sweep sw = FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod).sweep (mode);

    const float mixValue = sw (mix, mixRange);
    const float inDb = sw (input, inputRange);
    const float outDb = sw (output, outputRange);

    applyGain (buffer, channels, inDb);

    if (std::abs (mixValue) >= 0.001f)
    {
        const float thresholdDb = sw (threshold, thresholdRange);
        const float releaseMs = sw (release, releaseRange);
        // A host block longer than the prepared size is limited in prepared-size pieces, all
        // with the settings of the block's end.
        for (int start = 0; start < samples; start += maxBlockSize)
            processChunk (buffer, start, std::min (maxBlockSize, samples - start), channels, mixValue, thresholdDb,
                          releaseMs);
    }

    applyGain (buffer, channels, outDb);
}

void LimiterModule::processChunk (juce::AudioBuffer<float>& buffer, int start, int length, int channels,
                                  float mixValue, float thresholdDb, float releaseMs) noexcept
{
    // A fully limited block has no dry part to keep.
    const bool keepsDry = mixValue < 99.9f;
    if (keepsDry)
        for (int ch = 0; ch < channels; ++ch)
            dryBuffer.copyFrom (ch, 0, buffer, ch, start, length);

    updateLimiter (thresholdDb, releaseMs);

    // Beyond +60 dBFS the limited result is the same full-scale wall, but a wild level would
    // hold the limiter's envelopes down for seconds afterwards.
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch, start);
        for (int i = 0; i < length; ++i)
            data[i] = isFinite (data[i]) ? juce::jlimit (-maxLimiterInput, maxLimiterInput, data[i]) : 0.0f;
    }

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) channels, (size_t) start,
                                        (size_t) length);
    limiter.process (juce::dsp::ProcessContextReplacing<float> (block));

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch, start);
        for (int i = 0; i < length; ++i)
            data[i] = isFinite (data[i]) ? juce::jlimit (-1.0f, 1.0f, data[i]) : 0.0f;
    }

    if (keepsDry)
    {
        const float w = juce::jlimit (0.0f, 1.0f, mixValue / 100.0f);
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* data = buffer.getWritePointer (ch, start);
            const auto* dry = dryBuffer.getReadPointer (ch);
            for (int i = 0; i < length; ++i)
            {
                const float u = dry[i];
                const float v = data[i];
                if (! isFinite (u) || ! isFinite (v))
                    data[i] = isFinite (u) ? u : 0.0f;
                else
                    data[i] = u * (1.0f - w) + v * w;
            }
        }
    }
}

} // namespace qv
