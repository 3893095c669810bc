#pragma once

#include "editor/BrowserLayoutRules.h"
#include "editor/InputLevelMeter.h"
#include "editor/LogoMenu.h"
#include "editor/MixerReadoutFeed.h"
#include "editor/StatusLine.h"
#include "editor/ThemeSettings.h"
#include "editor/UpdateCheck.h"
#include "gui/DeleteConfirmDialog.h"
#include "gui/DeviceAuthDialog.h"
#include "gui/ManageAccountDialog.h"
#include "gui/UpdateCheckDialog.h"
#include "editor_model/SubscriptionToken.h"
#include "panels/ChoiceAttachments.h"
#include "panels/HorizontalStrip.h"
#include "panels/ModulatorSlotPanels.h"
#include "panels/SettingsCards.h"
#include "services/community/CommunityCatalogStore.h"
#include "services/community/KorvelCommunityClient.h"
#include "services/preset_library/CommunityBrowserSource.h"
#include "services/preset_library/PresetBrowserController.h"
#include "services/preset_library/PresetLibraryIndex.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/InlineToggleButton.h"
#include "ui_core/MixerReadouts.h"
#include "ui_core/MultiLayerLogoButton.h"
#include "ui_core/TextButton.h"
#include "ui_core/ThemeOverlayPanel.h"
#include "ui_core/TooltipDisplayPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PluginAudioProcessor;

namespace dsp_core::audio_pipeline
{
class InputCaptureFifo;
}

namespace transfer_function_editor
{
class KorvelSkiGameOverlay;
class TransferFunctionPanel;
namespace Controllers
{
class CurveEditorController;
}
} // namespace transfer_function_editor

namespace ui_core
{
class ErrorOverlayPanel;
}

namespace Service
{
class KorvelAuthStore;
}

class LaneMixerPanel;
class PresetTool;
namespace Gui
{
class PresetPanel;
}

namespace grs_test
{
struct EditorProbe;
}

namespace Gui
{
class PresetBrowserPanel;
}

