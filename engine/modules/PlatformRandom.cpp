#include "PlatformRandom.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace qv
{

namespace
{
std::atomic<std::uint32_t> randSeed { 1u };

constexpr std::uint32_t nextSeed (std::uint32_t s) noexcept
{
    return s * 1103515245u + 12345u;
}

constexpr int drawOf (std::uint32_t seed) noexcept
{
    return (int) ((seed / 65536u) % 32768u);
}

/** k steps of the generator as one: s -> multiplier[k] s + increment[k] (mod 2^32), so the draws
    of a run are worked out side by side rather than one after another. */
struct Leap
{
    std::uint32_t multiplier = 1u, increment = 0u;
};

constexpr int leapCount = 8;

constexpr std::array<Leap, leapCount + 1> leaps = [] {
    std::array<Leap, leapCount + 1> l {};
    for (size_t k = 1; k < l.size(); ++k)
        l[k] = { l[k - 1].multiplier * 1103515245u, nextSeed (l[k - 1].increment) };
    return l;
}();
} // namespace

int platformRand() noexcept
{
    // A compare-exchange step keeps two threads from drawing the same value; nothing else
    // depends on the order, so relaxed ordering is enough.
    std::uint32_t s = randSeed.load (std::memory_order_relaxed);
    std::uint32_t next = nextSeed (s);
    while (! randSeed.compare_exchange_weak (s, next, std::memory_order_relaxed))
        next = nextSeed (s);
    return drawOf (next);
}

void platformRand (std::span<int> values) noexcept
{
    // One compare-exchange for the whole run: several draws cost little more than one.
    std::uint32_t s = randSeed.load (std::memory_order_relaxed);
    std::uint32_t last;
    do
    {
        last = s;
        size_t i = 0;
        // Runs of up to leapCount draws straight from the run's first seed.
        while (i < values.size())
        {
            const size_t n = std::min (values.size() - i, (size_t) leapCount);
            const std::uint32_t from = last;
            for (size_t k = 1; k <= n; ++k)
                values[i + k - 1] = drawOf (leaps[k].multiplier * from + leaps[k].increment);
            last = leaps[n].multiplier * from + leaps[n].increment;
            i += n;
        }
    } while (! randSeed.compare_exchange_weak (s, last, std::memory_order_relaxed));
}

void seedPlatformRand (std::uint32_t seed) noexcept
{
    randSeed.store (seed, std::memory_order_relaxed);
}

} // namespace qv
