#pragma once

#include "dsp/LaneMixer.h"
#include "dsp/SeamlessTransferFunction.h"
#include "dsp/audio_pipeline/AudioPipeline.h"
#include "dsp/audio_pipeline/AutoLevelState.h"
#include "dsp/audio_pipeline/InputCaptureFifo.h"
#include "dsp/audio_pipeline/RealtimeAttachment.h"
#include "plugin/AutomationSlotBank.h"
#include "plugin/GainLinkHolders.h"
#include "plugin/OverflowMode.h"
#include "plugin/PluginSettings.h"
#include "plugin/undo/PluginUndoCoordinator.h"
#include "editor_model/ContentStore.h"
#include "editor_model/controllers/CurveEditorController.h"
#include "services/community/KorvelAuthStore.h"
#include "services/preset_library/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace grs_test
{
struct ProcessorProbe;
}

namespace dsp_core::audio_pipeline
{
class AutoRestoreStage;
class AutoSquashStage;
class DCBlockingFilter;
class DryWetMixStage;
class GainStage;
class HysteresisStage;
class ModulatorSlotStage;
class OversamplingWrapper;
class SurgeStage;
} // namespace dsp_core::audio_pipeline

// The plug-in instance. The framework's VST3 wrapper builds one per effect instance on the
// message thread. It owns the parameters, the settings, the lane model with its table
// renderer and the audio path; everything here outlives the editor window, which reaches it
// through the accessors below. createEditor is defined with the module's entry points.
//
// Threads: construction, destruction, the settings and all lane editing run on the message
// thread; processBlock runs on the audio thread and takes no lock and allocates nothing;
// parameterChanged runs on whichever thread changed the parameter.
class PluginAudioProcessor : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    using MixerMode = dsp_core::LaneMixer::MixerMode;

    // The envelope input choices of a modulator slot.
    static constexpr int kEnvelopeInputOff = 0;
    static constexpr int kEnvelopeInputMain = 1;
    static constexpr int kEnvelopeInputSidechain = 2;

    PluginAudioProcessor();
    ~PluginAudioProcessor() override;

    //==============================================================================
    // The framework's audio-processor interface.
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // The one program hosts list is the plug-in as it is; hosts show a nameless one as an
    // empty preset entry, so it carries the name the preset bar shows without a preset.
    const juce::String getProgramName(int) override { return "Init"; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    //==============================================================================
    // Parameters and their routing.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // raw(base) + (raw(depth1) × modulator 1 + raw(depth2) × modulator 2) × (maximum − minimum),
    // clamped to [minimum, maximum]. A sum that is not a number falls back to raw(base).
    double computeModulatedValue(const char* baseId, const char* depth1Id, const char* depth2Id, double minimum,
                                 double maximum) const;

    // Pushes this block's parameters and settings into the stages and the lane mixer.
    // Audio thread, once per block.
    void updatePipelineParameters();

    void parameterChanged(const juce::String& parameterId, float newValue) override;

    // Sets the mixer mode, routes the morph to the scan position or blend amount as the
    // mode asks, then calls the mixer-mode callback. Message thread.
    void setMixerMode(MixerMode mode);

    // What the curve-editing controller reports after a lane was removed (the new count)
    // or duplicated (the adjusted scan position). Message thread.
    void handleLaneCountAfterRemoval(int newLaneCount);
    void handleScanPositionAfterDuplicate(double scanPosition);

    //==============================================================================
    // Settings.

    // Stores the mode, writes the table's edge mode and soft clip into the mixer (each
    // published, or recorded for an open batch) and sends a settings change message.
    void applyOverflowMode(OverflowMode mode);

    // Reads a "PluginSettings" (host state) or "pluginSettings" (preset) tree with its
    // defaults, clamps and the older "softClipping" form, then applies it: auto-level flag,
    // latency, the table's edge mode and soft clip, the gain-link sum, a change message.
    void applySettingsTree(const juce::ValueTree& settingsTree);
    // The sum of the two gains' normalised values that the gain link keeps. Recorded
    // whenever gain link turns on, so that the first input-gain move keeps the output gain.
    void recordGainLinkSum();

    //==============================================================================
    // Settings and parameter changes as undo steps. Message thread.
    void initPreset();
    void setOversamplingIndexWithUndo(int index);
    void setDCBlockingEnabledWithUndo(bool enabled);
    void setHysteresisEnabledWithUndo(bool enabled);
    void setOverflowModeWithUndo(OverflowMode mode);
    void setAutoEnabledWithUndo(bool enabled);
    void setGainLinkEnabledWithUndo(bool enabled);
    void setMixerModeWithUndo(MixerMode mode);
    void pushApvtsParamUndo(const juce::String& parameterId, float oldValue, float newValue,
                            const juce::String& name) const;

    //==============================================================================
    // Presets and curve files, each load one undo step. Message thread.
    void restorePluginPresetWithUndo(const void* data, int size, const juce::File& file, const juce::String& name);
    void restoreTransferFunctionWithUndo(const void* data, int size, const juce::File& file);
    void loadTransferFunctionFromData(const void* data, int size, const juce::String& filePath,
                                      const juce::String& name);
    void loadTransferFunctionAsPluginPreset(const juce::File& file);
    void loadTransferFunctionsAsLanes(const juce::Array<juce::File>& files);
    // Posts a copy of onTransferFunctionRestored to the message loop when it is set.
    void notifyTransferFunctionRestored() const;

    //==============================================================================
    // The lane index of every slot after a host-state restore, kind by kind (-1: unbound).
    using RestoredBindings = std::array<AutomationSlotBank::SlotLanes, AutomationSlot::kKinds.size()>;

    //==============================================================================
    // The audio path. Hands the oversampling setting to the audio path (taken up at its next
    // block) and reports the resulting latency to the host. Message thread.
    void updateLatencyCompensation();

    dsp_core::LaneMixer& getLaneMixer() noexcept { return transferFunction->getMixer(); }

    //==============================================================================
    // What only an open editor reads: the input capture, the visualiser's table copies and
    // the selected lane's samples. They exist while at least one editor holds them (each
    // editor attaches on opening and detaches on closing); while none exists, the audio
    // side skips its writes. Message thread.
    void attachEditorBuffers();
    void detachEditorBuffers();

    //==============================================================================
    // Automation slots: 400 host parameters (42..441) bound to lanes by lane id.
    void setupAutomationSlots() { automationSlots->setupAutomationSlots(); }
    static juce::String getAutomationNameForLane(int laneIndex, AutomationSlot::Kind kind)
    {
        return AutomationSlotBank::getAutomationNameForLane(laneIndex, kind);
    }
    void refreshAutomationSlotPointers() { automationSlots->refreshAutomationSlotPointers(); }
    void autoMapUnmappedLanes() { automationSlots->autoMapUnmappedLanes(); }
    AutomationSlotBank& getAutomationSlots() noexcept { return *automationSlots; }

    //==============================================================================
    // What the editor reads and calls. All of it is owned here and outlives the editor.

    // Built without an undo manager: attachments on it open no undo transactions.
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return apvts; }
    const juce::AudioProcessorValueTreeState& getValueTreeState() const noexcept { return apvts; }

    // The saved settings that are no host parameters. The editor changes them through the
    // undoable setters above; the broadcaster signals every change of them.
    PluginSettings& getSettings() noexcept { return settings; }
    const PluginSettings& getSettings() const noexcept { return settings; }
    juce::ChangeBroadcaster& getSettingsBroadcaster() noexcept { return settingsBroadcaster; }

    // The editing tool the editor opens with, saved with the host state (on any thread).
    int getEditingMode() const noexcept { return editingMode; }
    void setEditingMode(int mode) noexcept { editingMode = mode; }

    transfer_function_editor::Controllers::CurveEditorController& getController() noexcept { return *controller; }
    Service::PresetManager& getPluginPresetManager() noexcept { return *pluginPresetManager; } // ".grspreset"
    Service::PresetManager& getCurvePresetManager() noexcept { return *curvePresetManager; }   // ".tfunc"
    // Kept for the editor's sign-in; the processor itself never calls it.
    Service::KorvelAuthStore& getAuthStore() noexcept { return *authStore; }
    // A share for work that may outlive the window (a read of the keyring left running).
    std::shared_ptr<Service::KorvelAuthStore> shareAuthStore() const noexcept { return authStore; }

    plugin_undo::PluginUndoCoordinator& getUndoCoordinator() noexcept { return *undoCoordinator; }
    juce::UndoManager& getUndoManager() noexcept { return undoCoordinator->undoManager; }

    dsp_core::SeamlessTransferFunction& getTransferFunction() noexcept { return *transferFunction; }

    // The current output of modulator slot 0 or 1, overwritten by the audio thread every
    // block; any thread reads it without a lock. 0 for another slot.
    double getModulatorOutput(int slot) const noexcept
    {
        const auto* output = slot == 0 ? &modulatorOutput1 : (slot == 1 ? &modulatorOutput2 : nullptr);
        return output != nullptr ? output->load(std::memory_order_relaxed) : 0.0;
    }

    // The signal that reaches the waveshaper's input, written by the audio thread; the
    // editor's meter is its one reader. Exists only while an editor holds the editor's
    // buffers (attachEditorBuffers); nullptr otherwise.
    dsp_core::audio_pipeline::InputCaptureFifo* getInputCapture() const noexcept { return inputCaptureFifo.get(); }

    // Set by the editor while it is open, cleared when it closes. The first runs on the
    // message thread after a whole preset, curve files or the initial preset were applied
    // and after a state restore; the second with the new mode after every mixer-mode change.
    void setOnTransferFunctionRestored(std::function<void()> callback)
    {
        onTransferFunctionRestored = std::move(callback);
    }
    void setOnMixerModeChanged(std::function<void(MixerMode)> callback) { onMixerModeChanged = std::move(callback); }

    // The preset or curve file last applied or saved; not saved with the state.
    const juce::String& getPresetPath() const noexcept { return presetPath; }
    void setPresetPath(const juce::String& path) { presetPath = path; }

