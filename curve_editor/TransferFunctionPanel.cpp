// The curve-editor panel: construction, style, layout and its animation, the background, and
// keeping the area in step with the model. Buttons and menus are in the files beside this one.
#include "curve_editor/TransferFunctionPanel.h"

#include "curve_editor/EquationTool.h"
#include "curve_editor/HarmonicTool.h"
#include "curve_editor/PaintTool.h"
#include "curve_editor/PresetTool.h"
#include "curve_editor/SplineTool.h"
#include "ui_core/CurveEditorVisualizerStyle.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"
#include "ui_core/ThemeOverrides.h"

#include <cmath>

namespace transfer_function_editor
{
namespace
{
// The glow settings are read again on each call, so setting the plot's style anew picks up a
// changed theme. Both axes share one scale; a mixed linear and logarithmic plot cannot come from
// here.
ui_core::WaveformVisualizerStyle plotStyle(bool log)
{
    const auto& theme = ThemeOverrides::instance();
    auto s = ui_core::curveEditorVisualizerStyle(theme.glowEnabled, theme.glowIntensity);
    const auto scale = log ? ui_core::WaveformVisualizerStyle::DisplayScale::Log
                           : ui_core::WaveformVisualizerStyle::DisplayScale::Linear;
    s.xScale = s.yScale = scale;
    return s;
}

// Falls back to 1 when the system reports no primary display, so the hit radius computed from it
// stays usable.
float primaryDisplayScale()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return (float) display->scale;
    return 1.0f;
}
} // namespace

// The order of construction matters. The plot comes before the coordinator, which keeps a plain
// pointer to it, and both come before the mouse router, which takes them by reference. The buttons
// must exist before their lists are handed to the editor panel.
TransferFunctionPanel::TransferFunctionPanel(Controllers::CurveEditorController& c) : controller(c)
{
    mixerPanelHeight = style.mixerHeight;

    visualiser = std::make_unique<ui_core::WaveformVisualizer>();
    visualiser->setName("curveDisplay");
    visualiser->setStyle(plotStyle(false));
    addAndMakeVisible(*visualiser);

    toolCoordinator = std::make_unique<ToolCoordinator>(controller, visualiser.get());
    controller.setToolCoordinator(toolCoordinator.get());

    plotMouseRouter = std::make_unique<PlotMouseRouter>(controller, *toolCoordinator, *visualiser);
    plotMouseRouter->onPlotMenuRequested = [this](const juce::MouseEvent& e) { showVisualizerContextMenu(&e); };

    morphEditTool = std::make_unique<MorphEditTool>(controller);
    morphEditTool->setName("morphEditTool");
    morphEditTool->onContextMenuRequested = [this](const juce::MouseEvent& e, int anchor) {
        showMorphEditContextMenu(e, anchor);
    };
    // These callbacks use the coordinator without a null test, so the Morph Edit tool has to be
    // destroyed before it.
    morphEditTool->onRecordingChanged = [this](int lane, int anchor, int mirror) {
        toolCoordinator->setMorphRecording(lane, anchor, mirror);
    };
    morphEditTool->onHoveredAnchorChanged = [this](int anchor) { toolCoordinator->markMorphEditAnchor(anchor, false); };
    morphEditTool->onActiveAnchorChanged = [this](int anchor) { toolCoordinator->markMorphEditAnchor(anchor, true); };
    addChildComponent(*morphEditTool);

    laneMixerPanel = std::make_unique<LaneMixerPanel>(controller);
    laneMixerPanel->setName("laneMixer");
    addAndMakeVisible(*laneMixerPanel);
    // Activated before its scan-mode callback is set, so a report made during activation does not
    // start a layout animation.
    laneMixerPanel->activate(controller.captureSnapshot());
    laneMixerPanel->onScanModeChanged = [this](bool compact) { handleMixerLayoutChanged(compact); };

    splineToken = controller.subscribeSplineChanged([this](const auto& e) { handleSplineChanged(e); });

    setupEditingToolButtons();
    setupEditorOptionButtons();

    editorPanel = std::make_unique<ui_panels::EditorPanel>();
    editorPanel->setName("toolArea");
    styleEditorPanel();
    addAndMakeVisible(*editorPanel);
    editorPanel->modeButtons = modeButtonList;
    editorPanel->optionButtons = optionButtonList;
    for (auto* button : modeButtonList)
        editorPanel->addAndMakeVisible(button);
    // Option buttons are added hidden, unlike the mode buttons above.
    for (auto* button : optionButtonList)
        editorPanel->addChildComponent(button);

    // The layout code uses the resize handle without a null test, so it has to exist before the
    // panel gets its first size.
    setupHarmonicResizeHandle();

    if (auto* tool = toolCoordinator->getEditingToolComponent())
        addAndMakeVisible(tool);

    visualiser->onMouseEvent = [this](const juce::MouseEvent& e, const juce::String& name) {
        plotMouseRouter->handleMouseEvent(e, name);
    };
    // Gives the plot a first curve, the straight line from (-1, -1) to (1, 1).
    visualiser->setData({ { -1.0, -1.0 }, { 1.0, 1.0 } });

    // With a lane already selected the tool area starts open, without an animation.
    if (controller.getSelectedLane() >= 0)
        toolAreaHeight = getOpenToolAreaHeight();

    updateEditorOptionsVisibility();
    laneSelectionToken = controller.subscribeLaneSelectionChanged(
        [this](const auto& e) { handleLaneSelectionChanged(e); });
}

