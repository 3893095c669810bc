/*
 * Runs one undo history whose steps range from a single setting to the whole plug-in state. A
 * capture gathers controllers, parameters, settings and mixer mode into one value, and a restore
 * writes them back in a fixed order before calling back. The composite command keeps two such
 * values and restores one or the other, while the preset and settings commands work through a
 * controller or supplied functions. The commands hold raw pointers or callbacks, so their targets
 * must outlive the history.
 */
#include "plugin/undo/PluginUndoCoordinator.h"

#include "editor_model/controllers/CurveEditorController.h"
#include "plugin/OverflowMode.h"
#include "plugin/presets/ReattachOrphanedApvtsAdapters.h"

namespace plugin_undo
{
bool PluginUndoCoordinator::CompositeSnapshot::operator==(const CompositeSnapshot& other) const
{
    if (controllerSnapshots.size() != other.controllerSnapshots.size() || presetPath != other.presetPath
        || mixerMode != other.mixerMode)
        return false;
    // The sizes are equal at this point, so finding every name of this map in the other one proves
    // that both hold the same names.
    for (const auto& [name, snapshot] : controllerSnapshots)
    {
        const auto match = other.controllerSnapshots.find(name);
        if (match == other.controllerSnapshots.end() || ! (snapshot == match->second))
            return false;
    }
    return true;
}

PluginUndoCoordinator::PluginUndoCoordinator() = default;

PluginUndoCoordinator::~PluginUndoCoordinator()
{
    // The stored actions point at the registered controllers; they go before anything else.
    controllers.clear();
    undoManager.clearUndoHistory();
}

bool PluginUndoCoordinator::undo()
{
    commitOpenGestures();
    const bool undone = undoManager.undo();
    if (undone)
        announceUndoState();
    return undone;
}

bool PluginUndoCoordinator::redo()
{
    // If this commit records a new step, the undo manager discards its redoable steps, and the
    // redo below then finds nothing and returns false.
    commitOpenGestures();
    const bool redone = undoManager.redo();
    if (redone)
        announceUndoState();
    return redone;
}

bool PluginUndoCoordinator::canUndo() const
{
    if (undoManager.canUndo())
        return true;
    for (const auto& [name, registration] : controllers)
        if (registration.controller != nullptr && registration.controller->isGestureActive())
            return true;
    return false;
}

void PluginUndoCoordinator::commitOpenGestures()
{
    for (const auto& [name, registration] : controllers)
        if (registration.controller != nullptr)
            registration.controller->commitOpenGesture();
}

void PluginUndoCoordinator::announceUndoState() const
{
    for (const auto& [name, registration] : controllers)
        if (registration.controller != nullptr)
            registration.controller->notifyUndoStateChanged();
}

// The preset path and action name stay empty here; a caller that needs them fills them in
// afterwards. Parts whose pointer is null are left out, and the has-flags or an invalid tree tell
// the restore to leave them alone.
PluginUndoCoordinator::CompositeSnapshot PluginUndoCoordinator::captureCompositeSnapshot() const
{
    CompositeSnapshot composite;
    composite.timestampMs = juce::Time::getCurrentTime().toMilliseconds();

    for (const auto& [name, registration] : controllers)
        if (registration.controller != nullptr)
            composite.controllerSnapshots[name] = registration.controller->captureSnapshot();

    // Flushes the parameter values into the tree and deep-copies it under the tree's lock.
    if (parameterState != nullptr)
        composite.parameters = parameterState->copyState();

    if (pluginSettings != nullptr)
    {
        composite.hasSettings = true;
        composite.settings = *pluginSettings;
    }

    if (laneMixer != nullptr)
    {
        composite.hasMixerMode = true;
        composite.mixerMode = static_cast<int>(laneMixer->getMixerMode());
    }
    return composite;
}

// Controllers come first, then parameters, settings and mixer, and the callback last, when the
// whole state is in place.
void PluginUndoCoordinator::restoreCompositeSnapshot(const CompositeSnapshot& composite, plugin_core::ApplyReason)
{
    const auto restoredPath = composite.presetPath;

    for (const auto& [name, snapshot] : composite.controllerSnapshots)
    {
        // A name that is no longer registered is skipped, and a controller registered after the
        // capture keeps its current state.
        const auto registration = controllers.find(name);
        if (registration != controllers.end() && registration->second.controller != nullptr)
            registration->second.controller->restoreSnapshot(snapshot, plugin_core::ApplyReason::UndoRedo);
    }

    if (parameterState != nullptr && composite.parameters.isValid())
    {
        // Copying into the existing tree keeps its listeners attached and duplicates the children,
        // so the snapshot can be restored again later. The null undo manager keeps this copy from
        // recording a step of its own.
        parameterState->state.copyPropertiesAndChildrenFrom(composite.parameters, nullptr);
        reattachOrphanedApvtsAdapters(parameterState->processor, *parameterState);
    }

    const bool restoresSettings = pluginSettings != nullptr && composite.hasSettings;
    if (restoresSettings)
    {
        // Read before the assignment overwrites it and written back after, so undoing a preset
        // load does not switch hysteresis.
        const bool hysteresis = pluginSettings->hysteresis.load();
        *pluginSettings = composite.settings;
        pluginSettings->hysteresis = hysteresis;
        // The message is delivered asynchronously, so listeners run after this restore has
        // returned.
        if (settingsBroadcaster != nullptr)
            settingsBroadcaster->sendChangeMessage();
    }

    if (laneMixer != nullptr)
    {
        // The number is limited to 0 to 2 before the cast, so a stored 7 would select mode 2.
        if (composite.hasMixerMode)
        {
            // Publishes, or marks the open batch.
            laneMixer->setMixerMode(
                static_cast<dsp_core::LaneMixer::MixerMode>(juce::jlimit(0, 2, composite.mixerMode)));
        }
        // The mixer takes its table mode from the overflow setting, so restoring the settings
        // alone would leave it on the old mode.
        if (restoresSettings)
            applyTableMode(*laneMixer, composite.settings.overflowMode.load());
    }

    if (onCompositeRestored)
        onCompositeRestored(restoredPath);
}

//==============================================================================
CompositeSnapshotCommand::CompositeSnapshotCommand(PluginUndoCoordinator& owner,
                                                   PluginUndoCoordinator::CompositeSnapshot beforeState,
                                                   PluginUndoCoordinator::CompositeSnapshot afterState,
                                                   juce::String actionName, bool skipFirstPerform)
    : coordinator(&owner),
      before(std::move(beforeState)),
      after(std::move(afterState)),
      name(std::move(actionName)),
      skipNextPerform(skipFirstPerform)
{
}

bool CompositeSnapshotCommand::perform()
{
    // The undo manager calls perform when the command is pushed and again on redo. The flag
    // swallows the first call, as the change is already in place, and the redo then restores the
    // after state.
    if (skipNextPerform)
    {
        skipNextPerform = false;
        return true;
    }
    coordinator->restoreCompositeSnapshot(after, plugin_core::ApplyReason::UndoRedo);
    return true;
}

bool CompositeSnapshotCommand::undo()
{
    coordinator->restoreCompositeSnapshot(before, plugin_core::ApplyReason::UndoRedo);
    // The undo manager takes false for a failed step and clears its history, so the commands here
    // report true throughout.
    return true;
}

int CompositeSnapshotCommand::getSizeInUnits()
{
    // Counts controller snapshots towards the history's size limit: two controllers cost 2 units,
    // and the parameter tree and settings add nothing.
    return static_cast<int>(after.controllerSnapshots.size());
}
} // namespace plugin_undo

