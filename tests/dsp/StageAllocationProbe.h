#pragma once

// Counts heap allocations made by the current thread while a probe scope is open, so a
// test can assert that an audio-thread call allocates nothing. It replaces malloc,
// calloc and realloc (operator new and the framework's heap blocks both end there) by
// forwarding to the C library's own entry points.
//
// Include this header in exactly one source file of a test program. Sanitizer builds
// bring their own allocator, so there the probe is unavailable and tests skip.

#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GRS_ALLOCATION_PROBE_AVAILABLE 0
#else
#define GRS_ALLOCATION_PROBE_AVAILABLE 1
#endif

namespace grs_test
{
struct AllocationProbeState
{
    static inline thread_local bool armed = false;
    static inline thread_local long count = 0;
};

// Allocations counted on this thread from construction to allocations().
class AllocationProbe
{
public:
    AllocationProbe() noexcept
    {
        AllocationProbeState::count = 0;
        AllocationProbeState::armed = true;
    }
    ~AllocationProbe() { AllocationProbeState::armed = false; }

    long allocations() const noexcept { return AllocationProbeState::count; }
    static constexpr bool available() noexcept { return GRS_ALLOCATION_PROBE_AVAILABLE != 0; }
};
} // namespace grs_test

#if GRS_ALLOCATION_PROBE_AVAILABLE
extern "C"
{
    void* __libc_malloc(std::size_t) noexcept;
    void* __libc_calloc(std::size_t, std::size_t) noexcept;
    void* __libc_realloc(void*, std::size_t) noexcept;

    void* malloc(std::size_t size) noexcept
    {
        if (grs_test::AllocationProbeState::armed)
            ++grs_test::AllocationProbeState::count;
        return __libc_malloc(size);
    }

    void* calloc(std::size_t n, std::size_t size) noexcept
    {
        if (grs_test::AllocationProbeState::armed)
            ++grs_test::AllocationProbeState::count;
        return __libc_calloc(n, size);
    }

    void* realloc(void* p, std::size_t size) noexcept
    {
        if (grs_test::AllocationProbeState::armed)
            ++grs_test::AllocationProbeState::count;
        return __libc_realloc(p, size);
    }
}
#endif
