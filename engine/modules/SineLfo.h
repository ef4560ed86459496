#pragma once

#include "ChannelLanes.h"
#include "ModuleCommon.h"

namespace qv
{

/** A per-channel sine oscillator of the flanger and the phaser. The rate and increment may be
    rewritten by the parameter thread (the flanger's rate setter), hence Settings. */
struct SineLfo
{
    float sampleRate = 44100.0f;
    Setting rate { 1.0f };       // Hz
    float phase = 0.0f;          // radians, 0..2 pi
    Setting increment { 0.0f };  // radians per sample

    /** Sets the rate and derives the phase increment from it. */
    void setRate (float hz) noexcept;

    /** The sine of the current phase; then the phase moves on by one increment. */
    float next() noexcept;

    /** The phase increment of a rate, as setRate derives it. */
    static float incrementOf (float hz, float sampleRate) noexcept
    {
        return sampleRate > 0.0f ? juce::MathConstants<float>::twoPi * hz / sampleRate : 0.0f;
    }

    /** A phase moved on by one increment and brought back into 0..2 pi; not finite: 0. */
    static float advanced (float phase, float increment) noexcept
    {
        phase += increment;
        if (phase >= twoPi)
            phase -= twoPi;
        return wrapUnusual (phase);
    }

    /** advanced() lane by lane, with the same bits in every lane. */
    static FloatLanes advanced (FloatLanes phases, FloatLanes increments) noexcept
    {
        FloatLanes next = phases + increments;
        next = next >= twoPi ? next - twoPi : next;
        // A phase still past the cycle, or not finite, is rare: those lanes go one by one.
        const LaneMask unusual = (next >= twoPi) | ~lanes::isFinite (next);
        if ((unusual[0] | unusual[1] | unusual[2] | unusual[3]) != 0) [[unlikely]]
            for (int i = 0; i < 4; ++i)
                next[i] = wrapUnusual (next[i]);
        return next;
    }

private:
    static constexpr float twoPi = juce::MathConstants<float>::twoPi;

    /** The rest of advanced() for a phase already taken back by one cycle, or not finite. */
    static float wrapUnusual (float phase) noexcept
    {
        if (phase >= twoPi) // only at absurdly low sample rates
            phase = std::fmod (phase, twoPi);
        return std::isfinite (phase) ? phase : 0.0f;
    }
};

} // namespace qv
