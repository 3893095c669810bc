/*
 * Shows the preset results as rows of equal height and turns mouse input into callbacks that carry
 * a row index. Content holds pointers to the controller's result vector and to the icons the view
 * owns, so refresh() has to follow a change of the results, and refreshStyles() rebuilds the icons
 * and hands over the new pointers. The view forwards Content's callbacks to its own public ones.
 * When a search comes up empty or the connection is offline, it also shows buttons for switching
 * the source or retrying.
 */
#include "gui/PresetBrowserListView.h"

#include "gui/BrowserStyles.h"
#include "services/preset_library/PresetMetadataService.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"
#include "ui_core/WidgetFactories.h"

#include <IconData.h>

#include <cmath>

namespace Gui
{
namespace
{
using SyncState = Service::CommunityCatalogStore::SyncState;
using Source = Service::PresetBrowserController::QuerySource;

constexpr int kRowHeight = PresetBrowserListView::kRowHeight;
constexpr int kIconSize = 16;
constexpr int kSlotWidth = 28;
constexpr int kBandX = 10;
constexpr int kEmptyButtonWidth = 240;
constexpr int kEmptyButtonHeight = 28;

// The drawing of an SVG text with its two artwork colours replaced by the tint; none when
// the text does not parse.
std::unique_ptr<juce::Drawable> createTintedDrawable(const char* svgText, juce::Colour colour)
{
    const auto xml = juce::parseXML(juce::String::fromUTF8(svgText));
    if (xml == nullptr)
        return {};
    auto drawable = juce::Drawable::createFromSVG(*xml);
    if (drawable == nullptr)
        return {};
    drawable->replaceColour(juce::Colour(0xff607d8b), colour);
    drawable->replaceColour(juce::Colours::black, colour);
    return drawable;
}

// The slot [W - 38 - 28k, W - 10 - 28k) of the k-th icon from the right.
bool inSlot(int x, int width, int slot)
{
    // For a width of 300, slot 0 covers x from 262 to 289 and slot 1 from 234 to 261. The right
    // edge is excluded, so neighbouring slots never overlap.
    const int right = width - 10 - kSlotWidth * slot;
    return x >= right - kSlotWidth && x < right;
}

bool canPublish(const Service::BrowserItem& item)
{
    return ! item.isFactory
           && (item.presetType == Service::PresetType::WholePreset || item.presetType == Service::PresetType::Curve);
}
} // namespace

//==============================================================================
int PresetBrowserListView::Content::rowAt(int y) const
{
    // Without the test for negative y, integer division towards zero would map a position just
    // above the list to row 0.
    if (rows == nullptr || y < 0)
        return -1;
    const int row = y / kRowHeight;
    return row < (int) rows->size() ? row : -1;
}

bool PresetBrowserListView::Content::isSelected(int row) const
{
    return controller != nullptr && row == controller->selectedIndex;
}

// Mirrors the slot order of layoutRow(): online rows offer the download icon whether selected or
// not, local rows have icons only while selected. A change to the order or the conditions must be
// made in both. The whole 28-pixel slot counts as a hit, not just the 16-pixel drawing.
PresetBrowserListView::RowIcon PresetBrowserListView::Content::iconAt(int row, int x) const
{
    if (rows == nullptr || controller == nullptr || row < 0 || row >= (int) rows->size())
        return RowIcon::None;
    const auto& item = (*rows)[(size_t) row];
    const int width = getWidth();
    if (item.isOnline)
        return inSlot(x, width, 0) ? RowIcon::Download : RowIcon::None;
    if (! isSelected(row))
        return RowIcon::None;
    if (inSlot(x, width, 0))
        return RowIcon::Trash;
    if (inSlot(x, width, 1))
        return RowIcon::Edit;
    if (inSlot(x, width, 2) && canPublish(item))
        return RowIcon::Publish;
    return RowIcon::None;
}

juce::String PresetBrowserListView::Content::getEmptyText() const
{
    if (controller != nullptr && controller->querySource == Source::Online)
    {
        if (syncState == SyncState::Offline)
            return "Can't connect right now";
        if (syncState == SyncState::Syncing)
            return "Connecting...";
    }
    return "No presets found";
}

void PresetBrowserListView::Content::paint(juce::Graphics& g)
{
    if (rows == nullptr)
        return;

    if (rows->empty())
    {
        g.setColour(DesignTokens::Semantic::color().textSecondary);
        g.setFont(BrowserStyle::bodyFont());
        g.drawText(getEmptyText(), getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // Only the rows in the clip are painted: a scroll step repaints what it uncovers.
    const auto clip = g.getClipBounds();
    // The clip's bottom is exclusive, hence the - 1: a clip ending exactly on a row boundary does
    // not pull in the next row. The limits keep the painted indices inside the vector.
    const int first = juce::jmax(0, clip.getY() / kRowHeight);
    const int last = juce::jmin((int) rows->size() - 1, (clip.getBottom() - 1) / kRowHeight);
    for (int i = first; i <= last; ++i)
        paintRow(g, i);
}

// Hands out the row's width from right to left: each icon takes a slot, then the author takes a
// share, and the name gets what is left. At a width of 300 the band starts with 280 pixels from x
// = 10; three icons use 84 and leave 196 for the name. An index out of range yields an empty
// layout.
PresetBrowserListView::Content::RowLayout PresetBrowserListView::Content::layoutRow(int i) const
{
    RowLayout layout;
    if (rows == nullptr || i < 0 || i >= (int) rows->size())
        return layout;

    const auto& item = (*rows)[(size_t) i];
    const int top = kRowHeight * i;
    const bool selected = isSelected(i);
    int band = juce::jmax(0, getWidth() - 20);

    const auto addIcon = [&](const juce::Drawable* normal, const juce::Drawable* hover, RowIcon code) {
        // hoveredIcon names a kind of icon but no row, so the hover drawing is limited to the
        // selected row; otherwise every online row would light up together.
        const auto* icon = hoveredIcon == code && selected ? hover : normal;
        if (icon == nullptr)
            return;
        const int slot = juce::jmin(band, kSlotWidth);
        const int x = kBandX + band - slot + (slot - kIconSize) / 2;
        layout.icons.push_back({ code, icon, { x, top + 8, kIconSize, kIconSize } });
        band -= slot;
    };
    const auto addAuthor = [&] {
        if (item.author.isEmpty())
            return;
        // Rounded up so that a fraction of a pixel does not shorten the text. The author gets at
        // most three tenths of the remaining band: of 280 pixels at most 84, which with the gap of
        // 8 leaves 188 for the name.
        const int measured = (int) std::ceil(BrowserStyle::bodySmallFont().getStringWidthFloat(item.author));
        const int width = juce::jmin(measured, band, 3 * band / 10);
        layout.author = { kBandX + band - width, top + 4, width, 24 };
        band -= width;
        band -= juce::jmin(band, 8);
    };

    if (item.isOnline)
    {
        addIcon(downloadIcon, downloadHoverIcon, RowIcon::Download);
        // A selected row leaves out the author, online as well as local, which gives the name more
        // room.
        if (! selected)
            addAuthor();
    }
    else if (selected)
    {
        addIcon(trashIcon, trashHoverIcon, RowIcon::Trash);
        addIcon(editIcon, editHoverIcon, RowIcon::Edit);
        if (canPublish(item))
            addIcon(publishIcon, publishHoverIcon, RowIcon::Publish);
    }
    else
    {
        addAuthor();
    }
    layout.name = { kBandX, top + 4, band, 24 };
    return layout;
}

void PresetBrowserListView::Content::paintRow(juce::Graphics& g, int i)
{
    const auto& c = DesignTokens::Semantic::color();
    const auto& item = (*rows)[(size_t) i];
    const int top = kRowHeight * i;
    const int width = getWidth();

    if (isSelected(i))
    {
        g.setColour(c.textPrimary.withAlpha(0.1f));
        g.fillRect(0, top, width, kRowHeight);
    }
    // The line separates a row from the next, so the last row gets none. The second test skips
    // widths of 16 or less, where nothing would remain between the margins of 8.
    if (i + 1 < (int) rows->size() && width - 8 > 8)
    {
        g.setColour(c.borderSubtle.withAlpha(0.3f));
        g.fillRect(8, top + kRowHeight - 1, width - 16, 1);
    }

    const auto layout = layoutRow(i);
    for (const auto& icon : layout.icons)
        icon.drawable->drawWithin(g, icon.bounds.toFloat(), juce::RectanglePlacement::centred, 1.0f);
    if (! layout.author.isEmpty())
    {
        g.setColour(c.textSecondary);
        g.setFont(BrowserStyle::bodySmallFont());
        g.drawText(item.author, layout.author, juce::Justification::centredRight, true);
    }
    g.setColour(c.textPrimary);
    g.setFont(BrowserStyle::bodyFont());
    g.drawText(item.name, layout.name, juce::Justification::centredLeft, true);
}

void PresetBrowserListView::Content::mouseDown(const juce::MouseEvent& event)
{
    const int row = rowAt(event.y);
    // A row of 0 or more also proves that rows is not null, which the accesses below rely on.
    if (row < 0)
        return;

    const auto call = [row](const std::function<void(int)>& callback) {
        if (callback)
            callback(row);
    };
    // Tested before the icons, so a right click on the trash icon reports onRowRightClicked and
    // not onTrashClicked.
    if (event.mods.isPopupMenu())
    {
        call(onRowRightClicked);
        return;
    }

    const auto& item = (*rows)[(size_t) row];
    // Online rows accept a press on the download icon without being selected first; the rest of
    // the row counts as a row press.
    if (item.isOnline)
    {
        if (inSlot(event.x, getWidth(), 0))
            call(onDownloadClicked);
        else
            call(onRowClicked);
        return;
    }

    const std::function<void(int)>* target = nullptr;
    switch (iconAt(row, event.x))
    {
        case RowIcon::Trash: target = &onTrashClicked; break;
        case RowIcon::Edit: target = &onEditClicked; break;
        case RowIcon::Publish: target = &onPublishClicked; break;
        case RowIcon::None:
        case RowIcon::Download: break;
    }
    // An icon without a callback falls back to the ordinary row press.
    if (target != nullptr && *target)
        call(*target);
    else
        call(onRowClicked);
}

void PresetBrowserListView::Content::mouseDoubleClick(const juce::MouseEvent& event)
{
    // The presses that make up the double click have already gone through mouseDown(), so the
    // single-press callbacks have run before this one.
    const int row = rowAt(event.y);
    if (row >= 0 && onRowDoubleClicked)
        onRowDoubleClicked(row);
}

void PresetBrowserListView::Content::mouseMove(const juce::MouseEvent& event)
{
    // Stored before the early return, because getTooltip() needs the current row even when the
    // icon kind stays the same.
    mouseY = event.y;
    const auto code = iconAt(rowAt(event.y), event.x);
    if (code == hoveredIcon)
        return;
    hoveredIcon = code;
    repaint();
}

void PresetBrowserListView::Content::mouseExit(const juce::MouseEvent&)
{
    mouseY = -1;
    if (hoveredIcon == RowIcon::None)
        return;
    hoveredIcon = RowIcon::None;
    repaint();
}

juce::String PresetBrowserListView::Content::getTooltip()
{
    switch (hoveredIcon)
    {
        case RowIcon::Edit: return "Edit Preset Metadata";
        case RowIcon::Trash: return "Delete Preset";
        case RowIcon::Download: return "Download Preset";
        case RowIcon::Publish: return "Publish to KorvelCommunity";
        case RowIcon::None: break;
    }
    const int row = rowAt(mouseY);
    if (row < 0)
        return {};
    const auto& item = (*rows)[(size_t) row];
    return Service::PresetMetadataService::formatPresetTooltip(item.name, item.author, item.description);
}

//==============================================================================
PresetBrowserListView::PresetBrowserListView(Service::PresetBrowserController& controllerToUse)
    : controller(controllerToUse)
{
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false);
    viewport.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId,
                                              DesignTokens::Semantic::color().borderStrong);
    addAndMakeVisible(viewport);

    buildIcons();

    searchOnlineButton = TextButtonFactory::makeNeutralDarkButton("searchOnlineBtn", "Search KorvelCommunity online");
    searchLocalButton = TextButtonFactory::makeNeutralDarkButton("searchLocalBtn", "Search local instead");
    retryButton = TextButtonFactory::makeNeutralDarkButton("retryBtn", "Retry");
    // The buttons are added hidden; updateEmptyStateButton() decides which ones appear. Bringing
    // them to the front keeps them above the viewport, which covers the whole view.
    for (auto* button : { searchOnlineButton.get(), searchLocalButton.get(), retryButton.get() })
    {
        addChildComponent(*button);
        button->toFront(false);
    }
    searchOnlineButton->onClick = [this] {
        if (onSearchOnlineClicked)
            onSearchOnlineClicked();
    };
    searchLocalButton->onClick = [this] {
        if (onSearchLocalClicked)
            onSearchLocalClicked();
    };
    retryButton->onClick = [this] {
        if (onRetryClicked)
            onRetryClicked();
    };

    wireCallbacks();
}

PresetBrowserListView::~PresetBrowserListView()
{
    viewport.setViewedComponent(nullptr, false);
}

void PresetBrowserListView::wireCallbacks()
{
    // Takes a pointer to the member instead of copying the function, so the callback is looked up
    // at each event. An owner may thus set or replace onRowClicked and the others after
    // construction.
    const auto forward = [this](std::function<void(int)> PresetBrowserListView::*callback) {
        return [this, callback](int row) {
            if (this->*callback)
                (this->*callback)(row);
        };
    };
    content.onRowClicked = forward(&PresetBrowserListView::onRowClicked);
    content.onRowDoubleClicked = forward(&PresetBrowserListView::onRowDoubleClicked);
    content.onEditClicked = forward(&PresetBrowserListView::onEditClicked);
    content.onTrashClicked = forward(&PresetBrowserListView::onTrashClicked);
    content.onDownloadClicked = forward(&PresetBrowserListView::onDownloadClicked);
    content.onPublishClicked = forward(&PresetBrowserListView::onPublishClicked);
    content.onRowRightClicked = forward(&PresetBrowserListView::onRowRightClicked);
}

// Assigning the new drawables deletes the old ones, to which content still holds raw pointers
// after an earlier attachContent(). That method has to run again before the next paint, as it does
// in refreshStyles().
void PresetBrowserListView::buildIcons()
{
    const auto& c = DesignTokens::Semantic::color();
    const auto normal = c.textSecondary, hover = c.iconActive;
    editIcon = createTintedDrawable(IconData::edit_svg, normal);
    editHoverIcon = createTintedDrawable(IconData::edit_svg, hover);
    trashIcon = createTintedDrawable(IconData::trash_svg, normal);
    trashHoverIcon = createTintedDrawable(IconData::trash_svg, hover);
    downloadIcon = createTintedDrawable(IconData::clouddownload_svg, normal);
    downloadHoverIcon = createTintedDrawable(IconData::clouddownload_svg, hover);
    publishIcon = createTintedDrawable(IconData::cloudupload_svg, normal);
    publishHoverIcon = createTintedDrawable(IconData::cloudupload_svg, hover);
}

void PresetBrowserListView::attachContent()
{
    // Points at the controller's own vector, so rows changed there are visible here at once, while
    // the content height stays old until this runs again.
    content.rows = &controller.results;
    content.controller = &controller;
    content.editIcon = editIcon.get();
    content.trashIcon = trashIcon.get();
    content.editHoverIcon = editHoverIcon.get();
    content.trashHoverIcon = trashHoverIcon.get();
    content.downloadIcon = downloadIcon.get();
    content.downloadHoverIcon = downloadHoverIcon.get();
    content.publishIcon = publishIcon.get();
    content.publishHoverIcon = publishHoverIcon.get();
    content.setSize(content.getWidth(), juce::jmax(kRowHeight, kRowHeight * (int) controller.results.size()));
    content.repaint();
}

void PresetBrowserListView::refresh()
{
    attachContent();
    viewport.setViewPosition(0, 0);
    repaint();
    updateEmptyStateButton();
}

void PresetBrowserListView::refreshStyles()
{
    viewport.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId,
                                              DesignTokens::Semantic::color().borderStrong);
    buildIcons();
    attachContent();
    const auto style = TextButtonRoles::NeutralDark();
    for (auto* button : { searchOnlineButton.get(), searchLocalButton.get(), retryButton.get() })
        button->setStyle(style);
    repaint();
}

