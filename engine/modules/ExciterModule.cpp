#include "ExciterModule.h"

#include "FastTanh.h"
#include "../../params/ParameterIds.h"

#include <cstring>

namespace qv
{

std::span<const SettingRow<ExciterModule>> ExciterModule::settingRows()
{
    static const SettingRow<ExciterModule> rows[] = {
        { ParamID::exciterFreq, &ExciterModule::freq, -unclamped, unclamped, true },
        { ParamID::exciterFreqRange, &ExciterModule::freqRange, -unclamped, unclamped, false },
        { ParamID::exciterMix, &ExciterModule::mix, -unclamped, unclamped, true },
        { ParamID::exciterMixRange, &ExciterModule::mixRange, -unclamped, unclamped, false },
        { ParamID::exciterAmt, &ExciterModule::amt, -unclamped, unclamped, false },
        { ParamID::exciterAmtRange, &ExciterModule::amtRange, -unclamped, unclamped, false },
        { ParamID::exciterInput, &ExciterModule::input, -unclamped, unclamped, true },
        { ParamID::exciterInputRange, &ExciterModule::inputRange, -unclamped, unclamped, false },
        { ParamID::exciterOutput, &ExciterModule::output, -unclamped, unclamped, true },
        { ParamID::exciterOutputRange, &ExciterModule::outputRange, -unclamped, unclamped, false },
    };
    return rows;
}

namespace
{
// A finer threshold than the other modules: every audible sweep of the frequency moves.
constexpr float sweepThreshold = 0.000001f;
// Drive of 2 x 10^0.8, about 12.62.
const float drive = 2.0f * std::pow (10.0f, 0.8f);
} // namespace

void ExciterModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    const bool usable = sampleRate > 0.0f && std::isfinite (sampleRate);
    const int count = usable ? (int) spec.numChannels : 0;

    // Hidden while the filters are rebuilt; a rate of 0 leaves the module passing through.
    channelCount = 0;

    const size_t beyondLanes = (size_t) std::max (0, count - 2);
    if (filters.size() != beyondLanes)
    {
        filters.clear();
        filters.resize (beyondLanes);
    }

    for (auto& filter : filters)
    {
        filter.coefficients = &highPass.coefficients();
        filter.reset();
    }
    laneFilter.reset();
    highPass.forget();

    channelCount = count;
    reset();
}

void ExciterModule::reset() noexcept
{
    if (sampleRate <= 0.0f)
        return;

    laneFilter.reset();
    for (auto& filter : filters)
        filter.reset();
    for (int ch = 0; ch < channelCount; ++ch)
        updateFilter (ch, freq);
}

void ExciterModule::updateFilter (int channel, float frequency) noexcept
{
    if (channel >= 0 && channel < channelCount && sampleRate > 0.0f)
        designFor (designFrequency (frequency), nullptr, followInactive);
}

void ExciterModule::designFor (float f, const FramePosition* frame, int follow) noexcept
{
    // The sweep k frames on; not a number where the limits hold it, since no run may bend there.
    const auto next = [this, frame, follow] (int k) {
        if (frame == nullptr)
            return std::numeric_limits<float>::quiet_NaN();
        const Sweep ahead { SweptDesign::progressAhead (*frame, follow, k), sweepThreshold };
        const float raw = ahead (freq, freqRange);
        return designFrequency (raw) == raw ? raw : std::numeric_limits<float>::quiet_NaN();
    };
    // A run of frames between two exact designs sweeps at most this share of the frequency's
    // distance from 0 or from Nyquist: the poles lie close to the unit circle near either end,
    // where the coefficients bend most, so those take the shortest runs.
    constexpr float runSpan = 0.002f;
    const auto runFor = [this, f] (float step) {
        const float span = runSpan * std::min (f, 0.5f * sampleRate - f);
        return step * (float) SweptDesign::longestRun <= span ? SweptDesign::longestRun : (int) (span / step);
    };
    const int framesLeft = frame != nullptr ? SweptDesign::framesOfStraightSweep (*frame, follow) : 0;
    if (highPass.use (f, next, framesLeft, runFor, [this] (float v) { return highPassDesign (v); }))
        laneDesign = highPass.coefficients();
}

float ExciterModule::designFrequency (float frequency) const noexcept
{
    // The 1..20 kHz range is held below Nyquist too, so low sample rates stay stable.
    return std::min (juce::jlimit (1000.0f, 20000.0f, std::isfinite (frequency) ? frequency : 1000.0f),
                     0.45f * sampleRate);
}

