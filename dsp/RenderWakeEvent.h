#pragma once

#include <atomic>
#include <semaphore>

namespace dsp_core
{
// The renderer's wake-up: many signallers, one waiter, automatically reset by a wait.
// signal() is lock-free and allocation-free (an atomic flag and, on the first signal
// since the last wait, a futex-backed semaphore release), so the audio thread and host
// threads may call it; the framework's WaitableEvent takes a mutex and is not used here.
class RenderWakeEvent
{
public:
    void signal() noexcept
    {
        // Only the first signal since the last wait releases, so the count never exceeds one.
        if (! pending.exchange(true, std::memory_order_seq_cst))
            semaphore.release();
    }

    // Blocks until signalled. Whatever was published before a signal is visible after
    // the wait that it ends; a signal that arrives after the wait returns wakes the next.
    void wait() noexcept
    {
        semaphore.acquire();
        pending.store(false, std::memory_order_seq_cst);
    }

    // As wait(), giving up after the time-out; returns whether it was signalled.
    bool waitFor(int milliseconds) noexcept
    {
        if (! semaphore.try_acquire_for(std::chrono::milliseconds(milliseconds)))
            return false;
        pending.store(false, std::memory_order_seq_cst);
        return true;
    }

private:
    std::atomic<bool> pending { false };
    std::binary_semaphore semaphore { 0 };

    static_assert(std::atomic<bool>::is_always_lock_free);
};
} // namespace dsp_core
