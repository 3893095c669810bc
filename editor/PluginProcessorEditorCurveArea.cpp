// The curve area of the editor window: the curve-editor panel, its callbacks, the curve
// display fed after every render, the tool coordinator's and the lane mixer's callbacks, the
// Preset tool's buttons and loading curve bytes into the selected lane.
#include "editor/PluginProcessorEditor.h"

#include "curve_editor/PresetTool.h"
#include "curve_editor/SplineTool.h"
#include "curve_editor/TransferFunctionPanel.h"
#include "editor/EditorStyles.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "services/common/AtomicFileWriter.h"
#include "services/preset_library/ArtistSettingsService.h"
#include "services/preset_library/PresetSaveTarget.h"
#include "services/preset_library/PresetSerializationService.h"
#include "ui_core/ErrorOverlayPanel.h"
#include "ui_core/RetireComponent.h"
#include "ui_core/SplineAnchor.h"

#include <set>

namespace
{
using transfer_function_editor::EditingTool;
using transfer_function_editor::TransferFunctionPanel;
// The tool coordinator's morph gestures, the mixer's knob and its scan requests all use this one
// id, so they all move the same host parameter.
constexpr const char* kMorphParameter = plugin_core::param_ids::kMorph;
} // namespace

// Builds a fresh panel and wires it from the inside out: display source, render callback, lane
// selection, stored mode, then tool and mixer callbacks. The handlers live in the panel or its
// children, so a replaced panel needs the whole sequence again.
void PluginProcessorEditor::createTransferFunctionPanel()
{
    // The old panel leaves the component tree while it is still alive; the assignment below then
    // destroys it.
    if (transferFunctionPanel != nullptr)
        removeChildComponent(transferFunctionPanel.get());
    transferFunctionPanel = std::make_unique<TransferFunctionPanel>(curveController);
    auto& panel = *transferFunctionPanel;
    panel.setName("curveArea");
    panel.setStyle(editor_styles::curvePanel());
    // The lane mixer's poll rides on the editor's tick (runPanelPolls).
    panel.getLaneMixerPanel().leavePollingToOwner();
    addAndMakeVisible(panel);

    panel.onLaneBrowserRequested = [this] {
        if (laneBrowserController != nullptr)
            laneBrowserController->show();
    };
    // The whole-preset browser's overlay follows every animation step and handle drag.
    panel.onLayoutChanged = [this] { layOutTopLevelBrowser(); };

    panel.levelDisplayEnabled = true;
    auto& display = panel.getVisualizer();
    if (! display.levelHighlightVisible)
    {
        display.levelHighlightVisible = true;
        display.repaint();
    }

    wireVisualizerLUTSource();
    auto& transferFunction = pluginProcessor.getTransferFunction();
    // Set after the display has its table, so the first update finds a wired source. The callback
    // looks the panel up through the member on each call and does nothing when there is none.
    transferFunction.setVisualizerCallback([this] { updateCurveDisplay(); });
    // The subscription below passes on later changes; the selection that already exists has to be
    // handed over here, or the lane trace would start without it.
    transferFunction.setSelectedLaneIndex(curveController.getSelectedLane());

    laneSelectionToken = curveController.subscribeLaneSelectionChanged([this](const auto& e) {
        pluginProcessor.getTransferFunction().setSelectedLaneIndex(e.laneIndex);
        // A negative index means that no lane is selected, so a lane browser would have nothing to
        // load into.
        if (e.laneIndex < 0)
            closeLaneBrowserLater();
    });

    // Runs before wireToolCoordinator sets onModeChanged on the new panel, so restoring the stored
    // mode does not come back through that handler. This is also why the Preset tool is wired by
    // its own call below and not left to the mode change.
    syncCurveAreaWithModel();
    wireToolCoordinator();
    wirePresetToolIfActive();
    wireTransferFunctionMixerPanel();
}

// Brings the panel in line with the processor: first the editing mode, then the rest of the
// panel's controls, which are synced even when the controller has no coordinator.
void PluginProcessorEditor::syncCurveAreaWithModel()
{
    if (transferFunctionPanel == nullptr)
        return;
    if (curveController.getToolCoordinator() != nullptr)
    {
        auto& coordinator = transferFunctionPanel->getToolCoordinator();
        // The stored mode is a plain int. A value below Paint or above Preset falls back to Paint,
        // so the cast does not produce a mode outside that range.
        const int stored = pluginProcessor.getEditingMode();
        const auto mode = stored >= (int) EditingTool::Paint && stored <= (int) EditingTool::Preset
                              ? static_cast<EditingTool>(stored)
                              : EditingTool::Paint;
        // When the mode is already right there is no transition to rebuild the tool's state, so
        // the active tool is refreshed explicitly.
        if (mode != coordinator.getCurrentMode())
            coordinator.transitionToMode(mode);
        else
            coordinator.refreshActiveEditingTool();
    }
    transferFunctionPanel->syncUIFromModel();
}

