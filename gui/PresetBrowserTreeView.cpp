/*
 * Shows the browser's folder tree as a flat list of fixed-height rows and turns presses into row
 * indices. rebuildRows flattens the directory nodes into one vector owned by the view; the
 * scrolled content reads it through a pointer and draws nothing until the first rebuild. Presses
 * go from the content through the view's callbacks to the owner, and the highlight does not move
 * until setSelectedRow is called.
 */
#include "gui/PresetBrowserTreeView.h"

#include "gui/BrowserStyles.h"
#include "ui_core/DesignTokens.h"

namespace Gui
{
namespace
{
constexpr int kRowHeight = PresetBrowserTreeView::kRowHeight;
constexpr int kCountWidth = 40;
} // namespace

juce::Rectangle<int> PresetBrowserTreeView::Content::labelBounds(int row) const
{
    if (rows == nullptr || row < 0 || row >= (int) rows->size())
        return {};
    const auto& space = DesignTokens::Semantic::space();
    const int available = juce::jmax(0, getWidth() - 2 * space.xs);
    // The indent, and the gutter below, are capped at the room left, so textWidth cannot go below
    // zero however deep the row is.
    const int indent = juce::jmin(space.md * (*rows)[(size_t) row].depth, available);
    const int rest = available - indent;
    const int textWidth = rest - juce::jmin(space.gutter, rest);
    return { space.xs + indent, kRowHeight * row, textWidth - kCountWidth, kRowHeight };
}

// The indent cancels out in the label's right edge, so counts line up at any depth that fits the
// width.
juce::Rectangle<int> PresetBrowserTreeView::Content::countBounds(int row) const
{
    const auto label = labelBounds(row);
    return { label.getRight(), label.getY(), kCountWidth, kRowHeight };
}

void PresetBrowserTreeView::Content::paint(juce::Graphics& g)
{
    if (rows == nullptr)
        return;

    const auto& c = DesignTokens::Semantic::color();
    g.setFont(BrowserStyle::bodySmallFont());
    for (size_t j = 0; j < rows->size(); ++j)
    {
        const auto& row = (*rows)[j];
        const bool selected = (int) j == selectedRow;
        if (selected)
        {
            g.setColour(c.textPrimary.withAlpha(DesignTokens::Semantic::opacity().faint));
            g.fillRect(0, kRowHeight * (int) j, getWidth(), kRowHeight);
        }

        // The online row keeps the accent colour even when selected, and its count of -1 is not
        // drawn.
        g.setColour(row.online ? c.accent : selected ? c.textPrimary : c.textPrimary.withAlpha((juce::uint8) 0xBF));
        g.drawText(row.label, labelBounds((int) j), juce::Justification::centredLeft, true);
        if (! row.online)
        {
            g.setColour(c.textPrimary.withAlpha(0.45f));
            g.drawText(juce::String(row.count), countBounds((int) j), juce::Justification::centredRight, true);
        }
    }
}

void PresetBrowserTreeView::Content::mouseDown(const juce::MouseEvent& event)
{
    // Division truncates towards zero, so a y of -5 would otherwise count as row 0; a y of 60
    // gives row 2.
    if (rows == nullptr || event.y < 0)
        return;
    const int row = event.y / kRowHeight;
    if (row >= (int) rows->size())
        return;
    const auto& callback = event.mods.isPopupMenu() ? onRowRightClicked : onRowClicked;
    if (callback)
        callback(row);
}

//==============================================================================
PresetBrowserTreeView::PresetBrowserTreeView()
{
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false);
    viewport.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId,
                                              DesignTokens::Semantic::color().borderStrong);
    addAndMakeVisible(viewport);

    content.onRowClicked = [this](int row) {
        if (onRowClicked)
            onRowClicked(row);
    };
    content.onRowRightClicked = [this](int row) {
        if (onRowRightClicked)
            onRowRightClicked(row);
    };
}

PresetBrowserTreeView::~PresetBrowserTreeView()
{
    // The content is declared after the viewport and destroyed before it, so it is detached first.
    viewport.setViewedComponent(nullptr, false);
}

void PresetBrowserTreeView::rebuildRows(const std::vector<const Service::DirectoryNode*>& roots, int localCount)
{
    rows.clear();
    rows.push_back({ "Search Online", {}, Service::PresetType::Any, -1, 0, true });
    rows.push_back({ "Local", {}, Service::PresetType::Any, localCount, 0, false });
    // The roots get no row of their own; their children start at depth 1, below "Local".
    for (const auto* root : roots)
        if (root != nullptr)
            for (const auto& child : root->children)
                flattenNode(child, 0);

    content.rows = &rows;
    sizeContent();
    content.repaint();
}

// A node is added before its children, so each folder is followed directly by its whole subtree.
void PresetBrowserTreeView::flattenNode(const Service::DirectoryNode& node, int depth)
{
    rows.push_back({ node.name, node.path, node.type, node.count, depth + 1, false });
    for (const auto& child : node.children)
        flattenNode(child, depth + 1);
}

void PresetBrowserTreeView::setSelectedRow(int row)
{
    selectedRow = row;
    content.selectedRow = row;
    content.repaint();
}

void PresetBrowserTreeView::sizeContent()
{
    const int count = content.rows != nullptr ? (int) content.rows->size() : 0;
    // Leaving out the scroll bar's thickness keeps the rows clear of it.
    content.setSize(viewport.getWidth() - viewport.getScrollBarThickness(), juce::jmax(kRowHeight, kRowHeight * count));
}

void PresetBrowserTreeView::resized()
{
    viewport.setBounds(getLocalBounds());
    sizeContent();
}
} // namespace Gui
