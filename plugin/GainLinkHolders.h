#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// The threads that are setting a gain on behalf of the gain link, or restoring both gains,
// right now. The notifications their own writes cause come back on the same thread and must
// not be linked again, while a gain moved on another thread at that moment (host automation
// during an editor drag) still is. Lock-free and allocation-free, so the audio thread may
// hold: a holder claims a free slot by compare-and-swap.
class GainLinkHolders
{
public:
    class ScopedHold
    {
    public:
        explicit ScopedHold(GainLinkHolders& holders) noexcept
        {
            const auto self = juce::Thread::getCurrentThreadId();
            if (holders.isHeldByCallingThread())
                return; // nested: the outer hold releases
            for (auto& candidate : holders.slots)
            {
                juce::Thread::ThreadID expected = nullptr;
                if (candidate.compare_exchange_strong(expected, self, std::memory_order_acq_rel))
                {
                    slot = &candidate;
                    return;
                }
            }
            // More holders than slots: this write is not told apart, and the link's echo rule
            // takes the notification it causes for the echo.
        }

        ~ScopedHold()
        {
            if (slot != nullptr)
                slot->store(nullptr, std::memory_order_release);
        }

        ScopedHold(const ScopedHold&) = delete;
        ScopedHold& operator=(const ScopedHold&) = delete;

    private:
        std::atomic<juce::Thread::ThreadID>* slot = nullptr;
    };

    bool isHeldByCallingThread() const noexcept
    {
        const auto self = juce::Thread::getCurrentThreadId();
        for (const auto& candidate : slots)
            if (candidate.load(std::memory_order_acquire) == self)
                return true;
        return false;
    }

private:
    static constexpr int kSlots = 4;
    std::array<std::atomic<juce::Thread::ThreadID>, kSlots> slots {};

    static_assert(std::atomic<juce::Thread::ThreadID>::is_always_lock_free);
};