//==============================================================================
void PluginProcessorEditor::wireToolCoordinator()
{
    if (transferFunctionPanel == nullptr)
        return;
    auto& coordinator = transferFunctionPanel->getToolCoordinator();
    // Storing the mode in the processor first is what lets syncCurveAreaWithModel find it again
    // later. The Preset tool's callbacks are assigned, not added, so wiring them on each change
    // just replaces the earlier ones.
    coordinator.onModeChanged = [this](EditingTool mode) {
        pluginProcessor.setEditingMode((int) mode);
        auto* panel = transferFunctionPanel.get();
        if (panel == nullptr)
            return;
        wirePresetToolIfActive();
        // The lane browser serves the Preset tool, so leaving that mode closes it.
        if (mode != EditingTool::Preset)
            closeLaneBrowserLater();
        panel->syncUIFromModel();
    };
    // Opens a host gesture and remembers the parameter's normalized value. Each begin needs its
    // matching end, or the host would go on treating the parameter as held.
    coordinator.onMorphGestureBegin = [this] {
        if (auto* morph = pluginProcessor.getValueTreeState().getParameter(kMorphParameter))
        {
            morphGestureStart = morph->getValue();
            morph->beginChangeGesture();
        }
    };
    // The delta counts from the start of the gesture, not from the previous step. Starting at 0.4,
    // a delta of 0.7 gives 1.1 and is limited to 1.0; a following delta of 0.1 gives 0.5, so
    // overshooting the end leaves no offset behind.
    coordinator.onMorphGestureValue = [this](float delta) {
        if (auto* morph = pluginProcessor.getValueTreeState().getParameter(kMorphParameter))
            morph->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, morphGestureStart + delta));
    };
    coordinator.onMorphGestureEnd = [this] {
        if (auto* morph = pluginProcessor.getValueTreeState().getParameter(kMorphParameter))
            morph->endChangeGesture();
    };
}

// Connects the mixer panel both ways: its controls change the processor, and the processor's mode
// changes come back to the panel. The knob pointer kept here belongs to the panel, so this must
// run again whenever the panel is replaced.
void PluginProcessorEditor::wireTransferFunctionMixerPanel()
{
    if (transferFunctionPanel == nullptr)
        return;
    auto& mixerPanel = transferFunctionPanel->getLaneMixerPanel();
    morphKnob = &mixerPanel.getMorphKnob();
    // Goes through the undo-aware setter, so a mode picked in the panel can be undone.
    mixerPanel.onMixerModeChanged = [this](int mode) {
        pluginProcessor.setMixerModeWithUndo(static_cast<PluginAudioProcessor::MixerMode>(mode));
    };
    mixerPanel.getMixerMode = [this] { return (int) pluginProcessor.getLaneMixer().getMixerMode(); };
    // The attachment keeps knob and parameter equal in both directions and refers to the knob by
    // reference, so the knob has to be there for as long as the attachment is.
    morphAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        pluginProcessor.getValueTreeState(), kMorphParameter, *morphKnob);
    addDragListener(*morphKnob, kMorphParameter, "Adjust Morph");
    // A requested scan position is a single jump, not a drag, so the whole gesture opens and
    // closes within the call. The value goes to the parameter unconverted and is therefore a
    // normalized one, 0 to 1.
    mixerPanel.onScanPositionRequested = [this](double value) {
        if (auto* morph = pluginProcessor.getValueTreeState().getParameter(kMorphParameter))
        {
            morph->beginChangeGesture();
            morph->setValueNotifyingHost((float) value);
            morph->endChangeGesture();
        }
    };
    // Reports mode changes that did not start in the panel too, such as an undo. The panel is
    // looked up on each call because it may have been replaced since the callback was set.
    pluginProcessor.setOnMixerModeChanged([this](PluginAudioProcessor::MixerMode mode) {
        if (transferFunctionPanel != nullptr)
            transferFunctionPanel->getLaneMixerPanel().setMixerModeFromExternal((int) mode);
        repaint();
    });
    // The callback above covers later changes; the mode already in force is shown here.
    mixerPanel.setMixerModeFromExternal((int) pluginProcessor.getLaneMixer().getMixerMode());
}

