#pragma once

#include <atomic>

namespace qvtest
{

/** Counts heap allocations made on this thread while alive. The test binary replaces the
    global operator new to feed it. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    long count() const noexcept;

private:
    long start;
};

} // namespace qvtest
