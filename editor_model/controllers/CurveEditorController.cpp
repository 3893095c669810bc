/*
 * Edits the lanes of a LaneMixer, records undo steps and announces changes on the event bus.
 * perform captures the state, runs an edit, captures again, emits events for certain differences
 * and passes both snapshots to pushStep, which hands them to the undo manager. Longer edits put
 * beginGesture and commitGesture around their writes, while selectLane and the amplitude and depth
 * setters record no step themselves. restoreSnapshot works the other way: it writes a snapshot
 * back to the mixer, settings, selection and tool, then emits the events. Most of these paths
 * depend on selectedLane, an index where -1 means no lane.
 */
#include "editor_model/controllers/CurveEditorController.h"

#include "editor_model/controllers/TransferFunctionStateCommand.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace transfer_function_editor::Controllers
{
namespace
{
using dsp_core::LaneContentType;
using dsp_core::LaneMixer;

constexpr int kMaxLanes = LaneMixer::kMaxLanes;
// An int because Snapshot::editingMode holds the tool as an int and is compared with this
// directly.
constexpr int kSplineMode = static_cast<int>(EditingTool::Spline);

// Compares without a tolerance, so even the smallest change of an amplitude makes perform emit
// HarmonicsChanged.
bool exactlyEqual(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (! (a[i] == b[i])) // NaN counts as different
            return false;
    return true;
}

// Returns a copy of the anchors, or an empty list when the snapshot has no selected lane (-1) or
// its index lies past the recorded lanes.
std::vector<dsp_core::SplineAnchor> selectedAnchorsOf(const Snapshot& s)
{
    if (s.selectedLane >= 0 && static_cast<size_t>(s.selectedLane) < s.lanes.size())
        return s.lanes[static_cast<size_t>(s.selectedLane)].anchors;
    return {};
}
} // namespace

// The handlers get lambdas, not values, so they see the selection and morph value of the moment
// they ask. selectedLane, morphValue and laneMixer are declared after the handlers and are not yet
// initialised while those are being built, so the lambdas may run only once construction has got
// past them.
CurveEditorController::CurveEditorController(dsp_core::LaneMixer& mixer, juce::UndoManager* undo,
                                             GridSnapSettings* gridSettings, IToolCoordinator* coordinator,
                                             ContentStore* store)
    : undoManager(undo),
      toolCoordinator(coordinator),
      contentStore(store != nullptr ? store : &ownContentStore),
      curveConfig(std::make_unique<CurveConfig>()),
      brushService(std::make_unique<Services::BrushService>()),
      paintHandler(std::make_unique<Handlers::PaintOperationHandler>(
          mixer, *brushService, *curveConfig, [this] { return oddSymmetryAt(selectedLane); },
          [this] { return selectedLane; })),
      expressionHandler(std::make_unique<Handlers::ExpressionOperationHandler>(
          mixer, [this] { return selectedLane; }, [this] { return morphValue; })),
      gridSnap(gridSettings != nullptr ? gridSettings : &ownGridSnap),
      laneMixer(&mixer)
{
    if (undoManager != nullptr)
        undoManager->setMaxNumberOfStoredUnits(kUndoUnitsToKeep, kUndoMinTransactions);
    // Started last, when everything a tick can reach has been built.
    morphPollTimer.startTimer(kMorphPollIntervalMs);
}

CurveEditorController::~CurveEditorController()
{
    // Stops the ticks first, so that no new work arrives, then drops an update already queued:
    // juce::AsyncUpdater must not be destroyed while one is pending.
    morphPollTimer.stopTimer();
    cancelPendingUpdate();
}

// ---- Helpers ---------------------------------------------------------------------------

bool CurveEditorController::isValidLane(int index) const noexcept
{
    return laneMixer != nullptr && index >= 0 && index < laneMixer->getNumLanes();
}

// Gives 0 when there is no mixer or no lane at the index, so events can be filled in without a
// check at the call site.
int CurveEditorController::laneIdAt(int index) const noexcept
{
    if (laneMixer == nullptr)
        return 0;
    const auto* lane = laneMixer->getLane(index);
    return lane != nullptr ? lane->laneId : 0;
}

// An index without a lane counts as not symmetric, which lets callers pass selectedLane even when
// it is -1.
bool CurveEditorController::oddSymmetryAt(int index) const
{
    return isValidLane(index) && laneMixer->isLaneOddSymmetryEnabled(index);
}

EditingTool CurveEditorController::getEditingModeForLane(int laneIndex) const
{
    if (! isValidLane(laneIndex))
        return EditingTool::Harmonic;
    // Drawn lanes and any content type without a case of its own are edited with Paint. The lane
    // pointer needs no null test because isValidLane has already checked the index.
    switch (laneMixer->getLane(laneIndex)->contentType)
    {
        case LaneContentType::Harmonic: return EditingTool::Harmonic;
        case LaneContentType::Drawn: return EditingTool::Paint;
        case LaneContentType::Spline: return EditingTool::Spline;
        case LaneContentType::Equation: return EditingTool::Equation;
        case LaneContentType::CurvePreset: return EditingTool::Preset;
        default: return EditingTool::Paint;
    }
}

void CurveEditorController::followSelectedLaneWithTool()
{
    if (toolCoordinator == nullptr)
        return;
    // Without a selected lane the active tool stays; it only refreshes.
    if (isValidLane(selectedLane))
    {
        // A tool that already fits is only refreshed; transitionToMode is kept for a real change
        // of mode.
        const auto mode = getEditingModeForLane(selectedLane);
        if (mode == toolCoordinator->getCurrentMode())
            toolCoordinator->refreshActiveEditingTool();
        else
            toolCoordinator->transitionToMode(mode);
    }
    // A tool switch can close the editor: test the link again.
    if (toolCoordinator != nullptr)
        toolCoordinator->refreshActiveEditingTool();
}

juce::String CurveEditorController::getCurrentPresetPath() const
{
    // The copy for the caller is made while the lock is held, so a thread saving the state cannot
    // read the string while setCurrentPresetPath is replacing it.
    const std::lock_guard<std::mutex> lock(presetPathLock);
    return currentPresetPath;
}

void CurveEditorController::setCurrentPresetPath(const juce::String& path)
{
    const std::lock_guard<std::mutex> lock(presetPathLock);
    currentPresetPath = path;
}

// ---- Selection and lane operations ---------------------------------------------------------

void CurveEditorController::selectLane(int index)
{
    // With three lanes the accepted indices are -1 to 2. Without a mixer, -1 and 0 are still
    // accepted. Selecting the current lane again does nothing and emits nothing.
    const int highest = laneMixer != nullptr ? laneMixer->getNumLanes() - 1 : 0;
    if (index < -1 || index > highest || index == selectedLane)
        return;

    // Set before the tool follows, because followSelectedLaneWithTool reads it. The event comes
    // last, so listeners find the new selection and the new tool in place.
    selectedLane = index;
    followSelectedLaneWithTool();

    emit(tfe::events::LaneSelectionChanged { selectedLane, index == -1 ? 0 : laneIdAt(selectedLane) });
}

void CurveEditorController::setLaneAmplitude(int index, double amplitude)
{
    // A negative index is refused even without a mixer. Without one, any other index passes and
    // the event still goes out, with lane id 0.
    if (index < 0 || (laneMixer != nullptr && index >= laneMixer->getNumLanes()))
        return;
    if (laneMixer != nullptr)
        laneMixer->setLaneAmplitude(index, amplitude);
    // Carries the amplitude that was asked for, not one read back from the mixer. No undo step is
    // recorded here; a caller that wants one wraps the call in perform or a gesture.
    emit(tfe::events::LaneAmplitudeChanged { index, laneIdAt(index), amplitude });
}

void CurveEditorController::setLaneBlendDepth(int index, double depth)
{
    if (index < 0 || (laneMixer != nullptr && index >= laneMixer->getNumLanes()))
        return;
    if (laneMixer != nullptr)
        laneMixer->setLaneBlendDepth(index, depth);
    emit(tfe::events::LaneBlendDepthChanged { index, laneIdAt(index), depth });
}

void CurveEditorController::setLaneModulationDepth(int index, int slot, double depth)
{
    // Slots 0 and 1 are the two depths a snapshot keeps as modulationDepth1 and modulationDepth2.
    if (index < 0 || (slot != 0 && slot != 1))
        return;
    if (laneMixer != nullptr && index >= laneMixer->getNumLanes())
        return;
    if (laneMixer != nullptr)
        laneMixer->setLaneModulationDepth(index, slot, depth);
    emit(tfe::events::LaneModulationDepthChanged { index, laneIdAt(index), slot, depth });
}

void CurveEditorController::setLaneCustomName(int index, const juce::String& name)
{
    if (! isValidLane(index))
        return;
    perform("Rename Lane", [this, index, name] { laneMixer->setLaneCustomName(index, name); });
    // Emitted here because perform does not derive a rename event from its two snapshots. It goes
    // out even when the name was already the same.
    emit(tfe::events::LaneRenamed { index, name });
}

void CurveEditorController::removeLane(int index)
{
    // The last remaining lane is never removed.
    if (laneMixer == nullptr || laneMixer->getNumLanes() <= 1 || ! isValidLane(index))
        return;

    // Read before the removal, since afterwards the index belongs to the following lane or to
    // none.
    const int removedId = laneIdAt(index);
    // The selection moves inside the edit so that the step's second snapshot holds it. With lane 2
    // selected, removing lane 0 or lane 2 leaves 1 selected. Removing lane 0 while it is selected
    // keeps index 0, which then names the lane that followed it.
    perform("Remove Lane", [this, index] {
        if (index == selectedLane)
            selectedLane = index == 0 ? 0 : index - 1;
        else if (index < selectedLane)
            --selectedLane;

        if (isValidLane(index) && laneMixer->getNumLanes() > 1)
            laneMixer->removeLane(index);

        // Called before perform takes its second snapshot, so recorded state that the callback
        // changes becomes part of the same step.
        if (laneCountCallback)
            laneCountCallback(laneMixer->getNumLanes());
    });

    // Runs after perform has taken its snapshots, so a tool switch made here is not part of the
    // removal step.
    if (toolCoordinator != nullptr && isValidLane(selectedLane))
        followSelectedLaneWithTool();

    // The removed lane is reported with its old index and id, followed by the new count and
    // selection. The selection event goes out even if the index is unchanged, because it may now
    // name another lane.
    emit(tfe::events::LaneRemoved { index, removedId, selectedLane });
    emit(tfe::events::LaneCountChanged { laneMixer->getNumLanes() });
    if (isValidLane(selectedLane))
        emit(tfe::events::LaneSelectionChanged { selectedLane, laneIdAt(selectedLane) });
}

int CurveEditorController::duplicateLaneInModel(int source, int& newId)
{
    auto& mixer = *laneMixer;
    LaneMixer::ScopedStructuralEdit structuralEdit(mixer);

    const int n = mixer.getNumLanes();
    if (n >= kMaxLanes || source < 0 || source >= n)
        return -1;

    // A separate lane object, so the new id and amplitude can be set below without touching the
    // source.
    auto copy = dsp_core::copyLane(*mixer.getLane(source));
    const int newIndex = source + 1;

    // Keep the lane under the scan position where it was.
    std::optional<double> newScanPosition;
    // The scan position runs from 0 to 1 across the lanes, so p is a position in lane indices.
    // Take three lanes, source 0 and scan position 0.5: p is 1.0, its ceiling reaches newIndex 1,
    // so p becomes 2.0 and the new position is 2/3. Among four lanes that is index 2, where the
    // old lane 1 now sits. ceil also shifts a position between the source and its follower. A
    // single lane has no span to convert, so its position is left alone.
    if (n > 1)
    {
        double p = (n - 1) * mixer.getScanPosition();
        if (std::ceil(p) >= newIndex)
            p += 1.0;
        newScanPosition = std::clamp(p / n, 0.0, 1.0);
    }

    // Opens a slot at the end, then shifts lanes from the top down so that each is moved on before
    // its place is overwritten. With n = 3 and newIndex 1, slot 3 takes lane 2, then slot 2 takes
    // lane 1. When the last lane is the source, nothing needs to shift.
    mixer.setNumLanes(n + 1);
    for (int k = n; k > newIndex; --k)
        dsp_core::assignLane(*mixer.getLane(k), std::move(*mixer.getLane(k - 1)));

    // The copy takes a fresh id and the counter moves past it, so source and copy stay distinct
    // and the next lane cannot be given the same id.
    copy.laneId = mixer.getNextLaneId();
    mixer.setNextLaneId(copy.laneId + 1);
    // The copy does not inherit the source's amplitude; it starts at zero.
    copy.amplitude = 0.0;
    dsp_core::assignLane(*mixer.getLane(newIndex), std::move(copy));

    if (newScanPosition.has_value())
        mixer.setScanPosition(*newScanPosition);
    mixer.markContentChanged();

    newId = mixer.getLane(newIndex)->laneId;
    return newIndex;
}

void CurveEditorController::addLane(int source)
{
    if (laneMixer == nullptr || laneMixer->getNumLanes() > kMaxLanes - 1)
        return;
    // A negative source means the last lane. A source past the end is not caught here;
    // duplicateLaneInModel refuses it with -1 before changing anything.
    if (source < 0)
        source = laneMixer->getNumLanes() - 1;

    // The edit may capture these by reference because perform runs it before returning and does
    // not keep it.
    int newIndex = -1;
    int newId = 0;
    perform("Duplicate Lane", [this, source, &newIndex, &newId] {
        newIndex = duplicateLaneInModel(source, newId);
        if (newIndex != -1)
            selectedLane = newIndex;
    });
    if (newIndex == -1)
        return;

    if (toolCoordinator != nullptr)
        followSelectedLaneWithTool();

    emit(tfe::events::LaneAdded { newIndex, newId });
    emit(tfe::events::LaneCountChanged { laneMixer->getNumLanes() });
    emit(tfe::events::LaneSelectionChanged { selectedLane, laneIdAt(selectedLane) });

    // Listeners need this because the duplication may have moved the scan position, which
    // captureSnapshot does not record.
    if (onScanPositionChanged)
        onScanPositionChanged(laneMixer->getScanPosition());
}

void CurveEditorController::soloLane(int index)
{
    if (! isValidLane(index))
        return;
    const int n = laneMixer->getNumLanes();
    // All lanes change within one edit, so a single undo brings back the whole earlier mix.
    // Listeners learn of the new amplitudes from the HarmonicsChanged event that perform emits.
    perform("Solo Lane", [this, index, n] {
        for (int i = 0; i < n; ++i)
            laneMixer->setLaneAmplitude(i, i == index ? 1.0 : 0.0);
    });
}

void CurveEditorController::clearAllMorphDestinations()
{
    if (laneMixer == nullptr)
        return;
    perform("Clear All Morph Destinations", [this] {
        for (int i = 0; i < laneMixer->getNumLanes(); ++i)
            laneMixer->setLaneBlendDepth(i, 0.0);
    });
}

void CurveEditorController::clearAllLaneModulationDepths(int slot)
{
    if (laneMixer == nullptr)
        return;
    perform("Clear All Modulation Destinations", [this, slot] {
        // For any other slot the edit changes nothing, so perform finds equal snapshots and
        // records no step.
        if (slot != 0 && slot != 1)
            return;
        for (int i = 0; i < laneMixer->getNumLanes(); ++i)
            laneMixer->setLaneModulationDepth(i, slot, 0.0);
    });
}

// ---- Undo ----------------------------------------------------------------------------------

void CurveEditorController::perform(const juce::String& name, std::function<void()> edit)
{
    if (! edit)
        return;

    // The edit runs between two full captures, so it need not describe what it changed. State that
    // captureSnapshot does not read is invisible to this comparison and is not undone.
    Snapshot before = captureSnapshot();
    edit();
    Snapshot after = captureSnapshot();
    after.actionName = name;

    // This works only as long as Snapshot's comparison leaves out actionName, which was set on one
    // side just above, and timestampMs, which can differ between the two captures.
    if (before == after)
        return;

    if (! exactlyEqual(before.laneAmplitudes, after.laneAmplitudes))
        emit(tfe::events::HarmonicsChanged { after.laneAmplitudes });

    // Fires only when the edit enters or leaves Spline mode. Changing anchors while staying in
    // Spline mode emits no SplineChanged here.
    if ((before.editingMode == kSplineMode) != (after.editingMode == kSplineMode))
    {
        const bool enteringSpline = after.editingMode == kSplineMode;
        emit(tfe::events::SplineChanged { enteringSpline, enteringSpline ? selectedAnchorsOf(after)
                                                                         : std::vector<dsp_core::SplineAnchor>() });
    }

    // Writing the grid test as a negated equality makes a NaN size count as a change.
    if (before.snapEnabled != after.snapEnabled || ! (before.gridSize == after.gridSize))
        emit(tfe::events::SettingsChanged { after.snapEnabled, after.gridSize, oddSymmetryAt(selectedLane) });

    if (before.selectedEquationText != after.selectedEquationText)
        emit(tfe::events::EquationTextChanged { after.selectedEquationText });

    if (before.presetPath != after.presetPath)
        emit(tfe::events::PresetChanged { after.presetPath });

    // Comes after the events because they read from after, which is moved away here. A listener
    // that calls perform during those events therefore records its step ahead of this one.
    pushStep(name, std::move(before), std::move(after));
}

void CurveEditorController::pushStep(const juce::String& name, Snapshot before, Snapshot after)
{
    if (undoManager == nullptr)
        return; // the edit stays applied; nothing is recorded

    undoManager->beginNewTransaction(name);
    // The undo manager takes ownership of the command and calls its perform at once, so that first
    // call meets a model that already holds the after state.
    undoManager->perform(new TransferFunctionStateCommand(*this, std::move(before), std::move(after), name));
    // The next action must not join this step.
    undoManager->beginNewTransaction();
    notifyUndoStateChanged();
}

void CurveEditorController::beginGesture(const juce::String& nameIfCommittedEarly)
{
    // Beginning again while a gesture is open replaces its start state and name, and the edits
    // made so far lose their step. Call commitOpenGesture first to keep them.
    gestureActive = true;
    gestureStartSnapshot = captureSnapshot();
    openGestureName = nameIfCommittedEarly;
}

void CurveEditorController::commitOpenGesture()
{
    if (gestureActive)
    {
        const auto name = openGestureName; // the commit clears the member
        commitGesture(name);
    }
}

void CurveEditorController::commitGesture(const juce::String& name)
{
    // Without an open gesture the start state is no real state: nothing to record.
    if (! gestureActive)
        return;

    // The gesture is closed and its start state taken out before the step is pushed, so a listener
    // that commits or cancels in response finds nothing open.
    gestureActive = false;
    openGestureName.clear();
    Snapshot before = std::move(gestureStartSnapshot);
    gestureStartSnapshot = Snapshot();

    if (undoManager == nullptr)
        return;

    // Unlike perform, this emits no events for the differences, only the undo state change from
    // pushStep. Code that writes during a gesture has to announce its own changes.
    Snapshot after = captureSnapshot();
    if (before != after)
        pushStep(name, std::move(before), std::move(after));
}

void CurveEditorController::cancelGesture()
{
    // Without an open gesture there is no start state to go back to.
    if (! gestureActive)
        return;

    gestureActive = false;
    openGestureName.clear();
    // Moved into a local because restoreSnapshot takes its argument by reference and clears
    // gestureStartSnapshot before reading it. Passing the member itself would restore an empty
    // state.
    Snapshot start = std::move(gestureStartSnapshot);
    gestureStartSnapshot = Snapshot();
    restoreSnapshot(start, plugin_core::ApplyReason::UndoRedo);
}

void CurveEditorController::notifyUndoStateChanged() const
{
    tfe::events::UndoStateChanged e;
    // Without an undo manager the event goes out with its default values.
    if (undoManager != nullptr)
    {
        e.canUndo = undoManager->canUndo();
        e.canRedo = undoManager->canRedo();
        e.undoName = undoManager->getUndoDescription();
        e.redoName = undoManager->getRedoDescription();
    }
    emit(e);
}

// ---- Snapshots -------------------------------------------------------------------------------

Snapshot CurveEditorController::captureSnapshot() const
{
    Snapshot s;
    // Wall-clock time, so two captures of the same state can carry different values.
    s.timestampMs = juce::Time::getCurrentTime().toMilliseconds();

    const int n = laneMixer != nullptr ? laneMixer->getNumLanes() : 0;
    if (laneMixer != nullptr)
    {
        s.laneAmplitudes.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            s.laneAmplitudes.push_back(laneMixer->getLaneAmplitude(i));
    }

    s.gridSize = gridSnap->gridSize;
    s.snapEnabled = gridSnap->snapEnabled;
    s.brushConfig = brushService->getConfig();
    // Read without presetPathLock: the path is written only on the message thread, where this runs
    // too. The lock is for readers on other threads.
    s.presetPath = currentPresetPath;

    s.selectedLane = selectedLane;
    if (isValidLane(selectedLane))
        s.selectedEquationText = laneMixer->getLane(selectedLane)->equationText;

    // With no tool coordinator attached the mode is recorded as 0, and a later restore treats that
    // like any other recorded mode.
    s.editingMode = toolCoordinator != nullptr ? static_cast<int>(toolCoordinator->getCurrentMode()) : 0;

    if (laneMixer != nullptr)
    {
        if (const auto* first = laneMixer->getLane(0))
            s.firstLaneContentId = contentStore->intern(first->curve);

        s.numLanes = n;
        s.lanes.reserve(static_cast<size_t>(n));
        // Ids 1, 4 and 2 give a next id of 5. The sum is unsigned, so adding 1 to the largest int
        // is defined. Without lanes the next id is 1.
        std::uint32_t largestId = 0;
        bool anyLane = false;
        for (int i = 0; i < n; ++i)
        {
            const auto& lane = *laneMixer->getLane(i);
            LaneSnapshot record;
            record.laneId = lane.laneId;
            record.contentType = static_cast<std::int32_t>(lane.contentType);
            record.harmonicNumber = lane.harmonicNumber;
            record.equationText = lane.equationText;
            record.presetSourcePath = lane.presetSourcePath;
            record.customName = lane.customName;
            record.anchors = lane.splineAnchors;
            record.oddSymmetryEnabled = lane.oddSymmetryEnabled;
            record.blendDepth = laneMixer->getLaneBlendDepth(i);
            record.harmonicStrength = lane.harmonicStrength;
            record.modulationDepth1 = laneMixer->getLaneModulationDepth(i, 0);
            record.modulationDepth2 = laneMixer->getLaneModulationDepth(i, 1);
            // Harmonic lanes with a number are rebuilt from it; every other table is stored.
            const bool rebuildable = lane.contentType == LaneContentType::Harmonic && lane.harmonicNumber >= 1;
            // An id of 0 marks a lane without a stored table, and restoreSnapshot relies on it to
            // choose the rebuild. Interning adds to the content store even though this method is
            // const.
            record.contentId = rebuildable ? 0 : contentStore->intern(lane.curve);
            s.lanes.push_back(std::move(record));

            largestId = anyLane ? std::max(largestId, static_cast<std::uint32_t>(lane.laneId))
                                : static_cast<std::uint32_t>(lane.laneId);
            anyLane = true;
        }
        s.nextLaneId = anyLane ? static_cast<std::int32_t>(largestId + 1u) : 1;
    }

    // An installed getter takes precedence over the mixer's own mode.
    if (mixerModeGetter)
        s.mixerMode = static_cast<std::int32_t>(mixerModeGetter());
    else if (laneMixer != nullptr)
        s.mixerMode = static_cast<std::int32_t>(laneMixer->getMixerMode());

    return s;
}

// Writes the lanes first, then settings, selection, mixer mode and tool, and emits the lane and
// settings events after all of that, so their listeners see the restored model. Nothing is
// recorded as an undo step, and the reason argument does not affect the result.
void CurveEditorController::restoreSnapshot(const Snapshot& snapshot, plugin_core::ApplyReason)
{
    // A gesture open across a restore would later record a step that spans the restored
    // state; whoever restores has committed what it wanted kept.
    gestureActive = false;
    openGestureName.clear();
    gestureStartSnapshot = Snapshot();
    restoringSnapshot = true;

    // Ids and names from before the restore, kept to decide at the end which lane events are
    // needed.
    std::vector<int> idsBefore;
    std::vector<juce::String> namesBefore;
    int countBefore = 0;
    if (laneMixer != nullptr)
    {
        countBefore = laneMixer->getNumLanes();
        for (int i = 0; i < countBefore; ++i)
        {
            idsBefore.push_back(laneIdAt(i));
            namesBefore.push_back(laneMixer->getLane(i)->customName);
        }

        auto& mixer = *laneMixer;
        {
            // One published change for all lane edits. Guards do not nest: join a batch that
            // a caller already opened instead of ending it early.
            std::optional<dsp_core::LaneMixerBatchUpdateGuard> batch;
            // batch is declared before structuralEdit, so on leaving the block the structure lock
            // is released first and the batch ends after it.
            if (! mixer.isBatching())
                batch.emplace(mixer);

            // Lanes are dropped from the end, and at least one stays even if the snapshot has
            // none. Growing stops when addLane reports failure, so the mixer can end up with fewer
            // lanes than the snapshot.
            while (mixer.getNumLanes() > snapshot.numLanes && mixer.getNumLanes() > 1)
                mixer.removeLane(mixer.getNumLanes() - 1);
            while (mixer.getNumLanes() < snapshot.numLanes)
                if (mixer.addLane() < 0)
                    break;

            // Lane fields are written directly below: under the structure lock, like every
            // edit of lane content.
            const LaneMixer::ScopedStructuralEdit structuralEdit(mixer);
            // The smallest of the three counts keeps every index valid. A snapshot of five lanes
            // on a mixer that stopped at four restores the first four.
            const int count = std::min(
                { snapshot.numLanes, static_cast<int>(snapshot.lanes.size()), mixer.getNumLanes() });
            for (int k = 0; k < count; ++k)
            {
                const auto& record = snapshot.lanes[static_cast<size_t>(k)];
                // Lanes are matched by position, not by id: slot k takes over the identity of
                // record k.
                mixer.getLane(k)->laneId = record.laneId;

                const auto type = static_cast<LaneContentType>(record.contentType);
                // A numbered harmonic lane without a stored table is computed again; any other
                // lane gets its table from the content store. If the store no longer has the
                // table, the slot keeps the curve it holds.
                if (type == LaneContentType::Harmonic && record.harmonicNumber >= 1 && record.contentId == 0)
                    mixer.fillLaneWithHarmonic(k, record.harmonicNumber, record.harmonicStrength);
                else if (record.contentId != 0)
                    if (const auto table = contentStore->lookup(record.contentId))
                        mixer.setLaneCurveData(k, *table);

                // The remaining fields are written after the curve, so the record has the last
                // word on whatever filling the table may have set.
                mixer.setLaneContentType(k, type);
                mixer.getLane(k)->harmonicNumber = record.harmonicNumber;
                mixer.setLaneSplineAnchors(k, record.anchors);
                mixer.setLaneEquationText(k, record.equationText);
                mixer.setLanePresetSourcePath(k, record.presetSourcePath);
                mixer.getLane(k)->customName = record.customName;
                mixer.setLaneOddSymmetryEnabled(k, record.oddSymmetryEnabled);
                mixer.getLane(k)->harmonicStrength = record.harmonicStrength;
            }

            // Amplitudes have a list of their own in the snapshot, so their number is bounded
            // separately from the lane records.
            const int amplitudeCount = std::min(
                { snapshot.numLanes, static_cast<int>(snapshot.laneAmplitudes.size()), mixer.getNumLanes() });
            for (int k = 0; k < amplitudeCount; ++k)
                mixer.setLaneAmplitude(k, snapshot.laneAmplitudes[static_cast<size_t>(k)]);

            for (int k = 0; k < count; ++k)
            {
                const auto& record = snapshot.lanes[static_cast<size_t>(k)];
                mixer.setLaneBlendDepth(k, record.blendDepth);
                mixer.setLaneModulationDepth(k, 0, record.modulationDepth1);
                mixer.setLaneModulationDepth(k, 1, record.modulationDepth2);
            }

            // Lane ids must stay unique: never hand out an id the restored lanes already use.
            if (snapshot.nextLaneId > mixer.getNextLaneId())
                mixer.setNextLaneId(snapshot.nextLaneId);
        }
    }

    const bool oddBefore = oddSymmetryAt(selectedLane);

    gridSnap->snapEnabled = snapshot.snapEnabled;
    gridSnap->gridSize = snapshot.gridSize;
    brushService->setConfig(snapshot.brushConfig);

    // Compared before the setter overwrites the old path; the selection below is handled in the
    // same order.
    const bool presetPathChanged = snapshot.presetPath != currentPresetPath;
    setCurrentPresetPath(snapshot.presetPath);

    const bool selectionChanged = snapshot.selectedLane != selectedLane;
    selectedLane = snapshot.selectedLane;
    const bool oddAfter = oddSymmetryAt(selectedLane);
    if (oddAfter != oddBefore)
        symmetryListeners.call([](SymmetrySettingsListener& l) { l.oddSymmetrySettingsChanged(); });

    // The setter is called only when the mode really differs. Without a setter the mixer mode is
    // left as it is.
    if (mixerModeSetter && laneMixer != nullptr
        && snapshot.mixerMode != static_cast<std::int32_t>(laneMixer->getMixerMode()))
        mixerModeSetter(static_cast<LaneMixer::MixerMode>(snapshot.mixerMode));

    // Comes after lanes and selection are in place, since the tool works on them. It uses the
    // recorded mode, not the one that would fit the lane's content.
    if (toolCoordinator != nullptr)
    {
        const auto mode = static_cast<EditingTool>(snapshot.editingMode);
        if (mode == toolCoordinator->getCurrentMode())
            toolCoordinator->refreshActiveEditingTool();
        else
            toolCoordinator->transitionToMode(mode);
    }

    // The amplitude, spline, settings and equation events go out on every restore, while the
    // preset, selection and rename events depend on a comparison with the earlier state.
    emit(tfe::events::HarmonicsChanged { snapshot.laneAmplitudes });
    if (snapshot.editingMode == kSplineMode && snapshot.selectedLane >= 0
        && static_cast<size_t>(snapshot.selectedLane) < snapshot.lanes.size())
        emit(tfe::events::SplineChanged { true, snapshot.lanes[static_cast<size_t>(snapshot.selectedLane)].anchors });
    else
        emit(tfe::events::SplineChanged { false, {} });
    emit(tfe::events::SettingsChanged { snapshot.snapEnabled, snapshot.gridSize, oddAfter });
    emit(tfe::events::EquationTextChanged { snapshot.selectedEquationText });
    if (presetPathChanged)
        emit(tfe::events::PresetChanged { snapshot.presetPath });
    if (selectionChanged)
        emit(tfe::events::LaneSelectionChanged {
            snapshot.selectedLane, isValidLane(snapshot.selectedLane) ? laneIdAt(snapshot.selectedLane) : 0 });

    if (laneMixer != nullptr)
    {
        const int count = laneMixer->getNumLanes();
        // The id comparison runs only while the counts are equal, which keeps the index into
        // idsBefore in range. Ids 1, 2, 3 becoming 1, 5, 3 are reported although the count is
        // still 3.
        bool structureChanged = count != countBefore;
        for (int i = 0; i < count && ! structureChanged; ++i)
            structureChanged = idsBefore[static_cast<size_t>(i)] != laneIdAt(i);
        if (structureChanged)
            emit(tfe::events::LaneCountChanged { count });

        for (int i = 0; i < count; ++i)
        {
            const auto& name = laneMixer->getLane(i)->customName;
            // A lane past the old count has no earlier name to compare with, so it is always
            // announced.
            if (i >= static_cast<int>(namesBefore.size()) || namesBefore[static_cast<size_t>(i)] != name)
                emit(tfe::events::LaneRenamed { i, name });
        }

        for (int i = 0; i < count; ++i)
        {
            // Values are read back from the mixer over its actual lane count, so the events stay
            // right when fewer lanes could be restored than the snapshot holds.
            const int id = laneIdAt(i);
            emit(tfe::events::LaneAmplitudeChanged { i, id, laneMixer->getLaneAmplitude(i) });
            emit(tfe::events::LaneBlendDepthChanged { i, id, laneMixer->getLaneBlendDepth(i) });
            emit(tfe::events::LaneModulationDepthChanged { i, id, 0, laneMixer->getLaneModulationDepth(i, 0) });
            emit(tfe::events::LaneModulationDepthChanged { i, id, 1, laneMixer->getLaneModulationDepth(i, 1) });
        }
    }

    // Cleared once the events above and everything already queued have been handled. The
    // controller may be gone by then.
    juce::MessageManager::callAsync([weakThis = juce::WeakReference<CurveEditorController>(this)] {
        if (auto* controller = weakThis.get())
            controller->restoringSnapshot = false;
    });
}
} // namespace transfer_function_editor::Controllers
