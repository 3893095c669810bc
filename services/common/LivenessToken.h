#pragma once

#include <memory>
#include <utility>

namespace Service
{
/** Lets a message that was queued for an object find out whether that object still
    exists when the message arrives. The owner holds the token as a member; a callback
    wrapped with bind does nothing once the owner (and so the token) is gone.

    The check runs where the wrapped callback is called (the message thread for every
    community result); the owner is destroyed on that same thread, so no result can
    race with the destruction. Copying a wrapped callback is safe on any thread. */
class LivenessToken
{
public:
    LivenessToken() = default;
    // A copied owner is another object: it gets its own token.
    LivenessToken(const LivenessToken&) : LivenessToken() {}
    LivenessToken& operator=(const LivenessToken&) { return *this; }

    /** A watcher that expires with the owner. */
    std::weak_ptr<const char> watch() const { return token; }

    /** The callable, called with its arguments only while the owner lives. */
    template <typename Fn>
    auto bind(Fn fn) const
    {
        return [watcher = watch(), fn = std::move(fn)](auto&&... args) mutable {
            if (! watcher.expired())
                fn(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<const char> token = std::make_shared<const char>('\0');
};
} // namespace Service
