#include "ReverbModule.h"

#include "../../params/ParameterIds.h"

namespace qv
{

namespace
{
constexpr std::array<int, 8> leftCombTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr std::array<int, 4> leftAllpassTunings { 556, 441, 341, 225 };
constexpr int stereoSpread = 23; // the right side's filters are this much longer

// Below this a value is flushed to zero, so a dying tail never crawls through denormals.
constexpr float denormalFloor = 1.0e-37f;
// A network output beyond this comes only from absurd input; the network is cleared rather
// than left to ring it out for minutes.
constexpr float runawayLevel = 1.0e10f;

float flush (float v) noexcept
{
    return std::abs (v) < denormalFloor ? 0.0f : v;
}

/** (index + 1) % length without a division in the usual case. */
int nextIndex (int index, int length) noexcept
{
    const int next = index + 1;
    return next < length ? next : next % length;
}
} // namespace

ReverbModule::ReverbModule()
{
    updateParameters();
}

float ReverbModule::Comb::process (float v) noexcept
{
    const float out = flush (buffer[(size_t) index]);
    filterStore = flush (out * damp2 + filterStore * damp1);
    buffer[(size_t) index] = v + filterStore * feedback;
    index = nextIndex (index, length);
    return out;
}

float ReverbModule::Allpass::process (float v) noexcept
{
    const float b = flush (buffer[(size_t) index]);
    buffer[(size_t) index] = b * feedback + v;
    index = nextIndex (index, length);
    return b - v;
}

std::span<const SettingRow<ReverbModule>> ReverbModule::settingRows()
{
    static const SettingRow<ReverbModule> rows[] = {
        { ParamID::reverbTail, &ReverbModule::tail, 0.1f, 10.0f, true,
          [] (ReverbModule& m, float v) { storeRetuned (m, &ReverbModule::tail, 0.1f, 10.0f, v); } },
        { ParamID::reverbTailRange, &ReverbModule::tailRange, 0.1f, 10.0f, false,
          [] (ReverbModule& m, float v) { storeRetuned (m, &ReverbModule::tailRange, 0.1f, 10.0f, v); } },
        { ParamID::reverbMix, &ReverbModule::mix, 0.0f, 100.0f, true, &ReverbModule::storeMix },
        { ParamID::reverbMixRange, &ReverbModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::reverbPreDelay, &ReverbModule::preDelay, 0.0f, 100.0f, false,
          [] (ReverbModule& m, float v) { storeRetuned (m, &ReverbModule::preDelay, 0.0f, 100.0f, v); } },
        { ParamID::reverbPreDelayRange, &ReverbModule::preDelayRange, 0.0f, 100.0f, false,
          [] (ReverbModule& m, float v) { storeRetuned (m, &ReverbModule::preDelayRange, 0.0f, 100.0f, v); } },
        { ParamID::reverbDiffuse, &ReverbModule::diffuse, 0.0f, 100.0f, false,
          [] (ReverbModule& m, float v) { storeRetuned (m, &ReverbModule::diffuse, 0.0f, 100.0f, v); } },
        { ParamID::reverbDiffuseRange, &ReverbModule::diffuseRange, 0.0f, 100.0f, false,
          [] (ReverbModule& m, float v) { storeRetuned (m, &ReverbModule::diffuseRange, 0.0f, 100.0f, v); } },
        { ParamID::reverbInput, &ReverbModule::input, -24.0f, 24.0f, true },
        { ParamID::reverbInputRange, &ReverbModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::reverbOutput, &ReverbModule::output, -24.0f, 24.0f, true },
        { ParamID::reverbOutputRange, &ReverbModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void ReverbModule::storeRetuned (ReverbModule& m, Setting ReverbModule::*field, float lo, float hi, float v) noexcept
{
    const float clamped = juce::jlimit (lo, hi, v);
    if (std::abs (clamped - (m.*field).get()) > 0.001f)
    {
        m.*field = clamped;
        m.retune.store (true, std::memory_order_release);
    }
}

void ReverbModule::storeMix (ReverbModule& m, float v) noexcept
{
    const float clamped = juce::jlimit (0.0f, 100.0f, v);
    if (std::abs (clamped - m.mix.get()) > 0.001f)
    {
        m.mix = clamped;
        m.wetGain = clamped * 0.01f / 3.0f;
        m.dryGain = (100.0f - clamped) * 0.01f * 0.5f;
    }
}

void ReverbModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    const double rate = std::max (0.0, spec.sampleRate);
    roomSmoother.reset ((int) std::floor (0.1 * rate));
    dampingSmoother.reset ((int) std::floor (0.1 * rate));
    preDelaySmoother.reset ((int) std::floor (0.15 * rate));

    updateTuning (sampleRate);
    roomSize = 0.5f;
    damping = 0.5f;
    // The inner gains follow the stored mix, so a restored session sounds as it did when the
    // mix was set; a module whose mix starts at 0 keeps the full wet network for its sweeps.
    if (mix.get() > 0.001f)
    {
        wetGain = mix.get() * 0.01f / 3.0f;
        dryGain = (100.0f - mix.get()) * 0.01f * 0.5f;
    }
    else
    {
        wetGain = 1.0f / 3.0f;
        dryGain = 0.0f;
    }
    for (auto* side : { &leftAllpasses, &rightAllpasses })
        for (auto& allpass : *side)
            allpass.feedback = 0.5f;
    updateDamping();
    prepared = sampleRate > 0.0f;
    reset();
}

void ReverbModule::clearNetwork() noexcept
{
    for (auto* side : { &leftCombs, &rightCombs })
        for (auto& comb : *side)
        {
            comb.buffer.fill (0.0f);
            comb.filterStore = 0.0f;
            comb.index = 0;
        }
    for (auto* side : { &leftAllpasses, &rightAllpasses })
        for (auto& allpass : *side)
        {
            allpass.buffer.fill (0.0f);
            allpass.index = 0;
        }
}

void ReverbModule::reset() noexcept
{
    clearNetwork();
    preDelayRing.fill (0.0f);
    writeIndex = 0;
    roomSmoother.setCurrentAndTargetValue (roomSize);
    dampingSmoother.setCurrentAndTargetValue (damping);
    // The stored pre-delay taken as milliseconds: after a reset it glides up to 2.5 times that.
    preDelaySmoother.setCurrentAndTargetValue (preDelay);
}

void ReverbModule::updateTuning (float rate) noexcept
{
    const double ratio = (double) (rate / 44100.0f);
    for (size_t i = 0; i < leftCombs.size(); ++i)
    {
        leftCombs[i].length = juce::jlimit (1, 4096, (int) (ratio * leftCombTunings[i]));
        rightCombs[i].length = juce::jlimit (1, 4096, (int) (ratio * (leftCombTunings[i] + stereoSpread)));
        leftCombs[i].index = rightCombs[i].index = 0;
    }
    for (size_t i = 0; i < leftAllpasses.size(); ++i)
    {
        leftAllpasses[i].length = juce::jlimit (1, 2048, (int) (ratio * leftAllpassTunings[i]));
        rightAllpasses[i].length = juce::jlimit (1, 2048, (int) (ratio * (leftAllpassTunings[i] + stereoSpread)));
        leftAllpasses[i].index = rightAllpasses[i].index = 0;
    }
}

void ReverbModule::updateParameters() noexcept
{
    roomTarget = juce::jlimit (0.0f, 1.0f, tail / 10.0f);
    dampingTarget = juce::jlimit (0.0f, 1.0f, (100.0f - diffuse) / 100.0f);
    preDelayTarget = juce::jlimit (0.0f, 250.0f, preDelay * 2.5f);
}

void ReverbModule::updateDamping() noexcept
{
    inputScale = 0.015f;
    wet1 = wetGain;
    for (auto* side : { &leftCombs, &rightCombs })
        for (auto& comb : *side)
        {
            comb.feedback = roomSize * 0.28f + 0.7f;
            comb.damp1 = damping * 0.4f;
            comb.damp2 = 1.0f - comb.damp1;
        }
}

float ReverbModule::process (float x, int channel, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared.load (std::memory_order_relaxed))
        return x;

    const Sweep sweep = frame.sweep (mode);

    const float h = sanitise (inputGain (sweep (input, inputRange)) * x);
    const float m = sweep (mix, mixRange);
    const float outGain = outputGain (sweep (output, outputRange));
    if (std::abs (m) < 0.001f)
        return outGain * h;

    // Taken with an exchange: a request raised while the previous one is applied stays raised.
    // The plain load first spares the locked exchange at every sample with nothing asked.
    if (retune.load (std::memory_order_relaxed) && retune.exchange (false, std::memory_order_acq_rel))
        updateParameters();

    roomSmoother.setTargetValue (roomTarget);
    dampingSmoother.setTargetValue (dampingTarget);
    preDelaySmoother.setTargetValue (preDelayTarget);
    const float r = roomSmoother.getNextValue();
    const float d = dampingSmoother.getNextValue();
    const float p = preDelaySmoother.getNextValue();

    if (std::abs (roomSize - r) > 0.001f || std::abs (damping - d) > 0.001f)
    {
        roomSize = r;
        damping = d;
        updateDamping();
    }

    const int requested = (int) (p * sampleRate / 1000.0f);
    if (requested != lastPreDelayRequest)
    {
        lastPreDelayRequest = requested;
        ringLength = requested < 1 ? 1 : std::min (requested, ringSize - 1);
        writeIndex %= ringLength;
    }

    float b = h;
    if (ringLength > 1)
    {
        // writeIndex < ringSize and 1 <= ringLength < ringSize: one wrap at most.
        const int readIndex = writeIndex - ringLength;
        b = preDelayRing[(size_t) (readIndex < 0 ? readIndex + ringSize : readIndex)];
        preDelayRing[(size_t) writeIndex] = h;
        writeIndex = nextIndex (writeIndex, ringSize);
    }

    const float v = b * inputScale;
    float left = 0.0f, right = 0.0f;
    for (size_t i = 0; i < leftCombs.size(); ++i)
    {
        left += leftCombs[i].process (v);
        right += rightCombs[i].process (v);
    }
    for (size_t i = 0; i < leftAllpasses.size(); ++i)
    {
        left = leftAllpasses[i].process (left);
        right = rightAllpasses[i].process (right);
    }

    if (! (std::abs (left) < runawayLevel && std::abs (right) < runawayLevel))
    {
        clearNetwork();
        left = right = 0.0f;
    }

    const float wet = wet1 * (channel > 0 ? right : left);
    const float wetShare = m / 100.0f;
    const float y = wetShare * (wet + dryGain * h) + (1.0f - wetShare) * h;
    return outGain * y;
}

} // namespace qv
