// The browser's actions on one result row or one folder: load, preview, download, delete,
// publish, and the two right-click menus.
#include "gui/PresetBrowserPanel.h"

#include "gui/ContextMenuOverlay.h"
#include "gui/DeleteConfirmDialog.h"
#include "gui/DesktopActions.h"
#include "services/common/PropertyFiles.h"
#include "services/preset_library/CustomScanPathsService.h"
#include "services/preset_library/FactoryOverrideService.h"
#include "services/common/LibraryFolders.h"
#include "services/preset_library/PresetLibraryIndex.h"
#include "services/preset_library/PresetManager.h"
#include "services/preset_library/PresetMetadataService.h"
#include "ui_core/RetireComponent.h"

namespace Gui
{
namespace
{
using Item = ContextMenuOverlay::Item;

// "Show in Finder" and "Copy Path" for a file or folder; each action keeps its own copy.
void appendDirRevealActions(std::vector<Item>& items, const juce::File& file)
{
    items.push_back(
        { "Show in Finder", [file] { DesktopActions::revealFolder(DesktopActions::folderToReveal(file)); } });
    items.push_back({ "Copy Path", [file] { juce::SystemClipboard::copyTextToClipboard(file.getFullPathName()); } });
}

// Stores one kind's folder list in the "custom-scan-paths" property file.
void writeStoredPaths(Service::PresetType kind, const juce::StringArray& paths)
{
    // The stored value is replaced as a whole, so a caller reads the current list, changes it and
    // passes the complete list back. Each kind has its own key, so saving one kind's folders
    // leaves the other's alone.
    const auto properties = Service::PropertyFiles::open(
        Service::LibraryFolders::propertiesOptions(Service::CustomScanPathsService::kApplicationName));
    properties->setValue(Service::CustomScanPathsService::keyFor(kind), paths.joinIntoString(";"));
    properties->saveIfNeeded();
}

// Folds a type into one of two kinds: WholePreset stays as it is, and anything else, Any included,
// becomes Curve.
Service::PresetType kindOf(Service::PresetType type)
{
    return type == Service::PresetType::WholePreset ? Service::PresetType::WholePreset : Service::PresetType::Curve;
}

// The pointer position comes as floating-point screen coordinates and is rounded to the whole
// pixels the menus take.
juce::Point<int> mouseOnScreen()
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
}
} // namespace

// The result may be null, so callers check it before use. Any type other than WholePreset gets the
// curve manager.
Service::PresetManager* PresetBrowserPanel::managerFor(Service::PresetType type) const
{
    return type == Service::PresetType::WholePreset ? controller.presetManager : controller.curveManager;
}

// The selection is an index into the results, so it is cleared before they are recomputed;
// otherwise it could point at a different preset. The callback comes last, when the new results
// are in place.
void PresetBrowserPanel::resetSelectionAndRebuild()
{
    controller.selectedIndex = -1;
    controller.index.rebuild();
    controller.recomputeResults();
    if (controller.onSelectionChanged)
        controller.onSelectionChanged();
}

//==============================================================================
void PresetBrowserPanel::handleRowClicked(int row)
{
    controller.selectIndex(row);
    // The controller's own index is read back and range-checked, so nothing here depends on
    // selectIndex having accepted the row.
    const auto selected = controller.selectedIndex;
    if (selected >= 0 && selected < (int) controller.results.size() && controller.results[(size_t) selected].isOnline)
    {
        // Set before the request, so that a callback answering at once is not overwritten by this
        // text.
        statusText = "Previewing...";
        repaint();
        // Both callbacks hold a weak reference, because the panel may be gone by the time the
        // preview ends or fails.
        controller.previewSelected(
            [safe = juce::WeakReference<PresetBrowserPanel>(this)] {
            if (safe != nullptr)
                safe->setResultsFooter();
            },
            [safe = juce::WeakReference<PresetBrowserPanel>(this)](juce::String error) {
            if (safe == nullptr)
                return;
            safe->statusText = "Preview failed: " + error;
            safe->repaint();
        });
        // An online row has no local preset to load, so it must not fall through to loadSelected.
        return;
    }
    controller.loadSelected();
}

// An online row is downloaded and the browser stays open to show the progress text. Any other row
// is loaded and the browser closes.
void PresetBrowserPanel::handleRowDoubleClicked(int row)
{
    controller.selectIndex(row);
    const auto selected = controller.selectedIndex;
    if (selected >= 0 && selected < (int) controller.results.size() && controller.results[(size_t) selected].isOnline)
    {
        handleDownloadRequested();
        return;
    }
    controller.loadSelected();
    controller.hide();
}

