#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace dsp_core::audio_pipeline
{
// An object the message thread lends to the audio side for as long as it wants: a buffer
// that only an open editor reads. The message thread allocates it and publishes it; the
// audio side takes it inside a Use and skips its work while none is attached, so the audio
// thread never allocates, frees, locks or waits for it.
//
// Detaching withdraws the object first and then waits, on the message thread, until no Use
// that could have seen it is still running. A Use spans one short write, so the wait is
// bounded by it. The counter and the pointer are sequentially consistent: a Use that finds
// the object has raised the counter before the detaching thread reads it.
template <typename T>
class RealtimeAttachment
{
public:
    RealtimeAttachment() = default;
    ~RealtimeAttachment() { detach(); }

    RealtimeAttachment(const RealtimeAttachment&) = delete;
    RealtimeAttachment& operator=(const RealtimeAttachment&) = delete;

    // Message thread. Replaces (and frees) an object attached before.
    void attach(std::unique_ptr<T> object)
    {
        detach();
        owned = std::move(object);
        published.store(owned.get(), std::memory_order_seq_cst);
    }

    // Message thread. The object, handed back once the audio side no longer uses it.
    std::unique_ptr<T> detach()
    {
        published.store(nullptr, std::memory_order_seq_cst);
        while (usesInProgress.load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
        return std::move(owned);
    }

    // Message thread: the attached object, or nullptr.
    T* get() const noexcept { return owned.get(); }

    // The audio side (the audio thread, or the thread preparing while processing is
    // stopped): the attached object for the life of this Use, or nullptr.
    class Use
    {
    public:
        explicit Use(RealtimeAttachment& a) noexcept : attachment(a)
        {
            attachment.usesInProgress.fetch_add(1, std::memory_order_seq_cst);
            object = attachment.published.load(std::memory_order_seq_cst);
        }
        ~Use() { attachment.usesInProgress.fetch_sub(1, std::memory_order_release); }

        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        T* get() const noexcept { return object; }
        T* operator->() const noexcept { return object; }
        explicit operator bool() const noexcept { return object != nullptr; }

    private:
        RealtimeAttachment& attachment;
        T* object = nullptr;
    };

private:
    std::atomic<T*> published { nullptr };
    std::atomic<int> usesInProgress { 0 };
    std::unique_ptr<T> owned;

    static_assert(std::atomic<T*>::is_always_lock_free);
    static_assert(std::atomic<int>::is_always_lock_free);
};
} // namespace dsp_core::audio_pipeline
