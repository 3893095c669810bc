#pragma once

#include "services/common/PresetType.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace Service
{
class PresetBrowserController;
}

namespace Gui
{
// Where a tag picker's tags come from and where a toggle goes: the browser's filter (through
// its controller) or the tag list of one preset being edited.
struct TagCheckboxSource
{
    struct Section
    {
        juce::String title; // may be empty
        juce::StringArray tags;
    };

    std::function<std::vector<Section>()> sections;
    std::function<bool(const juce::String&)> isChecked;
    std::function<void(const juce::String&)> toggle;
    std::function<int()> activeCount;
};

// The tags of the local rows that the controller's query matches without its tag filter,
// most frequent first, in "Type & Config" and "Sound Character"; toggling filters the results.
TagCheckboxSource makeControllerFilterSource(Service::PresetBrowserController& controller);

// The offer for the preset kind (read at each call); toggling edits `tags` (case-sensitive).
// Both references must outlive the source.
TagCheckboxSource makeLocalEditSource(juce::StringArray& tags, const Service::PresetType& type);
} // namespace Gui
