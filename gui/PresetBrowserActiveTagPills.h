#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace Service
{
class PresetBrowserController;
}

namespace Gui
{
// The query's active tags as removable pills, then a "Clear all" link; hidden while no tag
// is active. A click on a pill removes its tag; "Clear all" clears every filter.
class PresetBrowserActiveTagPills : public juce::Component
{
public:
    struct Pill
    {
        juce::String tag;
        juce::Rectangle<int> bounds;
    };

    explicit PresetBrowserActiveTagPills(Service::PresetBrowserController& controller);

    void rebuildPills();

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;

    std::function<void()> onChanged;

    const std::vector<Pill>& getPills() const noexcept { return pills; }
    juce::Rectangle<int> getClearAllBounds() const noexcept { return clearAllBounds; }

private:
    Service::PresetBrowserController* controller;
    std::vector<Pill> pills;
    juce::Rectangle<int> clearAllBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowserActiveTagPills)
};
} // namespace Gui
