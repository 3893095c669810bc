/*
 * Lays out a row of owned components in one pass that is repeated from scratch after an item,
 * style or size change. The pass sorts visible items into groups, gathers the groups into a left,
 * a centre and a right cluster, measures the clusters and then sets the bounds. Measuring and
 * placing do the same share arithmetic, so both must be given the same space for a cluster.
 * Placing also records the divider positions, which paint() draws later.
 */
#include "panels/HorizontalStrip.h"

#include "ui_core/WidgetPainting.h"

namespace ui_panels
{
namespace
{
// The width a non-flexible item is laid out with when its owner gave it none.
constexpr int kDefaultItemWidth = 100;
} // namespace

HorizontalStrip::HorizontalStrip()
{
    // This already runs updateLayout through resized(), which returns early as there are no items
    // yet.
    setSize(600, 40);
}

HorizontalStrip::~HorizontalStrip() = default;

void HorizontalStrip::addItem(std::unique_ptr<juce::Component> component, bool flexible, bool startsGroup,
                              ui_core::GroupAlignment alignment, bool joinPrevious)
{
    if (component == nullptr)
        return;
    // The child is added before the move, which leaves the pointer empty.
    addAndMakeVisible(*component);
    items.push_back({ std::move(component), flexible, startsGroup, alignment, joinPrevious });
    updateLayout();
}

void HorizontalStrip::setStyle(const ui_core::HorizontalStripStyle& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    updateLayout();
    repaint();
}

int HorizontalStrip::itemWidth(const Item& item) noexcept
{
    // The width is read back from the component on each pass. That is stable because a
    // non-flexible item is placed with this same width; a flexible item's width is not read.
    const int width = item.component->getWidth();
    return width == 0 ? kDefaultItemWidth : width;
}

void HorizontalStrip::addGroup(Cluster& cluster, const Group& group) const
{
    if (! cluster.isEmpty())
        cluster.gapWidth += style.gap;
    // Two groups of 2 and 3 unjoined items with a gap of 8 count (1 + 1 + 2) * 8 = 32. The flag of
    // a group's first item has no effect, here as in layoutCluster.
    for (size_t i = 1; i < group.items.size(); ++i)
        if (! group.items[i]->joinPrevious)
            cluster.gapWidth += style.gap;
    cluster.fixedWidth += group.fixedWidth;
    cluster.flexibleCount += group.flexibleCount;
    cluster.groups.push_back(&group);
}

int HorizontalStrip::neededWidth(const Cluster& cluster, int space) noexcept
{
    // The share is a whole number of pixels. In a space of 300 with 100 fixed, 16 of gaps and 3
    // flexible items, 184 is free, each item gets 61 and the result is 299. With nothing free they
    // get 0, and the result may exceed the space.
    const int free = space - cluster.fixedWidth - cluster.gapWidth;
    const int flexible = cluster.flexibleCount > 0 && free > 0 ? cluster.flexibleCount * (free / cluster.flexibleCount)
                                                               : 0;
    return cluster.fixedWidth + cluster.gapWidth + flexible;
}

void HorizontalStrip::layoutCluster(const Cluster& cluster, int x0, int space, int innerY, int innerH)
{
    const int free = space - cluster.fixedWidth - cluster.gapWidth;
    const int share = cluster.flexibleCount >= 1 && free > 0 ? free / cluster.flexibleCount : 0;
    int x = x0;
    for (size_t g = 0; g < cluster.groups.size(); ++g)
    {
        const auto& groupItems = cluster.groups[g]->items;
        for (size_t i = 0; i < groupItems.size(); ++i)
        {
            const auto& item = *groupItems[i];
            const int width = item.flexible ? share : itemWidth(item);
            item.component->setBounds(x, innerY, width, innerH);
            x += width;
            if (i + 1 < groupItems.size() && ! groupItems[i + 1]->joinPrevious)
                x += style.gap;
        }
        // The divider sits in the middle of the gap: a group ending at 100 with a gap of 8 puts it
        // at 104.
        x += style.gap;
        if (g + 1 < cluster.groups.size())
            dividerPositions.push_back((float) x - (float) style.gap * 0.5f);
    }
}

void HorizontalStrip::updateLayout()
{
    dividerPositions.clear();
    if (items.empty())
        return;

    const auto bounds = getLocalBounds();
    const int innerX = bounds.getX() + style.paddingX;
    const int innerW = juce::jmax(0, bounds.getWidth() - 2 * style.paddingX);
    const int innerRight = innerX + innerW;
    const int innerY = bounds.getY() + style.paddingY;
    const int innerH = juce::jmax(0, bounds.getHeight() - 2 * style.paddingY);

    // Groups of the visible items; an invisible item opens no group.
    std::vector<Group> groups;
    for (const auto& item : items)
    {
        if (! item.component->isVisible())
            continue;
        // The first visible item opens a group even without the flag, and it gives the group its
        // alignment. When a group's opening item is hidden, the items after it join the group
        // before.
        if (item.startsGroup || groups.empty())
        {
            groups.emplace_back();
            groups.back().alignment = item.alignment;
        }
        auto& group = groups.back();
        group.items.push_back(&item);
        if (item.flexible)
            ++group.flexibleCount;
        else
            group.fixedWidth += itemWidth(item);
    }
    if (groups.empty())
        return;

    // The clusters hold pointers into the groups vector, so it must be complete by now.
    Cluster left, centre, right;
    for (const auto& group : groups)
    {
        if (group.alignment == ui_core::GroupAlignment::Left)
            addGroup(left, group);
        else if (group.alignment == ui_core::GroupAlignment::Right)
            addGroup(right, group);
        else
            addGroup(centre, group);
    }

    // A side cluster is measured against the whole width, so a flexible item in it claims
    // everything. With 300 inside, such an item on the left and a fixed 50 on the right total 358
    // with the gap of 8; the single run below then gives the flexible one 242.
    const int wL = left.isEmpty() ? 0 : neededWidth(left, innerW);
    const int wR = right.isEmpty() ? 0 : neededWidth(right, innerW);
    const int centreStart = left.isEmpty() ? innerX : innerX + wL + style.gap;
    const int centreSpace = juce::jmax(0, innerRight - (right.isEmpty() ? 0 : wR + style.gap) - centreStart);
    const int wC = centre.isEmpty() ? 0 : neededWidth(centre, centreSpace);

    int nonEmpty = 0, total = 0;
    for (const auto* cluster : { &left, &centre, &right })
        if (! cluster->isEmpty())
            ++nonEmpty;
    total = wL + wC + wR + juce::jmax(0, nonEmpty - 1) * style.gap;

    const bool hasSide = ! left.isEmpty() || ! right.isEmpty();
    if (total > innerW && hasSide)
    {
        // Too wide side by side: every group in one centred run, in insertion order.
        Cluster all;
        for (const auto& group : groups)
            addGroup(all, group);
        const int wAll = neededWidth(all, innerW);
        layoutCluster(all, innerX + (innerW - wAll) / 2, innerW, innerY, innerH);
        return;
    }

    if (! left.isEmpty())
        layoutCluster(left, innerX, innerW, innerY, innerH);
    if (! centre.isEmpty())
    {
        // The centre is centred between the side clusters, not in the strip. If it is too wide,
        // the offset turns negative and it overhangs both ends.
        const int cx = centreStart + (centreSpace - wC) / 2;
        layoutCluster(centre, cx, centreSpace, innerY, innerH);
        if (hasSide)
        {
            // layoutCluster marks only the gaps inside one cluster, so the edges of the centre are
            // marked here.
            dividerPositions.push_back((float) cx - (float) style.gap * 0.5f);
            dividerPositions.push_back((float) (cx + wC) + (float) style.gap * 0.5f);
        }
    }
    if (! right.isEmpty())
        layoutCluster(right, innerRight - wR, innerW, innerY, innerH);
}

void HorizontalStrip::resized()
{
    updateLayout();
}

void HorizontalStrip::paint(juce::Graphics& g)
{
    const auto card = getLocalBounds().toFloat();
    ui_core::painting::paintShadowedCard(g, card, style.cornerRadius, style.shadowAlpha, style.shadowRadius,
                                         style.shadowOffsetY, style.background.withAlpha(style.backgroundAlpha),
                                         style.borderAlpha > 0.0f ? style.border.withAlpha(style.borderAlpha)
                                                                  : juce::Colours::transparentBlack,
                                         style.borderThickness);

    if (style.dividerAlpha > 0.0f && ! dividerPositions.empty())
    {
        // At 0.5 the line has shrunk to nothing; an inset of 0.2 in a height of 40 draws from 8 to
        // 32.
        const float inset = juce::jlimit(0.0f, 0.5f, style.dividerInset);
        const float top = card.getY() + inset * card.getHeight();
        const float bottom = card.getBottom() - inset * card.getHeight();
        g.setColour(style.divider.withAlpha(style.dividerAlpha));
        for (const float x : dividerPositions)
            g.drawLine(x, top, x, bottom, style.dividerThickness);
    }
}
} // namespace ui_panels