//==============================================================================
PresetTool* PluginProcessorEditor::activePresetTool() const
{
    return transferFunctionPanel != nullptr ? transferFunctionPanel->getToolCoordinator().getActivePresetTool()
                                            : nullptr;
}

void PluginProcessorEditor::wirePresetToolIfActive()
{
    if (activePresetTool() == nullptr)
        return;
    wirePresetToolNavCallbacks();
    wirePresetToolSaveCallback();
}

// Moves to the next or previous curve in the lane browser's list and loads it into the lane,
// wrapping at both ends. With mayFill set, an empty list is first filled and the step repeated
// once; the repeat passes false, so a library without curves ends the attempt and does not loop.
void PluginProcessorEditor::stepLaneBrowser(bool forward, bool mayFill)
{
    auto* browser = laneBrowserController.get();
    if (browser == nullptr)
        return;
    if (browser->results.empty() && mayFill && libraryIndex != nullptr)
    {
        // Fills the rows while the browser stays closed; they are read on a worker, and the
        // step follows once they are listed.
        browser->show();
        browser->hide();
        // The rebuild ends later, when the editor may already be closed; the safe pointer turns
        // the callback into a no-op then.
        libraryIndex->whenRebuilt([safe = juce::Component::SafePointer<PluginProcessorEditor>(this), forward] {
            if (safe != nullptr)
                safe->stepLaneBrowser(forward, false);
        });
        return;
    }
    const auto* mixer = curveController.getLaneMixer();
    // Steps start from the curve the lane holds, not from the row last clicked. If the lane has no
    // source path, or a relative one, or the file is gone, the browser's current selection is the
    // starting point.
    if (const auto* lane = mixer != nullptr ? mixer->getLane(curveController.getSelectedLane()) : nullptr)
        if (const juce::File source(lane->presetSourcePath); lane->presetSourcePath.isNotEmpty()
                                                             && juce::File::isAbsolutePath(lane->presetSourcePath)
                                                             && source.existsAsFile())
            browser->selectByFile(source);
    const int n = (int) browser->results.size();
    if (n == 0)
        return;
    const int s = browser->selectedIndex;
    // With five rows, forward from 4 wraps to 0 and backward from 0 to 4. With nothing selected
    // (-1), forward gives the first row and backward the last, since any index below 1 goes to n -
    // 1.
    browser->selectIndex(forward ? (s + 1 < n ? s + 1 : 0) : (s < 1 ? n - 1 : s - 1));
    browser->loadSelected();
}

void PluginProcessorEditor::wirePresetToolNavCallbacks()
{
    auto* tool = transferFunctionPanel != nullptr ? transferFunctionPanel->getToolCoordinator().getPresetTool()
                                                  : nullptr;
    if (tool == nullptr)
        return;
    tool->onPrevious = [this] { stepLaneBrowser(false, true); };
    tool->onNext = [this] { stepLaneBrowser(true, true); };
    tool->onBrowse = [this] {
        if (laneBrowserController != nullptr)
            laneBrowserController->show();
    };
}

// The save runs in three stages: the chooser here, a possible question about replacing in
// saveLaneAsCurvePreset, and the writing in writeLaneAsCurvePreset. The lane's id is what links
// them.
void PluginProcessorEditor::wirePresetToolSaveCallback()
{
    auto* tool = transferFunctionPanel != nullptr ? transferFunctionPanel->getToolCoordinator().getPresetTool()
                                                  : nullptr;
    if (tool == nullptr)
        return;
    tool->onSave = [this] {
        const auto* mixer = curveController.getLaneMixer();
        const auto* lane = mixer != nullptr ? mixer->getLane(curveController.getSelectedLane()) : nullptr;
        // Without a selected lane, or with an empty curve, there is nothing to save and the
        // chooser does not open.
        if (lane == nullptr || lane->curve.empty())
            return;
        // The lane by its id: lanes may be added, removed or moved while the chooser shows.
        const int laneId = lane->laneId;
        // Held in a member because launchAsync returns at once and the chooser must outlive this
        // call; a local one would be destroyed while its dialog was still open.
        curveSaveChooser = std::make_unique<juce::FileChooser>(
            "Save Curve Preset", pluginProcessor.getCurvePresetManager().userFolder, "*.tfunc", true);
        const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::warnAboutOverwriting;
        curveSaveChooser->launchAsync(flags, [safe = juce::Component::SafePointer<PluginProcessorEditor>(this),
                                              laneId](const juce::FileChooser& chooser) {
            if (safe == nullptr)
                return;
            // A cancelled chooser returns an empty File, which ends the save without a message.
            const auto file = chooser.getResult();
            if (file != juce::File())
                safe->saveLaneAsCurvePreset(file, laneId);
        });
    };
}

