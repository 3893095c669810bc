/*
 * Applies the plug-in's settings, mixer mode and preset reset on the message side and records them
 * for undo. A single setting takes one path: a WithUndo method compares the wanted value with the
 * current one, returns if nothing changes, and otherwise hands an apply and a revert callback to
 * performSettingsStep, which opens a transaction of its own. Undo and redo then run those
 * callbacks, so they call the plain setters and record nothing new. The preset reset instead opens
 * one transaction first and lets the controller's command and the composite snapshot join it, so
 * one undo takes back both.
 */
#include "plugin/PluginAudioProcessor.h"

#include "editor_model/controllers/TransferFunctionStateCommand.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

namespace
{
using transfer_function_editor::EditingTool;

const juce::String kInitPresetName("Initialize Preset");
const juce::String kBeforeInitPresetName("Before Initialize Preset");

// Two parameter values a knob drag can end with: equal when both are finite and they differ
// by at most the smallest normal float or by the float epsilon relative to the larger one.
bool approximatelyEqualValues(float a, float b) noexcept
{
    // Infinities match only an infinity of the same sign, and NaN matches nothing, not even
    // itself, so a change to or from NaN counts as a change.
    if (! std::isfinite(a) || ! std::isfinite(b))
        return a == b;
    const float difference = std::abs(a - b);
    // The first test covers values around zero, where the relative limit shrinks to almost
    // nothing. For larger values the limit scales: at 0.5 it is about 6e-8, so neighbouring floats
    // count as equal.
    return difference <= FLT_MIN || difference <= std::max(std::abs(a), std::abs(b)) * FLT_EPSILON;
}

// Scan position to Blend amplitudes: the two lanes either side of the position share it
// linearly, every other lane is silent; one lane alone plays at full level.
std::vector<double> blendAmplitudesForScanPosition(double scanPosition, int numLanes)
{
    // A zero or negative lane count gives an empty list, so callers must loop over the list's size
    // and not over their own count.
    std::vector<double> amplitudes(static_cast<std::size_t>(std::max(numLanes, 0)), 0.0);
    if (numLanes == 1)
        amplitudes[0] = 1.0;
    if (numLanes < 2)
        return amplitudes;

    // With three lanes and position 0.25, s is 0.5, left is 0, right is 1 and the fraction is 0.5,
    // which gives 0.5, 0.5, 0. The position is expected in 0..1, since a negative one would
    // produce a negative index.
    const double s = scanPosition * (numLanes - 1);
    const int left = std::min(static_cast<int>(std::floor(s)), numLanes - 1);
    const int right = std::min(left + 1, numLanes - 1);
    const double fraction = s - left;
    amplitudes[static_cast<std::size_t>(left)] = 1.0 - fraction;
    // Adds instead of assigning because left and right are the same lane at position 1. There the
    // fraction is 0, and an assignment would overwrite the full level just stored.
    amplitudes[static_cast<std::size_t>(right)] += fraction;
    return amplitudes;
}
} // namespace

//==============================================================================
// One setting at a time.

void PluginAudioProcessor::setOversamplingIndexNow(int index)
{
    // The index is stored, clamped to its range, before the latency is updated and listeners are
    // told, so both can work from the new value.
    settings.setOversamplingIndex(index);
    updateLatencyCompensation();
    settingsBroadcaster.sendChangeMessage();
}

void PluginAudioProcessor::setDCBlockingNow(bool enabled)
{
    settings.dcBlocking = enabled;
    settingsBroadcaster.sendChangeMessage();
}

void PluginAudioProcessor::setHysteresisNow(bool enabled)
{
    settings.hysteresis = enabled;
    settingsBroadcaster.sendChangeMessage();
}

void PluginAudioProcessor::setAutoNormalizeNow(bool enabled)
{
    settings.autoNormalize = enabled;
    // The auto-level state carries its own copy of the flag, so the two must change together, on
    // undo as well.
    autoLevelState.enabled = enabled;
    settingsBroadcaster.sendChangeMessage();
}

void PluginAudioProcessor::setGainLinkNow(bool enabled)
{
    settings.gainLink = enabled;
    // Also when an undo turns the link on again: the gains may have moved while it was off.
    if (enabled)
        recordGainLinkSum();
    settingsBroadcaster.sendChangeMessage();
}

