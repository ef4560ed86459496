#pragma once

#include "PlatformRandom.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace qv
{

/** A drawing module's share of the process-wide random sequence. Called frame by frame, the module
    draws straight from the sequence. For a run of frames the engine draws the whole run at once, in
    the order the drawing modules would take it frame by frame and channel by channel, and hands each
    module its own values here: the modules can then take the run one after another and still hear
    the same noise. */
class SharedDraws
{
public:
    /** The most one module may draw in a run: 64 frames of two channels, four draws each. */
    static constexpr int capacity = 64 * 2 * 4;

    int take() noexcept { return next < count ? values[(size_t) next++] : platformRand(); }

    void take (std::span<int> out) noexcept
    {
        if (count - next >= (int) out.size())
        {
            std::copy_n (values.begin() + next, out.size(), out.begin());
            next += (int) out.size();
        }
        else
        {
            platformRand (out);
        }
    }

    /** Engine side: room for the n values the module will take over the next run, to be written in
        the order it takes them; nullptr (and nothing drawn ahead) if they do not fit. */
    int* fill (int n) noexcept
    {
        next = 0;
        count = n >= 0 && n <= capacity ? n : 0;
        return count == n ? values.data() : nullptr;
    }

    /** Engine side: the run is over; the module draws straight from the sequence again. Returns
        whether it took exactly what was drawn for it. */
    bool finish() noexcept
    {
        const bool exact = next == count;
        next = count = 0;
        return exact;
    }

private:
    std::array<int, capacity> values {};
    int next = 0, count = 0;
};

/** How many values a drawing module takes at each frame and channel of a run: [frame][channel]. */
using DrawCounts = std::span<std::array<std::uint8_t, 2>>;

} // namespace qv
