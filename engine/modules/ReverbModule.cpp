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

using Ints = LaneMask; // lane-wise ints: indices and masks

/** Each lane below the denormal floor set to zero (not a number stays), as a plain compare would. */
template <typename V>
V flush (V v) noexcept
{
    const Ints bits = (Ints) v;
    const Ints tiny = (Ints) ((V) (bits & 0x7fffffff) < denormalFloor);
    return (V) (bits & ~tiny);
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
    lastPreDelayMs = std::numeric_limits<float>::quiet_NaN();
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
    allpassFeedback = 0.5f;
    updateDamping();
    prepared = sampleRate > 0.0f;
    reset();
}

void ReverbModule::clearNetwork() noexcept
{
    combs.clear();
    combStore.fill (Lanes {});
    allpasses.clear();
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
    const auto length = [ratio] (int tuning, int side, int longest)
    { return juce::jlimit (1, longest, (int) (ratio * (tuning + side * stereoSpread))); };
    for (size_t lane = 0; lane < combs.length.size(); ++lane)
        combs.length[lane] = length (leftCombTunings[lane / 2], (int) lane % 2, combs.longest);
    for (size_t lane = 0; lane < allpasses.length.size(); ++lane)
        allpasses.length[lane] = length (leftAllpassTunings[lane / 2], (int) lane % 2, allpasses.longest);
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
    combFeedback = roomSize * 0.28f + 0.7f;
    damp1 = damping * 0.4f;
    damp2 = 1.0f - damp1;
}

[[gnu::always_inline]] inline ReverbModule::Lanes ReverbModule::stepNetwork (float v) noexcept
{
    std::array<Lanes, combVectors> out;
    for (size_t k = 0; k < combVectors; ++k)
        out[k] = flush (combs.oldest (k));
    const float feedback = combFeedback, keep = damp1, take = damp2;
    Lanes sum {};
    for (size_t k = 0; k < combVectors; ++k)
    {
        combStore[k] = flush (out[k] * take + combStore[k] * keep);
        combs.write (k, v + combStore[k] * feedback);
        // Each side sums its combs in tuning order.
        sum += out[k];
        sum += __builtin_shufflevector (out[k], out[k], 2, 3, 2, 3);
    }
    combs.advance();

    std::array<Lanes, allpassVectors> stored;
    for (size_t k = 0; k < allpassVectors; ++k)
        stored[k] = flush (allpasses.oldest (k));
    // The four stages of a side in series, both sides at once in lanes 0 and 1.
    Lanes x = sum;
    std::array<Lanes, 2 * allpassVectors> written;
    for (size_t stage = 0; stage < written.size(); ++stage)
    {
        const Lanes& pair = stored[stage / 2];
        const Lanes b = stage % 2 == 0 ? pair : __builtin_shufflevector (pair, pair, 2, 3, 2, 3);
        written[stage] = b * allpassFeedback + x;
        x = b - x;
    }
    for (size_t k = 0; k < allpassVectors; ++k)
        allpasses.write (k, __builtin_shufflevector (written[2 * k], written[2 * k + 1], 0, 1, 4, 5));
    allpasses.advance();
    return x;
}

bool ReverbModule::smoothersSettled() const noexcept
{
    return ! roomSmoother.isSmoothing() && ! dampingSmoother.isSmoothing() && ! preDelaySmoother.isSmoothing()
           && std::abs (roomSize - roomSmoother.getTargetValue()) <= 0.001f
           && std::abs (damping - dampingSmoother.getTargetValue()) <= 0.001f
           && preDelaySmoother.getTargetValue() == lastPreDelayMs;
}

template <bool settled>
[[gnu::always_inline]] inline float ReverbModule::stepChannel (float x, int ch, const FrameMix& g) noexcept
{
    const float h = sanitise (g.inGain * x);
    // Settled smoothers give their targets, which the damping and the pre-delay already follow.
    if constexpr (! settled)
    {
        const float r = roomSmoother.getNextValue();
        const float d = dampingSmoother.getNextValue();
        const float p = preDelaySmoother.getNextValue();

        if (std::abs (roomSize - r) > 0.001f || std::abs (damping - d) > 0.001f)
        {
            roomSize = r;
            damping = d;
            updateDamping();
        }

        // A pre-delay that stands still asks for the same length: no division.
        const int requested = p == lastPreDelayMs ? lastPreDelayRequest : (int) (p * sampleRate / 1000.0f);
        lastPreDelayMs = p;
        if (requested != lastPreDelayRequest)
        {
            lastPreDelayRequest = requested;
            ringLength = requested < 1 ? 1 : std::min (requested, ringSize - 1);
            writeIndex %= ringLength;
        }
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

    const Lanes sides = stepNetwork (b * inputScale);
    float side = sides[ch];
    if (! (std::abs (sides[0]) < runawayLevel && std::abs (sides[1]) < runawayLevel))
    {
        clearNetwork();
        side = 0.0f;
    }

    const float wet = wet1 * side;
    return g.outGain * (g.wetShare * (wet + g.dry * h) + (1.0f - g.wetShare) * h);
}

void ReverbModule::takeTargets() noexcept
{
    // Taken with an exchange: a request raised while the previous one is applied stays raised.
    // The plain load first spares the locked exchange at every frame with nothing asked.
    if (retune.load (std::memory_order_relaxed) && retune.exchange (false, std::memory_order_acq_rel))
        updateParameters();

    roomSmoother.setTargetValue (roomTarget);
    dampingSmoother.setTargetValue (dampingTarget);
    preDelaySmoother.setTargetValue (preDelayTarget);
}

void ReverbModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared.load (std::memory_order_relaxed))
        return;

    const Sweep sweep = frame.sweep (mode);

    const float inGain = inputGain (sweep (input, inputRange));
    const float m = sweep (mix, mixRange);
    const float outGain = outputGain (sweep (output, outputRange));
    if (std::abs (m) < 0.001f)
    {
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = outGain * sanitise (inGain * io.x[ch]);
        return;
    }

    takeTargets();
    const FrameMix g { inGain, outGain, m / 100.0f, dryGain };
    for (int ch = io.first; ch < io.end; ++ch)
        io.x[ch] = stepChannel<false> (io.x[ch], ch, g);
}

void ReverbModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                               int channels) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared.load (std::memory_order_relaxed))
        return;

    const float inStart = input, inEnd = inputRange, mixStart = mix, mixEnd = mixRange, outStart = output,
                outEnd = outputRange, dry = dryGain;
    bool targetsTaken = false;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        float* x = frames[i];
        const Sweep sweep = positions[i].sweep (mode);
        const float inGain = inputGain (sweep (inStart, inEnd));
        const float m = sweep (mixStart, mixEnd);
        const float outGain = outputGain (sweep (outStart, outEnd));
        if (std::abs (m) < 0.001f)
        {
            for (int ch = 0; ch < channels; ++ch)
                x[ch] = outGain * sanitise (inGain * x[ch]);
            continue;
        }

        // The targets move only when a setting does: once a run.
        if (! targetsTaken)
        {
            takeTargets();
            targetsTaken = true;
        }
        const FrameMix g { inGain, outGain, m / 100.0f, dry };
        if (smoothersSettled())
            for (int ch = 0; ch < channels; ++ch)
                x[ch] = stepChannel<true> (x[ch], ch, g);
        else
            for (int ch = 0; ch < channels; ++ch)
                x[ch] = stepChannel<false> (x[ch], ch, g);
    }
}

} // namespace qv