// Returns a copy of the levels in lane order, which undo callbacks can keep while the mixer goes
// on changing.
std::vector<double> PluginAudioProcessor::currentLaneAmplitudes()
{
    const auto& mixer = getLaneMixer();
    std::vector<double> amplitudes;
    amplitudes.reserve(static_cast<std::size_t>(mixer.getNumLanes()));
    for (int i = 0; i < mixer.getNumLanes(); ++i)
        amplitudes.push_back(mixer.getLaneAmplitude(i));
    return amplitudes;
}

void PluginAudioProcessor::setMixerModeAndAmplitudes(MixerMode mode, const std::vector<double>& amplitudes)
{
    // The mode goes first so that the kept levels have the last word, whatever the switch itself
    // does to them.
    setMixerMode(mode);

    auto& mixer = getLaneMixer();
    // Guards do not nest: join a batch a caller already opened.
    std::optional<dsp_core::LaneMixerBatchUpdateGuard> batch;
    if (! mixer.isBatching())
        batch.emplace(mixer);
    // Undo of other steps may have changed the lane count since the amplitudes were kept.
    const int count = std::min(mixer.getNumLanes(), static_cast<int>(amplitudes.size()));
    // With four kept levels and three lanes left, the fourth is dropped. With more lanes than kept
    // levels, the extra lanes stay as they are.
    for (int i = 0; i < count; ++i)
        mixer.setLaneAmplitude(i, amplitudes[static_cast<std::size_t>(i)]);
}

//==============================================================================
// Recording steps.

void PluginAudioProcessor::performSettingsStep(const juce::String& name, std::function<void()> applyChange,
                                               std::function<void()> revertChange) const
{
    // The undo manager takes ownership of the command and performs it at once, so the apply
    // callback already runs during this call and not just on redo. Callbacks must therefore
    // tolerate being run on a state that already has the new value.
    auto& undoManager = undoCoordinator->undoManager;
    undoCoordinator->lastActionName = name;
    // Without a new transaction the step would merge into the previous one, and a single undo
    // would revert both.
    undoManager.beginNewTransaction(name);
    undoManager.perform(new Commands::PluginSettingsCommand(
        name, [apply = std::move(applyChange)](bool) { apply(); },
        [revert = std::move(revertChange)](bool) { revert(); }));
}

// The apply callback runs twice, once directly and once through the command, so it must set an
// absolute value. One that toggled or added would end up wrong.
void PluginAudioProcessor::changeSettingWithUndo(const juce::String& name, std::function<void()> applyChange,
                                                 std::function<void()> revertChange)
{
    // Has to run before the callback is moved into the step below, which leaves it empty.
    applyChange();
    // The command's first perform sets the same value again, which changes nothing.
    performSettingsStep(name, std::move(applyChange), std::move(revertChange));
}

//==============================================================================
// The settings operations.

void PluginAudioProcessor::setOversamplingIndexWithUndo(int index)
{
    const int previous = settings.oversamplingIndex.load();
    // Clamping comes before the comparison, so asking for 9 while the index is already 4 records
    // no empty undo step.
    const int wanted = juce::jlimit(0, PluginSettings::kMaxOversamplingIndex, index);
    if (wanted == previous)
        return;
    changeSettingWithUndo(
        "Change Oversampling", [this, wanted] { setOversamplingIndexNow(wanted); },
        [this, previous] { setOversamplingIndexNow(previous); });
}

void PluginAudioProcessor::setDCBlockingEnabledWithUndo(bool enabled)
{
    // Captured by value below, so undo returns to the setting as it was before this call, even if
    // other code has changed it since.
    const bool previous = settings.dcBlocking.load();
    if (enabled == previous)
        return;
    changeSettingWithUndo(
        enabled ? "Enable DC Block" : "Disable DC Block", [this, enabled] { setDCBlockingNow(enabled); },
        [this, previous] { setDCBlockingNow(previous); });
}

void PluginAudioProcessor::setHysteresisEnabledWithUndo(bool enabled)
{
    const bool previous = settings.hysteresis.load();
    if (enabled == previous)
        return;
    changeSettingWithUndo(
        enabled ? "Enable Hysteresis" : "Disable Hysteresis", [this, enabled] { setHysteresisNow(enabled); },
        [this, previous] { setHysteresisNow(previous); });
}

