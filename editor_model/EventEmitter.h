#pragma once

#include "editor_model/SubscriptionToken.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tfe
{
// Typed synchronous notifications on the message thread. emit() calls every subscriber
// that was subscribed when it began, in subscription order; it works on a copy of the
// list, so subscribers may subscribe or unsubscribe (themselves or others) while called.
template <typename E>
class EventEmitter
{
public:
    using Callback = std::function<void(const E&)>;

    struct Entry
    {
        std::uint64_t id = 0;
        Callback callback;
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
        entries.push_back({ id, std::move(callback) });
        return SubscriptionToken([this, id] {
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [id](const Entry& e) { return e.id == id; }),
                          entries.end());
        });
    }

    void emit(const E& event) const
    {
        if (entries.empty())
            return;

        const auto copy = entries;
        for (const auto& entry : copy)
            entry.callback(event);
    }

    std::size_t getNumSubscribers() const noexcept { return entries.size(); }

private:
    std::vector<Entry> entries;
    std::uint64_t nextId = 0;
};
} // namespace tfe
