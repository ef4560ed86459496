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
    static float advanced (float phase, float increment) noexcept;

    /** advanced() lane by lane, with the same bits in every lane. */
    static FloatLanes advanced (FloatLanes phases, float increment) noexcept;
};

} // namespace qv
