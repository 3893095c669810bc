#pragma once

#include "ui_core/TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Gui
{
// The browser's right-click menu: a transparent overlay over the whole window with one
// column of item buttons at the mouse position. A click on an item runs its action and
// closes the menu; a click anywhere else closes it without an action. Once added to the
// window it owns itself: closing removes it at once and deletes it from a posted call,
// so an item's own click handler may end the menu. Message thread only.
class ContextMenuOverlay : public juce::Component, private juce::ComponentListener
{
public:
    struct Item
    {
        juce::String label;
        std::function<void()> action; // required
    };

    static constexpr int kItemWidth = 180;
    static constexpr int kItemHeight = 28;

    // `anchor` is in screen coordinates.
    ContextMenuOverlay(std::vector<Item> items, juce::Point<int> anchor);
    ~ContextMenuOverlay() override;

    // Adds a menu over the top-level component of `creator`'s window; nothing for no items.
    static ContextMenuOverlay* open(juce::Component& creator, std::vector<Item> items, juce::Point<int> anchor);

    void parentHierarchyChanged() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    // Removes the menu from its parent now and deletes it from a posted call. Once only.
    void close();

    juce::Component& getMenuColumn() noexcept { return *menuColumn; }
    int getNumItems() const noexcept { return (int) itemButtons.size(); }
    ui_core::TextButton& getItemButton(int index) { return *itemButtons[(size_t) index]; }

private:
    void componentBeingDeleted(juce::Component& component) override;
    void watchParent(juce::Component* parent);

    std::unique_ptr<juce::Component> menuColumn;
    std::vector<std::unique_ptr<ui_core::TextButton>> itemButtons;
    juce::Point<int> anchor;
    int menuWidth = kItemWidth;
    int menuHeight = 0;
    juce::Colour backgroundColour;
    juce::Colour borderColour;
    float cornerRadius = 0.0f;
    juce::Component* watchedParent = nullptr;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ContextMenuOverlay)
};
} // namespace Gui