// Works on the controller's selection and takes no row, so a caller has to select the row first,
// as handleRowDoubleClicked does.
void PresetBrowserPanel::handleDownloadRequested()
{
    const auto selected = controller.selectedIndex;
    if (selected < 0 || selected >= (int) controller.results.size() || ! controller.results[(size_t) selected].isOnline)
        return;
    // Copied, not referenced: the results may be recomputed before the download ends, and the
    // success callback still needs this row's metadata.
    const auto row = controller.results[(size_t) selected];

    auto* manager = managerFor(kindOf(row.presetType));
    if (manager == nullptr)
        return;

    // Creating a folder that already exists succeeds, so this can run before each download.
    const auto target = manager->userFolder.getChildFile("Downloads");
    target.createDirectory();

    const juce::WeakReference<PresetBrowserPanel> safe(this);
    controller.downloadSelected(
        target,
        [safe, row](juce::File file) {
        if (safe == nullptr)
            return;
        auto& panel = *safe;
        // Stamping comes before the index is invalidated and the owner is told, so neither of them
        // acts on a file that lacks its remote metadata.
        Service::PresetMetadataService::stampRemoteMetadata(file, row.remoteSlug, row.name, row.description, row.tags,
                                                            row.author);
        if (file.existsAsFile())
        {
            panel.controller.index.invalidate(file);
            if (panel.controller.onFileDownloaded)
                panel.controller.onFileDownloaded(file, row);
        }
        // Checked a second time because onFileDownloaded runs the owner's code, which may have
        // destroyed the panel. The reference taken above would then dangle.
        if (safe == nullptr)
            return;
        panel.statusText = "Downloaded: " + file.getFileName();
        panel.repaint();
        },
        [safe](juce::String error) {
        if (safe == nullptr)
            return;
        safe->statusText = "Download failed: " + error;
        safe->repaint();
    });
}

//==============================================================================
void PresetBrowserPanel::handleTrashClicked(int row)
{
    filterButton->closeDropdown();
    if (row < 0 || row >= (int) controller.results.size())
        return;
    // The dialog names this row, and a confirmation acts on it alone, whatever is selected
    // by then.
    const auto item = controller.results[(size_t) row];
    controller.selectIndex(row);

    // An earlier dialog is retired first. Assigning over it would delete it on the spot instead of
    // by a posted call.
    dismissDeleteDialog();
    deleteOverlay = std::make_unique<DeleteConfirmDialogOverlay>();
    auto& dialog = deleteOverlay->dialog;
    dialog.setMessage("Are you sure you want to delete \"" + item.name + "\"?");

    const juce::WeakReference<PresetBrowserPanel> safe(this);
    // The lambda owns a copy of the item, so the confirmation does not depend on the row index
    // still meaning the same preset.
    dialog.onConfirm = [safe, item] {
        if (safe != nullptr)
            safe->confirmDelete(item);
    };
    dialog.onCancel = [safe] {
        if (safe != nullptr)
            safe->dismissDeleteDialog();
    };

    deleteOverlay->showOver(*this);
    // Keys go to the dialog while it is open: an arrow must not move the browser underneath.
    dialog.setWantsKeyboardFocus(true);
    // A component can take the keyboard focus only while it is showing, so this has to follow
    // showOver.
    dialog.grabKeyboardFocus();
}

// A factory preset is hidden through a stored override and its file stays on disk, while a user
// preset's file is really removed. restoreFactoryPresets undoes the first case by dropping the
// override.
void PresetBrowserPanel::confirmDelete(const Service::BrowserItem& item)
{
    if (item.isFactory)
    {
        if (item.overrideKey.isNotEmpty())
        {
            // The existing override is read first and written back with one flag changed, so its
            // other fields survive.
            auto hidden = Service::FactoryOverrideService::getOverride(item.overrideKey);
            hidden.hidden = true;
            Service::FactoryOverrideService::setOverride(item.overrideKey, hidden);
        }
        resetSelectionAndRebuild();
    }
    else if (item.file.existsAsFile())
    {
        // The file is deleted outright only when moving it to the trash fails, because the second
        // call runs only after a false from the first.
        const bool gone = DesktopActions::moveToTrash(item.file) || item.file.deleteFile();
        // If both attempts fail, the selection and the list stay as they were, since the preset is
        // still there.
        if (gone)
        {
            controller.selectedIndex = -1;
            controller.index.invalidate(item.file);
            controller.recomputeResults();
            if (controller.onSelectionChanged)
                controller.onSelectionChanged();
        }
    }
    // The item refers to the copy held by the dialog's own onConfirm, so the dialog is dismissed
    // last, after the final use of it.
    dismissDeleteDialog();
}

