#pragma once

#include "curve_editor/MorphEditTool.h"
#include "curve_editor/PlotMouseRouter.h"
#include "curve_editor/ToolCoordinator.h"
#include "editor_model/SubscriptionToken.h"
#include "editor_model/controllers/CurveEditorController.h"
#include "panels/EditorPanel.h"
#include "panels/LaneMixerPanel.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/StyleRecords.h"
#include "ui_core/WaveformVisualizer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace transfer_function_editor
{
// The curve-editing area of the editor window, top to bottom: the lane mixer, the tool area
// (mode buttons, option buttons and the form of the Harmonic, Equation or Preset tool), a
// resize handle and the curve plot, over which the Spline tool lies in Spline mode. It owns
// the tool coordinator and its tools, animates the mixer and tool-area heights when a lane is
// selected or deselected, keeps its buttons in step with the model through the editor event
// bus, runs the curve commands of its menus and, through its plot mouse router, sends the
// plot's mouse events to the active tool. Message thread only; it takes no lock of its own.
class TransferFunctionPanel : public juce::Component,
                              public Controllers::CurveEditorController::SymmetrySettingsListener,
                              public juce::Timer
{
public:
    static constexpr int kTimerIntervalMs = 16;
    static constexpr int kAnimationSteps = 12;
    static constexpr int kResizeHandleHeight = 6;
    // What stays for the plot below the tool area.
    static constexpr int kMinPlotHeight = 146;
    // The lane browser's tool area is at least this much above xs + margin.
    static constexpr int kMinBrowserToolArea = 216;
    static constexpr int kOpenToolAreaContent = 56;

    // The magic-commands menu.
    enum MagicCommand
    {
        invertVertical = 1,
        removeDcInstantaneous = 2,
        removeDcSteadyState = 3,
        normalizeCurve = 4,
        smoothCurve = 5,
        smootherCurve = 6,
        invertHorizontal = 7,
        linearizeCurve = 8,
        renderMix = 9,
        shiftLeft = 10,
        shiftRight = 11,
        shiftToZeroCrossing = 12
    };
    // The plot menu.
    enum PlotMenuItem
    {
        gridCoarse = 1,
        gridFine = 2,
        gridUltrafine = 3,
        gridNone = 4,
        sumCurveItem = 100,
        strengthFaint = 101,
        strengthMedium = 102,
        strengthStrong = 103,
        scaleLinear = 200,
        scaleLog = 201
    };
    static constexpr int kRemoveMorphGestureItem = 1;

    explicit TransferFunctionPanel(Controllers::CurveEditorController& controller);
    ~TransferFunctionPanel() override;

    // Assigned by the main editor window.
    std::function<void()> onLaneBrowserRequested;
    // After every animation step and every effective resize-handle drag.
    std::function<void()> onLayoutChanged;

    void setStyle(const ui_core::TransferFunctionPanelStyle& newStyle);
    const ui_core::TransferFunctionPanelStyle& getStyle() const noexcept { return style; }

    // Brings buttons, tools and the lane mixer in line with the model and the coordinator.
    void syncUIFromModel();
    // Shows the option buttons that suit the active tool and relays the tool area out.
    void updateEditorOptionsVisibility();
    // Shows or hides the Morph Edit overlay over the plot (morph edit on, Spline mode, a lane).
    void updateMorphEditOverlay();
    // The brush ring of the plot, after a brush or size change.
    void updateCursorRadiusVisibility();
    void applyDisplayScaleSelection(bool log);

    // Grid snap on or off as one undo step ("Enable Grid Snap" / "Disable Grid Snap"); no
    // step when it already is so. The snap button and the editor's shortcut both use it.
    static void setGridSnapWithUndo(Controllers::CurveEditorController& controller, bool enabled);

    //==============================================================================
    // Menus: each is built when it opens and answered asynchronously; every choice can also
    // be run directly by its id (0 and unknown ids do nothing).
    juce::PopupMenu buildMagicCommandsMenu() const;
    juce::PopupMenu buildBrushMenu() const;
    juce::PopupMenu buildBrushSizeMenu() const;
    juce::PopupMenu buildVisualizerContextMenu() const;
    void showMagicCommandsMenu();
    void showBrushMenu();
    void showBrushSizeMenu();
    // At the mouse position when an event is given, else at the plot.
    void showVisualizerContextMenu(const juce::MouseEvent* event = nullptr);
    // The anchor's "Remove morph gesture" menu, or the plot menu when it has no gesture.
    void showMorphEditContextMenu(const juce::MouseEvent& event, int anchorIndex);

    void runMagicCommand(int id);
    void applyBrushMenuResult(int result);
    void applyBrushSizeMenuResult(int result);
    void applyVisualizerMenuResult(int result);
    // lane and anchor as they were when the menu opened.
    void applyMorphEditMenuResult(int result, int lane, int anchor);

    //==============================================================================
    // Layout. The heights and the animation are the editor window's to drive as well (its
    // browsers reshape the area); startLayoutAnimation sets the targets and starts the timer.
    void startLayoutAnimation(int mixerTarget, int toolAreaTarget);
    // Both heights take their targets at once, the timer stops and the panel lays out.
    void finishLayoutAnimation();
    bool isLayoutAnimating() const noexcept { return progress < 1.0; }
    // xs + margin + 56: the tool area of a selected lane.
    int getOpenToolAreaHeight() const noexcept;
    // The largest mixer height that leaves the tool area and the plot their room.
    int getMixerLimit() const noexcept;

    int mixerPanelHeight = 0;
    int toolAreaHeight = 0;
    int mixerTargetHeight = 0;
    int toolAreaTargetHeight = 0;
    int mixerHeightFloor = 0; // a lower bound of animated mixer targets when above 0
    int savedMixerHeight = 0;
    bool laneLayoutActive = false;
    // The editor window's browser records.
    int browserSavedMixerHeight = 0;
    bool browserSavedMixerHeightValid = false;
    int browserSavedToolAreaHeight = 0;
    bool browserSavedToolAreaHeightValid = false;
    bool browserSavedCompact = false;
    // The same record for the lane browser, which may open while the whole-preset one is open.
    int laneBrowserSavedMixerHeight = 0;
    bool laneBrowserSavedMixerHeightValid = false;
    int laneBrowserSavedToolAreaHeight = 0;
    bool laneBrowserSavedToolAreaHeightValid = false;
    bool laneBrowserSavedCompact = false;
    // Set while the lane browser fills the tool area: the handle then moves its edge.
    bool resizeToolArea = false;
    // Owned by the editor window: while set, it feeds the plot's level highlight.
    bool levelDisplayEnabled = false;

    //==============================================================================
    // Children and state for the editor window and tests.
    ToolCoordinator& getToolCoordinator() noexcept { return *toolCoordinator; }
    LaneMixerPanel& getLaneMixerPanel() noexcept { return *laneMixerPanel; }
    ui_panels::EditorPanel& getEditorPanel() noexcept { return *editorPanel; }
    ui_core::WaveformVisualizer& getVisualizer() noexcept { return *visualiser; }
    MorphEditTool& getMorphEditTool() noexcept { return *morphEditTool; }
    juce::Component& getResizeHandle() noexcept { return *resizeHandle; }
    ui_core::IconButton* getModeButton(EditingTool mode) const noexcept;
    ui_core::IconButton& getSnapButton() noexcept { return *snapButton; }
    ui_core::IconButton& getBrushButton() noexcept { return *brushButton; }
    ui_core::IconButton& getBrushSizeButton() noexcept { return *brushSizeButton; }
    ui_core::IconButton& getMagicButton() noexcept { return *magicButton; }
    ui_core::IconButton& getOddSymmetryButton() noexcept { return *oddSymmetryButton; }
    ui_core::IconButton& getMorphEditButton() noexcept { return *morphEditButton; }

    std::uint8_t getBrushType() const noexcept { return brushType; }
    std::uint8_t getBrushSize() const noexcept { return brushSize; }
    std::uint8_t getGridStrength() const noexcept { return gridStrength; }
    bool isSumCurveShown() const noexcept { return showSumCurve; }
    bool isLogDisplayScale() const noexcept { return plotMouseRouter->isLogDisplayScale(); }
    bool isMorphEditActive() const noexcept { return morphEditButton->getToggleState(); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void oddSymmetrySettingsChanged() override;

private:
    // The 6 px bar between the tool area and the plot: its drags move the mixer's lower edge
    // (or the tool area's, while the lane browser fills it).
    class ResizeHandle : public juce::Component
    {
    public:
        ResizeHandle();
        std::function<void()> onDragStart;
        std::function<void(int)> onDrag; // vertical distance from the press, in px
        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
    };

    void setupEditingToolButtons();
    void setupEditorOptionButtons();
    void setupHarmonicResizeHandle();
    void styleEditorPanel();
    void handleModeButtonClick(EditingTool mode);
    void handleSnapClick();
    void handleOddSymmetryClick();
    void handleMorphEditClick();
    void handleLaneSelectionChanged(const tfe::events::LaneSelectionChanged& event);
    void handleSplineChanged(const tfe::events::SplineChanged& event);
    void handleSettingsChanged(const tfe::events::SettingsChanged& event);
    void handleMixerLayoutChanged(bool compact);
    void setMorphEditOff();
    void setSnapGridSpacing(double gridSize);
    void updateBrushButton();
    void updateBrushSizeButton();
    void handleResizeDragStart();
    void handleResizeDrag(int distance);
    bool selectedLaneOddSymmetry() const;
    int raisedToFloor(int height) const noexcept;
    // Runs a table edit of the selected lane inside the commands' undo frame.
    void runOnSelectedTable(const juce::String& undoName, const std::function<void(std::vector<double>&)>& edit);
    void renderMixIntoSelectedLane();

    Controllers::CurveEditorController& controller;
    ui_core::TransferFunctionPanelStyle style;
    std::unique_ptr<ToolCoordinator> toolCoordinator;
    std::unique_ptr<LaneMixerPanel> laneMixerPanel;
    std::unique_ptr<ui_panels::EditorPanel> editorPanel;
    std::array<std::unique_ptr<ui_core::IconButton>, 5> modeButtons; // in the mode-button order
    // Its toggle state is whether Morph Edit is on.
    std::unique_ptr<ui_core::IconButton> morphEditButton;
    bool splineModeSeen = false;
    std::vector<juce::Component*> modeButtonList, optionButtonList;
    std::unique_ptr<ui_core::WaveformVisualizer> visualiser;
    std::unique_ptr<PlotMouseRouter> plotMouseRouter;
    // Over the plot while Morph Edit is on in Spline mode with a lane selected.
    std::unique_ptr<MorphEditTool> morphEditTool;
    std::unique_ptr<ui_core::IconButton> snapButton;
    ui_core::ComboBoxPopupLookAndFeel plotMenuLook;
    std::unique_ptr<ui_core::IconButton> brushButton;
    std::uint8_t brushType = 0;
    ui_core::ComboBoxPopupLookAndFeel brushMenuLook;
    std::unique_ptr<ui_core::IconButton> brushSizeButton;
    std::uint8_t brushSize = 1;
    ui_core::ComboBoxPopupLookAndFeel sizeMenuLook;
    std::unique_ptr<ui_core::IconButton> magicButton;
    ui_core::ComboBoxPopupLookAndFeel magicMenuLook;
    std::unique_ptr<ui_core::IconButton> oddSymmetryButton;
    bool showSumCurve = true;
    std::uint8_t gridStrength = 0;
    std::unique_ptr<ResizeHandle> resizeHandle;

    int dragStartMixerHeight = 0;
    int dragStartToolAreaHeight = 0;
    int mixerStartHeight = 0;
    int toolAreaStartHeight = 0;
    double progress = 1.0;

    tfe::SubscriptionToken settingsToken, splineToken, laneSelectionToken;

    struct BackgroundCache
    {
        juce::Image image;
        float scale = 1.0f;
        bool valid = false;
    };
    BackgroundCache backgroundCache;

    JUCE_DECLARE_WEAK_REFERENCEABLE(TransferFunctionPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TransferFunctionPanel)
};
} // namespace transfer_function_editor