namespace Commands
{
PresetSnapshotCommand::PresetSnapshotCommand(transfer_function_editor::Controllers::CurveEditorController& owner,
                                             transfer_function_editor::Snapshot beforeState,
                                             transfer_function_editor::Snapshot afterState, juce::String pathBefore,
                                             juce::String pathAfter,
                                             std::function<void(const juce::String&)> pathApplied,
                                             bool skipFirstPerform)
    : controller(&owner),
      before(std::move(beforeState)),
      after(std::move(afterState)),
      beforePath(std::move(pathBefore)),
      afterPath(std::move(pathAfter)),
      onPresetPathApplied(std::move(pathApplied)),
      skipNextPerform(skipFirstPerform)
{
}

bool PresetSnapshotCommand::perform()
{
    // The flag covers the snapshot alone; the path below is applied on the first call too, unlike
    // in the composite command.
    if (skipNextPerform)
        skipNextPerform = false;
    else
        controller->restoreSnapshot(after, plugin_core::ApplyReason::UndoRedo);

    // Even the skipped first perform installs the loaded file as the current preset.
    controller->setCurrentPresetPath(afterPath);
    if (onPresetPathApplied)
        onPresetPathApplied(afterPath);
    return true;
}

bool PresetSnapshotCommand::undo()
{
    controller->restoreSnapshot(before, plugin_core::ApplyReason::UndoRedo);
    // Set after the snapshot, so the earlier path stands at the end whatever the restore did to
    // it.
    controller->setCurrentPresetPath(beforePath);
    if (onPresetPathApplied)
        onPresetPathApplied(beforePath);
    return true;
}

PluginSettingsCommand::PluginSettingsCommand(juce::String actionName, std::function<void(bool)> apply,
                                             std::function<void(bool)> revert)
    : name(std::move(actionName)), applyChange(std::move(apply)), revertChange(std::move(revert))
{
}

// There is no skip flag, so the function also runs when the command is pushed. Both directions
// pass true; the choice of function carries the direction, not the argument.
bool PluginSettingsCommand::perform()
{
    if (applyChange)
        applyChange(true);
    return true;
}

bool PluginSettingsCommand::undo()
{
    if (revertChange)
        revertChange(true);
    return true;
}
} // namespace Commands
