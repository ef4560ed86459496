#include "LimiterModule.h"

#include "FastExp2.h"

#include "../../params/ParameterIds.h"

#include <algorithm>
#include <cstring>

namespace qv
{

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
    limiterRate = spec.sampleRate;
    for (auto* stage : { &firstStage, &secondStage })
        stage->envelope.assign (sized.numChannels, 0.0f);
    dryBuffer.setSize ((int) sized.numChannels, (int) spec.maximumBlockSize, false, false, false);
    maxBlockSize = (int) spec.maximumBlockSize;

    limiterThreshold = std::numeric_limits<float>::quiet_NaN();
    updateLimiter (threshold, release);
    reset();
}

void LimiterModule::reset() noexcept
{
    if (maxBlockSize <= 0)
        return;
    for (auto* stage : { &firstStage, &secondStage })
        std::fill (stage->envelope.begin(), stage->envelope.end(), 0.0f);
    outputVolume.reset (limiterRate, 0.001);
    dryBuffer.clear();
}

void LimiterModule::updateLimiter (float thresholdDb, float releaseMs) noexcept
{
    const float t = juce::jlimit (-24.0f, 0.0f, thresholdDb);
    const float r = juce::jlimit (1.0f, 100.0f, releaseMs);
    if (t == limiterThreshold && r == limiterRelease)
        return;
    limiterThreshold = t;
    limiterRelease = r;

    // The framework's brick-wall limiter: a gentle first stage (-10 dB, 4:1, 2 ms, 200 ms), a
    // nearly infinite-ratio second stage at the threshold with the release asked, then a gain
    // that brings the threshold up to full scale (plus the first stage's make-up) and a clip.
    const double expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / limiterRate;
    firstStage.configure (expFactor, -10.0f, 4.0f, 2.0f, 200.0f);
    secondStage.configure (expFactor, t, 1000.0f, 0.001f, r);
    const float ratioInverse = 1.0f / 4.0f;
    auto gain = (float) std::pow (10.0, 10.0 * (1.0 - ratioInverse) / 40.0);
    gain *= juce::Decibels::decibelsToGain (-t, -100.0f);
    outputVolume.setTargetValue (gain);
}

void LimiterModule::Stage::configure (double expFactor, float thresholdDb, float ratio, float attackMs,
                                      float releaseMs) noexcept
{
    shape.threshold = juce::Decibels::decibelsToGain (thresholdDb, -200.0f);
    shape.thresholdInverse = 1.0f / shape.threshold;
    shape.exponent = 1.0f / ratio - 1.0f;
    const auto coefficient = [expFactor] (float ms) { return ms < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / ms); };
    shape.attack = coefficient (attackMs);
    shape.release = coefficient (releaseMs);
}

float LimiterModule::Stage::Shape::apply (float x, float& level) const noexcept
{
    const float a = std::abs (x);
    const float c = a > level ? attack : release;
    level = a + c * (level - a);
    // (level / threshold)^exponent, the power through base-2 polynomials.
    const float gain = level < threshold ? 1.0f : fastExp2 (exponent * fastLog2 (level * thresholdInverse));
    return gain * x;
}

template <int count>
void LimiterModule::limitChannels (float* const* data, int channel, int from, int to, float gain) noexcept
{
    // Neighbouring channels in one pass: their chains are independent, so they overlap.
    // Local copies: the sample writes cannot then be taken to change them.
    const Stage::Shape one = firstStage.shape, two = secondStage.shape;
    std::array<float*, count> x;
    std::array<float, count> first, second;
    for (int k = 0; k < count; ++k)
    {
        x[(size_t) k] = data[channel + k];
        first[(size_t) k] = firstStage.envelope[(size_t) (channel + k)];
        second[(size_t) k] = secondStage.envelope[(size_t) (channel + k)];
    }
    for (int i = from; i < to; ++i)
        for (size_t k = 0; k < (size_t) count; ++k)
        {
            const float y = gain * two.apply (one.apply (x[k][i], first[k]), second[k]);
            x[k][i] = isFinite (y) ? juce::jlimit (-1.0f, 1.0f, y) : 0.0f;
        }
    for (int k = 0; k < count; ++k)
    {
        firstStage.envelope[(size_t) (channel + k)] = first[(size_t) k];
        secondStage.envelope[(size_t) (channel + k)] = second[(size_t) k];
    }
}

