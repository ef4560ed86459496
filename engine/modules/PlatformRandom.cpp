#include "PlatformRandom.h"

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
        for (auto& v : values)
        {
            last = nextSeed (last);
            v = drawOf (last);
        }
    } while (! randSeed.compare_exchange_weak (s, last, std::memory_order_relaxed));
}

void seedPlatformRand (std::uint32_t seed) noexcept
{
    randSeed.store (seed, std::memory_order_relaxed);
}

} // namespace qv
