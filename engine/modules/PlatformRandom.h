#pragma once

#include <cstdint>
#include <span>

namespace qv
{

/** The largest value platformRand returns. */
constexpr int platformRandMax = 32767;

/** A process-wide 15-bit pseudo-random source (values 0..32767), shared by every module and
    instance that draws from it: the classic linear congruential generator of the C run-time
    libraries. glibc's own rand reaches 2^31 - 1 and would scale the modules' noise and dither
    far beyond what they are meant to produce, so it is never used. Lock-free, no allocation. */
int platformRand() noexcept;

/** Fills values with the next draws in order, exactly as that many platformRand calls in a row
    would, for one step of the shared state: for a module that draws several values at once. */
void platformRand (std::span<int> values) noexcept;

/** Restarts the shared sequence; a seed of 1 gives the sequence the generator starts with. */
void seedPlatformRand (std::uint32_t seed) noexcept;

} // namespace qv