void PluginProcessorEditor::saveLaneAsCurvePreset(juce::File file, int laneId)
{
    // The chooser's overwrite warning saw the name as typed: a file that exists only under
    // the name with the extension added is asked about here.
    const auto typed = file;
    file = Service::withSaveExtension(file, "tfunc");
    // Typing "warm" when "warm.tfunc" exists asks here, because the chooser looked for "warm".
    // Typing "warm.tfunc" leaves the name unchanged, and the chooser's own warning has already
    // covered it.
    if (file != typed && file.exists())
    {
        auto overlay = Gui::makeReplaceFileDialog(file);
        // File and id are captured by value, as this call has returned long before the answer
        // comes. The dialog is retired and not deleted on the spot, because its own handler is
        // still running.
        overlay->dialog.onConfirm = [this, file, laneId] {
            ui_core::retireComponent(curveReplaceDialog);
            writeLaneAsCurvePreset(file, laneId);
        };
        overlay->dialog.onCancel = [this] { ui_core::retireComponent(curveReplaceDialog); };
        // Takes an earlier question that is still open off the screen before the member is given
        // the new one.
        ui_core::retireComponent(curveReplaceDialog);
        curveReplaceDialog = std::move(overlay);
        curveReplaceDialog->showOver(*this);
        return;
    }
    writeLaneAsCurvePreset(file, laneId);
}

// Finds the lane again by id, encodes a copy of its curve and writes the file. The lane's source
// path and the tool's labels change last, so a save that fails at any stage leaves them as they
// were.
void PluginProcessorEditor::writeLaneAsCurvePreset(const juce::File& file, int laneId)
{
    auto* mixer = curveController.getLaneMixer();
    const int index = mixer != nullptr ? mixer->findLaneIndexById(laneId) : -1;
    const auto* lane = index >= 0 ? mixer->getLane(index) : nullptr;
    // The lane may have been removed while a dialog was open. The index is then -1, and the user
    // is told, because a file had already been chosen.
    if (lane == nullptr || lane->curve.empty())
    {
        showCurveAreaError("Curve Not Saved", "The lane was removed before the curve could be saved.");
        return;
    }
    const auto artist = Service::ArtistSettingsService::getArtistName();
    std::vector<double> table;
    {
        // The structural edit is held just long enough to copy the table. Encoding and disk access
        // are slow and work on the copy, after the scope has ended.
        const dsp_core::LaneMixer::ScopedStructuralEdit structural(*mixer);
        table = lane->curve;
    }
    const auto bytes = Service::PresetSerializationService::serializeV5(table, (int) table.size(), artist);
    if (! bytes.success)
    {
        showCurveAreaError("Curve Not Saved",
                           bytes.error.isNotEmpty() ? bytes.error : "The curve could not be encoded.");
        return;
    }
    if (! Service::AtomicFileWriter::replaceWithData(file, bytes.data.getData(), bytes.data.getSize()))
    {
        showCurveAreaError("Curve Not Saved", "Could not write " + file.getFullPathName() + ".");
        return;
    }
    mixer->setLanePresetSourcePath(index, file.getFullPathName());
    if (auto* tool = activePresetTool())
    {
        tool->setPresetName(file.getFileNameWithoutExtension());
        tool->presetAuthor = artist;
        tool->updateTooltip();
    }
}

// Shows one error at a time over the whole editor; a new one replaces the overlay of the one
// before.
void PluginProcessorEditor::showCurveAreaError(const juce::String& title, const juce::String& message)
{
    if (curveAreaErrorOverlay != nullptr)
        removeChildComponent(curveAreaErrorOverlay.get());
    curveAreaErrorOverlay = ui_core::ErrorOverlayPanel::createThemed(title, message);
    curveAreaErrorOverlay->setName("curveAreaError");
    // Dismissed from its own click: off the screen at once, deleted later.
    curveAreaErrorOverlay->onDismiss = [this] { ui_core::retireComponent(curveAreaErrorOverlay); };
    addAndMakeVisible(*curveAreaErrorOverlay);
    curveAreaErrorOverlay->setBounds(getLocalBounds());
}

