#pragma once

#include <array>
#include <cstddef>
#include <string>

// Counts heap allocations and mutex locks made by one watched thread. The test program
// replaces the global allocation functions and interposes pthread_mutex_lock for the whole
// process, the loaded plug-in module included; only calls from the thread inside begin()
// and end() are counted. One watch records at a time.
namespace grs_host_test
{
class RealtimeWatch
{
public:
    static constexpr int kMaxRecorded = 256;

    // Starts recording on the calling thread.
    void begin() noexcept;
    // Stops recording and keeps what was seen in this watch.
    void end() noexcept;

    long allocations() const noexcept { return allocationCount; }
    long locks() const noexcept { return lockCount; }

    // Distinct call sites of the allocations, distinct mutexes locked (at most kMaxRecorded each).
    int numAllocationSites() const noexcept { return numSites; }
    const void* allocationSite(int index) const noexcept { return sites[(size_t) index]; }
    int numLockAddresses() const noexcept { return numMutexes; }
    const void* lockAddress(int index) const noexcept { return mutexes[(size_t) index]; }

    // How many of the distinct allocation sites lie in a loaded file whose path contains
    // the fragment.
    int allocationSitesIn(const char* fileFragment) const;

    // Whether every allocation site and every mutex of this watch was also seen by `other`.
    bool onlyUsesWhatWasSeenBy(const RealtimeWatch& other) const noexcept;

    // Where the allocation sites are ("file +offset" per line), for failure messages.
    std::string describeAllocationSites() const;

private:
    long allocationCount = 0;
    long lockCount = 0;
    int numSites = 0;
    int numMutexes = 0;
    std::array<const void*, kMaxRecorded> sites {};
    std::array<const void*, kMaxRecorded> mutexes {};
};
} // namespace grs_host_test
