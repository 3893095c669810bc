#pragma once

#include "dsp/LaneMixer.h"
#include "editor_model/ApplyReason.h"
#include "editor_model/Snapshot.h"
#include "editor_model/UndoLimits.h"
#include "plugin/PluginSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <unordered_map>

namespace transfer_function_editor
{
class ContentStore;
namespace Controllers
{
class CurveEditorController;
}
} // namespace transfer_function_editor

namespace plugin_undo
{
// The plug-in's one undo history. Curve edits reach it through the curve-editing
// controllers registered here, settings and knob drags through settings commands, and
// whole-state changes (preset loads, curve files, the initial preset) through composite
// snapshots of every controller plus parameters, settings and mixer mode.
//
// Message thread only. The owner wires the pointers after constructing its controller.
class PluginUndoCoordinator
{
public:
    struct ControllerRegistration
    {
        transfer_function_editor::Controllers::CurveEditorController* controller = nullptr;
        transfer_function_editor::ContentStore* contentStore = nullptr;
    };

    // The whole plug-in state that a load or the initial preset can change. The settings
    // carry the hysteresis flag, which a restore deliberately leaves as it is.
    struct CompositeSnapshot
    {
        std::unordered_map<std::string, transfer_function_editor::Snapshot> controllerSnapshots;
        juce::ValueTree parameters; // a deep copy, shared by copies and never modified
        PluginSettings settings;
        bool hasSettings = false;
        int mixerMode = 0;
        bool hasMixerMode = false;
        juce::String presetPath;
        juce::String actionName;
        juce::int64 timestampMs = 0;

        // Controller snapshots, preset path and mixer mode only: a state that differs only
        // in parameter values or settings compares equal.
        bool operator==(const CompositeSnapshot& other) const;
        bool operator!=(const CompositeSnapshot& other) const { return ! (*this == other); }
    };

    PluginUndoCoordinator();
    ~PluginUndoCoordinator();

    PluginUndoCoordinator(const PluginUndoCoordinator&) = delete;
    PluginUndoCoordinator& operator=(const PluginUndoCoordinator&) = delete;

    // The one way into undo and redo for the editor's keys and buttons and for a host. Every
    // registered controller's open gesture is committed first, so the user's last edit is
    // the step undone and no later commit spans the restored state; then the controllers
    // announce the new undo state. True when the undo manager undid or redid a step.
    bool undo();
    bool redo();
    // A step to undo, counting an open gesture that an undo would commit first.
    bool canUndo() const;
    bool canRedo() const { return undoManager.canRedo(); }

    CompositeSnapshot captureCompositeSnapshot() const;
    // The reason is accepted for symmetry with the controller and not used.
    void restoreCompositeSnapshot(const CompositeSnapshot& composite, plugin_core::ApplyReason reason);

    // Called at the end of every composite restore with the restored preset path.
    std::function<void(const juce::String&)> onCompositeRestored;
    juce::UndoManager undoManager { transfer_function_editor::kUndoUnitsToKeep,
                                    transfer_function_editor::kUndoMinTransactions };
    // The name of the last settings or parameter step recorded through the processor.
    juce::String lastActionName;
    std::unordered_map<std::string, ControllerRegistration> controllers;
    juce::AudioProcessorValueTreeState* parameterState = nullptr;
    PluginSettings* pluginSettings = nullptr;
    // Sent after settings were restored; the processor's settings broadcaster.
    juce::ChangeBroadcaster* settingsBroadcaster = nullptr;
    dsp_core::LaneMixer* laneMixer = nullptr;

private:
    void commitOpenGestures();
    void announceUndoState() const;
};

// A whole-state step (preset load, curve file, initial preset). Pushed after the change has
// been applied, so its first perform does nothing.
class CompositeSnapshotCommand final : public juce::UndoableAction
{
public:
    CompositeSnapshotCommand(PluginUndoCoordinator& coordinator, PluginUndoCoordinator::CompositeSnapshot before,
                             PluginUndoCoordinator::CompositeSnapshot after, juce::String name,
                             bool skipNextPerform = true);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

    const juce::String& getName() const noexcept { return name; }

private:
    PluginUndoCoordinator* coordinator;
    PluginUndoCoordinator::CompositeSnapshot before;
    PluginUndoCoordinator::CompositeSnapshot after;
    juce::String name;
    bool skipNextPerform;
};
} // namespace plugin_undo

namespace Commands
{
// A curve preset loaded into the curve editor: the controller's states before and after and
// the preset paths that undo and redo install.
class PresetSnapshotCommand final : public juce::UndoableAction
{
public:
    PresetSnapshotCommand(transfer_function_editor::Controllers::CurveEditorController& controller,
                          transfer_function_editor::Snapshot before, transfer_function_editor::Snapshot after,
                          juce::String beforePath, juce::String afterPath,
                          std::function<void(const juce::String&)> onPresetPathApplied, bool skipNextPerform = true);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

private:
    transfer_function_editor::Controllers::CurveEditorController* controller;
    transfer_function_editor::Snapshot before;
    transfer_function_editor::Snapshot after;
    juce::String beforePath;
    juce::String afterPath;
    std::function<void(const juce::String&)> onPresetPathApplied;
    bool skipNextPerform;
};

// A plug-in setting or parameter change. Both functions set absolute values, so perform
// may run right after the change was made; an empty function does nothing.
class PluginSettingsCommand final : public juce::UndoableAction
{
public:
    PluginSettingsCommand(juce::String name, std::function<void(bool)> applyChange,
                          std::function<void(bool)> revertChange);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

    const juce::String& getName() const noexcept { return name; }

private:
    juce::String name;
    std::function<void(bool)> applyChange;
    std::function<void(bool)> revertChange;
};
} // namespace Commands
