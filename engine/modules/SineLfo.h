#pragma once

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
};

} // namespace qv
