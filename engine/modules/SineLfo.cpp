/*
 * Drives a sine oscillator: setRate derives a per-sample increment, and next returns the sine and
 * advances.
 */
#include "SineLfo.h"

namespace qv
{

void SineLfo::setRate (float hz) noexcept
{
    rate = hz;
    increment = incrementOf (hz, sampleRate);
}

float SineLfo::next() noexcept
{
    const float s = std::sin (phase);
    phase = advanced (phase, increment.get());
    return s;
}

} // namespace qv
