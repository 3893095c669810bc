#pragma once

#include "gui/ArtistNameDialog.h"
#include "gui/DeleteConfirmDialog.h"
#include "ui_core/ErrorOverlayPanel.h"
#include "ui_core/IconButton.h"
#include "ui_core/PresetPanelStyle.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Service
{
class PresetManager;
}

namespace Gui
{
// The preset bar of the window's top strip: the current preset's name on a wide button,
// previous and next buttons, and a save button that writes the current state to a new
// preset file after asking once for an artist name. While the owner's preset browser is
// open the name button gives way to a search box. It works over one preset manager and
// reports to its owner only through callbacks; the owner opens the browser. Message thread
// only.
class PresetPanel : public juce::Component
{
public:
    // The name button and the search box, stacked in one rectangle.
    class PresetMenu : public juce::Component
    {
    public:
        explicit PresetMenu(Service::PresetManager& manager);
        ~PresetMenu() override;

        std::function<void()> onOpenBrowser;
        std::function<void(const juce::String& text)> onSearchTextChanged;

        // The current preset's name, "Init" for none, and its tooltip.
        void refreshFromManager();

        void resized() override;
        void mouseDown(const juce::MouseEvent& event) override;

        Service::PresetManager& manager;
        juce::String authorText;
        juce::String descriptionText;
        std::unique_ptr<ui_core::TextButton> presetButton;
        std::unique_ptr<ui_core::TextEditor> searchBox;
        bool searchActive = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetMenu)
    };

    // What the save chooser is asked for; `flags` are the framework's chooser flags.
    struct SaveChooserRequest
    {
        juce::String title;
        juce::File startFolder;
        juce::String pattern;
        bool useNativeDialog = true;
        int flags = 0;
    };
    // Shows the chooser and later calls back with the chosen file, or an empty one when
    // cancelled. By default the framework's asynchronous chooser, kept alive by the bar.
    using SaveChooserLauncher = std::function<void(const SaveChooserRequest& request,
                                                   std::function<void(const juce::File&)> done)>;

    static inline const juce::String kSaveFailedTitle { "Could not save preset" };

    explicit PresetPanel(Service::PresetManager& manager);
    ~PresetPanel() override;

    // Asked first by the next and previous buttons; true means the owner has stepped.
    std::function<bool()> onNext;
    std::function<bool()> onPrevious;
    // The name button was clicked, or Escape pressed in the search box.
    std::function<void()> onToggleBrowser;
    // A preset was written: the file actually written (in the user folder when the chosen
    // file lay in the factory folder).
    std::function<void(const juce::File&)> onPresetSaved;

    // Nothing when equal to the current style; otherwise restyles the buttons and repaints.
    void setStyle(const ui_core::PresetPanelStyle& newStyle);
    const ui_core::PresetPanelStyle& getStyle() const noexcept { return style; }

    // The search box's handlers of the Up and Down keys.
    void setSearchArrowCallbacks(std::function<void()> up, std::function<void()> down);

    // The search box in place of the name button, emptied (without notice) and focused;
    // and back.
    void enterSearchMode();
    void leaveSearchMode();

    // The author and description the name button's tooltip shows.
    void updateArtistDisplay();

    // The save flow: the artist-name prompt when no name is stored and the user has not
    // declined it for good, then the file chooser, then the write.
    void handleSave();
    void proceedWithSave();
    void showArtistNamePrompt(std::function<void()> continuation);
    void dismissDialog();

    PresetMenu& getPresetMenu() noexcept { return presetMenu; }
    ArtistNameDialogOverlay* getArtistDialog() const noexcept { return artistDialog.get(); }
    ui_core::ErrorOverlayPanel* getSaveErrorOverlay() const noexcept { return saveErrorOverlay.get(); }
    DeleteConfirmDialogOverlay* getReplaceDialog() const noexcept { return replaceDialog.get(); }

    // For tests, which answer the chooser themselves.
    SaveChooserLauncher launchSaveChooser;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void step(int direction);
    void saveChosenFile(juce::File chosen);
    void askBeforeReplacing(const juce::File& existing, std::function<void()> replace);
    void dismissReplaceDialog();
    void writeChosenFile(const juce::File& chosen);
    void reportSaveFailure(const juce::File& target);
    void dismissSaveError();

    Service::PresetManager& manager;
    std::unique_ptr<ui_core::IconButton> saveButton;
    std::unique_ptr<ui_core::IconButton> previousButton;
    std::unique_ptr<ui_core::IconButton> nextButton;
    PresetMenu presetMenu;
    std::unique_ptr<ArtistNameDialogOverlay> artistDialog;
    ui_core::PresetPanelStyle style;
    std::unique_ptr<juce::FileChooser> saveChooser;
    std::unique_ptr<ui_core::ErrorOverlayPanel> saveErrorOverlay;
    std::unique_ptr<DeleteConfirmDialogOverlay> replaceDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetPanel)
};
} // namespace Gui