void PluginAudioProcessor::setOverflowModeWithUndo(OverflowMode mode)
{
    const auto previous = settings.overflowMode.load();
    if (mode == previous)
        return;
    changeSettingWithUndo(
        "Change Overflow Mode", [this, mode] { applyOverflowMode(mode); },
        [this, previous] { applyOverflowMode(previous); });
}

void PluginAudioProcessor::setAutoEnabledWithUndo(bool enabled)
{
    const bool previous = settings.autoNormalize.load();
    if (enabled == previous)
        return;
    changeSettingWithUndo(
        enabled ? "Enable Auto" : "Disable Auto", [this, enabled] { setAutoNormalizeNow(enabled); },
        [this, previous] { setAutoNormalizeNow(previous); });
}

void PluginAudioProcessor::setGainLinkEnabledWithUndo(bool enabled)
{
    const bool previous = settings.gainLink.load();
    if (enabled == previous)
        return;
    changeSettingWithUndo(
        enabled ? "Link Gain" : "Unlink Gain", [this, enabled] { setGainLinkNow(enabled); },
        [this, previous] { setGainLinkNow(previous); });
}

// Switches the mode directly, rewrites the lane levels where the new mode needs it, then records
// mode and levels together as one step. Undo therefore brings back the old levels along with the
// old mode.
void PluginAudioProcessor::setMixerModeWithUndo(MixerMode mode)
{
    auto& mixer = getLaneMixer();
    const auto previousMode = mixer.getMixerMode();
    if (mode == previousMode)
        return;

    // Both must be read before the switch, because the code below overwrites the levels and needs
    // the scan position that was in effect in Scan mode.
    const auto previousAmplitudes = currentLaneAmplitudes();
    const double scanPosition = mixer.getScanPosition(); // switching to Blend keeps it anyway

    setMixerMode(mode);

    // Just this direction carries the sound over: two lanes scanned at 0.25 become Blend levels
    // 0.75 and 0.25. Going from Blend to Scan rewrites no levels here.
    if (previousMode == MixerMode::Scan && mode == MixerMode::Blend)
    {
        const auto amplitudes = blendAmplitudesForScanPosition(scanPosition, mixer.getNumLanes());
        std::optional<dsp_core::LaneMixerBatchUpdateGuard> batch;
        if (! mixer.isBatching())
            batch.emplace(mixer);
        for (int i = 0; i < static_cast<int>(amplitudes.size()); ++i)
            mixer.setLaneAmplitude(i, amplitudes[static_cast<std::size_t>(i)]);
    }
    else if (mode == MixerMode::Series)
    {
        std::optional<dsp_core::LaneMixerBatchUpdateGuard> batch;
        if (! mixer.isBatching())
            batch.emplace(mixer);
        // A level of 0.5 is the neutral one in Series: by the formula the preset thumbnail uses,
        // it gives a drive of exactly 1.
        for (int i = 0; i < mixer.getNumLanes(); ++i)
            mixer.setLaneAmplitude(i, 0.5);
    }

    // Read back from the mixer after the branches have closed their batches, so redo restores the
    // levels that really resulted, whichever branch ran.
    const auto newAmplitudes = currentLaneAmplitudes();
    performSettingsStep(
        "Change Mixer Mode", [this, mode, newAmplitudes] { setMixerModeAndAmplitudes(mode, newAmplitudes); },
        [this, previousMode, previousAmplitudes] { setMixerModeAndAmplitudes(previousMode, previousAmplitudes); });
}

// Records a parameter move with both of its end values supplied by the caller. Values are in the
// normalised 0..1 form that setValueNotifyingHost expects, not in the parameter's own units.
// Recording also sets the new value once more, because the command is performed at once.
void PluginAudioProcessor::pushApvtsParamUndo(const juce::String& parameterId, float oldValue, float newValue,
                                              const juce::String& name) const
{
    if (approximatelyEqualValues(oldValue, newValue))
        return;
    auto* parameter = apvts.getParameter(parameterId);
    // An unknown parameter ID records nothing and leaves the undo history untouched.
    if (parameter == nullptr)
        return;

    // Through the host notification, so the host sees undo and redo as parameter changes.
    performSettingsStep(
        name, [parameter, newValue] { parameter->setValueNotifyingHost(newValue); },
        [parameter, oldValue] { parameter->setValueNotifyingHost(oldValue); });
}

//==============================================================================
// The initial preset.

