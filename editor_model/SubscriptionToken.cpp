#include "editor_model/SubscriptionToken.h"

#include <utility>

namespace tfe
{
SubscriptionToken::SubscriptionToken(std::function<void()> unsubscribeAction) noexcept
    : unsubscribe(std::move(unsubscribeAction))
{
}

SubscriptionToken::SubscriptionToken(SubscriptionToken&& other) noexcept
    : unsubscribe(std::exchange(other.unsubscribe, nullptr))
{
}

SubscriptionToken& SubscriptionToken::operator=(SubscriptionToken&& other) noexcept
{
    if (this != &other)
    {
        reset();
        unsubscribe = std::exchange(other.unsubscribe, nullptr);
    }
    return *this;
}

SubscriptionToken::~SubscriptionToken()
{
    reset();
}

void SubscriptionToken::reset() noexcept
{
    // Take the action out first so a re-entrant reset from inside it finds nothing to run.
    if (auto action = std::exchange(unsubscribe, nullptr))
        action();
}
} // namespace tfe