TransferFunctionPanel::~TransferFunctionPanel()
{
    // The timer callback lays out the children, so it must not run once they start to go.
    stopTimer();
    // The router holds the coordinator: it goes with the plot's handler, before the tools.
    if (visualiser != nullptr)
        visualiser->onMouseEvent = nullptr;
    plotMouseRouter.reset();
    // Its callbacks reach the coordinator too.
    morphEditTool.reset();
    // The link first: the tools' deactivation must not reach back through the controller.
    controller.setToolCoordinator(nullptr);
    toolCoordinator.reset();
    controller.removeSymmetryListener(this);
    backgroundCache = {};
    laneSelectionToken.reset();
    splineToken.reset();
    settingsToken.reset();
    resizeHandle.reset();
}

//==============================================================================
void TransferFunctionPanel::setStyle(const ui_core::TransferFunctionPanelStyle& newStyle)
{
    // A mixer still at one of the old style's two heights follows the new style; a height the
    // user dragged to stays.
    if (! isLayoutAnimating())
    {
        // Example: with old heights of 200 and 120 and new ones of 240 and 130, a mixer at 200
        // moves to 240, one at 120 to 130, and one dragged to 170 stays.
        if (mixerPanelHeight == style.mixerHeight)
            mixerPanelHeight = newStyle.mixerHeight;
        else if (mixerPanelHeight == style.mixerCompactHeight)
            mixerPanelHeight = newStyle.mixerCompactHeight;
    }
    style = newStyle;
    // The cached image depends on colours, radius and shadow, but paint compares only its size and
    // scale, so a new style has to invalidate it here.
    backgroundCache.valid = false;

    // The logarithmic or linear choice belongs to the router and is passed in again, since the new
    // style would otherwise reset it.
    visualiser->setStyle(plotStyle(plotMouseRouter->isLogDisplayScale()));
    styleEditorPanel();
    for (auto& button : modeButtons)
        button->setStyle(IconRoles::AccentAttentionSecondary());
    morphEditButton->setStyle(IconRoles::AccentAttentionSecondary());
    for (auto* button :
         { snapButton.get(), brushButton.get(), brushSizeButton.get(), magicButton.get(), oddSymmetryButton.get() })
        button->setStyle(IconRoles::NeutralSubtleSecondary());
    const auto popup = ComboBoxRoles::NeutralDark().popup;
    for (auto* look : { &plotMenuLook, &brushMenuLook, &sizeMenuLook, &magicMenuLook })
        look->setStyle(popup);

    laneMixerPanel->refreshStyles();
    if (auto* tool = toolCoordinator->getTool(toolCoordinator->getCurrentMode()))
        tool->refreshStyles();
    // The new style can change the margins and gaps, so the children are laid out again and not
    // just repainted.
    resized();
    repaint();
}

