// The browser panel: its children, how it follows the controller, its layout and its keys.
// The actions on single rows and folders are in PresetBrowserPanelActions.cpp.
#include "gui/PresetBrowserPanel.h"

#include "gui/BrowserStyles.h"
#include "gui/DeleteConfirmDialog.h"
#include "gui/TagCheckboxSource.h"
#include "services/community/CommunityCatalogStore.h"
#include "services/preset_library/DirectoryNode.h"
#include "services/preset_library/PresetLibraryIndex.h"
#include "services/preset_library/PresetMetadataService.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"

#include <cwctype>

namespace Gui
{
namespace
{
// The hover hint and the scrolling below turn pixels into rows and back with this value, so it has
// to be the height the list really paints.
constexpr int kRowHeight = PresetBrowserListView::kRowHeight;
// Row selected when the query falls back to the whole library. It relies on the tree view placing
// that row second, at index 1.
constexpr int kLocalTreeRow = 1;
const char* const kOnlineSpinnerText = "Searching online presets...";

// Shift counts as a modifier here, so Shift with an arrow key does not step the selection.
bool hasNoModifier(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
}

// A character that types text: Ctrl and Alt combinations stay shortcuts of the window.
bool isTypedCharacter(const juce::KeyPress& key)
{
    const auto c = key.getTextCharacter();
    const auto mods = key.getModifiers();
    // Keys without text, such as the arrows, report 0 and stop at the first test; iswprint drops
    // control characters such as Return and Tab. Shift is not tested, so capitals count as typing.
    return c > 0 && std::iswprint((wint_t) c) != 0 && ! mods.isCtrlDown() && ! mods.isAltDown()
           && ! mods.isCommandDown();
}
} // namespace

// Children start hidden, apart from OK, and updateModeVisibility then decides which ones show. The
// order in which they are added is also their stacking order.
PresetBrowserPanel::PresetBrowserPanel(Service::PresetBrowserController& controllerToUse) : controller(controllerToUse)
{
    setWantsKeyboardFocus(true);

    initButton = std::make_unique<PresetBrowserInitButton>();
    initButton->setTooltip("Initialize the plugin with the default configuration.");
    addChildComponent(*initButton);

    searchEditor = std::make_unique<ui_core::TextEditor>("presetBrowserSearch");
    searchEditor->setStyle(TextEditorRoles::Standard());
    searchEditor->setTextToShowWhenEmpty("Search name, author, tag...", DesignTokens::Semantic::color().textSecondary);
    addChildComponent(*searchEditor);

    treeView = std::make_unique<PresetBrowserTreeView>();
    addChildComponent(*treeView);

    sortButton = std::make_unique<PresetBrowserSortButton>(controller);
    sortButton->setTooltip("Select the sorting preference.");
    addChildComponent(*sortButton);

    filterButton = std::make_unique<PresetBrowserFilterButton>("Filter", makeControllerFilterSource(controller));
    filterButton->setTooltip("Select categories to filter down the presets.");
    addChildComponent(*filterButton);

    tagPills = std::make_unique<PresetBrowserActiveTagPills>(controller);
    addChildComponent(*tagPills);

    listView = std::make_unique<PresetBrowserListView>(controller);
    addChildComponent(*listView);

    // Added after the list because layoutBody gives both the same bounds: the spinner has to lie
    // on top.
    spinner = std::make_unique<LoadingSpinner>();
    spinner->setText(kOnlineSpinnerText);
    addChildComponent(*spinner);

    editPane = std::make_unique<PresetBrowserEditPane>(controller);
    addChildComponent(*editPane);

    okButton = std::make_unique<PresetBrowserOkButton>();
    addAndMakeVisible(*okButton);

    // The children must all exist by this point, since the calls below dereference them without a
    // check. The controller is wired before the first refresh, so a change reported during that
    // refresh already reaches the panel.
    wireChildren();
    updateModeVisibility();
    wireController();
    refreshFromController();
}

PresetBrowserPanel::~PresetBrowserPanel()
{
    // The controller is held by reference and its callbacks capture this panel. They are emptied
    // first, so that a controller living longer does not call into a destroyed panel.
    controller.onResultsChanged = nullptr;
    controller.onSelectionChanged = nullptr;
    controller.onLoadingChanged = nullptr;
    controller.onError = nullptr;
    controller.onSyncStateChanged = nullptr;
    // An open confirmation goes with the panel.
    if (deleteOverlay != nullptr)
        if (auto* parent = deleteOverlay->getParentComponent())
            parent->removeChildComponent(deleteOverlay.get());
}

void PresetBrowserPanel::wireChildren()
{
    initButton->onClick = [this] {
        if (onInit)
            onInit();
    };

    searchEditor->onTextChange = [this] { handleSearchTextChanged(); };
    searchEditor->onCancel = [this] { handleSearchEscape(); };
    // Up and Down step through the results while the caret stays in the search field, so the user
    // can type and browse without changing focus.
    searchEditor->onArrowUp = [this] { stepSelection(-1); };
    searchEditor->onArrowDown = [this] { stepSelection(1); };

    treeView->onRowClicked = [this](int row) { handleTreeRowClicked(row); };
    treeView->onRowRightClicked = [this](int row) { handleTreeRowRightClicked(row); };

    filterButton->onChanged = [this] { refreshFromController(); };
    tagPills->onChanged = [this] { refreshFromController(); };

    listView->onRowClicked = [this](int row) { handleRowClicked(row); };
    listView->onRowDoubleClicked = [this](int row) { handleRowDoubleClicked(row); };
    listView->onEditClicked = [this](int row) {
        filterButton->closeDropdown();
        // The edit view loads whatever the controller has selected, not the clicked row, so the
        // selection moves first. The range check then keeps the pane closed if there is no valid
        // selection afterwards.
        controller.selectIndex(row);
        if (controller.selectedIndex >= 0 && controller.selectedIndex < (int) controller.results.size())
            showEditView();
    };
    listView->onTrashClicked = [this](int row) { handleTrashClicked(row); };
    listView->onDownloadClicked = [this](int row) {
        // handleDownloadRequested takes no row, so the clicked one has to be selected before the
        // call.
        controller.selectIndex(row);
        handleDownloadRequested();
    };
    listView->onPublishClicked = [this](int row) { handlePublishClicked(row); };
    listView->onRowRightClicked = [this](int row) { handleRowRightClicked(row); };
    listView->onSearchOnlineClicked = [this] {
        controller.setQuerySource(Service::PresetBrowserController::QuerySource::Online);
    };
    listView->onSearchLocalClicked = [this] {
        controller.setQuerySource(Service::PresetBrowserController::QuerySource::Local);
    };
    listView->onRetryClicked = [this] {
        if (controller.catalogStore != nullptr)
            controller.catalogStore->requestSync(Service::CommunityCatalogStore::SyncReason::Forced);
    };

    editPane->onCancelled = [this] {
        // A cancelled edit also drops the publish request that was waiting for it; otherwise the
        // next ordinary save would publish.
        publishPending = false;
        showListView();
    };
    editPane->onSaved = [this] {
        // The flag is copied and cleared before anything else runs, so one request leads to one
        // publish at most, and the owner's callback starts with the list view already back.
        const bool publish = publishPending;
        publishPending = false;
        showListView();
        if (publish && onPublishRequested)
            onPublishRequested();
    };

    okButton->onClick = [this] { controller.hide(); };
}

// Each callback of the controller is a single slot, and assigning it replaces the previous
// handler. Two panels on one controller would therefore take the slots from each other, and the
// destructor of either would empty them.
void PresetBrowserPanel::wireController()
{
    controller.onResultsChanged = [this] { refreshFromController(); };
    // A new selection changes neither rows nor counts, so a repaint and a scroll are enough and
    // the tree is left alone.
    controller.onSelectionChanged = [this] {
        listView->getContent().repaint();
        scrollSelectedIntoView();
    };
    controller.onLoadingChanged = [this](bool loading) {
        if (loading)
        {
            statusText = "Loading from KorvelCommunity...";
            // Set again at each start because refreshFromController empties this text while local
            // rows are awaited.
            spinner->setText(kOnlineSpinnerText);
            repaint();
        }
        spinner->setActive(loading);
    };
    controller.onError = [this](juce::String message) {
        // The message stays in the footer until something else writes statusText, such as the next
        // refresh with its result count.
        statusText = "Online error: " + message;
        spinner->setActive(false);
        repaint();
    };
    controller.onSyncStateChanged = [this](Service::CommunityCatalogStore::SyncState state) {
        listView->setSyncState(state);
    };
}

//==============================================================================
void PresetBrowserPanel::refreshFromController()
{
    // The tree goes first because it may find the chosen folder gone, reset the query and
    // recompute the results. The steps after it then show the final query and rows.
    rebuildFolderTree();
    sortButton->repaint();
    tagPills->rebuildPills();
    if (filterButton->isDropdownOpen())
        filterButton->repositionDropdown();
    filterButton->repaint();
    // Visibility has to be settled before resized, because the layout reserves a row for the
    // search box and the tag pills according to isVisible.
    updateModeVisibility();
    resized();
    listView->refresh();
    setResultsFooter();
    // The first local rows are read on a worker: the arc alone turns until they arrive.
    if (controller.querySource == Service::PresetBrowserController::QuerySource::Local)
    {
        if (controller.isAwaitingRows())
            spinner->setText({});
        // This also stops the arc once the local rows are in. With the online source the spinner
        // is left to onLoadingChanged and onError.
        spinner->setActive(controller.isAwaitingRows());
    }
}

// Brings the tree up to date with the index and the query, then checks that the chosen folder
// still has a row. If it has none, a local query drops both folder and type and is computed again.
void PresetBrowserPanel::rebuildFolderTree()
{
    using Service::PresetType;
    const auto& query = controller.query;

    const TreeInputs inputs { controller.index.getRowsVersion(), query.searchText, query.tags, query.scope };
    // The optional is empty before the first build and so differs from any inputs, which forces
    // that build. Later a new search text or tag rebuilds the tree, while a new sort order does
    // not.
    if (treeBuiltFrom != inputs)
    {
        buildFolderTreeRows();
        treeBuiltFrom = inputs;
    }

    if (query.folder.isEmpty())
        return;
    for (const auto& row : treeView->getRows())
        if (row.path == query.folder)
            return;

    // The folder went (deleted, or pruned by the search): back to the whole library.
    if (controller.querySource != Service::PresetBrowserController::QuerySource::Online
        && (controller.query.folder.isNotEmpty() || controller.query.presetType != PresetType::Any))
    {
        // Folder and type are cleared before recomputing. Should that call report back through
        // onResultsChanged, the nested refresh finds an empty folder and returns early instead of
        // coming here again.
        controller.query.folder = {};
        controller.query.presetType = PresetType::Any;
        controller.recomputeResults();
    }
    treeView->setSelectedRow(kLocalTreeRow);
}

void PresetBrowserPanel::buildFolderTreeRows()
{
    using Service::PresetType;
    const auto& query = controller.query;

    // Counts are taken as if no folder or type were chosen. Otherwise choosing one folder would
    // bring its neighbours to zero, and they would be pruned from the tree.
    auto counting = query;
    counting.folder = {};
    counting.presetType = PresetType::Any;
    // The matching rows only counted: looked at where they are rather than copied.
    const auto tokens = Service::BrowserFilter::searchTokens(counting.searchText);
    // These point into the index's own rows, so the index must not change before this method ends.
    std::vector<const Service::BrowserItem*> rows;
    for (const auto& row : controller.index.getRows())
        if (Service::BrowserFilter::itemMatches(row, counting, tokens))
            rows.push_back(&row);

    // Both trees live on this stack frame, so the node pointers given to rebuildRows at the end
    // are valid only during that call.
    Service::DirectoryNode presetsRoot, curvesRoot;
    presetsRoot.name = controller.index.getPresetRootLabel();
    presetsRoot.type = PresetType::WholePreset;
    curvesRoot.name = controller.index.getCurveRootLabel();
    curvesRoot.type = PresetType::Curve;

    // Scope 1 leaves out the curves and scope 2 the presets; with any other value both roots are
    // built.
    const bool usePresets = query.scope != 2;
    const bool useCurves = query.scope != 1;
    // Thousands of rows share a few folders: each folder path goes into the tree once (the
    // first row of it names its nodes; the counts are taken below from the matching rows).
    Service::FolderKeySet inserted;
    // This walks all rows, not just the matching ones, so folders without a match enter the tree
    // too and are removed by the pruning below.
    for (const auto& item : controller.index.getRows())
    {
        auto* root = usePresets && item.presetType == PresetType::WholePreset ? &presetsRoot
                     : useCurves && item.presetType == PresetType::Curve      ? &curvesRoot
                                                                              : nullptr;
        // emplace reports false for a key already seen, so 500 presets in one folder cause one
        // insertion. The type is part of the key: a preset folder and a curve folder with the same
        // path each get their own nodes.
        if (root != nullptr && inserted.emplace(item.presetType, item.folderPath).second)
            Service::insertItemIntoTree(*root, item);
    }

    std::vector<const Service::DirectoryNode*> roots;
    for (auto* root : { usePresets ? &presetsRoot : nullptr, useCurves ? &curvesRoot : nullptr })
    {
        if (root == nullptr)
            continue;
        Service::sortTreeChildren(*root);
        // Counting has to come before pruning, which goes by the counts. A root left with a count
        // of 0 is not shown at all.
        Service::computeTreeCountsOf(*root, rows);
        Service::pruneEmptyNodes(*root);
        if (root->count > 0)
            roots.push_back(root);
    }
    // The total covers the matching rows of all folders, so it can be larger than the number of
    // results listed for the chosen folder.
    treeView->rebuildRows(roots, (int) rows.size());
}

void PresetBrowserPanel::setResultsFooter()
{
    const auto count = controller.results.size();
    // Only a count of exactly 1 takes the singular: "0 results", "1 result", "2 results". Any text
    // put in the footer before is replaced.
    statusText = juce::String((juce::int64) count) + " result" + (count == 1 ? "" : "s");
    repaint();
}

// Switches visibility only and moves nothing. Callers run resized afterwards, because rows that
// appear or vanish shift what lies below them.
void PresetBrowserPanel::updateModeVisibility()
{
    const bool list = ! editMode;
    for (auto* child : std::initializer_list<juce::Component*> { listView.get(), initButton.get(), treeView.get(),
                                                                 sortButton.get(), filterButton.get(), okButton.get() })
        child->setVisible(list);
    editPane->setVisible(editMode);
    tagPills->setVisible(list && ! controller.query.tags.isEmpty());
    // The panel's own search box belongs to the Lane mode, and the owner can still suppress it
    // there. keyPressed looks at this visibility to decide where typed text goes.
    searchEditor->setVisible(list && controller.mode == Service::PresetBrowserController::Mode::Lane
                             && ! ownSearchBoxSuppressed);
}

void PresetBrowserPanel::resized()
{
    layoutBody();
}

// The footer is reserved at the bottom first, then rows are taken from the top, and tree and list
// share the rest. For a panel 300 px high without search box or pills, h is 272; footer and gap
// leave 242, the toolbar and its gap leave 210, and the tree runs from y 46 to 256, 8 px above the
// footer at 264.
void PresetBrowserPanel::layoutBody()
{
    const int w = juce::jmax(0, getWidth() - 2 * kInset);
    const int h = juce::jmax(0, getHeight() - 2 * kInset);
    int y = kInset;

    if (editMode)
    {
        editPane->setBounds(kInset, kInset, w, h);
        return;
    }

    // Every height below is clamped by what remains, so a tiny panel never goes negative.
    int remaining = h;
    const int footer = juce::jmin(remaining, kFooterHeight);
    remaining -= footer;
    remaining -= juce::jmin(remaining, kGap);
    if (okButton->isVisible())
    {
        const int okWidth = juce::jmin(w, kOkWidth);
        okButton->setBounds(kInset + w - okWidth, kInset + h - footer, okWidth, footer);
    }

    // Cuts a row off the top and moves y and remaining past it and its gap. Both are captured by
    // reference, so the order of the calls is the order of the rows on screen. A hidden row must
    // not call it, or it would still use up space.
    const auto takeRow = [&](int wanted) {
        const int height = juce::jmin(remaining, wanted);
        const int top = y;
        remaining -= height;
        y += height;
        const int gap = juce::jmin(remaining, kGap);
        remaining -= gap;
        y += gap;
        return juce::Rectangle<int>(kInset, top, w, height);
    };

    if (searchEditor->isVisible())
        searchEditor->setBounds(takeRow(kSearchHeight));

    const auto toolbar = takeRow(kToolbarHeight);
    const int initWidth = juce::jmin(w, kInitWidth);
    initButton->setBounds(toolbar.withWidth(initWidth));
    // Init sits at the left, while Sort and then Filter are placed from the right edge inwards.
    // With w = 400, Sort starts at x 314 and Filter at 210. With w = 180, Sort keeps its 100 px
    // and Filter shrinks to the 16 px left after the gap.
    int rest = w - initWidth;
    int right = kInset + w;
    const int sortWidth = juce::jmin(rest, kToolbarButtonWidth);
    right -= sortWidth;
    rest -= sortWidth;
    sortButton->setBounds(right, toolbar.getY(), sortWidth, toolbar.getHeight());
    const int buttonGap = juce::jmin(rest, kToolbarButtonGap);
    right -= buttonGap;
    rest -= buttonGap;
    const int filterWidth = juce::jmin(rest, kToolbarButtonWidth);
    right -= filterWidth;
    filterButton->setBounds(right, toolbar.getY(), filterWidth, toolbar.getHeight());

    if (tagPills->isVisible())
        tagPills->setBounds(takeRow(controller.query.tags.isEmpty() ? 0 : kPillRowHeight));

    // The tree gets its width first and the list what remains: with w = 400 that is 160 for the
    // tree, 8 for the gap and 232 for the list. A very narrow panel leaves the list with no width
    // rather than a negative one.
    const int treeWidth = juce::jmin(w, kTreeWidth);
    const int treeGap = juce::jmin(w - treeWidth, kGap);
    treeView->setBounds(kInset, y, treeWidth, remaining);
    const juce::Rectangle<int> list(kInset + treeWidth + treeGap, y, w - treeWidth - treeGap, remaining);
    listView->setBounds(list);
    spinner->setBounds(list);
}

// Repeats the inset and footer arithmetic of layoutBody, so a change to one has to be made in the
// other. The rectangle spans the full width, including the part where the OK button sits.
juce::Rectangle<int> PresetBrowserPanel::getFooterBounds() const
{
    const int w = juce::jmax(0, getWidth() - 2 * kInset);
    const int h = juce::jmax(0, getHeight() - 2 * kInset);
    const int f = juce::jmin(h, kFooterHeight);
    return { kInset, kInset + h - f, w, f };
}

// The mode flag changes first because both the visibility and the layout are derived from it. The
// list is not refreshed here.
void PresetBrowserPanel::showListView()
{
    editMode = false;
    editPane->setPublishMode(false);
    updateModeVisibility();
    resized();
}

// Without a valid selection the pane still opens but nothing is loaded into it, so callers select
// a row beforehand.
void PresetBrowserPanel::showEditView()
{
    editMode = true;
    const auto selected = controller.selectedIndex;
    if (selected >= 0 && selected < (int) controller.results.size())
        editPane->loadItem(controller.results[(size_t) selected]);
    updateModeVisibility();
    resized();
}

void PresetBrowserPanel::refreshStyles()
{
    initButton->repaint();
    searchEditor->setStyle(TextEditorRoles::Standard());
    // A scroll bar keeps the colour it was given, so a repaint alone would leave the old theme's
    // thumb.
    treeView->getViewport().getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId,
                                                             DesignTokens::Semantic::color().borderStrong);
    treeView->getContent().repaint();
    sortButton->repaint();
    filterButton->repaint();
    listView->refreshStyles();
    editPane->refreshStyles();
    okButton->repaint();
    repaint();
}

