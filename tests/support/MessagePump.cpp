#include "MessagePump.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace grs_test
{
void pumpMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

bool pumpPostedCalls(int timeoutMilliseconds)
{
    // The queue runs in order: this call's turn comes after every call posted before it. It
    // may run after a time-out, so it holds its flag itself.
    auto reached = std::make_shared<std::atomic<bool>>(false);
    if (! juce::MessageManager::callAsync([reached] { reached->store(true); }))
        return false;
    return pumpUntil([&] { return reached->load(); }, timeoutMilliseconds);
}
} // namespace grs_test
