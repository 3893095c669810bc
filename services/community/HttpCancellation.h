#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace Service
{
/** Lets one thread abort the web streams that another thread has open. Once cancelled
    it stays cancelled: a stream opened afterwards is cancelled before it connects. */
class HttpCancellation
{
public:
    HttpCancellation() = default;
    HttpCancellation(const HttpCancellation&) = delete;
    HttpCancellation& operator=(const HttpCancellation&) = delete;

    /** Thread-safe: cancels every registered stream and all later ones. */
    void cancel();
    bool isCancelled() const { return cancelled.load(); }

    /** Keeps a stream registered while it is open; destroy it before the stream. */
    class Registration
    {
    public:
        Registration(HttpCancellation& owner, juce::WebInputStream& stream);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        HttpCancellation& owner;
        juce::WebInputStream& stream;
    };

private:
    mutable std::mutex mutex;
    std::atomic<bool> cancelled { false };
    std::vector<juce::WebInputStream*> openStreams;
};
} // namespace Service
