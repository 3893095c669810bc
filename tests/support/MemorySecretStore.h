#pragma once

#include "services/community/SecretStore.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace grs_test
{
// A secret store in memory, in place of the desktop's: tests never touch a real keyring.
// The items are shared, so a test can look into them after the store went to its owner.
// Any thread (the community worker stores rotated tokens).
class MemorySecretStore final : public Service::SecretStore
{
public:
    struct Items
    {
        std::mutex lock;
        std::map<juce::String, juce::String> values;

        juce::String get(const juce::String& key)
        {
            const std::lock_guard<std::mutex> guard(lock);
            const auto it = values.find(key);
            return it != values.end() ? it->second : juce::String();
        }
        void set(const juce::String& key, const juce::String& value)
        {
            const std::lock_guard<std::mutex> guard(lock);
            values[key] = value;
        }

        // A keyring that answers late: while held, every retrieve waits until the test
        // releases it (no real sleeping). waitingRetrieves counts those waiting now.
        void holdRetrieves()
        {
            const std::lock_guard<std::mutex> guard(lock);
            held = true;
        }
        void releaseRetrieves()
        {
            {
                const std::lock_guard<std::mutex> guard(lock);
                held = false;
            }
            released.notify_all();
        }
        bool isHeld()
        {
            const std::lock_guard<std::mutex> guard(lock);
            return held;
        }
        int waitingRetrieves()
        {
            const std::lock_guard<std::mutex> guard(lock);
            return waiting;
        }

        bool held = false;
        int waiting = 0;
        std::condition_variable released;
    };

    explicit MemorySecretStore(std::shared_ptr<Items> shared) : items(std::move(shared)) {}

    bool store(const juce::String& key, const juce::String& value) override
    {
        items->set(key, value);
        return true;
    }

    std::optional<juce::String> retrieve(const juce::String& key) override
    {
        std::unique_lock<std::mutex> guard(items->lock);
        ++items->waiting;
        items->released.wait(guard, [this] { return ! items->held; });
        --items->waiting;
        const auto it = items->values.find(key);
        if (it == items->values.end())
            return std::nullopt;
        return it->second;
    }

    bool remove(const juce::String& key) override
    {
        const std::lock_guard<std::mutex> guard(items->lock);
        items->values.erase(key);
        return true;
    }

private:
    std::shared_ptr<Items> items;
};
} // namespace grs_test