void TransferFunctionPanel::styleEditorPanel()
{
    const auto& space = DesignTokens::Semantic::space();
    const auto& colours = DesignTokens::Semantic::color();
    auto& p = *editorPanel;
    p.topRowHeight = 24;
    p.optionRowHeight = 28;
    p.topRowGap = 2;
    p.modeButtonSize = 24;
    p.buttonSize = 24;
    p.modeButtonGap = space.gutter;
    p.buttonGap = space.xxs;
    p.sectionGap = space.sm;
    p.paddingX = space.gutter;
    p.background = colours.surfaceInset;
    // Zero alphas for background, border and shadow keep this panel invisible, so the card drawn
    // in paint shows through.
    p.backgroundAlpha = 0.0f;
    p.border = colours.borderSubtle;
    p.borderAlpha = 0.0f;
    p.borderThickness = 0.0f;
    p.cornerRadius = DesignTokens::Semantic::shape().radiusPanel;
    p.shadowAlpha = 0.0f;
    p.shadowRadius = 0;
    p.shadowOffsetY = 0;
    // The values above are written straight into fields, which triggers nothing, so layout and
    // repaint are requested by hand.
    p.resized();
    p.repaint();
}

void TransferFunctionPanel::updateCursorRadiusVisibility()
{
    plotMouseRouter->updateCursorRadiusVisibility();
}

void TransferFunctionPanel::applyDisplayScaleSelection(bool log)
{
    plotMouseRouter->applyDisplayScaleSelection(log);
}

//==============================================================================
int TransferFunctionPanel::getOpenToolAreaHeight() const noexcept
{
    // The gap above and the margin below are included. The layout takes both off again, which
    // leaves exactly kOpenToolAreaContent for the editor panel when there is room.
    return DesignTokens::Semantic::space().xs + style.margin + kOpenToolAreaContent;
}

int TransferFunctionPanel::getMixerLimit() const noexcept
{
    const int m = style.margin;
    // The height left for mixer and plot, without margins, handle and tool area. The mixer may
    // take about three quarters of what exceeds its normal height. With 504 left, a normal height
    // of 200 and a gap of 8, (504 - 200 - 8 - 4) / 4 is 73, and the limit is 504 - 73 - 8 - 4 =
    // 419.
    const int a = std::max(0, getHeight() - 2 * m) - m - kResizeHandleHeight - toolAreaHeight;
    // The division truncates toward zero, as the layout always has.
    const int limit = a - (a - style.mixerHeight - style.plotTopGap - 4) / 4 - style.plotTopGap - 4;
    // In a low window the computed limit can fall below the compact height or even below zero; the
    // compact height then wins.
    return std::max(limit, style.mixerCompactHeight);
}

int TransferFunctionPanel::raisedToFloor(int height) const noexcept
{
    // A floor of zero or less means that there is none.
    return mixerHeightFloor > 0 ? std::max(height, mixerHeightFloor) : height;
}

