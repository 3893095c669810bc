// The curve-editor panel's mode and option buttons, the rule that shows them, and the resize
// handle between the tool area and the plot.
#include "curve_editor/TransferFunctionPanel.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"

#include <IconData.h>

namespace transfer_function_editor
{
namespace
{
struct ModeButtonEntry
{
    const char* id;
    EditingTool mode;
    const char* icon;
    const char* tooltip;
    const char* undoName;
};

// In the order of the mode-button row.
const std::array<ModeButtonEntry, 5> kModeButtons { {
    { "drawEditor", EditingTool::Paint, IconData::modepaint_svg,
      "Draw Mode - Draw transfer function with precise line segments", "Switch to Paint Mode" },
    { "splineEditor", EditingTool::Spline, IconData::modespline_svg,
      "Spline Mode - Edit transfer function using control points and curves", "Enter Spline Mode" },
    { "equationEditor", EditingTool::Equation, IconData::modeequation_svg,
      "Equation Mode - Define transfer function using mathematical expressions", "Switch to Equation Mode" },
    { "presetEditor", EditingTool::Preset, IconData::modepreset_svg, "Preset Mode - Load a curve preset into this lane",
      "Switch to Preset Mode" },
    { "harmonicEditor", EditingTool::Harmonic, IconData::modeharmonic_svg, "Harmonic Mode - Choose a harmonic exciter.",
      "Switch to Harmonic Mode" },
} };

std::unique_ptr<ui_core::IconButton> makeOptionButton(const char* id, const char* icon, const char* tooltip,
                                                      bool toggles, const ui_core::IconButtonStyle& style)
{
    auto button = std::make_unique<ui_core::IconButton>(id);
    button->setStyle(style);
    button->setSVG(icon);
    button->setTooltip(tooltip);
    button->setClickingTogglesState(toggles);
    return button;
}
} // namespace

ui_core::IconButton* TransferFunctionPanel::getModeButton(EditingTool mode) const noexcept
{
    for (std::size_t i = 0; i < kModeButtons.size(); ++i)
        if (kModeButtons[i].mode == mode)
            return modeButtons[i].get();
    return nullptr;
}

void TransferFunctionPanel::setupEditingToolButtons()
{
    for (std::size_t i = 0; i < kModeButtons.size(); ++i)
    {
        const auto& entry = kModeButtons[i];
        auto button = std::make_unique<ui_core::IconButton>(entry.id);
        button->setStyle(IconRoles::AccentAttentionSecondary());
        button->setSVG(entry.icon);
        button->setTooltip(entry.tooltip);
        const auto mode = entry.mode;
        button->onClick = [this, mode, b = button.get()] {
            // A radio button that another one turned off reports a click as well.
            if (b->getRadioGroupId() != 0 && ! b->getToggleState())
                return;
            handleModeButtonClick(mode);
        };
        modeButtons[i] = std::move(button);
    }
    modeButtonList.clear();
    for (auto& button : modeButtons)
    {
        modeButtonList.push_back(button.get());
        addAndMakeVisible(*button);
        button->setClickingTogglesState(true);
        button->setRadioGroupId(1, juce::dontSendNotification);
    }
    modeButtons[0]->setToggleState(true, juce::dontSendNotification);
}

void TransferFunctionPanel::handleModeButtonClick(EditingTool mode)
{
    if (controller.getSelectedLane() < 0)
    {
        // The click only brings a lane up; the next one picks the mode.
        controller.selectLane(0);
        return;
    }
    if (controller.isRestoringSnapshot() || toolCoordinator->getCurrentMode() == mode)
        return;
    for (const auto& entry : kModeButtons)
    {
        if (entry.mode != mode)
            continue;
        if (mode == EditingTool::Spline)
        {
            // The SplineChanged that follows resyncs the panel.
            controller.enterSplineTool(entry.undoName);
        }
        else
        {
            controller.setEditingToolForUser((int) mode, entry.undoName);
            syncUIFromModel();
        }
        return;
    }
}

//==============================================================================
void TransferFunctionPanel::setupEditorOptionButtons()
{
    const auto subtle = IconRoles::NeutralSubtleSecondary();
    snapButton = makeOptionButton("snap", IconData::optionsnap_svg, "Snap to grid (Cmd+G)", true, subtle);
    snapButton->onClick = [this] { handleSnapClick(); };
    addAndMakeVisible(*snapButton);
    brushButton = makeOptionButton("brush_selector", IconData::brushstandard_svg, "Brush: Standard", false, subtle);
    brushButton->onClick = [this] { showBrushMenu(); };
    addAndMakeVisible(*brushButton);
    brushSizeButton = makeOptionButton("brush_size", IconData::brushsizemedium_svg, "Size: Medium", false, subtle);
    brushSizeButton->onClick = [this] { showBrushSizeMenu(); };
    addAndMakeVisible(*brushSizeButton);

    const auto popup = ComboBoxRoles::NeutralDark().popup;
    for (auto* look : { &plotMenuLook, &brushMenuLook, &sizeMenuLook, &magicMenuLook })
        look->setStyle(popup);

    settingsToken = controller.subscribeSettingsChanged([this](const auto& e) { handleSettingsChanged(e); });

    auto& brushes = controller.getBrushService();
    brushes.setBrushType(static_cast<Services::BrushType>(brushType));
    brushes.setBrushSize(static_cast<Services::BrushSize>(brushSize));

    const auto& grid = controller.getGridSnap();
    snapButton->setToggleState(grid.snapEnabled, juce::dontSendNotification);
    snapButton->setEnabled(false);
    setSnapGridSpacing(grid.gridSize);

    oddSymmetryButton = makeOptionButton("oddSymmetry", IconData::optionoddsymmetry_svg, "Odd Symmetry: f(-x) = -f(x)",
                                         true, subtle);
    oddSymmetryButton->onClick = [this] { handleOddSymmetryClick(); };
    addAndMakeVisible(*oddSymmetryButton);
    controller.removeSymmetryListener(this); // never twice
    controller.addSymmetryListener(this);
    oddSymmetryButton->setToggleState(selectedLaneOddSymmetry(), juce::dontSendNotification);
    oddSymmetryButton->setEnabled(controller.getSelectedLane() >= 0);

    magicButton = makeOptionButton("magic_commands", IconData::optionmagic_svg, "Magic Commands", false, subtle);
    magicButton->onClick = [this] { showMagicCommandsMenu(); };
    addAndMakeVisible(*magicButton);
    morphEditButton = makeOptionButton("morphEditor", IconData::optionmorphedit_svg,
                                       "Morph Edit - Record a per-anchor gesture animated by the Morph knob", true,
                                       IconRoles::AccentAttentionSecondary());
    morphEditButton->onClick = [this] { handleMorphEditClick(); };
    addAndMakeVisible(*morphEditButton);

    optionButtonList = { brushButton.get(), brushSizeButton.get(),   magicButton.get(),
                         snapButton.get(),  oddSymmetryButton.get(), morphEditButton.get() };
}

void TransferFunctionPanel::setGridSnapWithUndo(Controllers::CurveEditorController& c, bool enabled)
{
    auto& grid = c.getGridSnap();
    c.beginGesture();
    if (grid.snapEnabled != enabled)
    {
        grid.snapEnabled = enabled;
        bool oddSymmetry = false;
        if (const auto* mixer = c.getLaneMixer())
            if (const auto* lane = mixer->getLane(c.getSelectedLane()))
                oddSymmetry = lane->oddSymmetryEnabled;
        c.emit(tfe::events::SettingsChanged { enabled, grid.gridSize, oddSymmetry });
    }
    // A gesture that changed nothing leaves no step.
    c.commitGesture(enabled ? "Enable Grid Snap" : "Disable Grid Snap");
}

void TransferFunctionPanel::handleSnapClick()
{
    setGridSnapWithUndo(controller, snapButton->getToggleState());
}

void TransferFunctionPanel::handleOddSymmetryClick()
{
    // The controller opens the step, makes a Paint lane's table odd inside it and tells the
    // symmetry listeners; nothing without a lane or when the flag already is so.
    controller.setSelectedLaneOddSymmetry(oddSymmetryButton->getToggleState());
    oddSymmetryButton->setToggleState(selectedLaneOddSymmetry(), juce::dontSendNotification);
}

void TransferFunctionPanel::handleMorphEditClick()
{
    updateMorphEditOverlay();
}

void TransferFunctionPanel::setMorphEditOff()
{
    morphEditButton->setToggleState(false, juce::dontSendNotification);
}

void TransferFunctionPanel::updateMorphEditOverlay()
{
    const bool shown = morphEditButton->getToggleState() && controller.getSelectedLane() >= 0
                       && toolCoordinator->getCurrentMode() == EditingTool::Spline;
    if (! shown)
    {
        morphEditTool->hide();
        return;
    }
    // showOver takes the keyboard focus: only when the tool appears, not on every layout
    // step, which only keeps it on the plot and above the Spline tool.
    if (! morphEditTool->isVisible())
    {
        morphEditTool->showOver(*visualiser);
        return;
    }
    morphEditTool->setBounds(visualiser->getBounds());
    morphEditTool->toFront(false);
}

//==============================================================================
void TransferFunctionPanel::updateEditorOptionsVisibility()
{
    const bool hasLane = controller.getSelectedLane() >= 0;
    const auto mode = toolCoordinator->getCurrentMode();
    const bool paint = hasLane && mode == EditingTool::Paint;
    const bool spline = hasLane && mode == EditingTool::Spline;

    for (auto* button : { brushButton.get(), brushSizeButton.get(), magicButton.get() })
        button->setVisible(paint);
    snapButton->setVisible(spline);
    if (hasLane)
        snapButton->setEnabled(spline);
    oddSymmetryButton->setVisible(paint || spline);
    morphEditButton->setVisible(spline);
    morphEditButton->setEnabled(spline);
    if (! (morphEditButton->isVisible() && morphEditButton->isEnabled()))
        setMorphEditOff();

    updateMorphEditOverlay();
    editorPanel->resized();
    updateCursorRadiusVisibility();
}

//==============================================================================
TransferFunctionPanel::ResizeHandle::ResizeHandle()
{
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

void TransferFunctionPanel::ResizeHandle::paint(juce::Graphics& g)
{
    const float width = (float) getWidth() * 0.15f;
    const juce::Rectangle<float> bar(((float) getWidth() - width) * 0.5f, (float) getHeight() * 0.5f - 1.0f, width,
                                     2.0f);
    g.setColour(juce::Colours::white.withAlpha(isMouseOver() ? 0.4f : 0.15f));
    g.fillRoundedRectangle(bar, 1.0f);
}

void TransferFunctionPanel::ResizeHandle::mouseDown(const juce::MouseEvent&)
{
    if (onDragStart)
        onDragStart();
}

void TransferFunctionPanel::ResizeHandle::mouseDrag(const juce::MouseEvent& e)
{
    if (onDrag)
        onDrag(juce::roundToInt(e.position.y - e.mouseDownPosition.y));
}

void TransferFunctionPanel::ResizeHandle::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void TransferFunctionPanel::ResizeHandle::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void TransferFunctionPanel::setupHarmonicResizeHandle()
{
    resizeHandle = std::make_unique<ResizeHandle>();
    resizeHandle->setName("curveResizeHandle");
    resizeHandle->onDragStart = [this] { handleResizeDragStart(); };
    resizeHandle->onDrag = [this](int distance) { handleResizeDrag(distance); };
    addChildComponent(*resizeHandle);
}

void TransferFunctionPanel::handleResizeDragStart()
{
    finishLayoutAnimation();
    // A later deselection gives the tool area's height to the mixer.
    laneLayoutActive = false;
    browserSavedToolAreaHeightValid = false;
    laneBrowserSavedToolAreaHeightValid = false;
    dragStartMixerHeight = mixerPanelHeight;
    dragStartToolAreaHeight = toolAreaHeight;
}

void TransferFunctionPanel::handleResizeDrag(int distance)
{
    const int m = style.margin;
    if (resizeToolArea)
    {
        const int minimum = DesignTokens::Semantic::space().xs + m + kMinBrowserToolArea;
        int v = dragStartToolAreaHeight + distance;
        if (v < minimum)
            v = minimum;
        else
            v = std::min(v, std::max(0, getHeight() - 2 * m) - style.mixerCompactHeight - m - style.plotTopGap
                                - kMinPlotHeight);
        if (v == toolAreaHeight)
            return;
        toolAreaHeight = v;
    }
    else
    {
        const int minimum = std::max(style.mixerCompactHeight, mixerHeightFloor);
        int v = dragStartMixerHeight + distance;
        v = v < minimum ? minimum : std::min(v, getMixerLimit());
        if (v == mixerPanelHeight)
            return;
        mixerPanelHeight = v;
    }
    resized();
    if (onLayoutChanged)
        onLayoutChanged();
}
} // namespace transfer_function_editor