// The plug-in's editor window, built each time the host opens the view and destroyed when
// it closes it; the processor outlives it. It owns the services only the window needs
// (library index, community client with its worker, catalog mirror, the two browser
// sources and controllers) and borrows everything else from the processor.
//
// While open it holds the buffers only an editor reads, listens to the processor's undo
// manager and settings broadcaster and owns the processor's preset-loaded and mixer-mode
// callbacks; closing undoes all of it. Closing never waits on the network: the client
// aborts a running request and joins its worker.
//
// Message thread only, apart from the client's rotated-token callback (worker thread).
class PluginProcessorEditor : public juce::AudioProcessorEditor,
                              public juce::KeyListener,
                              public juce::FileDragAndDropTarget,
                              public juce::ChangeListener,
                              public juce::Timer
{
public:
    static constexpr int kDefaultWidth = 530;
    static constexpr int kDefaultHeight = 615;
    static constexpr int kMinWidth = 510;
    static constexpr int kMinHeight = 500;
    static constexpr int kMaxWidth = 1600;
    static constexpr int kMaxHeight = 2000;
    static constexpr int kTimerIntervalMs = 16;

    // Layout, in pixels.
    static constexpr int kTopStripHeight = 32;
    static constexpr int kBottomBandHeight = 58;
    static constexpr int kLogoSize = 58;
    static constexpr int kSettingsStripHeight = 40;
    static constexpr int kStatusRowBottomMargin = 4;
    static constexpr int kIndicatorCellWidth = 58;
    static constexpr int kIndicatorCellInset = 6;
    static constexpr int kStatusLineInset = 4;
    static constexpr int kSlotPanelHeight = 44;

    static inline const juce::String kVersionText { "1.1.12" };

    explicit PluginProcessorEditor(PluginAudioProcessor& processor);
    ~PluginProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;

    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    // Curve files (".tfunc") and whole presets (".grspreset") may be dropped on the window:
    // curves load at once, presets are copied into the library first and the last one loads.
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    // The undo and redo buttons' states and tooltips from the undo manager.
    void updateUndoRedoButtons();

    // Re-applies the construction styles of the top strip, the preset bar and the settings
    // strip from the current design tokens (after a theme change).
    void refreshTopAndSettingsStyles();

    // Where a preset dropped on the window lands in `folder`: its own name, else the name
    // with " 2" to " 999" before the extension, the first that is not taken by a file; an
    // empty file when all are taken.
    static juce::File dropDestination(const juce::File& folder, const juce::File& dropped);

    // Loads the bytes of a curve file into the selected lane as one undo step ("Load Preset
    // into Lane"). True when they decoded as a curve file, even when no lane could take it.
    bool loadPresetIntoSelectedLaneFromData(const void* data, int size, const juce::String& sourcePath);

    // Sign-in and account (PluginProcessorEditorAccount.cpp). The logo menu closes itself
    // before it calls these.
    //
    // Opens the sign-in dialog; after an approved sign-in fetches the profile, then runs the
    // continuation. Does nothing (and drops the continuation) while a sign-in is open.
    void launchDeviceAuthThen(std::function<void()> continuation);
    // Asks for the account's handle, stores it (and makes it the artist name when there is
    // none yet) and refreshes an open account dialog.
    void fetchProfileAndUpdateUI();
    // Opens the account dialog ("Manage Account..."); nothing while it is open.
    void showManageAccountDialog();

    // Update check (PluginProcessorEditorUpdate.cpp): "Check for Updates...". Shows the
    // dialog and starts one request; nothing while a request is still running.
    void checkForUpdates();
    // The answer of a check, on the message thread; nothing once the dialog is closed.
    void handleUpdateCheckResult(const juce::String& body, const juce::String& runningVersion);
    // Closes the update dialog and aborts its request.
    void dismissUpdateOverlay();

    // Turns one drag of a control into one undo step of its host parameter: the value at
    // the start against the value at the end, nothing when they are equal or the id is
    // unknown. Controls that are not sliders call the two drag operations themselves.
    class ApvtsParamDragListener : public juce::Slider::Listener
    {
    public:
        ApvtsParamDragListener(PluginProcessorEditor& editor, const char* parameterId, juce::String undoName);

        void sliderValueChanged(juce::Slider*) override {}
        void sliderDragStarted(juce::Slider*) override;
        void sliderDragEnded(juce::Slider*) override;

    private:
        PluginProcessorEditor& editor;
        juce::String parameterId;
        juce::String undoName;
        float startValue = 0.0f;
    };

private:
    friend struct grs_test::EditorProbe; // the window's internals, for tests

    // Holds the processor's editor-only buffers (input capture, visualiser copies) for the
    // life of the window: declared first, so it lets go after every member that reads them.
    class EditorBuffersLease
    {
    public:
        explicit EditorBuffersLease(PluginAudioProcessor& processor);
        ~EditorBuffersLease();

    private:
        PluginAudioProcessor& processor;
        JUCE_DECLARE_NON_COPYABLE(EditorBuffersLease)
    };

    // Construction steps, in the order the constructor runs them.
    void buildPresetLibraryIndex();
    void addCustomScanFolders();
    void buildKorvelCommunityClient();
    void wireTopLevelBrowserController();
    void wireLaneBrowserController();
    // A browser controller of the given mode over the library, the community client and the catalog.
    std::unique_ptr<Service::PresetBrowserController> makeBrowserController(Service::PresetBrowserController::Mode mode,
                                                                            Service::CommunityBrowserSource* source);
    void createTopPanel();
    void createTransferFunctionPanel();
    void createSettingsPanel();
    void createOverlaysAndTooltip();
    void wireCallbacks();
    void showFirstCurve();

    // Curve-area steps.
    void wireToolCoordinator();
    void wireTransferFunctionMixerPanel();
    // The Preset tool while it is the active tool, else null.
    PresetTool* activePresetTool() const;
    // The Preset tool's callbacks, when it is the active tool.
    void wirePresetToolIfActive();
    void wirePresetToolNavCallbacks();
    /** One step of the Preset tool through the curve browser's rows; with none listed yet
        and mayFill, the rows are filled first and the step follows them. */
    void stepLaneBrowser(bool forward, bool mayFill);
    void wirePresetToolSaveCallback();
    void wireVisualizerLUTSource();
    // The curve display after a render: the live table, the selected lane's trace, the dots.
    void updateCurveDisplay();
    void updateSplineAnchorDots();
    // After a state or preset restore: the stored editing mode and the curve area in step.
    void syncCurveAreaWithModel();
    // Writes the lane with this id as a curve file, asking first when the name with the
    // extension added is a file that exists; on failure nothing changes and the user is
    // told why.
    void saveLaneAsCurvePreset(juce::File file, int laneId);
    void writeLaneAsCurvePreset(const juce::File& file, int laneId);
    void showCurveAreaError(const juce::String& title, const juce::String& message);

    // Settings-strip steps.
    void addDragListener(juce::Slider& slider, const char* parameterId, const juce::String& undoName);
    void createSettingsCards();
    void createModulatorSlots();
    void wireMixerReadout();
    void followPluginSettings();
    void updateHoverPopups();
    void layOutSettingsPopups();

    // The modulator slots (slot 0 or 1; other slots are ignored) and the modulation surface:
    // while an open slot makes a signal, the six knobs show depth rings bound to its depths
    // and the lane mixer's thumbs edit its lane depths.
    void buildSlotUi(int slot);
    void setSlotType(int slot, int type);
    void refreshSlotChipActive(int slot);
    // The chip text and the panel shown from the slot's type; the panel re-placed at its anchor.
    void showSlotType(int slot, int type);
    void setSlotPanelOpen(int slot, bool open);
    void showSlotChipContextMenu(int slot, const juce::MouseEvent& event);
    juce::PopupMenu buildSlotChipMenu(int slot);
    void runSlotChipMenuItem(int slot, int itemId);
    void applyModSurfaceState();
    void rebindDepthAttachmentsForSlot(int slot);
    void layOutSlotPanels();
    void closeSlotPanelOnPressOutside();
    void updateModulationOverlays();
    // The six modulation targets, in their fixed order (Morph, Surge, Coercivity, Input Gain,
    // Output Gain, Mix); an entry is null while its knob does not exist.
    std::array<ui_core::Rotary3DKnob*, 6> modulatableKnobs() const;
    // The curve area's lane mixer, which the surface switches to lane depths; none while the
    // curve area has no lane mixer.
    LaneMixerPanel* laneMixerPanel() const;
    // Top-strip steps.
    void wirePresetPanelNavCallbacks(Gui::PresetPanel& bar);
    void clearPresetPanelCallbacks();
    // Previous (-1) or next (+1): through the open whole-preset browser's rows, else through
    // the combined list; false when neither applies.
    bool stepPreset(int direction);
    // Loads the neighbour of the current preset in the whole presets followed by the curves.
    void cycleCombinedPresetList(int direction);
    void selectSavedPreset(const juce::File& file);
    void refreshPresetPanel();

    // File-drop steps.
    juce::File dropTargetFolder() const;

    // The handlers the construction steps install.
    void handleUndoStateChanged(bool canUndo, bool canRedo, const juce::String& undoName, const juce::String& redoName);
    void handlePresetLoaded();
    void handleSessionExpired();

    // Sign-in and account steps.
    /** Gives the client the installation id and the stored sign-in once the token store
        has been read, and shows them. */
    void restoreStoredSignIn();
    void finishDeviceAuth(bool approved, std::function<void()> continuation);
    void handleProfileResult(const Service::ProfileResult& result);
    void refreshAccountDialog();
    void signOut();
    void closeAccountDialog();
    void showUpdateOverlay();

    // The two browsers (PluginProcessorEditorBrowser.cpp).
    void installTopLevelBrowserCallbacks();
    void ensureTopLevelBrowserOverlay();
    void openTopLevelBrowser();
    void closeTopLevelBrowser();
    // The whole-preset browser lies over the upper curve area, above the bottom band and the
    // curve area's resize handle.
    void layOutTopLevelBrowser();
    // The preset bar's search box drives the open whole-preset browser.
    void wireTopLevelBrowserPresetPanelSearch();
    void unwirePresetPanelSearch();
    // The curve area's heights as a browser (whole-preset or lane) finds them when it opens;
    // and what they go back to when it closes, the record then cleared. `restoreToolAreaAlways`
    // is the lane browser closed at once for the whole-preset browser.
    void rememberCurveAreaHeights(bool laneBrowser);
    browser_layout::Heights curveAreaHeightsAfter(bool laneBrowser, bool restoreToolAreaAlways);
    // The lane browser (PluginProcessorEditorLaneBrowser.cpp): in the curve area's tool area,
    // searched from the Preset tool, loading into the selected lane.
    void installLaneBrowserCallbacks();
    void ensureLaneBrowserOverlay();
    void openLaneBrowser();
    void closeLaneBrowser();
    void wireLaneBrowserPresetToolSearch();
    // Closes the lane browser on a later turn of the message loop: its own components may be
    // handling the event that asks for it.
    void closeLaneBrowserLater();
    void loadCurveFileIntoSelectedLane(const juce::File& file);
    void loadPreviewedCurveIntoSelectedLane(const juce::MemoryBlock& bytes, const Service::BrowserItem& row);
    // A browser's publish icon: the outcome in its status line.
    void publishFromBrowser(Service::PresetBrowserController& controller, Gui::PresetBrowserPanel& panel);
    void loadPreviewedPreset(const juce::MemoryBlock& bytes, const Service::BrowserItem& row);
    void recordDownloadedFile(const juce::File& file);
    // Whether a key comes from a browser or its delete confirmation: the lane keys leave
    // those alone.
    bool isInsideBrowser(const juce::Component* component) const;
    // Whether a card or dialog that takes its own keys is open over the window (the lane
    // value card, the delete, update, account, sign-in and artist-name dialogs, the colour
    // editor): the lane keys do nothing meanwhile, wherever the focus is.
    bool isKeyTakingOverlayOpen() const;

    // Tick steps.
    void updateInputMeter();
    // The ski game runs while the logo is held down, and stops as soon as it is let go.
    void updateSkiGame();
    // The status line asks the desktop where the mouse is: it polls only while on screen.
    void updateStatusLinePolling();
    // The lane mixer's and the status line's polls ride on this tick: one clock to wake the
    // message loop instead of three.
    void runPanelPolls();
    // The tick rides the display refresh the framework runs for every window anyway, so no
    // clock of ours wakes the message loop; the 16 ms timer stands in while no refresh comes
    // (no window yet, or a display whose refresh the framework does not run).
    void onDisplayRefresh();
    // Starts the tick's clocks (the display refresh, the timer standing in until the first
    // one arrives), or stops them for a test that runs the tick itself.
    void startTickClock();
    void stopTickClock();

    // The status line's sources, the style refresh after a theme change, the logo menu and
    // the colour editor (PluginProcessorEditorOverlays.cpp).
    void addStatusSources();
    void refreshModulatorAndDepthRingStyles();
    void refreshOverlayAndTooltipStyles();
    // Every style refresh, then a repaint: after each change of the theme.
    void restyleForTheme();
    void showLogoMenu();
    // Takes the menu off the window at once; it is deleted on a later turn of the message loop.
    void closeLogoMenu();
    // Tick step: a mouse button held anywhere but on the menu or its button closes the menu.
    void closeLogoMenuOnPressElsewhere();
    void layOutOverlays();
    void showThemeOverlay();
    void closeThemeOverlay();

    // Publishing (PluginProcessorEditorPublishing.cpp). The report takes the outcome's text for
    // the browser's status line; an empty one reports nothing.
    using UploadReport = std::function<void(const juce::String&)>;
    // Publishes the controller's selected row; signs in first when the client has no session,
    // and again when the service ended it, repeating the whole request after approval.
    void requestUpload(Service::PresetBrowserController& controller, UploadReport report);

    // Keyboard actions.
    void toggleGridSnap();
    // Lane keys act only while the keyboard focus is outside text fields.
    static bool isTypingIntoTextField();

    //==============================================================================
    // Members, in declaration order (destruction runs in reverse).
    PluginAudioProcessor& pluginProcessor;
    EditorBuffersLease editorBuffers;
    dsp_core::audio_pipeline::InputCaptureFifo* inputLevelFifo = nullptr;
    InputLevelMeter inputMeter; // meterLevel, meterPeak, meterHoldTicks
    transfer_function_editor::Controllers::CurveEditorController& curveController;
    std::unique_ptr<transfer_function_editor::TransferFunctionPanel> transferFunctionPanel; // the curve area
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> morphAttachment;
    float morphGestureStart = 0.0f; // "morph" at the start of a drag on the curve display
    // The open "Save Curve Preset" chooser: asynchronous, so it is kept here while it shows.
    std::unique_ptr<juce::FileChooser> curveSaveChooser;
    std::unique_ptr<ui_core::ErrorOverlayPanel> curveAreaErrorOverlay;
    std::unique_ptr<DeleteConfirmDialogOverlay> curveReplaceDialog;
    std::unique_ptr<ui_panels::HorizontalStrip> topStrip;
    ui_core::IconButton* undoButton = nullptr;
    ui_core::IconButton* redoButton = nullptr;
    ui_core::IconButton* menuButton = nullptr;
    juce::Component* logoComponent = nullptr;
    std::unique_ptr<ui_core::MultiLayerLogoButton> logoButton;
    Gui::PresetPanel* presetPanel = nullptr; // owned by the top strip
    std::unique_ptr<Service::PresetLibraryIndex> libraryIndex;
    std::unique_ptr<Service::KorvelCommunityClient> communityClient;
    Service::KorvelAuthStore* authStore = nullptr;
    std::unique_ptr<Service::CommunityCatalogStore> catalogStore;
    std::unique_ptr<Service::CommunityBrowserSource> topBrowserSource;
    std::unique_ptr<Service::CommunityBrowserSource> laneBrowserSource;
    std::unique_ptr<Service::PresetBrowserController> topBrowserController;
    std::unique_ptr<Service::PresetBrowserController> laneBrowserController;
    // The browsers, created on first use and kept while hidden.
    std::unique_ptr<Gui::PresetBrowserPanel> topBrowserPanel;
    std::unique_ptr<Gui::PresetBrowserPanel> laneBrowserPanel;
    bool topBrowserOpen = false;
    std::unique_ptr<ui_panels::HorizontalStrip> settingsStrip;
    ui_core::InlineComboBox* oversamplingCombo = nullptr;
    ui_core::InlineToggleButton* dcBlockToggle = nullptr;
    ui_core::InlineComboBox* clipCombo = nullptr;
    ui_core::InlineToggleButton* hysteresisToggle = nullptr;
    ui_core::ComboBoxPopupLookAndFeel comboPopupLookAndFeel;
    std::unique_ptr<ui_panels::HysteresisControlsPanel> hysteresisPanel;
    std::unique_ptr<juce::SliderParameterAttachment> hysteresisAttachment;
    std::unique_ptr<ui_panels::SurgeControlsPanel> surgePanel;
    std::unique_ptr<juce::SliderParameterAttachment> surgeAttachment;
    std::array<ui_core::ModSourceChip*, 2> modulatorChips {};
    // One modulator slot's pop-up card and everything bound to its parameters; the members
    // go in reverse order (the drag listeners first, the panel last).
    struct SlotUi
    {
        std::unique_ptr<ui_panels::ModulatorSlotPanel> slotPanel;
        std::unique_ptr<juce::SliderParameterAttachment> envGainAttachment, envRiseAttachment, envFallAttachment;
        std::unique_ptr<ui_panels::InlineComboBoxAttachment> envInputAttachment;
        std::unique_ptr<juce::ParameterAttachment> envInputWatcher;
        std::unique_ptr<juce::SliderParameterAttachment> envHpfAttachment;
        std::unique_ptr<ui_panels::InlineComboBoxAttachment> lfoShapeAttachment;
        std::unique_ptr<juce::SliderParameterAttachment> lfoRateAttachment;
        std::unique_ptr<ui_panels::InlineComboBoxAttachment> lfoUnitsAttachment;
        std::unique_ptr<juce::ParameterAttachment> lfoUnitsWatcher;
        std::unique_ptr<ui_panels::LfoDivFlavorAttachment> lfoDivFlavorAttachment;
        std::unique_ptr<juce::SliderParameterAttachment> lfoPhaseAttachment;
        std::unique_ptr<juce::ParameterAttachment> lfoShapeWatcher;
        std::unique_ptr<juce::ParameterAttachment> slotTypeWatcher;
        int lastEnvInput = 0;
        // Env Gain, Env Rise, Env Fall, Env HPF, LFO Rate, LFO Phase.
        std::array<std::unique_ptr<ApvtsParamDragListener>, 6> dragListeners;
    };
    std::array<SlotUi, 2> slotUis;
    int openSlot = -1;
    bool slotPressLatch = false;
    ui_core::MixerDisplay* mixerDisplay = nullptr;
    // Gone before the readout (the strip owns that).
    std::unique_ptr<MixerReadoutFeed> mixerReadoutFeed;
    std::unique_ptr<ui_panels::MixerControlsPanel> mixerControlsPanel;
    std::unique_ptr<juce::SliderParameterAttachment> inputGainAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> outputGainAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> mixAttachment;
    std::unique_ptr<ui_core::IconButton> gainLinkButton;
    std::unique_ptr<ui_core::TextButton> autoNormalizeButton;
    ui_core::IconButton* gainLinkToggle = nullptr;
    ui_core::TextButton* autoNormalizeToggle = nullptr;
    std::unique_ptr<ui_core::MixerIndicatorPillbox> mixerIndicatorPillbox;
    // The modulatable knobs (the Morph knob comes with the curve area).
    ui_core::Rotary3DKnob* morphKnob = nullptr;
    ui_core::Rotary3DKnob* surgeKnob = nullptr;
    ui_core::Rotary3DKnob* hysteresisKnob = nullptr;
    ui_core::Rotary3DKnob* inputGainKnob = nullptr;
    ui_core::Rotary3DKnob* outputGainKnob = nullptr;
    ui_core::Rotary3DKnob* mixKnob = nullptr;
    std::vector<std::unique_ptr<ApvtsParamDragListener>> paramDragListeners;
    status_line::Sources statusSources;
    // The depth rings of the six knobs, bound to the slot last opened; in the knobs' order.
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, 6> depthRingAttachments;
    std::array<std::unique_ptr<ApvtsParamDragListener>, 6> depthRingListeners;
    // What the modulation display reads each tick, looked up once: per knob its base value
    // and its two depths (null when a parameter is missing).
    struct ModulationReadout
    {
        std::atomic<float>* base = nullptr;
        std::atomic<float>* depth1 = nullptr;
        std::atomic<float>* depth2 = nullptr;
        double minimum = 0.0, maximum = 1.0;
    };
    std::array<ModulationReadout, 6> modulationReadouts;
    std::unique_ptr<ui_core::TooltipDisplayPanel> tooltipPanel;
    bool statusLineOnScreen = false;
    int ticksSinceLaneMixerPoll = 0;
    juce::VBlankAttachment displayRefresh;
    // The last refresh (-1: none yet in this window) and the time gathered toward the next tick.
    double lastRefreshMs = -1.0, sinceTickMs = 0.0;
    // The ski game, over the whole window: it draws nothing and lets every click through
    // while idle.
    std::unique_ptr<transfer_function_editor::KorvelSkiGameOverlay> skiGameOverlay;
    // The logo press that started a run is still held.
    bool skiGameHeld = false;
    // The ski game hides the logo's cursor while it runs.
    bool logoCursorHidden = false;
    std::unique_ptr<ui_core::ThemeOverlayPanel> themeOverlay;
    // The theme as the colour editor found it when it opened: what Cancel goes back to.
    theme_settings::Values themeValues;
    std::unique_ptr<MenuPanel> menuPanel;
    bool menuOpen = false;
    // The account and sign-in overlays, and where the device name's host part comes from.
    std::function<juce::String()> hostNameSource;
    std::unique_ptr<ManageAccountOverlay> accountOverlay;
    std::unique_ptr<Gui::DeviceAuthOverlay> deviceAuthOverlay;
    // A sign-in asked for before the token store was read, started once it has been.
    std::optional<std::function<void()>> signInAfterLoad;
    bool fileDragHover = false;
    // The update overlay and its request thread.
    std::unique_ptr<UpdateCheckOverlay> updateOverlay;
    std::unique_ptr<update_check::UpdateCheckThread> updateThread;
    tfe::SubscriptionToken undoStateToken;
    tfe::SubscriptionToken laneSelectionToken;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginProcessorEditor)
};