// Decodes curve bytes and hands the table to the controller with its source path. A failed decode
// returns false before the lane or tool has been touched. True means that the bytes were decoded,
// also when there was no lane to take them.
bool PluginProcessorEditor::loadPresetIntoSelectedLaneFromData(const void* data, int size,
                                                               const juce::String& sourcePath)
{
    const auto decoded = Service::PresetSerializationService::deserializeV3(
        data, size, Service::PresetSerializationService::kTableSize);
    if (! decoded.success)
        return false;
    if (const auto* mixer = curveController.getLaneMixer();
        mixer != nullptr && mixer->getNumLanes() > 0 && ! decoded.table.empty())
        curveController.loadCurveDataIntoSelectedLane(decoded.table, sourcePath);
    // The author is read from the same bytes in a second pass, since the decoded result is used
    // here just for its table.
    const auto metadata = Service::PresetSerializationService::extractMetadata(data, size);
    if (auto* tool = activePresetTool())
    {
        tool->presetAuthor = metadata.artist;
        tool->updateTooltip();
    }
    return true;
}

//==============================================================================
void PluginProcessorEditor::wireVisualizerLUTSource()
{
    auto* dispatcher = pluginProcessor.getTransferFunction().getDispatcher();
    if (transferFunctionPanel == nullptr || dispatcher == nullptr || dispatcher->getTableCopy() == nullptr)
        return;
    auto& display = transferFunctionPanel->getVisualizer();
    const double* table = dispatcher->getTableCopy()->data();
    if (display.tableData == table && display.tableVersion && display.tableSize == 16384
        && display.tablePointsDrawn == 1024 && display.tableMode)
        return;
    display.tableData = table;
    display.tableVersion = [dispatcher] { return dispatcher->getUpdateCount(); };
    // The plot draws 1024 points from 16384 table entries, one for every 16.
    display.tableSize = 16384;
    display.tablePointsDrawn = 1024;
    display.tableMode = true;
    // Forgets the version last drawn, so the newly attached table is not taken for one already on
    // screen.
    display.lastDrawnVersion = -1;
    display.curveGlow.decayFrames = display.laneGlow.decayFrames = 30;
    display.requestPaint();
    if (display.onChange)
        display.onChange();
}

// Runs after each render: checks the table source, repaints, rebuilds the selected lane's trace
// and then moves the spline dots.
void PluginProcessorEditor::updateCurveDisplay()
{
    if (transferFunctionPanel == nullptr)
        return;
    wireVisualizerLUTSource();
    auto& display = transferFunctionPanel->getVisualizer();
    display.repaint();

    auto& transferFunction = pluginProcessor.getTransferFunction();
    const auto* samples = transferFunction.getSelectedLaneSamples();
    // The selected lane's trace. In table mode the plot draws it from laneCurve (0..1); the
    // point list carries it too.
    if (transferFunction.getSelectedLaneIndex() < 0 || samples == nullptr)
    {
        // Both forms of the trace are emptied, or the last lane's curve would stay on screen after
        // the selection is cleared.
        display.laneCurve.clear();
        display.hasLaneCurve = false;
        display.setData({});
    }
    else
    {
        std::vector<std::pair<double, double>> points(samples->size());
        display.laneCurve.resize(samples->size());
        for (std::size_t j = 0; j < points.size(); ++j)
        {
            // Spreads the samples evenly over -1 to 1: with five samples, index 0 gives -1, index
            // 2 gives 0 and index 4 gives 1.
            points[j] = { 2.0 * (double) j / (double) (points.size() - 1) - 1.0, (*samples)[j] };
            // Maps a sample from -1..1 to 0..1, so -1 becomes 0, 0 becomes 0.5 and 0.5 becomes
            // 0.75.
            display.laneCurve[j] = (float) (((*samples)[j] + 1.0) * 0.5);
        }
        display.hasLaneCurve = true;
        display.setData(points);
    }
    updateSplineAnchorDots();
}