template <int count>
void LimiterModule::limitRun (float* const* data, int channel, int from, int to, float gain) noexcept
{
    // An envelope waits on the one before it, but a stage's power does not: the envelopes of a
    // piece go first (the channels' side by side, so their waits overlap), then the powers of
    // four samples at once, with the same bits as one at a time.
    const Stage::Shape one = firstStage.shape, two = secondStage.shape;
    constexpr int chunk = 64;
    std::array<float*, count> x;
    std::array<float, count> first, second;
    alignas (16) float levels[count][chunk], y[count][chunk];
    for (int k = 0; k < count; ++k)
    {
        x[(size_t) k] = data[channel + k];
        first[(size_t) k] = firstStage.envelope[(size_t) (channel + k)];
        second[(size_t) k] = secondStage.envelope[(size_t) (channel + k)];
    }
    const auto envelopes = [&levels] (const std::array<const float*, count>& in, int n, const Stage::Shape& s,
                                      std::array<float, count>& level) {
        for (int i = 0; i < n; ++i)
            for (size_t k = 0; k < (size_t) count; ++k)
            {
                const float a = std::abs (in[k][i]);
                const float c = a > level[k] ? s.attack : s.release;
                level[k] = a + c * (level[k] - a);
                levels[k][i] = level[k];
            }
    };
    const auto gains = [] (const float* l, const float* in, float* out, int n, const Stage::Shape& s) {
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            FloatLanes lv, v;
            std::memcpy (&lv, l + i, sizeof (lv));
            std::memcpy (&v, in + i, sizeof (v));
            const FloatLanes power = fastExp2 (s.exponent * fastLog2 (lv * s.thresholdInverse));
            const FloatLanes g = lanes::select (lv < lanes::splat (s.threshold), lanes::splat (1.0f), power);
            const FloatLanes r = g * v;
            std::memcpy (out + i, &r, sizeof (r));
        }
        for (; i < n; ++i)
            out[i] = (l[i] < s.threshold ? 1.0f : fastExp2 (s.exponent * fastLog2 (l[i] * s.thresholdInverse)))
                     * in[i];
    };
    for (int start = from; start < to; start += chunk)
    {
        const int n = std::min (chunk, to - start);
        std::array<const float*, count> blocks, stageOne;
        for (size_t k = 0; k < (size_t) count; ++k)
        {
            blocks[k] = x[k] + start;
            stageOne[k] = y[k];
        }
        envelopes (blocks, n, one, first);
        for (size_t k = 0; k < (size_t) count; ++k)
            gains (levels[k], blocks[k], y[k], n, one);
        envelopes (stageOne, n, two, second);
        for (size_t k = 0; k < (size_t) count; ++k)
        {
            gains (levels[k], y[k], y[k], n, two);
            float* const block = x[k] + start;
            for (int i = 0; i < n; ++i)
            {
                const float v = gain * y[k][i];
                block[i] = isFinite (v) ? juce::jlimit (-1.0f, 1.0f, v) : 0.0f;
            }
        }
    }
    for (int k = 0; k < count; ++k)
    {
        firstStage.envelope[(size_t) (channel + k)] = first[(size_t) k];
        secondStage.envelope[(size_t) (channel + k)] = second[(size_t) k];
    }
}

void LimiterModule::limit (float* const* data, int channels, int from, int to, float gain) noexcept
{
    const bool longRun = to - from >= 16;
    int ch = 0;
    for (; ch + 1 < channels; ch += 2)
        longRun ? limitRun<2> (data, ch, from, to, gain) : limitChannels<2> (data, ch, from, to, gain);
    if (ch < channels)
        longRun ? limitRun<1> (data, ch, from, to, gain) : limitChannels<1> (data, ch, from, to, gain);
}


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

    // While the gain ramps, frame by frame (every channel takes the same step); then each channel
    // on its own with the settled gain.
    float* const* data = buffer.getArrayOfWritePointers();
    int i = start;
    for (; i < start + length && outputVolume.isSmoothing(); ++i)
        limit (data, channels, i, i + 1, outputVolume.getNextValue());
    if (i < start + length)
        limit (data, channels, i, start + length, outputVolume.getTargetValue());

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
