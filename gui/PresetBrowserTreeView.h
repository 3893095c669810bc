#pragma once

#include "services/preset_library/DirectoryNode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace Gui
{
// The browser's source column: "Search Online", "Local" with its count, and the local
// folder tree flattened into indented 28 px rows, always expanded. It reports clicks by
// row index; the owner decides what a row means and which row is selected.
class PresetBrowserTreeView : public juce::Component
{
public:
    struct FlatRow
    {
        juce::String label;
        juce::String path;
        Service::PresetType type = Service::PresetType::Any;
        int count = 0;
        int depth = 0;
        bool online = false;
    };

    static constexpr int kRowHeight = 28;

    class Content : public juce::Component
    {
    public:
        std::function<void(int)> onRowClicked, onRowRightClicked;

        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& event) override;

        // Where a row's label and count are drawn: indented by its depth, never past the width.
        juce::Rectangle<int> labelBounds(int row) const;
        juce::Rectangle<int> countBounds(int row) const;

    private:
        friend class PresetBrowserTreeView;

        const std::vector<FlatRow>* rows = nullptr;
        int selectedRow = 0;
    };

    PresetBrowserTreeView();
    ~PresetBrowserTreeView() override;

    // Replaces the rows: the two fixed rows, then every folder below the roots.
    void rebuildRows(const std::vector<const Service::DirectoryNode*>& roots, int localCount);
    void setSelectedRow(int row);
    int getSelectedRow() const noexcept { return selectedRow; }
    const std::vector<FlatRow>& getRows() const noexcept { return rows; }

    void resized() override;

    std::function<void(int)> onRowClicked, onRowRightClicked;

    Content& getContent() noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

private:
    void flattenNode(const Service::DirectoryNode& node, int depth);
    void sizeContent();

    std::vector<FlatRow> rows;
    juce::Viewport viewport;
    Content content;
    int selectedRow = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowserTreeView)
};
} // namespace Gui