void PresetBrowserPanel::dismissDeleteDialog()
{
    // Returning here also leaves the keyboard focus where it is, which lets handleTrashClicked
    // call this whether or not a dialog is open.
    if (deleteOverlay == nullptr)
        return;
    // Deleted by a posted call: a dialog button may close its own dialog.
    ui_core::retireComponent(deleteOverlay);
    // The keys come back to the browser, whose arrows step through the list.
    if (isShowing())
        grabKeyboardFocus();
}

//==============================================================================
void PresetBrowserPanel::handlePublishClicked(int row)
{
    controller.selectIndex(row);
    const auto selected = controller.selectedIndex;
    if (selected < 0 || selected >= (int) controller.results.size())
        return;
    const auto& item = controller.results[(size_t) selected];
    // Publishing needs a local preset of the user's own, of one of the two kinds; online and
    // factory rows are ignored.
    if (item.isOnline || item.isFactory
        || (item.presetType != Service::PresetType::WholePreset && item.presetType != Service::PresetType::Curve))
        return;

    // The pending flag and the publish mode are set before the edit view is shown, so it appears
    // already in that mode.
    publishPending = true;
    editPane->setPublishMode(true);
    showEditView();
}

//==============================================================================
void PresetBrowserPanel::handleRowRightClicked(int row)
{
    if (row < 0 || row >= (int) controller.results.size())
        return;
    // This menu acts on the row under the pointer and leaves the selection alone. A row without a
    // file on disk gets no menu, as both entries need a path.
    const auto file = controller.results[(size_t) row].file;
    if (! file.existsAsFile())
        return;

    std::vector<Item> items;
    appendDirRevealActions(items, file);
    ContextMenuOverlay::open(*this, std::move(items), mouseOnScreen());
}

// Maps a row of the tree to a manager and a directory. The valid flag says that a manager was
// found; the directory may still be empty, so callers test it separately.
PresetBrowserPanel::FolderTarget PresetBrowserPanel::resolveFolderRow(int row) const
{
    FolderTarget target;
    const auto& rows = treeView->getRows();
    if (row < 0 || row >= (int) rows.size())
        return target;
    const auto& flat = rows[(size_t) row];

    using Service::PresetType;
    // "Search Online" has the same type and empty path as "Local", so the online flag is what
    // tells the two apart.
    const bool isLocalRow = ! flat.online && flat.type == PresetType::Any && flat.path.isEmpty();
    if (isLocalRow)
        target.kind = controller.mode == Service::PresetBrowserController::Mode::Lane ? PresetType::Curve
                                                                                      : PresetType::WholePreset;
    else if (! flat.online && (flat.type == PresetType::WholePreset || flat.type == PresetType::Curve))
        target.kind = flat.type;
    else
        return target;

    target.manager = managerFor(target.kind);
    if (target.manager == nullptr)
        return target;
    target.valid = true;
    const auto& manager = *target.manager;

    if (isLocalRow)
    {
        // The user folder is preferred and the factory folder is the fallback. With neither on
        // disk the directory stays empty, but the target remains valid, so that "Add Folder..."
        // can still be offered.
        if (manager.userFolder.isDirectory())
            target.directory = manager.userFolder;
        else if (manager.factoryFolder.isDirectory())
            target.directory = manager.factoryFolder;
        return target;
    }

    if (flat.path == "User")
    {
        target.directory = manager.userFolder;
    }
    else if (flat.path.startsWith("User/"))
    {
        // The cut is at the first slash only: "User/Bass/Deep" gives "Bass/Deep", which is then
        // looked up below the user folder.
        target.directory = manager.userFolder.getChildFile(flat.path.fromFirstOccurrenceOf("/", false, false));
    }
    else if (const auto factoryChild = manager.factoryFolder.getChildFile(flat.path);
             manager.factoryFolder != juce::File() && factoryChild.isDirectory())
    {
        // Factory folders are tried before custom ones, so a path that exists below the factory
        // folder resolves there.
        target.directory = factoryChild;
    }
    else
    {
        for (const auto& folder : manager.customFolders)
        {
            // A custom folder is recognised by its own name matching the row's label. The first
            // one that exists on disk wins, and isCustom then enables "Remove Folder".
            if (folder.getFileName() == flat.label && folder.isDirectory())
            {
                target.directory = folder;
                target.isCustom = true;
                break;
            }
        }
    }
    return target;
}