void PresetBrowserListView::setSyncState(Service::CommunityCatalogStore::SyncState state)
{
    if (state == syncState)
        return;
    syncState = state;
    if (content.syncState != state)
    {
        content.syncState = state;
        content.repaint();
    }
    updateEmptyStateButton();
    repaint();
}

void PresetBrowserListView::updateEmptyStateButton()
{
    if (searchOnlineButton == nullptr || searchLocalButton == nullptr || retryButton == nullptr)
        return;

    const bool empty = controller.results.empty();
    const bool text = controller.query.searchText.isNotEmpty();
    bool online = false, local = false, retry = false, layout = false;
    // Offline offers retry and the local search whatever the results are. While a sync runs on an
    // empty list nothing is offered. In the other cases a button for the opposite source appears
    // only if there is search text and no result: a local search for "pad" without hits offers the
    // online search.
    if (controller.querySource == Source::Online)
    {
        if (syncState == SyncState::Offline)
            local = retry = layout = true;
        else if (! (syncState == SyncState::Syncing && empty))
            local = layout = empty && text;
    }
    else
    {
        online = layout = empty && text;
    }
    searchOnlineButton->setVisible(online);
    searchLocalButton->setVisible(local);
    retryButton->setVisible(retry);
    // layoutEmptyStateButton() goes by visibility, so it must follow the setVisible() calls.
    if (layout)
        layoutEmptyStateButton();
}

