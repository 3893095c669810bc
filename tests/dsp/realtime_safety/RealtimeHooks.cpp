// Program-wide hooks of this test program only: every operator new/delete and every
// pthread mutex or rwlock acquisition is counted when made by a thread that has opened an
// audit (RealtimeAudit). Forwarding goes to malloc/free and glibc's own entry points, so the
// hooks never recurse into themselves.

#include "RealtimeHooks.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace realtime_test
{
namespace
{
// Per thread, so concurrent threads never disturb each other's audit.
thread_local bool auditing = false;
thread_local long threadAllocations = 0;
thread_local long threadLocks = 0;
} // namespace

#if GRS_REALTIME_HOOKS_AVAILABLE
bool hooksAvailable() noexcept
{
    return true;
}
#else
bool hooksAvailable() noexcept
{
    return false;
}
#endif

void noteAllocation() noexcept
{
    if (auditing)
        ++threadAllocations;
}

void noteLock() noexcept
{
    if (auditing)
        ++threadLocks;
}

RealtimeAudit::RealtimeAudit() noexcept : allocationsAtStart(threadAllocations), locksAtStart(threadLocks)
{
    auditing = true;
}

RealtimeAudit::~RealtimeAudit()
{
    auditing = false;
}

long RealtimeAudit::allocations() const noexcept
{
    return threadAllocations - allocationsAtStart;
}
long RealtimeAudit::locks() const noexcept
{
    return threadLocks - locksAtStart;
}
} // namespace realtime_test

#if GRS_REALTIME_HOOKS_AVAILABLE

namespace
{
void* allocate(std::size_t size)
{
    realtime_test::noteAllocation();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    realtime_test::noteAllocation();
    const auto a = std::max<std::size_t>((std::size_t) alignment, sizeof(void*));
    void* p = nullptr;
    if (posix_memalign(&p, a, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

void release(void* p) noexcept
{
    if (p != nullptr)
        realtime_test::noteAllocation();
    std::free(p);
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}

// glibc keeps its internal entry points only as versioned compatibility symbols; bind to
// them by version so the forwarders never resolve back to the interposers below.
__asm__(".symver grs_real_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver grs_real_mutex_trylock, __pthread_mutex_trylock@GLIBC_2.2.5");
__asm__(".symver grs_real_rwlock_rdlock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__(".symver grs_real_rwlock_wrlock, __pthread_rwlock_wrlock@GLIBC_2.2.5");

extern "C"
{
    int grs_real_mutex_lock(pthread_mutex_t*);
    int grs_real_mutex_trylock(pthread_mutex_t*);
    int grs_real_rwlock_rdlock(pthread_rwlock_t*);
    int grs_real_rwlock_wrlock(pthread_rwlock_t*);

    int pthread_mutex_lock(pthread_mutex_t* m)
    {
        realtime_test::noteLock();
        return grs_real_mutex_lock(m);
    }

    int pthread_mutex_trylock(pthread_mutex_t* m)
    {
        realtime_test::noteLock();
        return grs_real_mutex_trylock(m);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* l)
    {
        realtime_test::noteLock();
        return grs_real_rwlock_rdlock(l);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* l)
    {
        realtime_test::noteLock();
        return grs_real_rwlock_wrlock(l);
    }
}

#endif
