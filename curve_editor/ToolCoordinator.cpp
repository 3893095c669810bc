/*
 * Builds the five editing tools, keeps the one of the current mode active and visible, and swaps
 * them when the mode changes. A switch deactivates the old tool, changes currentMode and then
 * activates the new one with a snapshot from the controller. In Spline mode, guarded callbacks
 * carry the tool's hover, press, selection and rectangle reports to the dots of the visualiser's
 * overlay. The last hovered and pressed ids are shared with the Morph Edit marking, so both paths
 * clear the mark that was set before. Activation and deactivation read currentMode to decide on
 * the overlay work, so it must match the tool passed in.
 */
#include "curve_editor/ToolCoordinator.h"

#include "curve_editor/EquationTool.h"
#include "curve_editor/HarmonicTool.h"
#include "curve_editor/PaintTool.h"
#include "curve_editor/PresetTool.h"
#include "curve_editor/SplineTool.h"
#include "editor_model/controllers/CurveEditorController.h"
#include "ui_core/SplineAnchor.h"
#include "ui_core/WaveformVisualizer.h"

#include <juce_events/juce_events.h>

namespace transfer_function_editor
{
namespace
{
// Installs a function into a slot under a guard. While the guard is armed only the slot is
// replaced, so the function from before the wiring stays the one the guard gives back.
template <typename Signature>
void installGuarded(tfe::ScopedCallback<Signature>& guard, std::function<Signature>& slot,
                    std::function<Signature> callback)
{
    // The guard may already be armed here, because refreshActiveEditingTool activates the current
    // tool again without deactivating it first.
    if (guard.isActive())
        slot = std::move(callback);
    else
        guard = tfe::ScopedCallback<Signature>(slot, std::move(callback));
}

// Sets or clears one flag of the dot shown for an anchor id, repainting only a change.
template <typename Flag>
void markDot(ui_core::WaveformVisualizer& visualiser, int id, Flag flag, bool on)
{
    // The id -1 stands for no anchor, so callers can pass the previous or the new id without
    // testing it.
    if (id == -1 || visualiser.anchorOverlay == nullptr)
        return;
    // The search stops at the first dot with the id; a null entry is passed over and the search
    // goes on.
    for (auto& [dot, dotId] : visualiser.anchorIndices)
    {
        if (dotId != id || dot == nullptr)
            continue;
        if (dot->*flag != on)
        {
            dot->*flag = on;
            dot->repaint();
        }
        return;
    }
}

// The component is detached from its parent before it is destroyed. The index list holds pointers
// to dots, so it is emptied along with the overlay.
void removeOverlay(ui_core::WaveformVisualizer& visualiser)
{
    if (visualiser.anchorOverlay != nullptr)
        visualiser.removeChildComponent(visualiser.anchorOverlay.get());
    visualiser.anchorOverlay.reset();
    visualiser.anchorIndices.clear();
}
} // namespace

// The mode starts as Paint through its member initialiser, which is why the Paint tool is the one
// activated. No onModeChanged call comes from here, so an owner has to read the first mode itself.
ToolCoordinator::ToolCoordinator(Controllers::CurveEditorController& c, ui_core::WaveformVisualizer* v)
    : controller(c), visualiser(v)
{
    paintTool = std::make_unique<PaintTool>(controller);
    splineTool = std::make_unique<SplineTool>(controller);
    equationTool = std::make_unique<EquationTool>(controller);
    presetTool = std::make_unique<PresetTool>(controller);
    harmonicTool = std::make_unique<HarmonicTool>(controller);
    // The casts give the braced list one element type; the four tool classes alone would not let
    // it be deduced.
    for (auto* tool : { (EditingToolBase*) splineTool.get(), (EditingToolBase*) equationTool.get(),
                        (EditingToolBase*) presetTool.get(), (EditingToolBase*) harmonicTool.get() })
        tool->setVisible(false);
    activateEditingTool(paintTool.get(), controller.captureSnapshot());
}

ToolCoordinator::~ToolCoordinator()
{
    // Deactivated first, so that a pending nudge of the Spline tool is committed.
    if (auto* tool = getTool(currentMode))
        deactivateEditingTool(tool);
    // The state-update guard was made on a slot inside the Spline tool, so the guards are emptied
    // while that tool still exists.
    releaseGuards();
    harmonicTool.reset();
    presetTool.reset();
    equationTool.reset();
    splineTool.reset();
    paintTool.reset();
    onModeChanged = nullptr;
    onMorphGestureBegin = nullptr;
    onMorphGestureValue = nullptr;
    onMorphGestureEnd = nullptr;
}

EditingToolBase* ToolCoordinator::getTool(EditingTool mode) const
{
    switch (mode)
    {
        case EditingTool::Paint: return paintTool.get();
        case EditingTool::Harmonic: return harmonicTool.get();
        case EditingTool::Spline: return splineTool.get();
        case EditingTool::Equation: return equationTool.get();
        case EditingTool::Preset: return presetTool.get();
        default: return nullptr;
    }
}

juce::Component* ToolCoordinator::getEditingToolComponent() const
{
    return getTool(currentMode);
}

// ---- Activation ----------------------------------------------------------------------------------

void ToolCoordinator::activateEditingTool(EditingToolBase* tool, const Snapshot& snapshot)
{
    if (tool == nullptr)
        return;
    // The test is on the mode and not on the tool, so currentMode has to be set before this call.
    if (currentMode == EditingTool::Spline)
    {
        if (visualiser != nullptr)
            wireSplineToolToVisualizer();
    }
    else if (visualiser != nullptr && visualiser->anchorOverlayMode != 0)
    {
        visualiser->anchorOverlayMode = 0;
        removeOverlay(*visualiser);
    }
    // The overlay is wired by now, so a state update sent from within activate already finds its
    // receiver.
    tool->activate(snapshot);
    tool->setVisible(true);
}

void ToolCoordinator::deactivateEditingTool(EditingToolBase* tool)
{
    if (tool == nullptr)
        return;
    // The guards are still in place while the tool deactivates; the overlay and the wiring go
    // afterwards.
    tool->deactivate();
    tool->setVisible(false);
    if (currentMode == EditingTool::Spline)
        tearDownSplineOverlay();
}

void ToolCoordinator::tearDownSplineOverlay()
{
    if (visualiser != nullptr)
    {
        // An overlay in a shown mode is removed completely. With mode 0 an existing overlay
        // component stays, and just its dots and lookup tables are emptied.
        if (visualiser->anchorOverlayMode != 0)
        {
            visualiser->anchorOverlayMode = 0;
            removeOverlay(*visualiser);
        }
        else if (visualiser->anchorOverlay != nullptr)
        {
            visualiser->anchorOverlay->dots.clear();
            visualiser->anchorOverlay->anchorByIndex.clear();
            visualiser->anchorOverlay->indexByAnchor.clear();
            visualiser->anchorIndices.clear();
        }
    }
    releaseGuards();
    if (visualiser != nullptr && visualiser->selectionVisible)
    {
        visualiser->selectionVisible = false;
        visualiser->repaint();
    }
    // The old ids are forgotten, so the next wiring does not try to clear marks on dots that are
    // gone.
    lastHoveredAnchorId = -1;
    lastPressedAnchorId = -1;
}

void ToolCoordinator::releaseGuards()
{
    stateUpdateGuard = {};
    anchorDraggedGuard = {};
    anchorPressedGuard = {};
    anchorReleasedGuard = {};
}

void ToolCoordinator::wireSplineToolToVisualizer()
{
    if (visualiser == nullptr)
        return;
    // On a repeated activation the overlay is already in this mode and is not updated again.
    if (visualiser->anchorOverlayMode != 1)
    {
        visualiser->anchorOverlayMode = 1; // shown; the Spline tool itself takes the mouse
        visualiser->updateAnchorOverlay();
    }
    // While Spline is active the plot's own anchor callbacks do nothing, so one drag is not
    // handled twice. The guards give back the earlier handlers on release.
    const auto ignore = [](int, juce::Point<double>) {};
    installGuarded(anchorDraggedGuard, visualiser->onAnchorDragged, { ignore });
    installGuarded(anchorPressedGuard, visualiser->onAnchorPressed, { ignore });
    installGuarded(anchorReleasedGuard, visualiser->onAnchorReleased, { ignore });
    if (splineTool != nullptr)
        installGuarded(stateUpdateGuard, splineTool->onStateUpdate,
                       { [this](const SplineStateUpdate& update) { applyStateUpdate(update); } });
}

// Each part of the update is read only when its flag is set, so fields without a flag may hold
// anything.
void ToolCoordinator::applyStateUpdate(const SplineStateUpdate& update)
{
    if (visualiser == nullptr)
        return;
    auto& v = *visualiser;
    if ((update.flags & SplineStateUpdate::HoverChanged) != 0)
    {
        // Clearing comes before setting, so an update that names the same id again still ends with
        // the dot marked.
        markDot(v, lastHoveredAnchorId, &ui_core::SplineAnchor::hovered, false);
        markDot(v, update.hoveredId, &ui_core::SplineAnchor::hovered, true);
        lastHoveredAnchorId = update.hoveredId;
    }
    if ((update.flags & SplineStateUpdate::PressedChanged) != 0)
    {
        markDot(v, lastPressedAnchorId, &ui_core::SplineAnchor::pressed, false);
        markDot(v, update.pressedId, &ui_core::SplineAnchor::pressed, true);
        lastPressedAnchorId = update.pressedId;
    }
    // Ids without a dot are dropped. With 1 and 2 selected and an update of 2 and 9, where 9 has
    // no dot, both old marks are cleared, 2 is marked again and the set ends as just 2.
    if ((update.flags & SplineStateUpdate::SelectionChanged) != 0 && v.anchorOverlay != nullptr)
    {
        auto& overlay = *v.anchorOverlay;
        const auto setSelected = [](ui_core::SplineAnchor* dot, bool on) {
            if (dot != nullptr && dot->selected != on)
            {
                dot->selected = on;
                dot->repaint();
            }
        };
        for (const int id : overlay.selectedIds)
            if (const auto found = overlay.anchorByIndex.find(id); found != overlay.anchorByIndex.end())
                setSelected(found->second, false);
        overlay.selectedIds.clear();
        for (const int id : update.selectedIds)
        {
            if (const auto found = overlay.anchorByIndex.find(id); found != overlay.anchorByIndex.end())
            {
                overlay.selectedIds.insert(id);
                setSelected(found->second, true);
            }
        }
    }
    if ((update.flags & SplineStateUpdate::SelectionRectChanged) != 0)
    {
        // A rectangle needs both extents above zero: a level drag of 40 by 0 hides the selection
        // instead of drawing a line.
        if (update.selectionRect.getWidth() > 0.0f && update.selectionRect.getHeight() > 0.0f)
        {
            v.selectionVisible = true;
            v.selectionRect = update.selectionRect;
            v.repaint();
        }
        else if (v.selectionVisible)
        {
            v.selectionVisible = false;
            v.repaint();
        }
    }
}

void ToolCoordinator::setMorphRecording(int lane, int anchor, int mirrorAnchor)
{
    // A negative mirror anchor alone does not void the recording: (0, 4, -1) is stored as given,
    // while (0, -1, 7) becomes three times -1.
    if (lane < 0 || anchor < 0)
        morphRecording = {};
    else
        morphRecording = { lane, anchor, mirrorAnchor };
}

void ToolCoordinator::markMorphEditAnchor(int anchorIndex, bool pressed)
{
    // The dots are keyed by the Spline tool's anchor ids.
    int id = -1;
    if (splineTool != nullptr && anchorIndex >= 0 && anchorIndex < (int) splineTool->anchorIds.size())
        id = splineTool->anchorIds[(size_t) anchorIndex];
    // The reference picks the field to compare and update, the same two fields that
    // applyStateUpdate keeps. An index out of range leaves the id at -1, which clears the old mark
    // and sets none.
    auto& last = pressed ? lastPressedAnchorId : lastHoveredAnchorId;
    if (id == last)
        return;
    if (visualiser != nullptr)
    {
        const auto flag = pressed ? &ui_core::SplineAnchor::pressed : &ui_core::SplineAnchor::hovered;
        markDot(*visualiser, last, flag, false);
        markDot(*visualiser, id, flag, true);
    }
    last = id;
}

// ---- Switching ------------------------------------------------------------------------------------

void ToolCoordinator::switchTo(EditingTool mode)
{
    const auto snapshot = controller.captureSnapshot();
    if (auto* old = getTool(currentMode))
        deactivateEditingTool(old);
    // The mode changes exactly between the two calls: deactivation must still see the old mode to
    // take down the Spline overlay, and activation must see the new one to build it.
    currentMode = mode;
    if (auto* tool = getTool(mode))
        activateEditingTool(tool, snapshot);
    // Called last, so the listener finds the new tool already active. It is also called for a mode
    // that has no tool.
    if (onModeChanged)
        onModeChanged(mode);
}

void ToolCoordinator::transitionToMode(EditingTool mode)
{
    if (mode == currentMode)
        return;
    switchTo(mode);
}

void ToolCoordinator::performModeTransitionInternal(EditingTool mode)
{
    if (isTransitioning)
        return;
    // The setter puts the flag back on every way out. A guarded switch or a refresh asked for by a
    // listener in the meantime is dropped.
    const juce::ScopedValueSetter<bool> guard(isTransitioning, true);

    if (currentMode == EditingTool::Spline && mode != EditingTool::Spline)
    {
        auto* link = controller.getToolCoordinator();
        if (link != nullptr && link->getCurrentMode() == EditingTool::Spline)
        {
            // The lane's content type is set before the event goes out, so listeners that read the
            // lane find it settled. An index outside the mixer's lanes changes nothing, but the
            // event is still sent.
            auto* mixer = controller.getLaneMixer();
            const int lane = controller.getSelectedLane();
            if (mixer != nullptr && lane >= 0 && lane < mixer->getNumLanes())
                mixer->setLaneContentType(lane, dsp_core::LaneContentType::Spline);
            // Sent while currentMode is still Spline; the panel answers it by disabling the snap
            // button.
            controller.emit(tfe::events::SplineChanged { false, {} });
        }
    }
    if (mode != currentMode)
        switchTo(mode);
}

void ToolCoordinator::refreshActiveEditingTool()
{
    if (isTransitioning)
        return;
    const juce::ScopedValueSetter<bool> guard(isTransitioning, true);
    if (auto* tool = getTool(currentMode))
        activateEditingTool(tool, controller.captureSnapshot());
}
} // namespace transfer_function_editor
