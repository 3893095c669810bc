#pragma once

#include "editor_model/SubscriptionToken.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tfe
{
// Typed synchronous notifications on the message thread. emit() calls the subscribers in
// subscription order; subscribers may subscribe or unsubscribe (themselves or others)
// while called. A subscription made during an emit is first called by the next emit; one
// that ends during an emit is not called again, not even later in that emit, so a
// subscriber destroyed by an earlier callback is never reached.
template <typename E>
class EventEmitter
{
public:
    using Callback = std::function<void(const E&)>;

    // Shared with the emits in progress, so a callback that ends its own subscription
    // still finishes on a living function object.
    struct Subscriber
    {
        std::uint64_t id = 0;
        Callback callback;
        bool subscribed = true;
    };

    EventEmitter() = default;
    EventEmitter(const EventEmitter&) = delete;
    EventEmitter& operator=(const EventEmitter&) = delete;

    // An empty callback is refused: nothing is stored and the token is inactive.
    [[nodiscard]] SubscriptionToken subscribe(Callback callback)
    {
        if (! callback)
            return {};

        const auto id = nextId++;
        entries.push_back(std::make_shared<Subscriber>(Subscriber { id, std::move(callback) }));
        return SubscriptionToken([this, id] {
            const auto found = std::find_if(entries.begin(), entries.end(),
                                            [id](const auto& s) { return s->id == id; });
            if (found == entries.end())
                return;
            (*found)->subscribed = false;
            entries.erase(found);
        });
    }

    void emit(const E& event) const
    {
        if (entries.empty())
            return;

        // The list as it was when the emit began; each subscriber is asked again just
        // before its call whether it is still subscribed.
        const auto snapshot = entries;
        for (const auto& subscriber : snapshot)
            if (subscriber->subscribed)
                subscriber->callback(event);
    }

    std::size_t getNumSubscribers() const noexcept { return entries.size(); }

private:
    std::vector<std::shared_ptr<Subscriber>> entries;
    std::uint64_t nextId = 0;
};
} // namespace tfe