void PresetBrowserPanel::paint(juce::Graphics& g)
{
    const auto& c = DesignTokens::Semantic::color();
    g.fillAll(c.surfaceInset);
    g.setColour(c.borderSubtle);
    g.fillRect(0, 0, getWidth(), 1);

    // The edit pane covers the footer area too, so there is no status text to draw.
    if (editMode)
        return;
    g.setColour(c.textSecondary);
    g.setFont(BrowserStyle::bodySmallFont());
    g.drawText(statusText, getFooterBounds(), juce::Justification::centredLeft, true);
}

// The most specific hint wins: edit mode, then the icon under the mouse, then the row under it,
// then the general text.
juce::String PresetBrowserPanel::getContextualInfo() const
{
    if (editMode)
        return "Editing preset metadata";

    if (listView->isVisible())
    {
        switch (listView->getContent().getHoveredIcon())
        {
            case PresetBrowserListView::RowIcon::Edit: return "Edit Preset Metadata";
            case PresetBrowserListView::RowIcon::Trash: return "Delete Preset";
            case PresetBrowserListView::RowIcon::Download: return "Download Preset";
            case PresetBrowserListView::RowIcon::Publish: return "Publish to KorvelCommunity";
            case PresetBrowserListView::RowIcon::None: break;
        }

        auto& viewport = listView->getViewport();
        // There is no mouse event to read here, so the position comes from the desktop in screen
        // coordinates.
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
        // Tested against the viewport, not the content, because the content can extend past the
        // visible part and its scrolled-out rows must not give a hint.
        if (viewport.getScreenBounds().contains(mouse))
        {
            const auto local = listView->getContent().getLocalPoint(nullptr, mouse);
            // The position is relative to the content, so scrolling is already accounted for: y 70
            // is row 2. The sign is tested first because integer division rounds towards zero and
            // would turn -5 into row 0.
            const int row = local.y >= 0 ? local.y / kRowHeight : -1;
            if (row >= 0 && row < (int) controller.results.size())
            {
                const auto& item = controller.results[(size_t) row];
                return Service::PresetMetadataService::formatPresetTooltip(item.name, item.author, item.description);
            }
        }
    }
    return "Preset Browser: (esc) to exit";
}

