#pragma once

#include "ChannelLanes.h"
#include "LinearDelayLine.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv
{

/** Two channels' LinearDelayLines on one ring, the channels' samples side by side: each channel
    reads exactly what its own LinearDelayLine would. Each keeps its own counts, so one channel may
    move alone; while both move together, a frame's pair is pushed and read in one step, in lanes. */
class DelayLinePair
{
public:
    /** Allocates the ring; the only call that does. */
    void prepare (int maximumDelayInSamples)
    {
        maximum = std::max (0, maximumDelayInSamples);
        size_t size = 1;
        while (size < (size_t) maximum + 2)
            size <<= 1;
        ring.assign (2 * size, 0.0f);
        mask = (uint32_t) size - 1;
        reset();
    }

    void reset() noexcept
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        readCount = writeCount = {};
    }

    int getMaximumDelayInSamples() const noexcept { return maximum; }

    FractionalDelay delayOf (float delayInSamples) const noexcept { return FractionalDelay::of (delayInSamples, maximum); }

    void push (int channel, float x) noexcept { ring[slot (writeCount[(size_t) channel]++) + (size_t) channel] = x; }

    /** The sample pushed delay.whole pops ago, moved towards the one before it by the fraction. */
    float pop (int channel, FractionalDelay delay) noexcept
    {
        const uint32_t newer = readCount[(size_t) channel]++ - (uint32_t) delay.whole;
        const float value1 = ring[slot (newer) + (size_t) channel];
        const float value2 = ring[slot (newer - 1) + (size_t) channel];
        return value1 + delay.fraction * (value2 - value1);
    }

    /** Whether both channels have pushed and read alike, so that pairs may go in one step. */
    bool inStep() const noexcept { return readCount[0] == readCount[1] && writeCount[0] == writeCount[1]; }

    /** push (0, left) and push (1, right), for channels in step. */
    void pushPair (float left, float right) noexcept
    {
        float* const at = &ring[slot (writeCount[0])];
        at[0] = left;
        at[1] = right;
        writeCount[1] = ++writeCount[0];
    }

    /** pop (0, delay) and pop (1, delay) in lanes 0 and 1, for channels in step. */
    FloatLanes popPair (FractionalDelay delay) noexcept
    {
        const uint32_t newer = readCount[0] - (uint32_t) delay.whole;
        readCount[1] = ++readCount[0];
        const float* const at1 = &ring[slot (newer)];
        const float* const at2 = &ring[slot (newer - 1)];
        const FloatLanes value1 { at1[0], at1[1], 0.0f, 0.0f }, value2 { at2[0], at2[1], 0.0f, 0.0f };
        return value1 + delay.fraction * (value2 - value1);
    }

private:
    size_t slot (uint32_t count) const noexcept { return 2 * (size_t) (count & mask); }

    std::vector<float> ring;
    uint32_t mask = 0;
    // Unsigned counters wrap at a multiple of the ring size, so the mask stays right.
    std::array<uint32_t, 2> readCount {}, writeCount {};
    int maximum = 0;
};

} // namespace qv