BiquadCoefficients ExciterModule::highPassDesign (float f) const noexcept
{
    // The framework's high-pass design at Q 0.7, operation for operation (its a0 is 1, so the
    // coefficients need no normalising), but for the tangent: a Pade approximant in double,
    // rounded to float, gives the correctly rounded tangent without a library call (the
    // library's float tangent is one ulp off in about one design in 25).
    const double theta = (double) (juce::MathConstants<float>::pi * f / sampleRate); // up to 0.45 pi
    const bool folded = theta > 0.78539816339744831; // tan (theta) = 1 / tan (pi/2 - theta)
    const double x = folded ? 1.5707963267948966 - theta : theta;
    const double z = x * x;
    const double p = x * (135135.0 + z * (-17325.0 + z * (378.0 - z)));
    const double q = 135135.0 + z * (-62370.0 + z * (3150.0 - 28.0 * z));
    const float n = (float) (folded ? q / p : p / q);
    const float nSquared = n * n;
    constexpr float invQ = 1.0f / 0.7f;
    const float c1 = 1.0f / (1.0f + invQ * n + nSquared);
    BiquadCoefficients c;
    c.b0 = c1;
    c.b1 = c1 * -2.0f;
    c.b2 = c1;
    c.a1 = c1 * 2.0f * (nSquared - 1.0f);
    c.a2 = c1 * (1.0f - invQ * n + nSquared);
    return c;
}

bool ExciterModule::beginFrame (int first, int end, const FramePosition& frame, FrameSettings& s) noexcept
{
    const int follow = followMode;
    if (follow == followInactive || first >= end)
        return false;

    const Sweep sweep = frame.sweep (follow, sweepThreshold);
    s.inGain = inputGain (sweep (input, inputRange));
    s.mix = sweep (mix, mixRange);
    s.outGain = outputGain (sweep (output, outputRange));
    const float f = sweep (freq, freqRange);
    if (std::abs (s.mix) < 0.001f)
        return true;

    // A frequency held at a limit bends the sweep: no run starts from it.
    const float limited = designFrequency (f);
    designFor (limited, limited == f ? &frame : nullptr, follow);
    return true;
}

void ExciterModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    // Channels beyond the prepared count pass through.
    const FrameSamples active { io.x, io.first, std::min (io.end, channelCount) };
    FrameSettings s;
    if (! beginFrame (active.first, active.end, frame, s))
        return;

    const FloatLanes a = lanes::splat (s.inGain) * lanes::load (active);
    if (std::abs (s.mix) < 0.001f)
    {
        lanes::store (active, lanes::splat (s.outGain) * a);
        return;
    }

    const FloatLanes h = highBand (a, laneFilter.z0, laneFilter.z1, lanes::ofFrame (active));
    lanes::store (active, lanes::splat (s.outGain) * (a + excitation (h) * lanes::splat (s.mix * 0.005f)));
}

FloatLanes ExciterModule::highBand (FloatLanes a, FloatLanes& z0, FloatLanes& z1, LaneMask inFrame) const noexcept
{
    // Both channels' filters in one pass. An overflowing input must not leave a filter stuck
    // on infinity or NaN: that channel's filter is cleared and adds nothing this sample.
    const FloatLanes h = (laneDesign.b0 * a) + z0;
    const FloatLanes next0 = (laneDesign.b1 * a) - (laneDesign.a1 * h) + z1;
    const FloatLanes next1 = (laneDesign.b2 * a) - (laneDesign.a2 * h);
    const LaneMask finite = lanes::isFinite (h);
    const auto settle = [finite] (FloatLanes z) {
#if JUCE_INTEL
        return lanes::select (finite & ((z < -1.0e-8f) | (z > 1.0e-8f)), z, FloatLanes {});
#else
        return lanes::select (finite, z, FloatLanes {});
#endif
    };
    z0 = lanes::select (inFrame, settle (next0), z0);
    z1 = lanes::select (inFrame, settle (next1), z1);
    return lanes::select (finite, h, FloatLanes {});
}

FloatLanes ExciterModule::excitation (FloatLanes h) noexcept
{
    return lanes::fastTanh (lanes::splat (drive) * h);
}

void ExciterModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                                int channels) noexcept
{
    const int follow = followMode;
    if (follow == followInactive || std::min (channels, channelCount) <= 0)
        return;
    if (channels != 2 || channelCount < 2)
    {
        for (size_t k = 0; k < frames.size(); ++k)
            processFrame ({ frames[k], 0, channels }, positions[k]);
        return;
    }

    // The settings once for the run. The high band first, frame by frame (each frame waits on the
    // one before through the filter state, held in locals: the sample writes cannot touch it);
    // then the drive and the mix, which wait on nothing but the band, two frames at a time.
    const float freqStart = freq, freqEnd = freqRange, mixStart = mix, mixEnd = mixRange, inputStart = input,
                inputEnd = inputRange, outputStart = output, outputEnd = outputRange;
    const LaneMask inFrame = lanes::ofChannels (0, 2);
    constexpr size_t chunk = 64;
    alignas (16) float band[chunk + 1][2];
    std::array<float, chunk + 1> inGains, mixes, outGains;
    FloatLanes z0 = laneFilter.z0, z1 = laneFilter.z1;
    for (size_t from = 0; from < frames.size(); from += chunk)
    {
        const size_t n = std::min (chunk, frames.size() - from);
        for (size_t k = 0; k < n; ++k)
        {
            const FramePosition& frame = positions[from + k];
            const Sweep sweep = frame.sweep (follow, sweepThreshold);
            inGains[k] = inputGain (sweep (inputStart, inputEnd));
            mixes[k] = sweep (mixStart, mixEnd);
            outGains[k] = outputGain (sweep (outputStart, outputEnd));
            const float f = sweep (freqStart, freqEnd);
            if (std::abs (mixes[k]) < 0.001f)
            {
                band[k][0] = band[k][1] = 0.0f;
                continue;
            }
            // A frequency held at a limit bends the sweep: no run starts from it.
            const float limited = designFrequency (f);
            designFor (limited, limited == f ? &frame : nullptr, follow);
            const float* x = frames[from + k];
            const FloatLanes h = highBand (lanes::splat (inGains[k]) * FloatLanes { x[0], x[1], 0.0f, 0.0f }, z0, z1,
                                           inFrame);
            band[k][0] = h[0];
            band[k][1] = h[1];
        }
        band[n][0] = band[n][1] = 0.0f;
        inGains[n] = mixes[n] = outGains[n] = 0.0f;

        for (size_t k = 0; k < n; k += 2)
        {
            // Frames k and k + 1 in lanes 0, 1 and 2, 3; past the run's end a silent frame.
            const bool pair = k + 1 < n;
            const auto perFrame = [k] (const std::array<float, chunk + 1>& v) {
                return FloatLanes { v[k], v[k], v[k + 1], v[k + 1] };
            };
            float* const x = frames[from + k];
            FloatLanes in {}, h;
            if (pair)
                std::memcpy (&in, x, sizeof (in));
            else
                std::memcpy (&in, x, sizeof (in) / 2);
            std::memcpy (&h, band[k], sizeof (h));
            const FloatLanes a = perFrame (inGains) * in, m = perFrame (mixes), g = perFrame (outGains);
            const FloatLanes out = lanes::select (lanes::abs (m) < 0.001f, g * a, g * (a + excitation (h) * (m * 0.005f)));
            if (pair)
                std::memcpy (x, &out, sizeof (out));
            else
                std::memcpy (x, &out, sizeof (out) / 2);
        }
    }
    laneFilter.z0 = z0;
    laneFilter.z1 = z1;
}

void ExciterModule::processChannels (float* x, int first, int channelsEnd, const FramePosition& frame) noexcept
{
    // Channels beyond the prepared count pass through.
    const int end = std::min (channelsEnd, channelCount);
    FrameSettings s;
    if (! beginFrame (first, end, frame, s))
        return;

    if (std::abs (s.mix) < 0.001f)
    {
        for (int c = first; c < end; ++c)
            x[c - first] = s.outGain * (s.inGain * x[c - first]);
        return;
    }

    const float wet = s.mix * 0.005f;
    for (int c = first; c < end; ++c)
    {
        const float a = s.inGain * x[c - first];
        auto& filter = filters[(size_t) c - 2];
        float h = filter.processSample (a);
        if (std::isfinite (h))
        {
            filter.snapToZero();
        }
        else
        {
            // An overflowing input must not leave the filter stuck on infinity or NaN.
            filter.reset();
            h = 0.0f;
        }

        const float e = fastTanh (drive * h);
        x[c - first] = s.outGain * (a + e * wet);
    }
}

} // namespace qv