// Scrolls by as little as needed: a row above the view goes to its top edge, one below to its
// bottom edge, and a fully visible one causes no movement. Row 10 spans 320 to 352, so a 200 px
// view at position 0 moves to 152.
void PresetBrowserPanel::scrollSelectedIntoView()
{
    const int selected = controller.selectedIndex;
    if (selected < 0)
        return;
    auto& viewport = listView->getViewport();
    const int top = kRowHeight * selected;
    const int y = viewport.getViewPositionY();
    const int h = viewport.getViewHeight();
    if (top < y)
        viewport.setViewPosition(0, top);
    else if (top + kRowHeight > y + h)
        viewport.setViewPosition(0, top + kRowHeight - h);
}

//==============================================================================
void PresetBrowserPanel::handleSearchTextChanged()
{
    controller.setSearchText(searchEditor->getText());
}

// Escape works in two steps: with text in the field it clears the text and the browser stays open,
// and with an empty field it closes the browser.
void PresetBrowserPanel::handleSearchEscape()
{
    if (searchEditor->getText().isNotEmpty())
    {
        searchEditor->setText({}, true);
        return;
    }
    controller.hide();
}

void PresetBrowserPanel::handleTreeRowClicked(int row)
{
    const auto& rows = treeView->getRows();
    if (row < 0 || row >= (int) rows.size())
        return;
    treeView->setSelectedRow(row);
    // A copy, not a reference: switching the source below can lead to a refresh that rebuilds the
    // tree's rows while this one is still needed.
    const auto flat = rows[(size_t) row];
    if (flat.online)
    {
        controller.setQuerySource(Service::PresetBrowserController::QuerySource::Online);
        return;
    }

    controller.setQuerySource(Service::PresetBrowserController::QuerySource::Local);
    // If the controller is still on the online source after the request, the folder and type of
    // the query are left as they were.
    if (controller.querySource == Service::PresetBrowserController::QuerySource::Online)
        return;

    // A row of type Any stands for the whole library, so its path is ignored and the folder filter
    // becomes empty.
    const auto folder = flat.type == Service::PresetType::Any ? juce::String() : flat.path;
    const auto type = flat.type == Service::PresetType::Any ? Service::PresetType::Any : flat.type;
    // Clicking the folder already in force ends here, which saves a recomputation. Otherwise
    // folder and type are both set before the single recompute, so no results are built from a mix
    // of old and new.
    if (controller.query.folder == folder && controller.query.presetType == type)
        return;
    controller.query.folder = folder;
    controller.query.presetType = type;
    controller.recomputeResults();
}

