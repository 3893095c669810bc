#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Service
{
/** A key-value store for secrets. */
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    /** True when the value was stored. */
    virtual bool store(const juce::String& key, const juce::String& value) = 0;
    /** The value, or nothing when there is none or the store failed. */
    virtual std::optional<juce::String> retrieve(const juce::String& key) = 0;
    /** True when an item was removed or no error occurred. */
    virtual bool remove(const juce::String& key) = 0;
};
} // namespace Service
