#pragma once

#include "gui/TagCheckboxSource.h"
#include "ui_core/TextEditor.h"

#include "gui/HoverComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Gui
{
// A floating list of tag checkboxes in titled sections under a search field. It exists as
// long as its button and is a child of the button's parent only while open.
class PresetBrowserFilterDropdown : public juce::Component
{
public:
    static constexpr int kRowHeight = 26;

    class Content : public juce::Component
    {
    public:
        struct Row
        {
            juce::String text;
            bool isHeader = false;
        };

        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseMove(const juce::MouseEvent& event) override;
        void mouseExit(const juce::MouseEvent& event) override;

        const std::vector<Row>& getRows() const noexcept { return rows; }

    private:
        friend class PresetBrowserFilterDropdown;

        const TagCheckboxSource* source = nullptr;
        juce::Point<int> lastMouse { -1, -1 };
        std::vector<Row> rows;
    };

    explicit PresetBrowserFilterDropdown(TagCheckboxSource source);
    ~PresetBrowserFilterDropdown() override;

    void rebuild();
    // Empties the filter and the search field without notification.
    void clearFilter();

    void resized() override;
    void paint(juce::Graphics& g) override;

    std::function<void()> onChanged, onCloseRequested;

    ui_core::TextEditor& getSearchField() noexcept { return searchField; }
    Content& getContent() noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

private:
    void sizeContent();

    TagCheckboxSource source;
    juce::String filterText;
    ui_core::TextEditor searchField { "tagSearch" };
    juce::Viewport viewport;
    Content content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowserFilterDropdown)
};

// A small button showing its label and the number of active tags; a press opens or closes
// the dropdown below it, right edges aligned.
class PresetBrowserFilterButton : public HoverComponent, public juce::SettableTooltipClient
{
public:
    static constexpr int kDropdownMinHeight = 80;
    static constexpr int kDropdownMaxHeight = 300;
    static constexpr int kDropdownWidth = 136;

    PresetBrowserFilterButton(juce::String label, TagCheckboxSource source);
    ~PresetBrowserFilterButton() override;

    void toggleDropdown();
    void closeDropdown();
    // Rebuilds and re-places an open dropdown, e.g. after the results changed.
    void repositionDropdown();
    bool isDropdownOpen() const noexcept { return dropdownOpen; }
    // The label, with the number of active tags in brackets when there are any.
    juce::String getCaption() const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;

    std::function<void()> onChanged;

    PresetBrowserFilterDropdown& getDropdown() noexcept { return *dropdown; }

private:
    void placeDropdown();

    TagCheckboxSource source;
    juce::String label;
    std::unique_ptr<PresetBrowserFilterDropdown> dropdown;
    bool dropdownOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowserFilterButton)
};
} // namespace Gui
