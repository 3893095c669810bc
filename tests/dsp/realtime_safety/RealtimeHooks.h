#pragma once

// The hooks replace the global allocator and interpose the pthread lock functions. The
// sanitizers bring their own allocator and lock interceptors, so under them the hooks are
// compiled out and the tests skip.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GRS_REALTIME_HOOKS_AVAILABLE 0
#else
#define GRS_REALTIME_HOOKS_AVAILABLE 1
#endif

namespace realtime_test
{
bool hooksAvailable() noexcept;

void noteAllocation() noexcept;
void noteLock() noexcept;

// Counts allocations (each new and each delete) and lock acquisitions made by the calling
// thread while the object lives; read it on that thread.
class RealtimeAudit
{
public:
    RealtimeAudit() noexcept;
    ~RealtimeAudit();
    RealtimeAudit(const RealtimeAudit&) = delete;
    RealtimeAudit& operator=(const RealtimeAudit&) = delete;

    long allocations() const noexcept;
    long locks() const noexcept;

private:
    long allocationsAtStart;
    long locksAtStart;
};
} // namespace realtime_test