bool PresetBrowserPanel::stepSelection(int delta)
{
    if (editMode)
        return false;
    // With nothing selected, an index of -1, Down gives 0 and selects the first row, while Up
    // gives -2 and is refused below.
    const int next = controller.selectedIndex + delta;
    // At either end nothing moves, but the result is still true: the key counts as handled and is
    // not passed on.
    if (next < 0 || next >= (int) controller.results.size())
        return true;
    controller.selectIndex(next);
    controller.loadSelected();
    scrollSelectedIntoView();
    return true;
}

void PresetBrowserPanel::mouseDown(const juce::MouseEvent&)
{
    if (filterButton->isDropdownOpen())
        filterButton->closeDropdown();
    // keyPressed needs the focus, so a click on the panel's free area takes it back from the
    // search field or another child.
    grabKeyboardFocus();
}

bool PresetBrowserPanel::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Escape is handled before the edit mode check because it works in both modes: it leaves the
    // edit view first, and a second press closes the browser.
    if (code == juce::KeyPress::escapeKey && hasNoModifier(key))
    {
        if (editMode)
            showListView();
        else
            controller.hide();
        return true;
    }
    // While editing, all other keys are reported as unhandled, so neither the selection nor the
    // search text changes behind the pane.
    if (editMode)
        return false;

    if (code == juce::KeyPress::downKey && hasNoModifier(key))
        return stepSelection(1);
    if (code == juce::KeyPress::upKey && hasNoModifier(key))
        return stepSelection(-1);

    if (isTypedCharacter(key))
    {
        const juce::String text = juce::String::charToString(key.getTextCharacter());
        if (searchEditor->isVisible())
        {
            // With the focus moved, the characters that follow go straight to the field; this
            // first one has to be inserted by hand because the panel received it.
            searchEditor->grabKeyboardFocus();
            searchEditor->insertTextAtCaret(text);
        }
        else if (onTextTyped)
        {
            onTextTyped(text);
        }
        // A typed character counts as handled even when there is no visible search box and no
        // onTextTyped handler to take it.
        return true;
    }
    return false;
}
} // namespace Gui
