#include "SaturationModule.h"

#include "FastTanh.h"
#include "../../params/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<SaturationModule>> SaturationModule::settingRows()
{
    static const SettingRow<SaturationModule> rows[] = {
        { ParamID::saturationDrive, &SaturationModule::drive, -unclamped, unclamped, true },
        { ParamID::saturationDriveRange, &SaturationModule::driveRange, -unclamped, unclamped, false },
        { ParamID::saturationWarmth, &SaturationModule::warmth, -unclamped, unclamped, false },
        { ParamID::saturationWarmthRange, &SaturationModule::warmthRange, -unclamped, unclamped, false },
        { ParamID::saturationMix, &SaturationModule::mix, -unclamped, unclamped, true },
        { ParamID::saturationMixRange, &SaturationModule::mixRange, -unclamped, unclamped, false },
        { ParamID::saturationInput, &SaturationModule::input, -unclamped, unclamped, true },
        { ParamID::saturationInputRange, &SaturationModule::inputRange, -unclamped, unclamped, false },
        { ParamID::saturationOutput, &SaturationModule::output, -unclamped, unclamped, true },
        { ParamID::saturationOutputRange, &SaturationModule::outputRange, -unclamped, unclamped, false },
    };
    return rows;
}

void SaturationModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    prepared = sampleRate > 0.0f && std::isfinite (sampleRate);
    if (! prepared)
        return;

    for (auto& f : lowShelf)
        f.coefficients = &shelf.coefficients();

    // The shelf's corner (450 Hz, held below Nyquist at low rates) never moves: its cosine and
    // sine serve every redesign. Same float operations as the framework's low-shelf maker.
    const float corner = std::min (450.0f, 0.45f * sampleRate);
    const float omega = (2.0f * juce::MathConstants<float>::pi * std::max (corner, 2.0f)) / sampleRate;
    shelfCos = std::cos (omega);
    shelfSin = std::sin (omega);

    shelf.forget();
    reset();
}

void SaturationModule::reset() noexcept
{
    if (! prepared)
        return;

    for (auto& f : lowShelf)
        f.reset();
    envelope = {};
    updateShelfFilters (warmth);
}

void SaturationModule::updateShelfFilters (float warmthPercent) noexcept
{
    if (prepared)
        shelf.use (warmthFraction (warmthPercent), [this] (float w) { return shelfDesign (w); });
}

float SaturationModule::warmthFraction (float warmthPercent) noexcept
{
    return juce::jlimit (0.0f, 100.0f, std::isfinite (warmthPercent) ? warmthPercent : 0.0f) * 0.01f;
}

BiquadCoefficients SaturationModule::shelfDesign (float w) const noexcept
{
    // 10^0.45 = 2.818 dB of boost at full warmth.
    const float gain = std::pow (10.0f, 0.05f * std::pow (10.0f, 0.45f) * w);

    // The framework's low-shelf design (Q 0.707), operation for operation, on the corner's
    // cosine and sine from prepare: the same coefficients without a cosine and sine per redesign.
    // (The shelf's low-frequency gain hangs on the last bits of these coefficients.)
    const float A = std::max (0.0f, std::sqrt (gain));
    const float aMinus1 = A - 1.0f;
    const float aPlus1 = A + 1.0f;
    const float beta = shelfSin * std::sqrt (A) / 0.707f;
    const float aMinus1TimesCos = aMinus1 * shelfCos;
    BiquadCoefficients c;
    c = std::array<float, 6> { A * (aPlus1 - aMinus1TimesCos + beta),
                               A * 2.0f * (aMinus1 - aPlus1 * shelfCos),
                               A * (aPlus1 - aMinus1TimesCos - beta),
                               aPlus1 + aMinus1TimesCos + beta,
                               -2.0f * (aMinus1 + aPlus1 * shelfCos),
                               aPlus1 + aMinus1TimesCos - beta };
    return c;
}

void SaturationModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int follow = followMode;
    if (follow == followInactive || ! prepared)
        return;

    const Sweep sweep = frame.sweep (follow);

    const float m = sweep (mix, mixRange);
    if (std::abs (m) < 0.001f)
        return;

    const float d = sweep (drive, driveRange);
    const float w = sweep (warmth, warmthRange);
    const float gi = inputGain (sweep (input, inputRange));
    const float go = outputGain (sweep (output, outputRange));

    updateShelfFilters (w);
    if (io.end == 2) // channel 1 ends the frame: the next frame's shelf, while nothing waits on it
        shelf.prepareNext (warmthFraction (Sweep { DesignAhead::nextProgress (frame, follow) } (warmth, warmthRange)),
                           [this] (float next) { return shelfDesign (next); });

    const float D = std::max (0.0f, std::min (d, 100.0f)) * 0.01f;
    const float W = std::max (0.0f, std::min (w, 100.0f)) * 0.01f;
    const float H = 0.5f * D;
    const float knee = 0.7f - 0.2f * H;
    const float L = 0.8f - 0.2f * D;

    // Make-up: 10^0.15, about +3 dB, more with drive and warmth.
    const float makeUp = std::pow (10.0f, 0.15f) * (1.0f + H + 0.3f * W);
    const float wetGain = go * (m * 0.01f) * makeUp;
    const float dryGain = 1.0f - m * 0.01f;

    for (int c = io.first; c < io.end; ++c)
    {
        const float x = io.x[c];
        const auto ch = (size_t) c;
        float v = lowShelf[ch].processSample (x * gi);
        if (std::isfinite (v))
        {
            lowShelf[ch].snapToZero();
        }
        else
        {
            // An overflowing input must not leave the shelf stuck on infinity or NaN.
            lowShelf[ch].reset();
            v = 0.0f;
        }

        float& env = envelope[ch];
        env = std::abs (v) * 0.001f + env * 0.999f;
        if (env < 1.0e-15f)
            env = 0.0f; // no denormals on long silence

        // Stage 1: polynomial tanh whose strength eases off with the level.
        const float k = D * std::max (0.1f, std::min (1.0f - 0.3f * env, 1.0f));
        if (k >= 0.001f)
        {
            // The tanh is fully saturated well before |B| = 10; bounding v there keeps B^5 from
            // overflowing into inf - inf on huge inputs and changes no result (and waits on no k).
            const float B = (6.0f * k + 1.0f) * std::max (-10.0f, std::min (v, 10.0f));
            const float B2 = B * B;
            // B - B^3/3 + B^5/5, nested: fewer steps between the input and the tanh.
            const float C = fastTanh (0.8f * B * (1.0f + B2 * (0.2f * B2 - 1.0f / 3.0f)));
            const float ease = 1.0f / (1.5f * k + 1.0f); // ready before the tanh is
            v = v + (C * ease - v) * k;
        }

        // Stages 2 to 4 keep the sign and shape the magnitude.
        float a = std::abs (v);

        // Stage 2: soft knee.
        if (H >= 0.001f && a > knee)
            a = (a - knee) / (3.0f * H + 1.0f) + knee;

        // Stage 3: colour.
        if (W >= 0.01f)
            a = a + a * a * (0.08f * W + 0.04f * W * a * a);

        // Stage 4: limit.
        if (a >= L)
            a = fastTanh ((a - L) / (1.0f - L)) * (1.0f - L) + L;

        v = std::copysign (a, v);
        io.x[c] = wetGain * v + dryGain * x;
    }
}

} // namespace qv