void TransferFunctionPanel::resized()
{
    // Places mixer, tool area, handle and plot from top to bottom, each taking its part of what is
    // left. The margins are capped to the panel's size so that a tiny window gives no negative
    // widths. The plot ignores the side margins and spans the full width.
    const int W = getWidth(), H = getHeight();
    const int m = style.margin;
    auto area = getLocalBounds();
    area.removeFromTop(std::min(m, H));
    area.removeFromLeft(std::min(m, W));
    area.removeFromRight(std::min(m, area.getWidth()));
    const int x0 = area.getX(), w = area.getWidth();

    int mixerHeight = mixerPanelHeight;
    if (mixerHeight >= style.mixerCompactHeight)
        mixerHeight = std::min(mixerHeight, getMixerLimit());
    // The limit never goes below the compact height, so a very low window still needs this clamp
    // to the space there is.
    mixerHeight = juce::jlimit(0, area.getHeight(), mixerHeight);
    laneMixerPanel->setBounds(x0, area.getY(), w, mixerHeight);
    area.removeFromTop(mixerHeight);

    const int mixerBottom = area.getY();
    int remaining = area.getHeight();
    bool toolAreaShown = false;
    if (toolAreaHeight >= 0)
    {
        // The tool area yields before the plot does: the gap, the minimum plot height and the
        // margin are reserved first. With a height of 90, 300 remaining and 250 reserved, it gets
        // 50.
        const int b = std::min(toolAreaHeight, std::max(0, remaining - (style.plotTopGap + kMinPlotHeight + m)));
        if (b > 0)
        {
            const int xs = DesignTokens::Semantic::space().xs;
            const int a = std::min(b, remaining);
            const int g = std::min(xs, a);
            const int c = b - xs - m;
            editorPanel->setBounds(x0, mixerBottom + g, w, std::max(0, std::min(a - g, c)));
            // Shown only with more than 7 pixels of content. With a gap of 4 and a margin of 12, a
            // height of 23 leaves 7 and stays hidden, and 24 leaves 8 and shows. The space is
            // taken from the area either way, so the plot moves smoothly during the animation.
            toolAreaShown = c > 7;
            area.removeFromTop(a);
        }
    }
    editorPanel->setVisible(toolAreaShown);

    const int handleY = area.getY();
    resizeHandle->setBounds(x0, handleY, w, kResizeHandleHeight);
    resizeHandle->setVisible(true);
    resizeHandle->toFront(false);

    remaining = area.getHeight();
    // The plot starts below the part of the handle that fits, and its height is held at zero or
    // more.
    const int handleTaken = std::min(kResizeHandleHeight, remaining);
    visualiser->setBounds(0, handleY + handleTaken + style.plotTopGap, W,
                          std::max(0, remaining - handleTaken - style.plotTopGap));
    // The stacking order is rebuilt on each layout: handle, then plot, then the Spline tool, which
    // has to lie above the plot to receive the mouse.
    visualiser->toFront(false);

    auto* spline = toolCoordinator->getSplineTool();
    if (controller.getSelectedLane() >= 0 && toolCoordinator->getCurrentMode() == EditingTool::Spline
        && spline != nullptr)
    {
        spline->setBounds(visualiser->getBounds());
        // Keyboard focus is asked for only when the tool is on screen.
        spline->toFront(spline->isShowing());
        // Copied after the plot has its new bounds; earlier, the tool could be given the plot area
        // of the former size.
        spline->plotArea = visualiser->plotArea;
        // The radius grows with the display scale: 8 at a scale of 1 and 16 at a scale of 2.
        spline->hitRadius = 8.0f * primaryDisplayScale();
        spline->logX = visualiser->style.xScale == ui_core::WaveformVisualizerStyle::DisplayScale::Log;
        spline->logY = visualiser->style.yScale == ui_core::WaveformVisualizerStyle::DisplayScale::Log;
    }

    updateMorphEditOverlay();
}

//==============================================================================
void TransferFunctionPanel::startLayoutAnimation(int mixerTarget, int toolAreaTarget)
{
    // Starts from the heights shown now, so a call during a running animation turns toward the new
    // targets without a jump.
    mixerStartHeight = mixerPanelHeight;
    toolAreaStartHeight = toolAreaHeight;
    mixerTargetHeight = mixerTarget;
    toolAreaTargetHeight = toolAreaTarget;
    progress = 0.0;
    startTimer(kTimerIntervalMs);
}

