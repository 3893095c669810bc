#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** One catalog row as the community service describes it. */
struct CommunityPreset
{
    /** The row's stable key on the server. */
    juce::String slug;
    juce::String title;
    juce::String description;
    juce::StringArray tags;
    juce::String author;
    /** "curve" for a single curve, "preset" for a whole-plug-in preset. */
    juce::String type;
    juce::int64 fileSize = 0;
    int downloadCount = 0;
    /** ISO 8601 times as the server writes them. */
    juce::String createdAt;
    juce::String updatedAt;
    /** Any value other than "active" removes the row from the mirror. */
    juce::String status { "active" };
};
} // namespace Service
