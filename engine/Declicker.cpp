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
    rampLength = std::max (1, (int) (sampleRate * seconds));
}

float Declicker::fadeInOut (float x, int pos, int len) const noexcept
{
    const int r = rampLength;
    if (pos < r)
        return x * std::sin (halfPi * clamp01 ((float) pos / (float) r));
    return fadeOut (x, pos, len);
}

float Declicker::fadeOut (float x, int pos, int len) const noexcept
{
    const int r = rampLength;
    if (pos > len - r)
        return x * std::cos (halfPi * clamp01 ((float) (pos - (len - r)) / (float) r));
    return x;
}

} // namespace qv