void PluginAudioProcessor::initialiseControllerForPreset()
{
    // Requires a live controller. It resets the mixer, grid, brush and tool, and records the
    // difference as a command in the transaction the caller has opened.
    auto& editor = *controller;
    // Has to be captured before the first reset below, or undo would return to a partly
    // initialised state.
    auto cBefore = editor.captureSnapshot();
    cBefore.actionName = kBeforeInitPresetName;

    auto& mixer = getLaneMixer();
    mixer.initializeDefaults();
    mixer.incrementVersionIfNotBatching();
    // Uses the lane selected on entry, so it must come before the deselection further down, after
    // which there is no lane to address.
    if (editor.getSelectedLane() >= 0)
        mixer.setLaneOddSymmetryEnabled(editor.getSelectedLane(), true);

    auto& grid = editor.getGridSnap();
    grid.gridSize = 0.25;
    grid.snapEnabled = false;
    editor.getBrushService().setConfig(transfer_function_editor::Services::BrushConfig {});
    editor.setCurrentPresetPath({});

    // The tool coordinator may be absent, and then the rest of the reset still goes ahead.
    if (auto* tools = editor.getToolCoordinator())
    {
        if (tools->getCurrentMode() == EditingTool::Harmonic)
            tools->refreshActiveEditingTool();
        else
            tools->transitionToMode(EditingTool::Harmonic);
    }

    // Emits the selection change with index -1 and lane id 0.
    if (editor.getSelectedLane() != -1)
        editor.selectLane(-1);

    auto cAfter = editor.captureSnapshot();
    cAfter.actionName = kInitPresetName;
    // Equal snapshots end the reset here, with neither events nor an undo step.
    if (cBefore == cAfter)
        return;

    // The events below read the after snapshot, so they must be sent before it is moved into the
    // command.
    const int selected = editor.getSelectedLane();
    const bool oddSymmetry = selected >= 0 && mixer.isLaneOddSymmetryEnabled(selected);
    editor.emit(tfe::events::SplineChanged { cAfter.editingMode == static_cast<int>(EditingTool::Spline), {} });
    editor.emit(tfe::events::HarmonicsChanged { cAfter.laneAmplitudes });
    editor.emit(tfe::events::SettingsChanged { cAfter.snapEnabled, cAfter.gridSize, oddSymmetry });
    editor.notifySymmetryListeners();
    editor.emit(tfe::events::PresetChanged { {} });
    editor.emit(tfe::events::LaneCountChanged { cAfter.numLanes });

    // Not through the controller's own step recording: that would begin a transaction of
    // its own instead of joining "Initialize Preset".
    if (auto* undoManager = editor.getUndoManager())
        undoManager->perform(new transfer_function_editor::Controllers::TransferFunctionStateCommand(
            editor, std::move(cBefore), std::move(cAfter), kInitPresetName));
    editor.notifyUndoStateChanged();
}

void PluginAudioProcessor::initPreset()
{
    auto& coordinator = *undoCoordinator;
    // Opened before anything is recorded: commands performed without a transaction of their own
    // join the open one, which is how the controller's step and the composite step undo together.
    coordinator.undoManager.beginNewTransaction(kInitPresetName);

    // Taken while the old path, parameters and settings are still in place. The processor's path
    // is added by hand and must be copied before it is cleared.
    auto before = coordinator.captureCompositeSnapshot();
    before.actionName = kBeforeInitPresetName;
    before.presetPath = presetPath;
    presetPath = {};
    if (pluginPresetManager != nullptr)
    {
        pluginPresetManager->currentArtist = {};
        pluginPresetManager->currentDescription = {};
    }

    initialiseControllerForPreset();

    resetParametersToDefaults();
    // The gains are back at their defaults: a link that stays on keeps their new sum, or the
    // next input-gain move would make the output gain jump.
    if (settings.gainLink.load())
        recordGainLinkSum();

    resetSettingsForLoad();
    editingMode = static_cast<int>(EditingTool::Harmonic);

    // Captured after the last reset, so that redo restores the parameters, settings and editing
    // mode in their final state.
    auto after = coordinator.captureCompositeSnapshot();
    after.actionName = kInitPresetName;
    if (before != after)
        coordinator.undoManager.perform(new plugin_undo::CompositeSnapshotCommand(
            coordinator, std::move(before), std::move(after), kInitPresetName, true));

    // Called even when no composite step was recorded, and skipped if nobody has set the callback.
    if (onTransferFunctionRestored)
        onTransferFunctionRestored();
}
