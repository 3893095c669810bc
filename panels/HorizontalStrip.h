#pragma once

#include "ui_core/HorizontalStripStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ui_panels
{
// A one-row layout container: the owner adds components one at a time, each with its
// layout flags, and the strip places them in a single row. Items form groups anchored to
// the left edge, the centre or the right edge; flexible items share the free width; thin
// dividers may be drawn between groups. The strip paints its own card and handles no
// events. When the anchored clusters do not fit side by side, every group is laid out in
// one centred run instead, overhanging both edges alike rather than hiding anything.
// Message thread only.
class HorizontalStrip : public juce::Component
{
public:
    HorizontalStrip();
    ~HorizontalStrip() override;

    // Takes ownership of the component, adds it as a visible child and lays out again.
    // A non-flexible item keeps the width its owner gave it; a width of 0 is laid out as
    // 100 pixels.
    void addItem(std::unique_ptr<juce::Component> component, bool flexible, bool startsGroup,
                 ui_core::GroupAlignment alignment, bool joinPrevious);

    // Nothing happens for a style equal to the current one; otherwise lays out and repaints.
    void setStyle(const ui_core::HorizontalStripStyle& newStyle);
    const ui_core::HorizontalStripStyle& getStyle() const noexcept { return style; }

    // Places every visible item. An owner that shows, hides or resizes an item calls it.
    void updateLayout();

    // The x positions (strip coordinates) of the dividers of the last layout pass, in no
    // particular order.
    const std::vector<float>& getDividerPositions() const noexcept { return dividerPositions; }

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    struct Item
    {
        std::unique_ptr<juce::Component> component;
        bool flexible = false;
        bool startsGroup = false;
        ui_core::GroupAlignment alignment = ui_core::GroupAlignment::Center;
        bool joinPrevious = false;
    };

    // Working records of one layout pass.
    struct Group
    {
        std::vector<const Item*> items;
        int fixedWidth = 0;
        int flexibleCount = 0;
        ui_core::GroupAlignment alignment = ui_core::GroupAlignment::Center;
    };

    struct Cluster
    {
        std::vector<const Group*> groups;
        int fixedWidth = 0;
        int flexibleCount = 0;
        int gapWidth = 0;

        bool isEmpty() const noexcept { return groups.empty(); }
    };

    static int itemWidth(const Item& item) noexcept;
    void addGroup(Cluster& cluster, const Group& group) const;
    static int neededWidth(const Cluster& cluster, int space) noexcept;
    void layoutCluster(const Cluster& cluster, int x0, int space, int innerY, int innerH);

    ui_core::HorizontalStripStyle style;
    std::vector<Item> items;
    std::vector<float> dividerPositions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HorizontalStrip)
};
} // namespace ui_panels
