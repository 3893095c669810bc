#pragma once

// Records the largest single heap block requested while armed, so a test can show that
// no size or count taken from untrusted bytes reaches an allocation.
//
// Under a sanitizer it installs the sanitizer's allocation hook. Without one it replaces
// the C allocation functions of the program: exactly ONE source file of a test program
// defines GRS_ALLOCATION_PROBE_DEFINITIONS before including this header.

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Declared here: the sanitizer's interface headers are not installed with the compiler.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));
#define GRS_ALLOCATION_PROBE_HOOKS 1
#endif

namespace grs_test
{
namespace allocation_probe_detail
{
inline std::atomic<bool> armed { false };
inline std::atomic<std::size_t> largest { 0 };
// When set, only the threads that armed a ThreadAllocationProbe are counted.
inline std::atomic<bool> oneThreadOnly { false };
inline thread_local bool probedThread = false;

inline void record(std::size_t size) noexcept
{
    if (! armed.load(std::memory_order_relaxed))
        return;
    if (oneThreadOnly.load(std::memory_order_relaxed) && ! probedThread)
        return;
    auto seen = largest.load(std::memory_order_relaxed);
    while (size > seen && ! largest.compare_exchange_weak(seen, size, std::memory_order_relaxed))
    {
    }
}
} // namespace allocation_probe_detail

/** Arms the probe for its lifetime; largestBlock() is the biggest request seen since. */
class AllocationProbe
{
public:
    AllocationProbe()
    {
#if defined(GRS_ALLOCATION_PROBE_HOOKS)
        static const bool installed = [] {
            __sanitizer_install_malloc_and_free_hooks(
                [](const volatile void*, std::size_t size) { allocation_probe_detail::record(size); },
                [](const volatile void*) {});
            return true;
        }();
        (void) installed;
#endif
        allocation_probe_detail::largest.store(0);
        allocation_probe_detail::armed.store(true);
    }

    ~AllocationProbe()
    {
        allocation_probe_detail::armed.store(false);
    }

    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t largestBlock() const
    {
        return allocation_probe_detail::largest.load();
    }
};

/** An AllocationProbe that counts only the thread it was made on (a host-style thread
    while the message thread and the framework's timer thread go on). */
class ThreadAllocationProbe
{
public:
    ThreadAllocationProbe()
    {
        allocation_probe_detail::probedThread = true;
        allocation_probe_detail::oneThreadOnly.store(true);
        allocation_probe_detail::largest.store(0); // what other threads did before the filter
    }

    ~ThreadAllocationProbe()
    {
        allocation_probe_detail::oneThreadOnly.store(false);
        allocation_probe_detail::probedThread = false;
    }

    std::size_t largestBlock() const { return probe.largestBlock(); }

private:
    AllocationProbe probe;
};
} // namespace grs_test

#if ! defined(GRS_ALLOCATION_PROBE_HOOKS) && defined(GRS_ALLOCATION_PROBE_DEFINITIONS)
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);

    void* malloc(std::size_t size) noexcept
    {
        grs_test::allocation_probe_detail::record(size);
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        grs_test::allocation_probe_detail::record(count * size);
        return __libc_calloc(count, size);
    }

    void* realloc(void* block, std::size_t size) noexcept
    {
        grs_test::allocation_probe_detail::record(size);
        return __libc_realloc(block, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        grs_test::allocation_probe_detail::record(size);
        return __libc_memalign(alignment, size);
    }
}
#endif
