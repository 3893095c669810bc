/*
 * Replaces the global operator new and delete family and defines its own pthread_mutex_lock, so
 * that allocations and locks on a watched thread land in one process-wide recording. Each
 * allocation or lock hook notes its caller or mutex, then passes on to malloc, posix_memalign or
 * the next pthread_mutex_lock. Noting does nothing unless the thread-local flag set by begin() is
 * on. end() clears the flag and copies the recording into the watch, whose queries work on that
 * copy and turn addresses into file names. Both must run on the same thread, because the flag
 * belongs to it.
 */
#include "RealtimeWatch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <pthread.h>

#define GRS_EXPORT __attribute__((visibility("default")))
// Has to be expanded in the hook itself: the builtin gives the return address of the function it
// stands in, so inside allocate() it would point back at the hook instead of at the code that
// allocates.
#define GRS_CALLER __builtin_extract_return_addr(__builtin_return_address(0))

namespace
{
// Written only by the watched thread while it records; read after end().
struct Recording
{
    long allocations = 0;
    long locks = 0;
    int numSites = 0;
    int numMutexes = 0;
    // Fixed arrays, because a growing container would call operator new from inside the hook.
    const void* sites[grs_host_test::RealtimeWatch::kMaxRecorded] {};
    const void* mutexes[grs_host_test::RealtimeWatch::kMaxRecorded] {};
};

Recording recording;
thread_local bool watching = false;
// Nonzero while this thread is inside dlsym, so that whatever the lookup allocates or locks is not
// counted.
thread_local int resolving = 0;

void addDistinct(const void* item, const void** items, int& count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (items[i] == item)
            return;
    // Once the array is full, new items are dropped while the totals go on: 300 allocations from
    // 300 sites give a count of 300 and 256 sites.
    if (count < grs_host_test::RealtimeWatch::kMaxRecorded)
        items[count++] = item;
}

void noteAllocation(const void* caller) noexcept
{
    if (! watching || resolving != 0)
        return;
    ++recording.allocations;
    addDistinct(caller, recording.sites, recording.numSites);
}

void noteLock(const void* mutex) noexcept
{
    if (! watching || resolving != 0)
        return;
    ++recording.locks;
    addDistinct(mutex, recording.mutexes, recording.numMutexes);
}

using LockFunction = int (*)(pthread_mutex_t*);

LockFunction realLock() noexcept
{
    static LockFunction real = [] {
        ++resolving;
        // RTLD_NEXT finds the definition after this one in the search order. Calling
        // pthread_mutex_lock by name would come back to the hook and recurse.
        auto* f = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        --resolving;
        return f;
    }();
    return real;
}

// Resolved before main, so that no watched thread ever resolves it.
[[maybe_unused]] const LockFunction resolvedAtStart = realLock();

void* allocate(std::size_t size, const void* caller)
{
    noteAllocation(caller);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment, const void* caller)
{
    noteAllocation(caller);
    void* p = nullptr;
    // posix_memalign refuses alignments smaller than a pointer, so with 8-byte pointers a request
    // for 4 is raised to 8.
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (posix_memalign(&p, align, size != 0 ? size : 1) == 0)
        return p;
    throw std::bad_alloc();
}

const char* fileOf(const void* address, std::ptrdiff_t& offset)
{
    Dl_info info {};
    // On failure the offset is left as it was, so callers set it to 0 first.
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return nullptr;
    // Relative to the load base, so the value stays the same when the module is loaded elsewhere
    // in the next run.
    offset = static_cast<const char*>(address) - static_cast<const char*>(info.dli_fbase);
    return info.dli_fname;
}
} // namespace

//==============================================================================
// The hooks, visible to every loaded module.

extern "C" GRS_EXPORT int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    noteLock(mutex);
    return realLock()(mutex);
}

GRS_EXPORT void* operator new(std::size_t size)
{
    return allocate(size, GRS_CALLER);
}
GRS_EXPORT void* operator new[](std::size_t size)
{
    return allocate(size, GRS_CALLER);
}
GRS_EXPORT void* operator new(std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a, GRS_CALLER);
}
GRS_EXPORT void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a, GRS_CALLER);
}

GRS_EXPORT void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation(GRS_CALLER);
    return std::malloc(size != 0 ? size : 1);
}

GRS_EXPORT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation(GRS_CALLER);
    return std::malloc(size != 0 ? size : 1);
}

GRS_EXPORT void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    // The nothrow form reports failure as null. The attempt has been counted by then.
    try
    {
        return allocateAligned(size, a, GRS_CALLER);
    }
    catch (...)
    {
        return nullptr;
    }
}

GRS_EXPORT void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned(size, a, GRS_CALLER);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Frees are not counted. Each form can use free, because the operators above take their memory
// from malloc or posix_memalign.
GRS_EXPORT void operator delete(void* p) noexcept
{
    std::free(p);
}
GRS_EXPORT void operator delete[](void* p) noexcept
{
    std::free(p);
}
GRS_EXPORT void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
GRS_EXPORT void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
GRS_EXPORT void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
GRS_EXPORT void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
GRS_EXPORT void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
GRS_EXPORT void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
GRS_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
GRS_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
GRS_EXPORT void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
GRS_EXPORT void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

//==============================================================================
namespace grs_host_test
{
void RealtimeWatch::begin() noexcept
{
    // Cleared before the flag goes on, since from then on the hooks on this thread write to it.
    recording = Recording {};
    watching = true;
}

void RealtimeWatch::end() noexcept
{
    watching = false;
    allocationCount = recording.allocations;
    lockCount = recording.locks;
    numSites = recording.numSites;
    numMutexes = recording.numMutexes;
    // Copies just the filled part. Entries past the count may be left from an earlier use of this
    // watch and must not be read.
    std::copy(recording.sites, recording.sites + numSites, sites.begin());
    std::copy(recording.mutexes, recording.mutexes + numMutexes, mutexes.begin());
}

int RealtimeWatch::allocationSitesIn(const char* fileFragment) const
{
    int found = 0;
    for (int i = 0; i < numSites; ++i)
    {
        std::ptrdiff_t offset = 0;
        if (const char* file = fileOf(sites[(size_t) i], offset))
            found += std::strstr(file, fileFragment) != nullptr ? 1 : 0;
    }
    return found;
}

bool RealtimeWatch::onlyUsesWhatWasSeenBy(const RealtimeWatch& other) const noexcept
{
    // Compares addresses, not how often they occurred. An empty list is within any pool, and items
    // dropped because the array was full take no part.
    auto within = [](const auto& items, int n, const auto& pool, int poolSize) {
        return std::all_of(items.begin(), items.begin() + n, [&](const void* item) {
            return std::find(pool.begin(), pool.begin() + poolSize, item) != pool.begin() + poolSize;
        });
    };
    return within(sites, numSites, other.sites, other.numSites)
           && within(mutexes, numMutexes, other.mutexes, other.numMutexes);
}

std::string RealtimeWatch::describeAllocationSites() const
{
    std::string text;
    for (int i = 0; i < numSites; ++i)
    {
        std::ptrdiff_t offset = 0;
        const char* file = fileOf(sites[(size_t) i], offset);
        char line[64];
        std::snprintf(line, sizeof(line), " +0x%lx\n", (unsigned long) offset);
        // A site outside any loaded file is printed as "? +0x0".
        text += (file != nullptr ? file : "?") + std::string(line);
    }
    return text;
}
} // namespace grs_host_test
