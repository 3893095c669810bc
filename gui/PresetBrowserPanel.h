#pragma once

#include "gui/LoadingSpinner.h"
#include "gui/PresetBrowserActiveTagPills.h"
#include "gui/PresetBrowserButtons.h"
#include "gui/PresetBrowserEditPane.h"
#include "gui/PresetBrowserFilterButton.h"
#include "gui/PresetBrowserListView.h"
#include "gui/PresetBrowserTreeView.h"
#include "services/preset_library/PresetBrowserController.h"
#include "ui_core/TextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class DeleteConfirmDialogOverlay;

namespace Service
{
class PresetManager;
}

namespace Gui
{
// The preset browser over one controller: toolbar (Init, search box of the lane browser,
// sort, tag filter), active tag pills, folder tree, results with a spinner, the metadata
// edit pane and a footer with the status text and OK. It keeps no browsing state: the
// query, rows, selection and visibility are the controller's. Rows and folders are acted on
// here too: load, preview, download, delete, publish and the two context menus.
// Message thread only.
class PresetBrowserPanel : public juce::Component
{
public:
    static constexpr int kInset = 14;
    static constexpr int kGap = 8;
    static constexpr int kFooterHeight = 22;
    static constexpr int kSearchHeight = 28;
    static constexpr int kToolbarHeight = 24;
    static constexpr int kPillRowHeight = 22;
    static constexpr int kTreeWidth = 160;
    static constexpr int kInitWidth = 60;
    static constexpr int kToolbarButtonWidth = 100;
    static constexpr int kToolbarButtonGap = 4;
    static constexpr int kOkWidth = 50;

    explicit PresetBrowserPanel(Service::PresetBrowserController& controller);
    ~PresetBrowserPanel() override;

    // Set by the owner.
    std::function<void()> onInit;
    std::function<void(const juce::String&)> onTextTyped;
    std::function<void()> onPublishRequested;
    bool ownSearchBoxSuppressed = false;
    // The footer; the owner's publishing flow writes its own texts here.
    juce::String statusText;

    void refreshFromController();
    void refreshStyles();
    void updateModeVisibility();
    void layoutBody();
    void showListView();
    void showEditView();
    void setResultsFooter();
    bool isEditMode() const noexcept { return editMode; }

    // The status line's hint while the mouse is over the browser.
    juce::String getContextualInfo() const;

    // Row and folder actions.
    void handleRowClicked(int row);
    void handleRowDoubleClicked(int row);
    void handleDownloadRequested();
    void handleTrashClicked(int row);
    void dismissDeleteDialog();
    void handlePublishClicked(int row);
    void handleRowRightClicked(int row);
    void handleTreeRowRightClicked(int row);
    // What the folder menu acts on: the "Add Folder..." result, a "Remove Folder" row and
    // "Restore factory presets"; reached from the menus, callable on their own.
    void addCustomFolder(Service::PresetType kind, const juce::File& folder);
    void removeCustomFolder(Service::PresetType type, const juce::String& label);
    void restoreFactoryPresets(const juce::String& factoryFolderName);

    // The folder a tree row stands for, and whether it is a custom folder; an empty file for
    // none (also for the online row and any other row of every type).
    struct FolderTarget
    {
        juce::File directory;
        bool isCustom = false;
        Service::PresetManager* manager = nullptr;
        Service::PresetType kind = Service::PresetType::WholePreset;
        bool valid = false; // false: the row has no menu at all
    };
    FolderTarget resolveFolderRow(int row) const;

    // Scrolls the list so that the selected row is fully visible.
    void scrollSelectedIntoView();
    // Selects and loads the row above (-1) or below (+1), without wrapping: the list's Up and
    // Down, also when typed into a search field that serves in place of the panel's own. False
    // (nothing done) in edit mode.
    bool stepSelection(int delta);

    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;

    // The children, for the owner's wiring and for tests.
    PresetBrowserInitButton& getInitButton() noexcept { return *initButton; }
    ui_core::TextEditor& getSearchEditor() noexcept { return *searchEditor; }
    PresetBrowserTreeView& getTreeView() noexcept { return *treeView; }
    PresetBrowserSortButton& getSortButton() noexcept { return *sortButton; }
    PresetBrowserFilterButton& getFilterButton() noexcept { return *filterButton; }
    PresetBrowserActiveTagPills& getTagPills() noexcept { return *tagPills; }
    PresetBrowserListView& getListView() noexcept { return *listView; }
    LoadingSpinner& getSpinner() noexcept { return *spinner; }
    PresetBrowserEditPane& getEditPane() noexcept { return *editPane; }
    PresetBrowserOkButton& getOkButton() noexcept { return *okButton; }
    DeleteConfirmDialogOverlay* getDeleteOverlay() noexcept { return deleteOverlay.get(); }
    Service::PresetBrowserController& getController() noexcept { return controller; }
    // The footer rectangle in which the status text is drawn.
    juce::Rectangle<int> getFooterBounds() const;

private:
    void wireChildren();
    void wireController();
    void rebuildFolderTree();
    // The tree's rows and counts from the index's rows and the query.
    void buildFolderTreeRows();
    void handleTreeRowClicked(int row);
    void handleSearchTextChanged();
    void handleSearchEscape();
    void launchFolderChooser(Service::PresetType kind);
    void confirmDelete(const Service::BrowserItem& item);
    void resetSelectionAndRebuild();
    Service::PresetManager* managerFor(Service::PresetType type) const;

    Service::PresetBrowserController& controller;
    std::unique_ptr<PresetBrowserInitButton> initButton;
    std::unique_ptr<ui_core::TextEditor> searchEditor;
    std::unique_ptr<PresetBrowserTreeView> treeView;
    std::unique_ptr<PresetBrowserSortButton> sortButton;
    std::unique_ptr<PresetBrowserFilterButton> filterButton;
    std::unique_ptr<PresetBrowserActiveTagPills> tagPills;
    std::unique_ptr<PresetBrowserListView> listView;
    std::unique_ptr<LoadingSpinner> spinner;
    std::unique_ptr<PresetBrowserEditPane> editPane;
    bool editMode = false;
    bool publishPending = false;
    std::unique_ptr<DeleteConfirmDialogOverlay> deleteOverlay;
    std::unique_ptr<juce::FileChooser> folderChooser;
    std::unique_ptr<PresetBrowserOkButton> okButton;

    // What the folder tree was last built from: the same rows and the same query (but for
    // folder, type and order, which the tree ignores) give the same tree, so a refresh that
    // follows another one, as at every opening, leaves it as it is.
    struct TreeInputs
    {
        juce::uint32 rowsVersion = 0;
        juce::String searchText;
        juce::StringArray tags;
        int scope = 0;

        bool operator==(const TreeInputs&) const = default;
    };
    std::optional<TreeInputs> treeBuiltFrom;

    JUCE_DECLARE_WEAK_REFERENCEABLE(PresetBrowserPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowserPanel)
};
} // namespace Gui
