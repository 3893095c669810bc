#pragma once

#include "plugin/OverflowMode.h"

#include <atomic>

// The plug-in settings that are saved with the state but are no host parameters.
// The message thread writes them and the audio thread reads them once per block, so each
// field is atomic; a change takes effect at the next block.
struct PluginSettings
{
    static constexpr int kMaxOversamplingIndex = 4;

    std::atomic<int> oversamplingIndex { 0 }; // factor 2^index: 1x .. 16x
    std::atomic<bool> dcBlocking { true };
    std::atomic<OverflowMode> overflowMode { OverflowMode::Hard };
    std::atomic<bool> gainLink { false };
    std::atomic<bool> hysteresis { false };
    std::atomic<bool> autoNormalize { false };

    static_assert(std::atomic<int>::is_always_lock_free);
    static_assert(std::atomic<bool>::is_always_lock_free);
    static_assert(std::atomic<OverflowMode>::is_always_lock_free);

    PluginSettings() = default;
    PluginSettings(const PluginSettings& other) noexcept { *this = other; }

    PluginSettings& operator=(const PluginSettings& other) noexcept
    {
        oversamplingIndex.store(other.oversamplingIndex.load());
        dcBlocking.store(other.dcBlocking.load());
        overflowMode.store(other.overflowMode.load());
        gainLink.store(other.gainLink.load());
        hysteresis.store(other.hysteresis.load());
        autoNormalize.store(other.autoNormalize.load());
        return *this;
    }

    // Stores the index clamped to 0..4.
    void setOversamplingIndex(int index) noexcept
    {
        oversamplingIndex.store(index < 0 ? 0 : (index > kMaxOversamplingIndex ? kMaxOversamplingIndex : index));
    }

    int getOversamplingFactor() const noexcept { return 1 << oversamplingIndex.load(); }
};
