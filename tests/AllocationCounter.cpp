/*
 * Replaces the global allocation functions so that each allocation on a thread adds to a
 * thread-local tally, but only while at least one AllocationCounter on that thread is alive. A
 * counter notes the tally when it is built, and count() returns how far the tally has moved since
 * then. Outside sanitizer builds the malloc family is also replaced, forwarding to glibc's __libc_
 * entry points. Every operator delete form hands memory to std::free, because every operator new
 * form gets it from malloc or posix_memalign.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Thread-local, so allocations made by other threads, such as audio or worker threads, never reach
// this thread's count.
thread_local long allocations = 0;
// A nesting depth rather than a flag: with two counters alive, counting goes on until the outer
// one is destroyed.
thread_local int armed = 0;

void* countedAlloc (std::size_t size)
{
    if (armed > 0)
        ++allocations;
    // A zero-byte request asks for one byte, so operator new still returns a distinct non-null
    // pointer.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc (std::size_t size, std::align_val_t align)
{
    if (armed > 0)
        ++allocations;
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller alignments
    // are raised to it.
    const auto a = std::max ((std::size_t) align, sizeof (void*));
    void* p = nullptr;
    if (posix_memalign (&p, a, size == 0 ? a : size) != 0)
        throw std::bad_alloc();
    return p;
}
} // namespace

// JUCE's buffers allocate through malloc, not operator new: count those too. Sanitizer builds
// bring their own allocator, so there only operator new is counted.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size)
    {
        if (armed > 0)
            ++allocations;
        // Forwards to glibc's own malloc so this replacement does not call itself.
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        if (armed > 0)
            ++allocations;
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        if (armed > 0)
            ++allocations;
        return __libc_realloc (p, size);
    }

    int posix_memalign (void** out, std::size_t align, std::size_t size)
    {
        if (armed > 0)
            ++allocations;
        *out = __libc_memalign (align, size);
        return *out != nullptr ? 0 : 12;
    }
}
#endif

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn a failed allocation into nullptr instead of letting bad_alloc escape.
    try { return countedAlloc (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return countedAlignedAlloc (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAlignedAlloc (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace qvtest
{

// Notes the tally before arming, so the counter's own construction is not counted.
AllocationCounter::AllocationCounter() : start (allocations)
{
    ++armed;
}

AllocationCounter::~AllocationCounter()
{
    --armed;
}

long AllocationCounter::count() const noexcept
{
    // Includes any allocations made while nested counters were alive, since they all share one
    // tally.
    return allocations - start;
}

} // namespace qvtest