// Matches the dots on the overlay to the spline's anchors: stale dots are removed, known ones
// moved and missing ones made. The caller must have checked that the panel exists. Outside Spline
// mode the dots are left untouched.
void PluginProcessorEditor::updateSplineAnchorDots()
{
    auto& coordinator = transferFunctionPanel->getToolCoordinator();
    auto& display = transferFunctionPanel->getVisualizer();
    auto* spline = coordinator.getSplineTool();
    if (coordinator.getCurrentMode() != EditingTool::Spline || display.anchorOverlay == nullptr || spline == nullptr)
        return;
    auto& overlay = *display.anchorOverlay;
    // An anchor without an entry in the id list gets -1 and does not read past its end.
    const auto idOf = [spline](std::size_t i) { return i < spline->anchorIds.size() ? spline->anchorIds[i] : -1; };

    // Dots are keyed by anchor id: the dots of ids that are gone go first.
    std::set<int> ids;
    for (std::size_t i = 0; i < spline->anchors.size(); ++i)
        ids.insert(idOf(i));
    // overlay.dots owns the components, while three maps hold raw pointers to them. Despite their
    // names, indexByAnchor and anchorByIndex work with anchor ids, not positions. If the anchors'
    // ids go from 3, 5, 8 to 3, 8, the dot of 5 leaves all of them.
    for (auto it = overlay.dots.begin(); it != overlay.dots.end();)
    {
        auto* dot = it->get();
        const auto found = overlay.indexByAnchor.find(dot);
        const int id = found != overlay.indexByAnchor.end() ? found->second : -1;
        if (found != overlay.indexByAnchor.end() && ids.count(id) > 0)
        {
            ++it;
            continue;
        }
        // The id is released just when it still leads to this dot; it may have been given to
        // another one.
        if (const auto byId = overlay.anchorByIndex.find(id);
            byId != overlay.anchorByIndex.end() && byId->second == dot)
            overlay.anchorByIndex.erase(byId);
        overlay.indexByAnchor.erase(dot);
        display.anchorIndices.erase(dot);
        overlay.removeChildComponent(dot);
        // Must come last, because erasing the owning entry deletes the dot that the maps and the
        // overlay refer to.
        it = overlay.dots.erase(it);
    }

    const auto& recording = coordinator.morphRecording;
    const int selected = curveController.getSelectedLane();
    for (std::size_t i = 0; i < spline->anchors.size(); ++i)
    {
        const auto& anchor = spline->anchors[i];
        const int id = idOf(i);
        ui_core::SplineAnchor* dot = nullptr;
        // An existing dot is kept and moved, so a component under the mouse is not destroyed in
        // the middle of a drag.
        if (const auto found = overlay.anchorByIndex.find(id); found != overlay.anchorByIndex.end())
        {
            dot = found->second;
            dot->interactive = display.anchorOverlayMode == 2;
        }
        else
        {
            auto made = std::make_unique<ui_core::SplineAnchor>();
            dot = made.get();
            dot->interactive = true;
            dot->setMouseCursor(juce::MouseCursor::PointingHandCursor);
            dot->setSize(18, 18);
            overlay.setupAnchorCallbacks(dot);
            overlay.addAndMakeVisible(*dot);
            // Ownership moves to the list here; the raw pointer stays valid because the component
            // itself does not move.
            overlay.dots.push_back(std::move(made));
            overlay.anchorByIndex[id] = dot;
            overlay.indexByAnchor[dot] = id;
            display.anchorIndices[dot] = id;
        }
        // The same mapping from -1..1 to 0..1 as for the trace: an anchor at (0, -0.5) lands at
        // (0.5, 0.25).
        dot->position = { (anchor.x + 1.0) * 0.5, (anchor.y + 1.0) * 0.5 };
        const bool markA = anchor.gesture.hasGesture();
        // The recording names its anchors by position in the list, unlike the dots, hence the
        // comparison with i and not with the id. The mirrored anchor is marked as well, and a
        // recording on another lane marks nothing.
        const bool markB = recording.lane >= 0 && recording.lane == selected
                           && (recording.anchor == (int) i || recording.mirrorAnchor == (int) i);
        bool changed = markA != dot->markA || markB != dot->markB;
        dot->markA = markA;
        dot->markB = markB;
        if (! (dot->style == overlay.style))
        {
            dot->style = overlay.style;
            changed = true;
        }
        // The position is applied on every pass; the extra repaint is kept for a changed mark or
        // style.
        overlay.updateAnchorPosition(dot);
        if (changed)
            dot->repaint();
    }
}
