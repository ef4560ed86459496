#include "SineLfo.h"

namespace qv
{

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

/** The rest of advanced() for a phase already taken back by one cycle, or not finite. */
float wrapUnusual (float phase) noexcept
{
    if (phase >= twoPi) // only at absurdly low sample rates
        phase = std::fmod (phase, twoPi);
    return std::isfinite (phase) ? phase : 0.0f;
}
} // namespace

void SineLfo::setRate (float hz) noexcept
{
    rate = hz;
    increment = incrementOf (hz, sampleRate);
}

float SineLfo::advanced (float phase, float increment) noexcept
{
    phase += increment;
    if (phase >= twoPi)
        phase -= twoPi;
    return wrapUnusual (phase);
}

FloatLanes SineLfo::advanced (FloatLanes phases, float increment) noexcept
{
    FloatLanes next = phases + increment;
    next = next >= twoPi ? next - twoPi : next;
    // A phase still past the cycle, or not finite, is rare: those lanes go one by one.
    const LaneMask unusual = (next >= twoPi) | ~lanes::isFinite (next);
    if ((unusual[0] | unusual[1] | unusual[2] | unusual[3]) != 0)
        for (int i = 0; i < 4; ++i)
            next[i] = wrapUnusual (next[i]);
    return next;
}

float SineLfo::next() noexcept
{
    const float s = std::sin (phase);
    phase = advanced (phase, increment.get());
    return s;
}

} // namespace qv