void TransferFunctionPanel::finishLayoutAnimation()
{
    // Has to be read first, because the lines below end the animation and the callback at the end
    // depends on the answer.
    const bool wasAnimating = isLayoutAnimating();
    if (wasAnimating)
    {
        mixerPanelHeight = mixerTargetHeight;
        toolAreaHeight = toolAreaTargetHeight;
        progress = 1.0;
    }
    stopTimer();
    resized();
    // The jump is the animation's last step: what the owner lays over the area follows it.
    if (wasAnimating && onLayoutChanged)
        onLayoutChanged();
}

void TransferFunctionPanel::timerCallback()
{
    progress += 1.0 / kAnimationSteps;
    // Twelve additions of a twelfth may fall a rounding short of one.
    if (progress >= 1.0 - 1.0e-9)
        progress = 1.0;
    // Eases in and out with 3p² - 2p³: a progress of 0.25 gives about 0.156 and 0.5 gives 0.5. A
    // mixer going from 200 to 100 is at 185 at a quarter of the way, since the cast cuts 15.6 to
    // 15.
    const double s = progress >= 1.0 ? 1.0 : (3.0 - 2.0 * progress) * progress * progress;
    mixerPanelHeight = mixerStartHeight + (int) ((mixerTargetHeight - mixerStartHeight) * s);
    toolAreaHeight = toolAreaStartHeight + (int) ((toolAreaTargetHeight - toolAreaStartHeight) * s);
    if (progress >= 1.0)
    {
        // The targets are assigned directly at the end, so no rounding from the interpolation
        // remains in the final heights.
        mixerPanelHeight = mixerTargetHeight;
        toolAreaHeight = toolAreaTargetHeight;
        // Stopped before the owner is told, so an animation started from onLayoutChanged is not
        // stopped again here.
        stopTimer();
    }
    resized();
    if (onLayoutChanged)
        onLayoutChanged();
}

//==============================================================================
void TransferFunctionPanel::paint(juce::Graphics& g)
{
    // The card is drawn once into an image of physical pixels and reused until the size, the scale
    // or the style changes, because path and shadow are costly to draw on each repaint.
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = juce::roundToInt((float) getWidth() * s), h = juce::roundToInt((float) getHeight() * s);
    if (w <= 0 || h <= 0)
        return;
    auto& cache = backgroundCache;
    if (! (cache.valid && cache.image.isValid() && cache.image.getWidth() == w && cache.image.getHeight() == h
           && std::abs(cache.scale - s) < 0.01f))
    {
        cache.image = juce::Image(juce::Image::ARGB, w, h, true);
        juce::Graphics ig(cache.image);
        // With this transform the card can be described in the panel's own coordinates while it
        // fills the larger image.
        ig.addTransform(juce::AffineTransform::scale(s));
        juce::Path card;
        card.addRoundedRectangle(getLocalBounds().toFloat(), style.cornerRadius);
        if (style.shadowAlpha > 0.0f)
            juce::DropShadow(juce::Colours::black.withAlpha(style.shadowAlpha), style.shadowRadius,
                             { 0, style.shadowOffsetY })
                .drawForPath(ig, card);
        ig.setColour(style.backgroundColour.withAlpha(style.backgroundAlpha));
        ig.fillPath(card);
        cache.scale = s;
        cache.valid = true;
    }
    // A scale within 0.01 of 1 is drawn without a transform. Otherwise the image is scaled back:
    // at a scale of 2, an 800 by 600 panel has a 1600 by 1200 image drawn at half size.
    if (std::abs(s - 1.0f) < 0.01f)
    {
        g.drawImageAt(cache.image, 0, 0);
    }
    else
    {
        // Limits the transform to this block, so later drawing with the same context is not
        // affected.
        const juce::Graphics::ScopedSaveState state(g);
        g.addTransform(juce::AffineTransform::scale(1.0f / s));
        g.drawImageAt(cache.image, 0, 0);
    }
}

