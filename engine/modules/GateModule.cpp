#include "GateModule.h"

#include "../../params/ParameterIds.h"

#include <bit>
#include <cstdint>
#include <type_traits>

namespace qv
{

std::span<const SettingRow<GateModule>> GateModule::settingRows()
{
    static const SettingRow<GateModule> rows[] = {
        { ParamID::gateThreshold, &GateModule::threshold, -80.0f, 0.0f, true },
        { ParamID::gateThresholdRange, &GateModule::thresholdRange, -80.0f, 0.0f, false },
        { ParamID::gateMix, &GateModule::mix, 0.0f, 100.0f, true },
        { ParamID::gateMixRange, &GateModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::gateAttack, &GateModule::attack, 0.1f, 10000.0f, true },
        { ParamID::gateAttackRange, &GateModule::attackRange, 0.1f, 10000.0f, false },
        { ParamID::gateRelease, &GateModule::release, 0.1f, 10000.0f, true },
        { ParamID::gateReleaseRange, &GateModule::releaseRange, 0.1f, 10000.0f, false },
        { ParamID::gateInput, &GateModule::input, -60.0f, 24.0f, true },
        { ParamID::gateInputRange, &GateModule::inputRange, -60.0f, 24.0f, false },
        { ParamID::gateOutput, &GateModule::output, -60.0f, 24.0f, true },
        { ParamID::gateOutputRange, &GateModule::outputRange, -60.0f, 24.0f, false },
    };
    return rows;
}

namespace
{
/** 20 log10 of a positive finite or infinite magnitude, to within 1e-4 dB: the exponent from
    the bits, log2 of the mantissa from a polynomial. Scalar or lane by lane alike. */
template <typename Float, typename Bits>
Float estimateLevel (Float magnitude) noexcept
{
    const auto bits = std::bit_cast<Bits> (magnitude);
    Float exponent;
    if constexpr (std::is_same_v<Float, float>)
        exponent = (float) ((bits >> 23) - 127);
    else
        exponent = __builtin_convertvector ((bits >> 23) - 127, Float); // converted, not reinterpreted
    const Float u = std::bit_cast<Float> ((bits & 0x007fffff) | 0x3f800000) - 1.0f; // mantissa - 1, 0..1
    Float log2Mantissa = 0.043928628f + Float {};
    log2Mantissa = log2Mantissa * u - 0.189832447f;
    log2Mantissa = log2Mantissa * u + 0.411561483f;
    log2Mantissa = log2Mantissa * u - 0.707253434f;
    log2Mantissa = log2Mantissa * u + 1.44159208f;
    log2Mantissa = log2Mantissa * u + 1.43909298e-05f;
    return log2ToDb * (exponent + log2Mantissa);
}

float estimateLevelDb (float magnitude) noexcept
{
    return estimateLevel<float, int32_t> (magnitude);
}

FloatLanes estimateLevelDb (FloatLanes magnitude) noexcept
{
    return estimateLevel<FloatLanes, LaneMask> (magnitude);
}

// Far wider than the estimate's error and the rounding of the exact level together.
constexpr float estimateMarginDb = 0.002f;
} // namespace

bool GateModule::isAboveThreshold (float magnitude, float thresholdDb) noexcept
{
    if (! (magnitude > 1.0e-8f))
        return -100.0f > thresholdDb;

    // The estimate settles every sample but those within a hair of the threshold; they take
    // the exact logarithm, so the gate opens and closes exactly where it always did.
    const float estimate = estimateLevelDb (magnitude);
    if (estimate > thresholdDb + estimateMarginDb)
        return true;
    if (estimate < thresholdDb - estimateMarginDb)
        return false;
    return 20.0f * std::log10 (magnitude) > thresholdDb;
}

void GateModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    prepared = true;
    reset();
}

void GateModule::reset() noexcept
{
    // The gate starts closed, so the first samples fade in at the attack rate.
    gateGain = { 0.0f, 0.0f };
    updateCoefficients (attack, release);
}

float GateModule::coefficientFor (float ms) const noexcept
{
    // The 0.999 ceiling bounds how slowly the gain may move, whatever the time and rate.
    const float c = std::exp (-1.0f / (std::max (ms, 0.1f) * 0.001f * sampleRate));
    return std::isfinite (c) ? juce::jlimit (0.0f, 0.999f, c) : 0.0f;
}

void GateModule::updateCoefficients (float attackMs, float releaseMs) noexcept
{
    attackCoefficient = coefficientFor (attackMs);
    releaseCoefficient = coefficientFor (releaseMs);
    coefficientAttackMs = attackMs;
    coefficientReleaseMs = releaseMs;
}

void GateModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (! prepared || mode == followInactive)
        return;

    const Sweep sw = frame.sweep (mode);

    const float mixPercent = sw (mix, mixRange);
    if (std::abs (mixPercent) < 0.001f)
        return;

    const float inGain = inputGain (sw (input, inputRange));
    const float thr = sw (threshold, thresholdRange);
    // Swept times take effect at once; unchanged times give the same coefficients, so an
    // exponential is only re-evaluated when its time moved.
    const float atk = sw (attack, attackRange), rel = sw (release, releaseRange);
    if (atk != coefficientAttackMs)
    {
        attackCoefficient = coefficientFor (atk);
        coefficientAttackMs = atk;
    }
    if (rel != coefficientReleaseMs)
    {
        releaseCoefficient = coefficientFor (rel);
        coefficientReleaseMs = rel;
    }
    const float outGain = outputGain (sw (output, outputRange));
    const float m = juce::jlimit (0.0f, 100.0f, mixPercent) * 0.01f;

    // Both channels side by side, without a branch on the signal: the detector's decision
    // flips from sample to sample on a noisy signal near the threshold.
    using namespace lanes;
    const LaneMask active = ofChannels (std::max (io.first, 0), std::min (io.end, 2));
    const FloatLanes x = load ({ io.x, std::max (io.first, 0), std::min (io.end, 2) });
    const FloatLanes a = x * inGain;
    const FloatLanes target = select (levelAbove (abs (a), thr), splat (1.0f), FloatLanes {});

    // A gain at its target stays there: (g - target) x coefficient + target is the target.
    const FloatLanes g = leftRight (gateGain[0], gateGain[1]);
    const FloatLanes coefficient = select (target > g, splat (attackCoefficient), splat (releaseCoefficient));
    const FloatLanes next = select (active, limit (0.0f, 1.0f, (g - target) * coefficient + target), g);
    gateGain = { next[0], next[1] };

    const FloatLanes y = (1.0f - m) * x + m * (a * next * outGain);
    store ({ io.x, std::max (io.first, 0), std::min (io.end, 2) }, y);
}

LaneMask GateModule::levelAbove (FloatLanes magnitude, float thresholdDb) noexcept
{
    // isAboveThreshold lane by lane: the estimate settles every lane but those within a hair of
    // the threshold, which take the exact logarithm.
    const FloatLanes estimate = estimateLevelDb (magnitude);
    const LaneMask audible = magnitude > 1.0e-8f;
    const LaneMask above = estimate > thresholdDb + estimateMarginDb;
    const LaneMask below = estimate < thresholdDb - estimateMarginDb;
    LaneMask result = audible ? above : (LaneMask {} + (-100.0f > thresholdDb ? -1 : 0));
    const LaneMask close = audible & ~above & ~below;
    if ((close[0] | close[1] | close[2] | close[3]) != 0)
        for (int c = 0; c < 4; ++c)
            if (close[c] != 0)
                result[c] = 20.0f * std::log10 (magnitude[c]) > thresholdDb ? -1 : 0;
    return result;
}

} // namespace qv
