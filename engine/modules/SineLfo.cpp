#include "SineLfo.h"

namespace qv
{

void SineLfo::setRate (float hz) noexcept
{
    rate = hz;
    increment = sampleRate > 0.0f ? juce::MathConstants<float>::twoPi * hz / sampleRate : 0.0f;
}

float SineLfo::next() noexcept
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const float s = std::sin (phase);
    phase += increment.get();
    if (phase >= twoPi)
    {
        phase -= twoPi;
        if (phase >= twoPi) // only at absurdly low sample rates
            phase = std::fmod (phase, twoPi);
    }
    if (! std::isfinite (phase))
        phase = 0.0f;
    return s;
}

} // namespace qv