//==============================================================================
void TransferFunctionPanel::syncUIFromModel()
{
    // Brings buttons and tools in line with the selected lane and the current mode. All tools are
    // detached first and at most one is attached again, so it can be called at any time and in any
    // earlier state.
    const bool hasLane = controller.getSelectedLane() >= 0;
    const auto mode = toolCoordinator->getCurrentMode();
    for (std::size_t i = 0; i < modeButtons.size(); ++i)
    {
        auto& button = *modeButtons[i];
        if (! hasLane)
        {
            // Group 0 means no radio group, so without a lane all mode buttons can be off
            // together. No notification is sent, since this only mirrors the model and is not a
            // user's choice.
            button.setRadioGroupId(0, juce::dontSendNotification);
            button.setToggleState(false, juce::dontSendNotification);
        }
        else
        {
            button.setRadioGroupId(1, juce::dontSendNotification);
            button.setEnabled(true);
            // The other buttons are turned off first and the active one is turned on after the
            // loop.
            if (&button != getModeButton(mode))
                button.setToggleState(false, juce::dontSendNotification);
        }
    }
    if (hasLane)
        if (auto* active = getModeButton(mode))
            active->setToggleState(true, juce::dontSendNotification);

    for (auto m :
         { EditingTool::Paint, EditingTool::Harmonic, EditingTool::Spline, EditingTool::Equation, EditingTool::Preset })
        if (auto* tool = toolCoordinator->getTool(m); tool != nullptr && tool->getParentComponent() == this)
            removeChildComponent(tool);
    // The pointer is cleared together with the removal, so the editor panel does not lay out a
    // tool that is no longer its child.
    if (editorPanel->rowComponent != nullptr)
    {
        editorPanel->removeChildComponent(editorPanel->rowComponent);
        editorPanel->rowComponent = nullptr;
    }
    editorPanel->resized();

    if (hasLane)
    {
        if (mode == EditingTool::Spline)
        {
            if (auto* spline = toolCoordinator->getSplineTool())
            {
                // The Spline tool becomes a child of this panel, because it covers the plot.
                // Harmonic, Equation and Preset go into the editor panel's row below, and Paint
                // attaches no component.
                addAndMakeVisible(spline);
                spline->onRightClick = [this](const juce::MouseEvent& e) { showVisualizerContextMenu(&e); };
            }
        }
        else if (mode == EditingTool::Harmonic || mode == EditingTool::Equation || mode == EditingTool::Preset)
        {
            if (auto* tool = toolCoordinator->getTool(mode))
            {
                editorPanel->addAndMakeVisible(tool);
                editorPanel->rowComponent = tool;
                editorPanel->resized();
            }
        }
    }

    repaint();
    updateEditorOptionsVisibility();
    laneMixerPanel->syncSlidersWithModel();
    repaint();
    // The mode source is a callback that may be unset; the mixer then keeps the mode it has.
    if (laneMixerPanel->getMixerMode)
        laneMixerPanel->setMixerModeFromExternal(laneMixerPanel->getMixerMode());
    // Comes last because the Spline tool attached above gets its bounds and plot area only from
    // the layout.
    resized();
}