void PresetBrowserListView::layoutEmptyStateButton()
{
    const int x = getWidth() / 2 - kEmptyButtonWidth / 2;
    const int middle = getHeight() / 2;
    if (retryButton->isVisible())
    {
        // Retry spans 18 to 46 pixels below the middle, and the local search follows at 54, a gap
        // of 8.
        retryButton->setBounds(x, middle + 18, kEmptyButtonWidth, kEmptyButtonHeight);
        if (searchLocalButton->isVisible())
            searchLocalButton->setBounds(x, middle + 54, kEmptyButtonWidth, kEmptyButtonHeight);
        return;
    }
    // Both may share one position because updateEmptyStateButton() never shows them together.
    for (auto* button : { searchOnlineButton.get(), searchLocalButton.get() })
        if (button->isVisible())
            button->setBounds(x, middle + 18, kEmptyButtonWidth, kEmptyButtonHeight);
}

void PresetBrowserListView::resized()
{
    viewport.setBounds(getLocalBounds());
    const int rows = content.rows != nullptr ? (int) content.rows->size() : 0;
    content.setSize(viewport.getWidth() - viewport.getScrollBarThickness(), juce::jmax(kRowHeight, kRowHeight * rows));
    if (searchOnlineButton->isVisible() || searchLocalButton->isVisible() || retryButton->isVisible())
        layoutEmptyStateButton();

    // Keeps the selected row in view after a size change with the smallest scroll: a row above the
    // view is aligned to its top edge, one below to its bottom edge, and a fully visible one stays
    // put. A negative index means no selection.
    const int selected = controller.selectedIndex;
    if (selected < 0)
        return;
    const int top = kRowHeight * selected;
    const auto area = viewport.getViewArea();
    if (top < area.getY())
        viewport.setViewPosition(0, top);
    else if (top + kRowHeight > area.getBottom())
        viewport.setViewPosition(0, top + kRowHeight - area.getHeight());
}
} // namespace Gui
