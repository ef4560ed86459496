#pragma once

// Measuring helpers for tests that drive a module's processSample directly.

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <vector>

namespace qvtest
{

constexpr double twoPi = 6.283185307179586;

/** The four positions the engine hands every module. */
struct Positions
{
    int slicePos = 0, sliceLength = 0, refreshPos = 0, refreshPeriod = 0;
};

template <typename M>
inline void prepareModule (M& m, double sampleRate, int channels = 2)
{
    m.prepare ({ sampleRate, 512, (juce::uint32) channels });
}

/** Amplitude of the component at `freq` over a window of whole periods (a one-bin DFT). */
inline double amplitudeAt (const std::vector<float>& s, size_t start, double freq, double sampleRate)
{
    std::complex<double> acc;
    for (size_t i = start; i < s.size(); ++i)
        acc += (double) s[i] * std::polar (1.0, -twoPi * freq * (double) i / sampleRate);
    return 2.0 * std::abs (acc) / (double) (s.size() - start);
}

/** Runs a sine through one channel of the module for one second and gives the gain of the
    fundamental in dB, measured over the last half second (filters settled). */
template <typename M>
double toneGainDb (M& m, double sampleRate, double freq, float amplitude, Positions p = {}, int channel = 0)
{
    const auto n = (size_t) sampleRate;
    std::vector<float> in (n), out (n);
    for (size_t i = 0; i < n; ++i)
    {
        in[i] = amplitude * (float) std::sin (twoPi * freq * (double) i / sampleRate);
        out[i] = m.processSample (in[i], channel, p.slicePos, p.sliceLength, p.refreshPos, p.refreshPeriod);
    }
    return 20.0 * std::log10 (amplitudeAt (out, n / 2, freq, sampleRate) / amplitudeAt (in, n / 2, freq, sampleRate));
}

/** A gain in dB expected at a frequency for a setting of the module's tone-like control. */
struct BandPoint
{
    float setting;
    double freq;
    double expectedDb;
};

} // namespace qvtest
