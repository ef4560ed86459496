#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qv
{

/** A delay split into whole samples and the fraction between them. */
struct FractionalDelay
{
    int whole = 0;
    float fraction = 0.0f;

    /** Clamped to 0..maximum and split the way the framework's delay line does (not a number
        counts as 0), so the same delay reads the same two samples with the same weights. */
    static FractionalDelay of (float delay, int maximum) noexcept
    {
        const float d = delay > 0.0f ? std::min (delay, (float) maximum) : 0.0f;
        const int whole = (int) std::floor (d);
        return { whole, d - (float) whole };
    }
};

/** A mono delay line with linear interpolation that reads what the framework's linear DelayLine
    reads, sample for sample and with the same arithmetic, but inline and on a power-of-two ring
    indexed with a mask: no division per sample. The read and write positions count pops and
    pushes apart, as the framework's do, so pushing before or after popping means the same. */
class LinearDelayLine
{
public:
    /** Allocates the ring; the only call that does. */
    void prepare (int maximumDelayInSamples)
    {
        maximum = std::max (0, maximumDelayInSamples);
        // Room for the farther of the two samples read at the longest delay, even when the
        // current sample was pushed before the read.
        size_t size = 1;
        while (size < (size_t) maximum + 2)
            size <<= 1;
        ring.assign (size, 0.0f);
        mask = (uint32_t) size - 1;
        reset();
    }

    void reset() noexcept
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        readCount = writeCount = 0;
    }

    int getMaximumDelayInSamples() const noexcept { return maximum; }

    FractionalDelay delayOf (float delayInSamples) const noexcept { return FractionalDelay::of (delayInSamples, maximum); }

    void push (float x) noexcept
    {
        ring[writeCount & mask] = x;
        ++writeCount;
    }

    /** The sample pushed delay.whole pops ago, moved towards the one before it by the fraction. */
    float pop (FractionalDelay delay) noexcept
    {
        const uint32_t newer = readCount - (uint32_t) delay.whole;
        const float value1 = ring[newer & mask];
        const float value2 = ring[(newer - 1) & mask];
        ++readCount;
        return value1 + delay.fraction * (value2 - value1);
    }

private:
    std::vector<float> ring;
    uint32_t mask = 0;
    // Unsigned counters wrap at a multiple of the ring size, so the mask stays right.
    uint32_t readCount = 0, writeCount = 0;
    int maximum = 0;
};

} // namespace qv
