#pragma once

#include <functional>

namespace tfe
{
// Owns one subscription of an EventEmitter: the subscription ends when the token is
// destroyed, overwritten by move assignment, or reset. Tokens move, they never copy.
// A token must be released while the emitter it came from still exists.
class SubscriptionToken
{
public:
    SubscriptionToken() = default;
    explicit SubscriptionToken(std::function<void()> unsubscribeAction) noexcept;
    SubscriptionToken(SubscriptionToken&& other) noexcept;
    SubscriptionToken& operator=(SubscriptionToken&& other) noexcept;
    ~SubscriptionToken();

    SubscriptionToken(const SubscriptionToken&) = delete;
    SubscriptionToken& operator=(const SubscriptionToken&) = delete;

    // Ends the subscription now; the token becomes inactive.
    void reset() noexcept;

    bool isActive() const noexcept { return static_cast<bool>(unsubscribe); }

private:
    std::function<void()> unsubscribe;
};
} // namespace tfe