//==============================================================================
void TransferFunctionPanel::handleLaneSelectionChanged(const tfe::events::LaneSelectionChanged& event)
{
    // A morph recording is cancelled first; its restore selects the recorded lane again, so
    // the new selection is made once more.
    if (morphEditTool->isRecording())
    {
        morphEditTool->abortRecording();
        // The renewed selection arrives as an event of its own and does the remaining work, so
        // this call ends. If the selection is already the wanted one, the handler simply goes on.
        if (controller.getSelectedLane() != event.laneIndex)
        {
            controller.selectLane(event.laneIndex);
            return;
        }
    }
    setMorphEditOff();
    oddSymmetryButton->setToggleState(selectedLaneOddSymmetry(), juce::dontSendNotification);
    oddSymmetryButton->setEnabled(controller.getSelectedLane() >= 0);

    const int open = getOpenToolAreaHeight();
    if (event.laneIndex >= 0)
    {
        // Only the step from no lane to a lane moves the layout. Going from one lane to another
        // keeps the heights and must not overwrite the saved one.
        if (! laneLayoutActive)
        {
            laneLayoutActive = true;
            savedMixerHeight = mixerPanelHeight;
            // The mixer gives up what the tool area takes: at 300 with an opening height of 80 it
            // shrinks to 220 and the plot keeps its place. Near the compact height or the floor it
            // gives up less, and the plot moves down.
            startLayoutAnimation(raisedToFloor(std::max(mixerPanelHeight - open, style.mixerCompactHeight)), open);
        }
    }
    else
    {
        showSumCurve = true;
        // Returns to the height saved when the lane was opened. Without a saved one the mixer
        // takes over the tool area's height, so 220 and 80 become 300.
        const int target = laneLayoutActive ? savedMixerHeight : mixerPanelHeight + toolAreaHeight;
        laneLayoutActive = false;
        startLayoutAnimation(raisedToFloor(target), 0);
    }
    syncUIFromModel();
}

void TransferFunctionPanel::handleMixerLayoutChanged(bool compact)
{
    const int mixerTarget = raisedToFloor(compact ? style.mixerCompactHeight : style.mixerHeight);
    // The animation always sets both targets, so the tool area is given the height that fits the
    // current selection.
    startLayoutAnimation(mixerTarget, controller.getSelectedLane() >= 0 ? getOpenToolAreaHeight() : 0);
}

void TransferFunctionPanel::handleSplineChanged(const tfe::events::SplineChanged& event)
{
    // Only the change into spline mode acts here; repeated events while it lasts just update the
    // snap button.
    if (event.splineMode && ! splineModeSeen)
    {
        setMorphEditOff();
        // The unguarded switch is used, and it is skipped when the coordinator is already in
        // Spline mode.
        if (toolCoordinator->getCurrentMode() != EditingTool::Spline)
            toolCoordinator->transitionToMode(EditingTool::Spline);
        splineModeSeen = true;
        syncUIFromModel();
    }
    splineModeSeen = event.splineMode;
    snapButton->setEnabled(event.splineMode);
}

void TransferFunctionPanel::handleSettingsChanged(const tfe::events::SettingsChanged& event)
{
    // No notification is sent, so showing a setting does not write it back as if the user had
    // clicked.
    snapButton->setToggleState(event.snapEnabled, juce::dontSendNotification);
    setSnapGridSpacing(event.gridSize);
    oddSymmetryButton->setToggleState(event.oddSymmetry, juce::dontSendNotification);
}

void TransferFunctionPanel::oddSymmetrySettingsChanged()
{
    oddSymmetryButton->setToggleState(selectedLaneOddSymmetry(), juce::dontSendNotification);
}

void TransferFunctionPanel::setSnapGridSpacing(double gridSize)
{
    // The plot gets half the grid size, so 0.25 becomes 0.125; a negative value is passed on
    // unchanged.
    const double spacing = gridSize < 0.0 ? gridSize : gridSize * 0.5;
    if (visualiser->snapGridSpacing == spacing)
        return;
    visualiser->snapGridSpacing = spacing;
    // The plot's background is cached, so a repaint alone would show the old grid.
    visualiser->backgroundCache.valid = false;
    visualiser->repaint();
}

bool TransferFunctionPanel::selectedLaneOddSymmetry() const
{
    const auto* mixer = controller.getLaneMixer();
    // Without a mixer or a matching lane, as when nothing is selected, the answer is off.
    const auto* lane = mixer != nullptr ? mixer->getLane(controller.getSelectedLane()) : nullptr;
    return lane != nullptr && lane->oddSymmetryEnabled;
}
} // namespace transfer_function_editor