private:
    friend struct grs_test::ProcessorProbe; // the audio path's internals, for tests

    //==============================================================================
    // Members, in construction order.

    std::unique_ptr<plugin_undo::PluginUndoCoordinator> undoCoordinator;
    std::unique_ptr<transfer_function_editor::ContentStore> contentStore;
    juce::AudioProcessorValueTreeState apvts;
    PluginSettings settings;
    juce::ChangeBroadcaster settingsBroadcaster;
    std::unique_ptr<dsp_core::SeamlessTransferFunction> transferFunction;

    std::unique_ptr<Service::PresetManager> curvePresetManager;  // ".tfunc" curves
    std::unique_ptr<Service::PresetManager> pluginPresetManager; // ".grspreset" whole presets

    std::shared_ptr<Service::KorvelAuthStore> authStore;

    // The slots themselves are owned by the audio-processor base; the bank holds the four
    // arrays of non-owning pointers and the bindings.
    std::unique_ptr<AutomationSlotBank> automationSlots;

    std::unique_ptr<transfer_function_editor::Controllers::CurveEditorController> controller;

    std::function<void()> onTransferFunctionRestored;
    std::function<void(MixerMode)> onMixerModeChanged;
    // The editing tool the editor opens with (Harmonic). A host saves and restores it on any thread.
    std::atomic<int> editingMode { 1 };

    dsp_core::audio_pipeline::AudioPipeline pipeline;
    dsp_core::audio_pipeline::DryWetMixStage* dryWetStage = nullptr;
    dsp_core::audio_pipeline::OversamplingWrapper* oversamplingStage = nullptr;
    dsp_core::audio_pipeline::GainStage* inputGainStage = nullptr;
    dsp_core::audio_pipeline::GainStage* outputGainStage = nullptr;
    dsp_core::audio_pipeline::DCBlockingFilter* dcBlockStage = nullptr;
    dsp_core::audio_pipeline::HysteresisStage* hysteresisStage = nullptr;
    dsp_core::audio_pipeline::SurgeStage* surgeStage = nullptr;
    dsp_core::audio_pipeline::AutoLevelState autoLevelState;
    dsp_core::audio_pipeline::AutoSquashStage* autoSquashStage = nullptr;
    dsp_core::audio_pipeline::AutoRestoreStage* autoRestoreStage = nullptr;
    // Written by the modulator stages on the audio thread, read by the editor on its own.
    std::atomic<double> modulatorOutput1 { 0.0 };
    std::atomic<double> modulatorOutput2 { 0.0 };
    dsp_core::audio_pipeline::ModulatorSlotStage* modulatorStage1 = nullptr;
    dsp_core::audio_pipeline::ModulatorSlotStage* modulatorStage2 = nullptr;

    // Gain link. parameterChanged runs on whichever thread changed a gain, on two at once
    // when the host automates one while the editor drags the other.
    std::atomic<float> gainLinkSum { 0.0f };         // normalised input + output kept by the link
    std::atomic<bool> gainLinkEchoPending { false }; // the next output change echoes the link's own
    GainLinkHolders gainLinkHolders;                 // threads whose gain writes are not linked

    std::atomic<float>* morphRawValue = nullptr;
    double lastPublishedMorph = -1.0;

    double hostBpm = 120.0;
    double hostPpqPosition = 0.0;
    bool hostIsPlaying = false;

    juce::AudioBuffer<double> conversionBuffer;
    juce::AudioBuffer<double> sidechainBuffer { 2, 0 };
    std::array<int, 2> envelopeInputSelection { kEnvelopeInputOff, kEnvelopeInputOff };
    juce::AudioBuffer<double> dryBuffer;
    bool crossfadeFromDryPending = true;
    dsp_core::audio_pipeline::RealtimeAttachment<dsp_core::audio_pipeline::InputCaptureFifo> inputCaptureFifo;
    std::atomic<int> inputCaptureChannels { 0 }; // the prepared channel count, for a ring built later
    int editorBufferHolders = 0;                 // message thread

    juce::String presetPath;

    // The tree's raw values, looked up once.
    struct RawParameters
    {
        std::atomic<float>* inputGain = nullptr;
        std::atomic<float>* outputGain = nullptr;
        std::atomic<float>* dryWetMix = nullptr;
        std::atomic<float>* morph = nullptr;
        std::atomic<float>* hysteresisWidth = nullptr;
        std::atomic<float>* surgeDuration = nullptr;

        struct Depths
        {
            std::atomic<float>* morph = nullptr;
            std::atomic<float>* surgeDuration = nullptr;
            std::atomic<float>* coercivity = nullptr;
            std::atomic<float>* inputGain = nullptr;
            std::atomic<float>* outputGain = nullptr;
            std::atomic<float>* dryWetMix = nullptr;
        };
        std::array<Depths, 2> depth;

        struct Slot
        {
            std::atomic<float>* type = nullptr;
            std::atomic<float>* envGain = nullptr;
            std::atomic<float>* envAttack = nullptr;
            std::atomic<float>* envRelease = nullptr;
            std::atomic<float>* envInput = nullptr;
            std::atomic<float>* envHpfHz = nullptr;
            std::atomic<float>* lfoShape = nullptr;
            std::atomic<float>* lfoRate = nullptr;
            std::atomic<float>* lfoUnits = nullptr;
            std::atomic<float>* lfoDiv = nullptr;
            std::atomic<float>* lfoFlavor = nullptr;
            std::atomic<float>* lfoPhase = nullptr;
        };
        std::array<Slot, 2> slot;
    };

    // Guards the message-thread step of a state restore against the processor going away
    // first: the step runs only while `owner` is set, and the destructor clears it.
    struct RestoreGuard
    {
        std::mutex lock;
        PluginAudioProcessor* owner = nullptr;
    };

    static BusesProperties makeBuses();
    void setupPipeline();
    void setupUndoCoordinatorAfterController();
    void setupTransferFunctionManagers();
    // The mixer-mode getter and setter and the lane-count and scan-position callbacks of
    // the curve-editing controller.
    void wireMixerModeAndScanCallbacks();
    void cacheRawParameters();
    double modulated(const std::atomic<float>* base, const std::atomic<float>* depth1, const std::atomic<float>* depth2,
                     double minimum, double maximum) const noexcept;
    static double withModulation(double unmodulated, double offset, double minimum, double maximum) noexcept;
    void updateModulatorSlot(int slotIndex);
    void publishModulationValue(int slotIndex, double output);

    // The one writer of the mixer's morph: the value into the scan position (Scan) or the
    // blend amount (others). Every caller hands it the modulated morph (modulatedMorph).
    void routeMorph(double morph);
    // Routes the morph in force now: the parameter plus the modulation of the last block.
    void applyMorphValueForCurrentMode();
    double modulatedMorph() const noexcept;
    // Hands a morph value to the controller for display. Only atomics are touched, so the
    // audio thread may call it; the controller picks it up on the message thread.
    void publishMorphToController(double morph) noexcept;
    // The "morph" value held by a parameter tree, clamped to [0, 1]; 0 without one.
    static double morphValueFromParameterTree(const juce::ValueTree& parameters);

    // Every parameter of the tree to its default, notifying the host.
    void resetParametersToDefaults();
    // What every load that replaces the whole sound resets: hysteresis off, overflow Hard,
    // oversampling 1x with the latency updated, DC blocking on, each with a change message.
    // Gain link and auto normalise stay.
    void resetSettingsForLoad();

    // The shared 64-bit block path; processes the buffer in place.
    void applyWaveshaping(juce::AudioBuffer<double>& buffer);

    void updateTransport();
    template <typename Sample>
    void routeSidechain(const juce::AudioBuffer<Sample>& hostBuffer, int start, int numSamples);
    int mainInputChannelCount() const;

    // A restore from a thread other than the message thread hands its lane and mapping
    // trees to a posted step. Until that step has run, a save writes these trees (with the
    // restored editing mode) instead of the lanes and bindings still in force. Only the
    // newest restore's step applies: an older one finds a newer generation and does nothing.
    // Guarded by pendingRestoreLock, which the audio thread never takes.
    struct PendingHostRestore
    {
        juce::ValueTree laneTree;
        juce::ValueTree mappings;
        int editingMode = 1;
        juce::uint64 generation = 0;
        bool active = false;
        std::optional<RestoredBindings> bindings; // for a "LaneMixer" tree
    };
    std::mutex pendingRestoreLock;
    PendingHostRestore pendingRestore;
    juce::uint64 restoreGeneration = 0;

    // The message-thread part of a restore: lanes, morph resynthesis, table, curve-preset
    // path, slot bindings, callbacks.
    void applyRestoredLanesAndMappings(const juce::ValueTree& laneTree, bool isLaneMixerTree,
                                       const juce::ValueTree& mappings, int restoredEditingMode);
    // The posted form: runs only while `generation` is still the pending restore.
    void applyPendingHostRestore(juce::uint64 generation);
    // Opens every slot's restore window at the value the restore gives it (for a "LaneMixer"
    // tree, predicted from the trees by the rules of the step) and returns those bindings.
    std::optional<RestoredBindings> openRestoreWindows(const juce::ValueTree& laneTree,
                                                       const juce::ValueTree& mappings);
    // Closes every open window; returns the slots whose value now differs from what the
    // host read from the window.
    std::vector<AutomationSlot*> closeRestoreWindows();
    // Writes the slots' values into the lanes of a pending lane tree they will be bound to.
    void writeSlotValuesInto(juce::ValueTree& laneTree, const RestoredBindings& bindings) const;
    // Posts the host notification that parameter names changed; dropped if the processor
    // is gone by then.
    void postParameterInfoChanged();
    // Binds the slots a saved "AutomationMappings" tree names to the lanes with those ids;
    // entries out of range or for lanes that do not exist are skipped. The caller tells the
    // host when slot names changed.
    void restoreAutomationMappings(const juce::ValueTree& mappings);
    // The names of all 400 slots, kind by kind.
    juce::StringArray slotNames() const;

    // One curve file read for a load as lanes: its table, full path and name.
    struct LoadedCurve
    {
        std::vector<double> table;
        juce::String path;
        juce::String name;
    };

    // What the one-lane and the many-lane curve loads share: the curves replace every lane
    // (Scan mode, parameters and sound settings reset, editing mode Preset) as one undo step.
    // currentPath becomes the current preset of both managers; empty for none.
    void replaceSoundWithCurves(const std::vector<LoadedCurve>& curves, bool nameLanesAfterFiles,
                                const juce::String& stepName, const juce::String& beforeName,
                                const juce::String& currentPath, const juce::String& artist,
                                const juce::String& description);

    // The message-loop half of restoreTransferFunctionWithUndo: a curve already read puts
    // into lane 0 as one undo step.
    void applyCurvePreset(const std::vector<double>& table, const juce::String& name, const juce::String& filePath,
                          const juce::String& previousPresetPath);

    // What the apply and revert functions of a settings step run: each sets one absolute
    // value, so running it again changes nothing, and ends with a settings change message.
    void setOversamplingIndexNow(int index);
    void setDCBlockingNow(bool enabled);
    void setHysteresisNow(bool enabled);
    void setAutoNormalizeNow(bool enabled);
    void setGainLinkNow(bool enabled);
    // The mixer mode, then the amplitudes of the lanes that exist, in one published change.
    void setMixerModeAndAmplitudes(MixerMode mode, const std::vector<double>& amplitudes);
    std::vector<double> currentLaneAmplitudes();

    // Applies a setting now and records it as one step whose perform applies it again.
    void changeSettingWithUndo(const juce::String& name, std::function<void()> applyChange,
                               std::function<void()> revertChange);
    // Begins a new transaction with the name and performs one settings command in it.
    void performSettingsStep(const juce::String& name, std::function<void()> applyChange,
                             std::function<void()> revertChange) const;
    // The controller's part of the initial preset: lanes, grid, brush, curve-preset path,
    // tool and selection, recorded as one controller step of the open transaction.
    void initialiseControllerForPreset();

    RawParameters raw;
    // What the modulators added to the morph in the last block, so that routing off the
    // audio thread (automation, mode changes, restores) uses the same modulated morph.
    std::atomic<double> morphModulation { 0.0 };
    juce::AudioBuffer<double> sidechainView; // the routed part of sidechainBuffer
    int preparedBlockSize = 0;               // 0 until the first preparation
    std::shared_ptr<RestoreGuard> restoreGuard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginAudioProcessor)
};
