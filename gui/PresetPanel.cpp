/*
 * Runs the preset bar, which shows the current preset's name, steps through the presets, swaps the
 * name for a search box and saves. The manager holds the current preset, and the bar reads it
 * again after a step or a save. Saving passes through asynchronous stages: a prompt for the artist
 * name if needed, the file chooser, a question before replacing some files, the write, and an
 * overlay if it fails. The dialogs are owned by members and retired instead of deleted at once,
 * because their own buttons close them.
 */
#include "gui/PresetPanel.h"

#include "services/preset_library/ArtistSettingsService.h"
#include "services/preset_library/PresetManager.h"
#include "services/preset_library/PresetMetadataService.h"
#include "services/preset_library/PresetSaveTarget.h"
#include "ui_core/ChevronIcons.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RetireComponent.h"
#include "ui_core/RolePresets.h"
#include "ui_core/WidgetFactories.h"
#include "ui_core/WidgetPainting.h"

#include <IconData.h>

namespace Gui
{
namespace
{
// The floppy outline of the icon set, drawn with the bar's one-unit strokes.
juce::String floppyIcon()
{
    // The stroke width is changed in the SVG text itself; if that exact attribute is absent, the
    // icon comes out unchanged.
    return juce::String(IconData::devicefloppy_svg).replace("stroke-width=\"1.5\"", "stroke-width=\"1\"");
}

std::unique_ptr<ui_core::IconButton> makeBarButton(const juce::String& name, const ui_core::IconButtonStyle& look,
                                                   const juce::String& svg, const juce::String& tooltip)
{
    auto button = std::make_unique<ui_core::IconButton>(name);
    button->setStyle(look);
    button->setSVG(svg.toRawUTF8());
    button->setTooltip(tooltip);
    return button;
}
} // namespace

//==============================================================================
PresetPanel::PresetMenu::PresetMenu(Service::PresetManager& presetManager) : manager(presetManager)
{
    presetButton = TextButtonFactory::makeNeutralDarkButton("presetButton", "Init");
    // The callback is looked up at the click, not now, because PresetPanel assigns it after this
    // constructor has run.
    presetButton->onClick = [this] {
        if (onOpenBrowser)
            onOpenBrowser();
    };
    addAndMakeVisible(*presetButton);

    searchBox = std::make_unique<ui_core::TextEditor>("presetSearch");
    searchBox->setStyle(TextEditorRoles::Standard());
    searchBox->setTextToShowWhenEmpty("Search name, author, tag...", DesignTokens::Semantic::color().textSecondary);
    searchBox->onTextChange = [this] {
        if (onSearchTextChanged)
            onSearchTextChanged(searchBox->getText());
    };
    // Cancelling the search goes through the same callback as the name button, which PresetPanel
    // forwards to onToggleBrowser.
    searchBox->onCancel = [this] {
        if (onOpenBrowser)
            onOpenBrowser();
    };
    // Added without being made visible: the box stays hidden until enterSearchMode.
    addChildComponent(*searchBox);
    // Presses on the search box come here too (see mouseDown).
    searchBox->addMouseListener(this, false);

    refreshFromManager();
}

PresetPanel::PresetMenu::~PresetMenu()
{
    // Runs while the search box still exists, as members are destroyed after this body.
    searchBox->removeMouseListener(this);
}

// An empty file means that no preset is loaded, and the name shown is then "Init". The tooltip
// uses the author and description cached by updateArtistDisplay, so callers that change the preset
// call that afterwards.
void PresetPanel::PresetMenu::refreshFromManager()
{
    const auto current = manager.getCurrentPreset();
    const auto text = current == juce::File() ? juce::String("Init") : current.getFileNameWithoutExtension();
    presetButton->setText(text);
    presetButton->setTooltip(Service::PresetMetadataService::formatPresetTooltip(text, authorText, descriptionText));
}

void PresetPanel::PresetMenu::resized()
{
    // The button and the search box share the same bounds, because search mode shows one in place
    // of the other.
    presetButton->setBounds(getLocalBounds());
    searchBox->setBounds(getLocalBounds());
}

void PresetPanel::PresetMenu::mouseDown(const juce::MouseEvent& event)
{
    // Presses on the menu itself arrive here too, so the origin is checked before the focus moves
    // to the search box.
    if (searchActive && event.originalComponent == searchBox.get())
        searchBox->grabKeyboardFocus();
}

//==============================================================================
PresetPanel::PresetPanel(Service::PresetManager& presetManager) : manager(presetManager), presetMenu(presetManager)
{
    addAndMakeVisible(presetMenu);
    presetMenu.onOpenBrowser = [this] {
        if (onToggleBrowser)
            onToggleBrowser();
    };

    namespace chevrons = ui_core::chevron_icons;
    saveButton = makeBarButton("save", IconRoles::NeutralCompact(), floppyIcon(), "Save preset");
    previousButton = makeBarButton("previous preset", IconRoles::NeutralMicro(), chevrons::kUp, "Previous preset");
    nextButton = makeBarButton("next preset", IconRoles::NeutralMicro(), chevrons::kDown, "Next preset");
    addAndMakeVisible(*saveButton);
    addAndMakeVisible(*previousButton);
    addAndMakeVisible(*nextButton);

    saveButton->onClick = [this] { handleSave(); };
    previousButton->onClick = [this] { step(-1); };
    nextButton->onClick = [this] { step(+1); };

    // JUCE 7 plug-ins run no modal loops: the chooser is asynchronous and lives in the bar.
    launchSaveChooser = [this](const SaveChooserRequest& request, std::function<void(const juce::File&)> done) {
        saveChooser = std::make_unique<juce::FileChooser>(request.title, request.startFolder, request.pattern,
                                                          request.useNativeDialog);
        // A cancelled chooser passes on an empty file, which saveChosenFile ignores.
        saveChooser->launchAsync(
            request.flags, [done = std::move(done)](const juce::FileChooser& chooser) { done(chooser.getResult()); });
    };

    // The menu's constructor built its tooltip before any author was known; this fills it in.
    updateArtistDisplay();
}

PresetPanel::~PresetPanel() = default;

void PresetPanel::setStyle(const ui_core::PresetPanelStyle& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    // The buttons take their looks from fixed roles. The values of newStyle itself are used by
    // paint and resized.
    saveButton->setStyle(IconRoles::NeutralCompact());
    previousButton->setStyle(IconRoles::NeutralMicro());
    nextButton->setStyle(IconRoles::NeutralMicro());
    presetMenu.presetButton->setStyle(TextButtonRoles::NeutralDark());
    // The save column and the gap may have changed.
    resized();
    repaint();
}

// Empty functions clear the callbacks, which is how leaveSearchMode uses this.
void PresetPanel::setSearchArrowCallbacks(std::function<void()> up, std::function<void()> down)
{
    auto& box = *presetMenu.searchBox;
    box.onArrowUp = std::move(up);
    box.onArrowDown = std::move(down);
}

void PresetPanel::enterSearchMode()
{
    presetMenu.searchActive = true;
    presetMenu.presetButton->setVisible(false);
    // Cleared without a notification, so that opening the search does not report a text change to
    // the owner.
    presetMenu.searchBox->setText({}, juce::dontSendNotification);
    presetMenu.searchBox->setVisible(true);
    presetMenu.resized();
    // The box has to be visible before it can take the focus, so this comes last.
    presetMenu.searchBox->grabKeyboardFocus();
}

void PresetPanel::leaveSearchMode()
{
    presetMenu.searchActive = false;
    presetMenu.searchBox->setVisible(false);
    presetMenu.presetButton->setVisible(true);
    presetMenu.resized();
    // The search callbacks are dropped on leaving, so an owner has to set them again for the next
    // search.
    presetMenu.onSearchTextChanged = nullptr;
    setSearchArrowCallbacks({}, {});
    // The name is refreshed first because updateArtistDisplay builds its tooltip from the button's
    // text.
    presetMenu.refreshFromManager();
    updateArtistDisplay();
}

// With a preset loaded, the author and description come from the manager. Without one, the author
// is the artist name from the settings and the description is empty.
void PresetPanel::updateArtistDisplay()
{
    juce::String author, description;
    if (manager.getCurrentPreset() != juce::File())
    {
        author = manager.currentArtist;
        description = manager.currentDescription;
    }
    else
    {
        author = Service::ArtistSettingsService::getArtistName();
    }

    // Nothing to do when both texts are unchanged. A new preset name by the same author is covered
    // by refreshFromManager, which rebuilds the tooltip itself.
    if (author == presetMenu.authorText && description == presetMenu.descriptionText)
        return;
    presetMenu.authorText = author;
    presetMenu.descriptionText = description;
    presetMenu.presetButton->setTooltip(Service::PresetMetadataService::formatPresetTooltip(
        presetMenu.presetButton->getText(), presetMenu.authorText, presetMenu.descriptionText));
}

//==============================================================================
void PresetPanel::step(int direction)
{
    // The owner gets the first say: if its callback returns true, the step counts as done and the
    // bar neither loads a preset nor refreshes itself.
    const auto& ownerStep = direction < 0 ? onPrevious : onNext;
    if (ownerStep && ownerStep())
        return;

    const auto presets = manager.getAllPresets();
    if (! presets.empty())
    {
        const int count = (int) presets.size();
        const auto current = manager.getCurrentPreset().getFullPathName();
        // Stays -1 when the current preset is not in the list, or when none is loaded. The loop
        // ends at the first match.
        int index = -1;
        for (int i = 0; i < count && index < 0; ++i)
            if (presets[(size_t) i].file.getFullPathName() == current)
                index = i;

        // From a preset missing from the list, previous goes to the last and next to the first.
        int target = 0;
        // Both directions wrap round. With five presets, previous from index 0 goes to 4 and next
        // from 4 goes to 0; from -1 they go to 4 and 0.
        if (direction < 0)
            target = index > 0 ? index - 1 : count - 1;
        else
            target = index >= 0 && index < count - 1 ? index + 1 : 0;
        manager.loadPreset(presets[(size_t) target].file);
    }
    // Runs even when the list is empty, so the name and tooltip still follow the manager.
    presetMenu.refreshFromManager();
    updateArtistDisplay();
}

//==============================================================================
void PresetPanel::handleSave()
{
    // The prompt appears only while no artist name is stored and the user has not opted out of
    // being asked.
    if (Service::ArtistSettingsService::getArtistName().isNotEmpty()
        || Service::ArtistSettingsService::getDoNotAskAgain())
        proceedWithSave();
    else
        showArtistNamePrompt([this] { proceedWithSave(); });
}

void PresetPanel::showArtistNamePrompt(std::function<void()> continuation)
{
    // The overlay is built and set up in a local pointer. An older prompt is then retired before
    // the new one takes over the member, since assigning over it would delete it at once.
    auto overlay = std::make_unique<ArtistNameDialogOverlay>();
    auto& dialog = overlay->dialog;
    dialog.dontAskAgainButton->setVisible(true);
    dialog.skipButton->setVisible(true);
    dialog.cancelButton->setVisible(false);
    dialog.resized();

    dismissDialog();
    artistDialog = std::move(overlay);

    // Each callback closes the prompt, which stays alive until a later turn of the message
    // loop, and then goes on with the save; Skip, Escape and a click beside the card cancel.
    dialog.onSave = [this, continuation](const juce::String& name) {
        // An empty name stores nothing and leaves the manager's artist alone, but the save still
        // goes ahead.
        if (name.isNotEmpty())
        {
            Service::ArtistSettingsService::setArtistName(name);
            manager.currentArtist = name;
            updateArtistDisplay();
        }
        dismissDialog();
        if (continuation)
            continuation();
    };
    dialog.onCancel = [this, continuation] {
        dismissDialog();
        if (continuation)
            continuation();
    };
    dialog.onDontAskAgain = [this, continuation] {
        // Stored in the settings, so handleSave goes straight to the chooser from then on.
        Service::ArtistSettingsService::setDoNotAskAgain(true);
        dismissDialog();
        if (continuation)
            continuation();
    };

    artistDialog->showOver(*this);
    // The dialog can take the focus only once it is on screen, hence after showOver.
    dialog.grabKeyboardFocus();
}

void PresetPanel::dismissDialog()
{
    ui_core::retireComponent(artistDialog);
}

void PresetPanel::proceedWithSave()
{
    SaveChooserRequest request;
    request.title = "Save Transfer Function Preset";
    request.startFolder = manager.userFolder;
    request.pattern = "*." + manager.extension;
    request.useNativeDialog = true;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    // The chooser answers later, when the bar may no longer exist, so the callback holds a
    // SafePointer and then does nothing.
    launchSaveChooser(request, [safe = juce::Component::SafePointer<PresetPanel>(this)](const juce::File& chosen) {
        if (safe != nullptr)
            safe->saveChosenFile(chosen);
    });
}

void PresetPanel::saveChosenFile(juce::File chosen)
{
    // An empty file means that the chooser was cancelled.
    if (chosen == juce::File())
        return;
    // The chooser's overwrite warning saw the name as typed: only a file it named itself
    // has been asked about. One with the extension added, or a factory file redirected to
    // the user folder, is asked about here before it is replaced.
    const auto typed = chosen;
    chosen = Service::withSaveExtension(chosen, manager.extension);
    const auto target = Service::presetSaveTarget(chosen, manager.factoryFolder, manager.userFolder);
    // For example, typing "Lead" yields a target with the extension added, which differs from the
    // typed name, so an existing file is asked about here. Picking that file directly leaves the
    // two equal, and the chooser's own warning is enough.
    if (target.exists() && target != typed)
    {
        // The chosen file is passed on, not the target, because writeChosenFile works out the
        // target again itself.
        askBeforeReplacing(target, [this, chosen] { writeChosenFile(chosen); });
        return;
    }
    writeChosenFile(chosen);
}

void PresetPanel::askBeforeReplacing(const juce::File& existing, std::function<void()> replace)
{
    auto overlay = makeReplaceFileDialog(existing);
    auto& dialog = overlay->dialog;
    dialog.onConfirm = [this, replace = std::move(replace)] {
        // The write may show an error overlay: this one goes first.
        const auto go = replace;
        // The function was copied to a local first, so calling it does not depend on the dialog,
        // which holds the original, still being there.
        dismissReplaceDialog();
        go();
    };
    dialog.onCancel = [this] { dismissReplaceDialog(); };
    // An earlier question is retired before its member is reused, for the same reason as with the
    // artist prompt.
    dismissReplaceDialog();
    replaceDialog = std::move(overlay);
    replaceDialog->showOver(*this);
}

void PresetPanel::dismissReplaceDialog()
{
    ui_core::retireComponent(replaceDialog);
}

void PresetPanel::writeChosenFile(const juce::File& chosen)
{
    // A failed write is reported, and nothing else changes: no current preset, no rescan.
    const auto target = Service::presetSaveTarget(chosen, manager.factoryFolder, manager.userFolder);
    // The manager receives the file as chosen. The target worked out above names the file in the
    // error message and is what onPresetSaved receives.
    if (! manager.savePreset(chosen))
    {
        reportSaveFailure(target);
        return;
    }

    // Set before updateArtistDisplay, which reads the manager's artist for the tooltip of the
    // preset just saved.
    manager.currentArtist = Service::ArtistSettingsService::getArtistName();
    presetMenu.refreshFromManager();
    updateArtistDisplay();
    // The owner is told last, when the bar already shows the saved preset.
    if (onPresetSaved)
        onPresetSaved(target);
}

void PresetPanel::reportSaveFailure(const juce::File& target)
{
    auto overlay = std::make_unique<ui_core::ErrorOverlayPanel>();
    overlay->setName("saveErrorOverlay");
    overlay->setAlwaysOnTop(true);
    overlay->setInterceptsMouseClicks(true, true);
    dialog_card::styleMessageOverlay(*overlay);
    overlay->title = kSaveFailedTitle;
    overlay->message = "The preset could not be written to \"" + target.getFullPathName() + "\".";
    overlay->onDismiss = [this] { dismissSaveError(); };

    // An earlier error is retired first, so a second failure replaces the overlay instead of
    // stacking another.
    dismissSaveError();
    saveErrorOverlay = std::move(overlay);
    // The overlay is placed on the top-level component so that it covers the whole window and not
    // just the bar; the bar still owns it.
    auto* top = getTopLevelComponent();
    saveErrorOverlay->setBounds(top->getLocalBounds());
    top->addAndMakeVisible(*saveErrorOverlay);
}

void PresetPanel::dismissSaveError()
{
    // Called from the overlay's own press handler.
    ui_core::retireComponent(saveErrorOverlay);
}

//==============================================================================
void PresetPanel::paint(juce::Graphics& g)
{
    // A border alpha of zero turns into a fully transparent colour, so no border shows.
    ui_core::painting::paintShadowedCard(
        g, getLocalBounds().toFloat(), style.cornerRadius, style.shadowAlpha, style.shadowRadius, style.shadowOffsetY,
        style.backgroundColour.withAlpha(style.backgroundAlpha),
        style.borderAlpha > 0.0f ? style.borderColour.withAlpha(style.borderAlpha) : juce::Colours::transparentBlack,
        style.borderWidth);
}

// The grid has three columns: 25 pixels for the two step buttons, the name in whatever is left,
// and the save button in a width set by the style.
void PresetPanel::resized()
{
    using Track = juce::Grid::TrackInfo;
    juce::Grid grid;
    grid.templateRows = { Track(juce::Grid::Fr(1)) };
    grid.templateColumns = { Track(juce::Grid::Px(25)), Track(juce::Grid::Fr(1)),
                             Track(juce::Grid::Px(style.saveColumnWidth)) };
    grid.columnGap = juce::Grid::Px(style.gap);
    grid.rowGap = juce::Grid::Px(style.gap);
    // The next button is not a grid item. The previous button is given the full first cell for a
    // moment, so that its bounds can be read back below.
    grid.items = { juce::GridItem(*previousButton), juce::GridItem(presetMenu), juce::GridItem(*saveButton) };
    grid.performLayout(getLocalBounds());

    // Previous and next share the first column: a 25-pixel block centred in it, 5 apart.
    const auto cell = previousButton->getBounds();
    // In a cell 41 high starting at 0, the top is (41 - 25) / 2 = 8: previous covers 8 to 18, and
    // next starts at 23 and ends at 33.
    const int top = cell.getY() + (cell.getHeight() - 25) / 2;
    previousButton->setBounds(cell.getX(), top, 25, 10);
    nextButton->setBounds(cell.getX(), top + 15, 25, 10);
}
} // namespace Gui
