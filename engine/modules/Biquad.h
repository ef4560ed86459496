#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace qv
{

/** The coefficients of a second-order section normalised by a0, exactly as the framework's
    IIR coefficient object stores a design, but held by value: no shared object, no array to
    refill when a swept setting redesigns it. */
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    /** Takes a design of the framework's coefficient makers (b0, b1, b2, a0, a1, a2). */
    BiquadCoefficients& operator= (const std::array<float, 6>& v) noexcept
    {
        const float a0Inv = v[3] != 0.0f ? 1.0f / v[3] : 0.0f;
        b0 = v[0] * a0Inv;
        b1 = v[1] * a0Inv;
        b2 = v[2] * a0Inv;
        a1 = v[4] * a0Inv;
        a2 = v[5] * a0Inv;
        return *this;
    }
};

/** One channel of a second-order section: the framework filter's transposed direct form II,
    operation for operation, on coefficients it shares with the other channels. */
struct BiquadFilter
{
    const BiquadCoefficients* coefficients = &identity;
    float z0 = 0.0f, z1 = 0.0f;

    float processSample (float in) noexcept
    {
        const auto& c = *coefficients;
        const float out = (c.b0 * in) + z0;
        z0 = (c.b1 * in) - (c.a1 * out) + z1;
        z1 = (c.b2 * in) - (c.a2 * out);
        return out;
    }

    void reset() noexcept { z0 = z1 = 0.0f; }

    void snapToZero() noexcept
    {
        juce::dsp::util::snapToZero (z0);
        juce::dsp::util::snapToZero (z1);
    }

    static inline const BiquadCoefficients identity {};
};

} // namespace qv
