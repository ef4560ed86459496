/*
 * Works out per-sample fade gains for a segment: a quarter sine rising over its first rampLength
 * samples and a quarter cosine falling over its last. prepare sets that length, and fadeInOut and
 * fadeOut multiply a sample by the gains.
 */
#include "Declicker.h"

#include <algorithm>
#include <cmath>

namespace qv
{

namespace
{
constexpr float halfPi = 1.5707964f;

float clamp01 (float v) noexcept
{
    return std::clamp (v, 0.0f, 1.0f);
}
} // namespace

void Declicker::prepare (double newSampleRate, double seconds) noexcept
{
    sampleRate = newSampleRate;
    // At 44100 Hz and 0.015 s this is 661 samples (661.5 truncated); the floor of 1 keeps the
    // divisions below from dividing by zero.
    rampLength = std::max (1, (int) (sampleRate * seconds));
}

float Declicker::inOutGain (int pos, int len) const noexcept
{
    const int r = rampLength;
    // The fade-in is tested first, so it wins where the two ramps overlap.
    if (pos < r)
        return std::sin (halfPi * clamp01 ((float) pos / (float) r));
    return outGain (pos, len);
}

float Declicker::outGain (int pos, int len) const noexcept
{
    const int r = rampLength;
    // For example, with len 1000 and r 10, pos 991 gives cos (halfPi x 0.1).
    if (pos > len - r)
        return std::cos (halfPi * clamp01 ((float) (pos - (len - r)) / (float) r));
    return 1.0f;
}

float Declicker::fadeInOut (float x, int pos, int len) const noexcept
{
    return x * inOutGain (pos, len);
}

float Declicker::fadeOut (float x, int pos, int len) const noexcept
{
    return x * outGain (pos, len);
}

} // namespace qv
