#include "GateModule.h"

#include "RunSweep.h"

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

void GateModule::useTimes (float attackMs, float releaseMs) noexcept
{
    // Swept times take effect at once; unchanged times give the same coefficients, so an
    // exponential is only re-evaluated when its time moved.
    if (attackMs != coefficientAttackMs)
    {
        attackCoefficient = coefficientFor (attackMs);
        coefficientAttackMs = attackMs;
    }
    if (releaseMs != coefficientReleaseMs)
    {
        releaseCoefficient = coefficientFor (releaseMs);
        coefficientReleaseMs = releaseMs;
    }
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
    useTimes (sw (attack, attackRange), sw (release, releaseRange));
    const float outGain = outputGain (sw (output, outputRange));
    const float m = juce::jlimit (0.0f, 100.0f, mixPercent) * 0.01f;

    // Both channels side by side, without a branch on the signal: the detector's decision
    // flips from sample to sample on a noisy signal near the threshold.
    using namespace lanes;
    const LaneMask active = ofChannels (std::max (io.first, 0), std::min (io.end, 2));
    const FloatLanes x = load ({ io.x, std::max (io.first, 0), std::min (io.end, 2) });
    const FloatLanes a = x * inGain;
    const FloatLanes target = select (levelAbove (abs (a), splat (thr)), splat (1.0f), FloatLanes {});

    // A gain at its target stays there: (g - target) x coefficient + target is the target.
    const FloatLanes g = leftRight (gateGain[0], gateGain[1]);
    const FloatLanes coefficient = select (target > g, splat (attackCoefficient), splat (releaseCoefficient));
    const FloatLanes next = select (active, limit (0.0f, 1.0f, (g - target) * coefficient + target), g);
    gateGain = { next[0], next[1] };

    const FloatLanes y = (1.0f - m) * x + m * (a * next * outGain);
    store ({ io.x, std::max (io.first, 0), std::min (io.end, 2) }, y);
}

LaneMask GateModule::levelAbove (FloatLanes magnitude, FloatLanes thresholdDb) noexcept
{
    // isAboveThreshold lane by lane: the estimate settles every lane but those within a hair of
    // the threshold, which take the exact logarithm.
    const FloatLanes estimate = estimateLevelDb (magnitude);
    const LaneMask audible = magnitude > 1.0e-8f;
    const LaneMask above = estimate > thresholdDb + estimateMarginDb;
    const LaneMask below = estimate < thresholdDb - estimateMarginDb;
    LaneMask result = audible ? above : (-100.0f > thresholdDb);
    const LaneMask close = audible & ~above & ~below;
    if ((close[0] | close[1] | close[2] | close[3]) != 0)
        for (int c = 0; c < 4; ++c)
            if (close[c] != 0)
                result[c] = 20.0f * std::log10 (magnitude[c]) > thresholdDb[c] ? -1 : 0;
    return result;
}

void GateModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                             int channels) noexcept
{
    const int mode = followMode;
    if (! prepared || mode == followInactive)
        return;

    using namespace runsweep;
    const float mixStart = mix, mixEnd = mixRange, thresholdStart = threshold, thresholdEnd = thresholdRange;
    const float attackStart = attack, attackEnd = attackRange, releaseStart = release, releaseEnd = releaseRange;
    const float inStart = input, inEnd = inputRange, outStart = output, outEnd = outputRange;
    const int active = std::clamp (channels, 0, 2);

    inPieces (frames, positions, [&] (std::span<float[2]> piece, std::span<const FramePosition> at) {
        const int n = (int) piece.size();
        Values p, mixPercent, in, thr, atk, rel, out;
        progressOf (at, mode, p);
        sweepOver (mixStart, mixEnd, p, n, mixPercent);
        exactLevelOver (inStart, inEnd, p, n, inputGain, in);
        sweepOver (thresholdStart, thresholdEnd, p, n, thr);
        sweepOver (attackStart, attackEnd, p, n, atk);
        sweepOver (releaseStart, releaseEnd, p, n, rel);
        exactLevelOver (outStart, outEnd, p, n, outputGain, out);

        // Two frames' channels to a lane group: the detector's decisions of the whole piece first,
        // since they do not depend on the gain.
        alignas (16) float x[2 * chunk + 4], a[2 * chunk + 4], target[2 * chunk + 4], next[2 * chunk + 4];
        std::memcpy (x, piece.data(), sizeof (float) * 2 * (size_t) n);
        std::fill (x + 2 * n, x + 2 * n + 4, 0.0f);
        std::fill (next + 2 * n, next + 2 * n + 4, 0.0f);
        using namespace lanes;
        const auto pairOf = [] (const Values& v, int k) { return FloatLanes { v[k], v[k], v[k + 1], v[k + 1] }; };
        const auto at4 = [] (const float* v) {
            FloatLanes l;
            std::memcpy (&l, v, sizeof (l));
            return l;
        };
        const auto put4 = [] (float* v, FloatLanes l) { std::memcpy (v, &l, sizeof (l)); };
        for (int k = 0; k < n; k += 2)
        {
            const FloatLanes gained = at4 (x + 2 * k) * pairOf (in, k);
            put4 (a + 2 * k, gained);
            put4 (target + 2 * k, select (levelAbove (abs (gained), pairOf (thr, k)), splat (1.0f), FloatLanes {}));
        }

        // The coefficients of each wet frame's times, in a loop of their own: the exponentials of
        // a sweep do not wait on one another nor on the gains.
        Values attackAt, releaseAt;
        LaneMask wetAt[chunk];
        bool bounded = true;
        for (int k = 0; k < n; ++k)
        {
            const bool wet = ! (std::abs (mixPercent[k]) < 0.001f);
            if (wet)
                useTimes (atk[k], rel[k]);
            attackAt[k] = attackCoefficient;
            releaseAt[k] = releaseCoefficient;
            wetAt[k] = LaneMask {} + (wet ? -1 : 0);
            bounded = bounded && attackCoefficient >= 0.0f && attackCoefficient <= 1.0f && releaseCoefficient >= 0.0f
                      && releaseCoefficient <= 1.0f;
        }

        // The gains step frame after frame, both channels side by side, without a branch on the
        // detector's decisions; a gain at its target stays there. A gain within 0..1 stepping by
        // a coefficient within 0..1 towards 0 or 1 stays within 0..1, so the limit is then idle.
        FloatLanes g = leftRight (gateGain[0], gateGain[1]);
        const LaneMask stepping = ofChannels (0, active);
        const auto steps = [&] (auto limited) {
            for (int k = 0; k < n; ++k)
            {
                const FloatLanes t { target[2 * k], target[2 * k + 1], target[2 * k], target[2 * k + 1] };
                const FloatLanes coefficient = select (t > g, splat (attackAt[k]), splat (releaseAt[k]));
                FloatLanes v = (g - t) * coefficient + t;
                if constexpr (decltype (limited)::value)
                    v = limit (0.0f, 1.0f, v);
                g = select (stepping & wetAt[k], v, g);
                put4 (next + 2 * k, g);
            }
        };
        bounded = bounded && gateGain[0] >= 0.0f && gateGain[0] <= 1.0f && gateGain[1] >= 0.0f && gateGain[1] <= 1.0f;
        if (bounded)
            steps (std::false_type {});
        else
            steps (std::true_type {});
        gateGain = { g[0], g[1] };

        for (int k = 0; k < n; k += 2)
        {
            const FloatLanes m = pairOf (mixPercent, k);
            const FloatLanes share = limit (0.0f, 100.0f, m) * 0.01f;
            put4 (x + 2 * k, (1.0f - share) * at4 (x + 2 * k) + share * (at4 (a + 2 * k) * at4 (next + 2 * k) * pairOf (out, k)));
        }
        for (int k = 0; k < n; ++k)
            if (! (std::abs (mixPercent[k]) < 0.001f))
                for (int c = 0; c < active; ++c)
                    piece[(size_t) k][c] = x[2 * k + c];
    });
}

} // namespace qv