void PresetBrowserPanel::handleTreeRowRightClicked(int row)
{
    const auto target = resolveFolderRow(row);
    if (! target.valid)
        return;
    // A valid target proves that the row is in range, so it can be used as an index here.
    const auto& flat = treeView->getRows()[(size_t) row];
    // The type alone is enough at this point, because the online row never yields a valid target.
    const bool isLocalRow = flat.type == Service::PresetType::Any;
    const bool exists = target.directory != juce::File() && target.directory.isDirectory();
    // A folder row whose directory cannot be found gets no menu. "Local" goes on regardless, since
    // adding a folder needs no existing one.
    if (! isLocalRow && ! exists)
        return;

    std::vector<Item> items;
    if (exists)
        appendDirRevealActions(items, target.directory);

    const juce::WeakReference<PresetBrowserPanel> safe(this);
    const auto kind = target.kind;
    if (isLocalRow)
        items.push_back({ "Add Folder...", [safe, kind] {
                             if (safe != nullptr)
                                 safe->launchFolderChooser(kind);
                         } });
    // The type and label are copied into the action, because the tree's rows may be rebuilt while
    // the menu is open.
    if (target.isCustom && flat.type != Service::PresetType::Any)
        items.push_back({ "Remove Folder", [safe, type = flat.type, label = flat.label] {
                             if (safe != nullptr)
                                 safe->removeCustomFolder(type, label);
                         } });
    items.push_back({ "Restore factory presets", [safe, name = target.manager->factoryFolder.getFileName()] {
                         if (safe != nullptr)
                             safe->restoreFactoryPresets(name);
                     } });

    ContextMenuOverlay::open(*this, std::move(items), mouseOnScreen());
}

void PresetBrowserPanel::launchFolderChooser(Service::PresetType kind)
{
    // The chooser is a member because launchAsync returns at once and the chooser has to outlive
    // this call.
    folderChooser = std::make_unique<juce::FileChooser>("Choose preset folder", juce::File(), juce::String());
    const juce::WeakReference<PresetBrowserPanel> safe(this);
    folderChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                               [safe, kind](const juce::FileChooser& chooser) {
        const auto results = chooser.getResults();
        // Cancelling the chooser gives an empty result list.
        if (safe == nullptr || results.isEmpty())
            return;
        safe->addCustomFolder(kind, results[0]);
    });
}

void PresetBrowserPanel::addCustomFolder(Service::PresetType kind, const juce::File& folder)
{
    if (! folder.isDirectory())
        return;
    kind = kindOf(kind);
    auto* manager = managerFor(kind);
    if (manager == nullptr)
        return;
    // Those folders are scanned already: a folder inside them would list its presets twice.
    if ((manager->factoryFolder != juce::File() && folder.isAChildOf(manager->factoryFolder))
        || (manager->userFolder != juce::File() && folder.isAChildOf(manager->userFolder)))
        return;

    const auto path = folder.getFullPathName();
    for (const auto& existing : manager->customFolders)
        if (existing.getFullPathName() == path)
            return;

    manager->customFolders.push_back(folder);
    // The stored list is checked apart from the live one: a path may be stored already though the
    // manager does not hold it, and it must not be stored twice.
    auto stored = Service::CustomScanPathsService::getPaths(kind);
    if (! stored.contains(path))
    {
        stored.add(path);
        writeStoredPaths(kind, stored);
    }
    controller.index.rebuild();
    controller.recomputeResults();
}

// Takes the folder off the manager's list and out of the stored paths; the directory and its
// presets stay on disk.
void PresetBrowserPanel::removeCustomFolder(Service::PresetType type, const juce::String& label)
{
    const auto kind = kindOf(type);
    auto* manager = managerFor(kind);
    if (manager == nullptr)
        return;

    auto& folders = manager->customFolders;
    // Walking backwards keeps the indices still to be visited correct when an entry is erased.
    for (auto i = (int) folders.size(); --i >= 0;)
    {
        if (folders[(size_t) i].getFileName() != label)
            continue;
        // The stored list is updated before the erase, because the path is read from the entry
        // about to go.
        auto stored = Service::CustomScanPathsService::getPaths(kind);
        stored.removeString(folders[(size_t) i].getFullPathName());
        writeStoredPaths(kind, stored);
        folders.erase(folders.begin() + i);
    }
    resetSelectionAndRebuild();
}

// Drops the stored overrides of one factory folder, which brings back the presets hidden by
// confirmDelete. Anything else kept in those overrides goes with them.
void PresetBrowserPanel::restoreFactoryPresets(const juce::String& factoryFolderName)
{
    if (factoryFolderName.isNotEmpty())
    {
        auto tree = Service::FactoryOverrideService::loadTree();
        // The slash keeps similar names apart: "Factory/" matches "Factory/Bass" but not "Factory
        // Extra/Bass".
        const auto prefix = factoryFolderName + "/";
        bool removed = false;
        // Backwards again, since removing a child shifts the ones after it.
        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            if (tree.getChild(i).getProperty(Service::kKeyProp).toString().startsWith(prefix))
            {
                tree.removeChild(i, nullptr);
                removed = true;
            }
        }
        if (removed)
            Service::FactoryOverrideService::saveTree(tree);
    }
    resetSelectionAndRebuild();
}
} // namespace Gui
