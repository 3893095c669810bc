#pragma once

#include "dsp/LaneMixer.h"
#include "dsp/SplineFitConfig.h"
#include "editor_model/ApplyReason.h"
#include "editor_model/ContentStore.h"
#include "editor_model/CurveConfig.h"
#include "editor_model/EditingTool.h"
#include "editor_model/EditorEvents.h"
#include "editor_model/EventEmitter.h"
#include "editor_model/IToolCoordinator.h"
#include "editor_model/Snapshot.h"
#include "editor_model/UndoLimits.h"
#include "editor_model/handlers/ExpressionOperationHandler.h"
#include "editor_model/handlers/PaintOperationHandler.h"
#include "editor_model/services/BrushService.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace transfer_function_editor::Controllers
{
// The editing logic between the lane model and the user interface: lane selection, lane
// operations, undoable steps and gestures, snapshots, the brushes and the editor event bus.
// Owned by the processor, so it outlives every editor window. Message thread only, except
// the morph request fields and reading the current preset path.
class CurveEditorController : public juce::AsyncUpdater
{
public:
    // Result of applyUnifiedExpression: message is empty on success.
    struct ExpressionResult
    {
        bool success = false;
        juce::String message;
    };

    // How often the message thread looks for a morph request posted with requestMorphUpdate.
    static constexpr int kMorphPollIntervalMs = 10;
    // While the poll may rest (see setMorphPollMayRest), it stops after this long without a
    // request and without anything that can move Morph on its own.
    static constexpr double kMorphPollRestAfterMs = 1000.0;
    // After a deferred morph pass of d ms the poll starts the next one no sooner than
    // kMorphPassRestFactor × d ms later: under continuous modulation the passes take at most
    // 1 / (1 + kMorphPassRestFactor) of the message thread.
    static constexpr double kMorphPassRestFactor = 4.0;

    struct GridSnapSettings
    {
        bool snapEnabled = false;
        double coarseGridSize = 0.25;
        double fineGridSize = 0.125;
        double ultraFineGridSize = 0.0625;
        double gridSize = 0.25;
    };

    class SymmetrySettingsListener
    {
    public:
        virtual ~SymmetrySettingsListener() = default;
        virtual void oddSymmetrySettingsChanged() = 0;
    };

    static constexpr int kInitialSelectedLane = 1;

    // Without grid settings the controller uses its own; without a store it creates its own.
    CurveEditorController(dsp_core::LaneMixer& laneMixer, juce::UndoManager* undoManager,
                          GridSnapSettings* gridSettings = nullptr, IToolCoordinator* toolCoordinator = nullptr,
                          ContentStore* contentStore = nullptr);
    ~CurveEditorController() override;

    CurveEditorController(const CurveEditorController&) = delete;
    CurveEditorController& operator=(const CurveEditorController&) = delete;

    // ---- Callbacks installed by the processor --------------------------------------------
    std::function<void(double)> onScanPositionChanged;                   // after a duplication
    std::function<dsp_core::LaneMixer::MixerMode()> mixerModeGetter;     // for snapshots
    std::function<void(dsp_core::LaneMixer::MixerMode)> mixerModeSetter; // on restore
    std::function<void(int)> laneCountCallback;                          // inside a removal

    // ---- Tool coordinator link (set while an editor window is open) ----------------------
    void setToolCoordinator(IToolCoordinator* coordinator) noexcept { toolCoordinator = coordinator; }
    IToolCoordinator* getToolCoordinator() const noexcept { return toolCoordinator; }

    // The editing mode that fits a lane's content; Harmonic for an index past the lanes.
    EditingTool getEditingModeForLane(int laneIndex) const;

    // ---- Selection and lane operations ---------------------------------------------------
    void selectLane(int index);
    void setLaneAmplitude(int index, double amplitude);
    void setLaneBlendDepth(int index, double depth);
    void setLaneModulationDepth(int index, int slot, double depth);
    void setLaneCustomName(int index, const juce::String& name);
    void removeLane(int index);
    // Duplicates a lane (negative: the last one) into the slot after it and selects the copy.
    void addLane(int source = -1);
    void soloLane(int index);
    void clearAllMorphDestinations();
    void clearAllLaneModulationDepths(int slot);

    // ---- Curve content ---------------------------------------------------------------------
    void setSelectedLaneHarmonic(int harmonic);
    void setSelectedLaneHarmonicStrength(double strength);
    void loadCurveDataIntoSelectedLane(std::vector<double> curve, const juce::String& presetPath);
    void setEditingToolForUser(int mode, const juce::String& actionName);
    void enterSplineTool(const juce::String& actionName);
    void setSelectedLaneOddSymmetry(bool enabled);
    void enforceOddSymmetry();
    // Not undoable by themselves: callers wrap them in a step or a gesture.
    void applySplineFit(const dsp_core::SplineFitConfig& config);
    void updateSplineAnchorsDirect(const std::vector<dsp_core::SplineAnchor>& anchors,
                                   const dsp_core::SplineFitConfig& config);
    void applyMorphValueToAnchors(double value);
    void clearMorphGesture(int lane, int anchor);
    void clearAllMorphGesturesAllLanes();
    ExpressionResult applyUnifiedExpression(const juce::String& text, bool normalise);

    // ---- Morph requests ----------------------------------------------------------------------
    // Any thread, the audio thread included: only stores and increments atomics. The message
    // thread picks the request up at its next poll (every kMorphPollIntervalMs, spaced after a
    // long pass, see kMorphPassRestFactor) and runs the deferred update once for any number of
    // requests made meanwhile, with the latest value.
    void requestMorphUpdate(double value) noexcept;
    // Message thread: runs the deferred update if a request is waiting and the previous pass
    // has rested long enough. Called by the poll timer.
    void dispatchPendingMorphUpdate();
    // Whether a request is waiting for the deferred update (message thread; atomics only).
    bool hasPendingMorphRequest() const noexcept;
    // Message thread. With `mayRest` the poll stops once Morph is still (no request for
    // kMorphPollRestAfterMs and morphCanMove false); the owner that allows it then calls
    // wakeMorphPoll whenever a request may be waiting (the open editor does, on the Morph
    // parameter's change and on its tick). Without it the poll always runs, as it starts.
    void setMorphPollMayRest(bool mayRest);
    // Message thread: starts the poll if it rests; a running poll keeps its phase.
    void wakeMorphPoll();
    bool isMorphPollRunning() const noexcept { return morphPollTimer.isTimerRunning(); }
    // Set by the owner: true while something can move Morph without a message-thread event
    // (a modulator on it); the resting poll keeps running meanwhile. Message thread.
    std::function<bool()> morphCanMove;
    // Number of equation passes the deferred update has run (one per morph value rendered).
    std::uint64_t getMorphPassCount() const noexcept { return morphPassCount; }
    // Message-thread time the passes have taken altogether, by the controller's clock.
    double getMorphPassMilliseconds() const noexcept { return morphPassMilliseconds; }
    // A monotonic millisecond clock; the framework's high-resolution counter by default.
    void setClock(std::function<double()> nowMs);

    // ---- Undo ----------------------------------------------------------------------------
    // Runs edit as one undoable step named name; no step when the state did not change.
    void perform(const juce::String& name, std::function<void()> edit);
    // A gesture spans model writes from its begin to its commit as one step. The rule that
    // keeps the history whole: an undo or redo never splits an open gesture. It is committed
    // first (commitOpenGesture, run by the plug-in undo coordinator's undo and redo, the only
    // way in), so the user's last edit is the step undone, and restoreSnapshot leaves no
    // gesture open, so a gesture's later commit or cancel finds it closed and does nothing.
    // Owners of long gestures (drags, nudges, recordings) name the step an early commit
    // records, and end their gesture when they find it closed.
    void beginGesture(const juce::String& nameIfCommittedEarly = {});
    void commitGesture(const juce::String& name);
    void cancelGesture();
    // Commits an open gesture under the name its owner gave at its begin; nothing without one.
    void commitOpenGesture();
    void notifyUndoStateChanged() const;

    // ---- Snapshots -----------------------------------------------------------------------
    Snapshot captureSnapshot() const;
    void restoreSnapshot(const Snapshot& snapshot, plugin_core::ApplyReason reason);

    // ---- Accessors -----------------------------------------------------------------------
    dsp_core::LaneMixer* getLaneMixer() const noexcept { return laneMixer; }
    int getSelectedLane() const noexcept { return selectedLane; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }
    ContentStore& getContentStore() const noexcept { return *contentStore; }
    GridSnapSettings& getGridSnap() noexcept { return *gridSnap; }
    const GridSnapSettings& getGridSnap() const noexcept { return *gridSnap; }
    Services::BrushService& getBrushService() noexcept { return *brushService; }
    const Services::BrushService& getBrushService() const noexcept { return *brushService; }
    Handlers::PaintOperationHandler& getPaintHandler() noexcept { return *paintHandler; }
    Handlers::ExpressionOperationHandler& getExpressionHandler() noexcept { return *expressionHandler; }
    const CurveConfig& getCurveConfig() const noexcept { return *curveConfig; }
    bool isRestoringSnapshot() const noexcept { return restoringSnapshot; }
    bool isGestureActive() const noexcept { return gestureActive; }
    double getMorphValue() const noexcept { return morphValue; }
    // Any thread: a host may save the state on its own thread while the message thread sets it.
    juce::String getCurrentPresetPath() const;
    void setCurrentPresetPath(const juce::String& path);
    // Set by the Paint tool at a stroke start, cleared by the curve-editor panel at mouse-up.
    bool isPainting() const noexcept { return painting; }
    void setPainting(bool isPainting) noexcept { painting = isPainting; }
    int getLastPaintIndex() const noexcept { return lastPaintIndex; }
    void setLastPaintIndex(int index) noexcept { lastPaintIndex = index; }

    void addSymmetryListener(SymmetrySettingsListener* listener) { symmetryListeners.add(listener); }
    void removeSymmetryListener(SymmetrySettingsListener* listener) { symmetryListeners.remove(listener); }
    // For owners that change the lanes' symmetry flags behind the controller (preset initialisation).
    void notifySymmetryListeners()
    {
        symmetryListeners.call([](SymmetrySettingsListener& l) { l.oddSymmetrySettingsChanged(); });
    }

    // ---- Event bus -----------------------------------------------------------------------
    using Token = tfe::SubscriptionToken;
    template <typename E>
    using Callback = std::function<void(const E&)>;

    [[nodiscard]] Token subscribeUndoStateChanged(Callback<tfe::events::UndoStateChanged> cb)
    {
        return undoStateChanged.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribeHarmonicsChanged(Callback<tfe::events::HarmonicsChanged> cb)
    {
        return harmonicsChanged.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribeSplineChanged(Callback<tfe::events::SplineChanged> cb)
    {
        return splineChanged.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribeSettingsChanged(Callback<tfe::events::SettingsChanged> cb)
    {
        return settingsChanged.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribeEquationTextChanged(Callback<tfe::events::EquationTextChanged> cb)
    {
        return equationTextChanged.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribePresetChanged(Callback<tfe::events::PresetChanged> cb)
    {
        return presetChanged.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribeLaneSelectionChanged(Callback<tfe::events::LaneSelectionChanged> cb)
    {
        return laneSelectionChanged.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribeLaneAmplitudeChanged(Callback<tfe::events::LaneAmplitudeChanged> cb)
    {
        return laneAmplitudeChanged.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribeLaneBlendDepthChanged(Callback<tfe::events::LaneBlendDepthChanged> cb)
    {
        return laneBlendDepthChanged.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribeLaneModulationDepthChanged(Callback<tfe::events::LaneModulationDepthChanged> cb)
    {
        return laneModulationDepthChanged.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribeLaneAdded(Callback<tfe::events::LaneAdded> cb)
    {
        return laneAdded.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribeLaneRemoved(Callback<tfe::events::LaneRemoved> cb)
    {
        return laneRemoved.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribeLaneRenamed(Callback<tfe::events::LaneRenamed> cb)
    {
        return laneRenamed.subscribe(std::move(cb));
    }
    [[nodiscard]] Token subscribeLaneCountChanged(Callback<tfe::events::LaneCountChanged> cb)
    {
        return laneCountChanged.subscribe(std::move(cb));
    }

    // Emits on the controller's bus; for the other emitters of an event (the tool
    // coordinator, the editor panels, preset initialisation).
    void emit(const tfe::events::UndoStateChanged& e) const { undoStateChanged.emit(e); }
    void emit(const tfe::events::HarmonicsChanged& e) const { harmonicsChanged.emit(e); }
    void emit(const tfe::events::SplineChanged& e) const { splineChanged.emit(e); }
    void emit(const tfe::events::SettingsChanged& e) const { settingsChanged.emit(e); }
    void emit(const tfe::events::EquationTextChanged& e) const { equationTextChanged.emit(e); }
    void emit(const tfe::events::PresetChanged& e) const { presetChanged.emit(e); }
    void emit(const tfe::events::LaneSelectionChanged& e) const { laneSelectionChanged.emit(e); }
    void emit(const tfe::events::LaneAmplitudeChanged& e) const { laneAmplitudeChanged.emit(e); }
    void emit(const tfe::events::LaneBlendDepthChanged& e) const { laneBlendDepthChanged.emit(e); }
    void emit(const tfe::events::LaneModulationDepthChanged& e) const { laneModulationDepthChanged.emit(e); }
    void emit(const tfe::events::LaneAdded& e) const { laneAdded.emit(e); }
    void emit(const tfe::events::LaneRemoved& e) const { laneRemoved.emit(e); }
    void emit(const tfe::events::LaneRenamed& e) const { laneRenamed.emit(e); }
    void emit(const tfe::events::LaneCountChanged& e) const { laneCountChanged.emit(e); }

    // The deferred morph update (message thread). Public so that the poll timer and owners that
    // already run on the message thread can dispatch it directly.
    void handleAsyncUpdate() override;

private:
    class MorphPollTimer : public juce::Timer
    {
    public:
        explicit MorphPollTimer(CurveEditorController& c) : owner(c) {}
        void timerCallback() override { owner.pollMorph(); }

    private:
        CurveEditorController& owner;
    };

    // The poll's tick: the deferred update when a request waits, then rest when allowed and still.
    void pollMorph();
    // One pass of the deferred update over the equation lanes at morph m.
    void renderEquationLanes(double m);
    // Mirrors the selected lane's left half onto its right half and publishes.
    void mirrorSelectedLane();
    bool selectedLaneIsValid() const noexcept { return isValidLane(selectedLane); }
    bool coordinatorInSplineMode() const;

    bool isValidLane(int index) const noexcept;
    int laneIdAt(int index) const noexcept;
    bool oddSymmetryAt(int index) const;
    // Puts the editing tool that fits the selected lane in front and refreshes it (coordinator
    // attached only; without a selected lane the active tool only refreshes).
    void followSelectedLaneWithTool();
    // Under the structure lock: copies source into a new slot after it; the new index or -1.
    int duplicateLaneInModel(int source, int& newId);
    void pushStep(const juce::String& name, Snapshot before, Snapshot after);

    juce::UndoManager* undoManager = nullptr;
    IToolCoordinator* toolCoordinator = nullptr;
    ContentStore ownContentStore;
    ContentStore* contentStore = nullptr;
    std::unique_ptr<CurveConfig> curveConfig;
    bool restoringSnapshot = false;
    bool gestureActive = false;
    Snapshot gestureStartSnapshot;
    juce::String openGestureName;
    std::unique_ptr<Services::BrushService> brushService;
    std::unique_ptr<Handlers::PaintOperationHandler> paintHandler;
    std::unique_ptr<Handlers::ExpressionOperationHandler> expressionHandler;
    int lastPaintIndex = -1;
    bool painting = false;
    GridSnapSettings* gridSnap = nullptr;
    GridSnapSettings ownGridSnap;
    juce::String currentPresetPath; // written on the message thread under presetPathLock
    mutable std::mutex presetPathLock;
    juce::ListenerList<SymmetrySettingsListener> symmetryListeners;

    tfe::EventEmitter<tfe::events::UndoStateChanged> undoStateChanged;
    tfe::EventEmitter<tfe::events::HarmonicsChanged> harmonicsChanged;
    tfe::EventEmitter<tfe::events::SplineChanged> splineChanged;
    tfe::EventEmitter<tfe::events::SettingsChanged> settingsChanged;
    tfe::EventEmitter<tfe::events::EquationTextChanged> equationTextChanged;
    tfe::EventEmitter<tfe::events::PresetChanged> presetChanged;
    tfe::EventEmitter<tfe::events::LaneSelectionChanged> laneSelectionChanged;
    tfe::EventEmitter<tfe::events::LaneAmplitudeChanged> laneAmplitudeChanged;
    tfe::EventEmitter<tfe::events::LaneBlendDepthChanged> laneBlendDepthChanged;
    tfe::EventEmitter<tfe::events::LaneModulationDepthChanged> laneModulationDepthChanged;
    tfe::EventEmitter<tfe::events::LaneAdded> laneAdded;
    tfe::EventEmitter<tfe::events::LaneRemoved> laneRemoved;
    tfe::EventEmitter<tfe::events::LaneRenamed> laneRenamed;
    tfe::EventEmitter<tfe::events::LaneCountChanged> laneCountChanged;

    int selectedLane = kInitialSelectedLane;
    dsp_core::LaneMixer* laneMixer = nullptr;
    double morphValue = 0.0;
    std::atomic<double> pendingMorphValue { 0.0 };
    std::atomic<std::uint64_t> morphGeneration { 0 };
    std::atomic<bool> recompileInProgress { false };
    std::uint64_t handledMorphGeneration = 0; // message thread only
    std::uint64_t morphPassCount = 0;
    double morphPassMilliseconds = 0.0;
    double nextMorphPassMs = 0.0; // by the clock: the poll starts no pass before this
    bool morphPollMayRest = false;
    double lastMorphRequestSeenMs = 0.0; // by the clock: when the poll last found a request
    std::function<double()> clock { [] { return juce::Time::getMillisecondCounterHiRes(); } };
    static_assert(std::atomic<double>::is_always_lock_free);
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
    // Last member: stopped before anything it reads is destroyed.
    MorphPollTimer morphPollTimer { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE(CurveEditorController)
};
} // namespace transfer_function_editor::Controllers
