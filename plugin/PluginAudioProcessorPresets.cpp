#include "plugin/PluginAudioProcessor.h"

#include "plugin/presets/PluginPresetSerializer.h"
#include "plugin/presets/ReattachOrphanedApvtsAdapters.h"
#include "dsp/StateTreeReading.h"
#include "services/common/ValueTreeStreamReader.h"
#include "services/preset_library/ArtistSettingsService.h"
#include "services/common/LibraryFolders.h"
#include "services/preset_library/PresetFileReader.h"
#include "services/preset_library/PresetSerializationService.h"

#include <cmath>
#include <optional>

namespace
{
constexpr int kTableSize = dsp_core::LaneMixer::kCurveSize;
constexpr int kHarmonicEditingMode = 1;
constexpr int kPresetEditingMode = 4;

const juce::Identifier kCurveRootType("Preset");
const juce::Identifier kFormatVersion("formatVersion");
const juce::Identifier kPresetName("presetName");
const juce::Identifier kParamValue("value");
const juce::Identifier kParamId("id");

// A copy of a preset's parameter tree without the entries whose value is not a finite
// number: those parameters keep their defaults instead of carrying NaN into the audio path.
// Also without those whose id is a NaN or infinite number: it names no parameter, and the
// framework's conversion of it to text is undefined.
juce::ValueTree withFiniteValuesOnly(const juce::ValueTree& parameters)
{
    auto copy = parameters.createCopy();
    for (int i = copy.getNumChildren(); --i >= 0;)
    {
        const auto child = copy.getChild(i);
        const auto value = child.getProperty(kParamValue);
        const auto* id = child.getPropertyPointer(kParamId);
        if ((! value.isVoid() && ! std::isfinite(static_cast<double>(value)))
            || (id != nullptr && dsp_core::state_tree::textOf(*id).isEmpty()))
            copy.removeChild(i, nullptr);
    }
    return copy;
}

// Runs edit with the mixer's changes published once at the end, or inside the batch that
// is already open (guards do not nest).
template <typename Edit>
void inOneBatch(dsp_core::LaneMixer& mixer, Edit&& edit)
{
    std::optional<dsp_core::LaneMixerBatchUpdateGuard> batch;
    if (! mixer.isBatching())
        batch.emplace(mixer);
    edit();
}
} // namespace

void PluginAudioProcessor::setupUndoCoordinatorAfterController()
{
    auto& coordinator = *undoCoordinator;
    coordinator.controllers["main"] = { controller.get(), contentStore.get() };
    coordinator.parameterState = &apvts;
    coordinator.pluginSettings = &settings;
    coordinator.settingsBroadcaster = &settingsBroadcaster;
    coordinator.laneMixer = &getLaneMixer();

    coordinator.onCompositeRestored = [this](const juce::String& restoredPresetPath) {
        presetPath = restoredPresetPath;
        // The restored settings: oversampling reaches the audio path, the auto-level stages
        // follow auto normalise, and a gain link that is on keeps the restored gains' sum.
        updateLatencyCompensation();
        autoLevelState.enabled = settings.autoNormalize.load();
        if (settings.gainLink.load())
            recordGainLinkSum();
        applyMorphValueForCurrentMode();
        if (onMixerModeChanged)
            onMixerModeChanged(getLaneMixer().getMixerMode());
        transferFunction->renderLUTImmediate();
        if (onTransferFunctionRestored)
            onTransferFunctionRestored();
    };

    // Whole presets. Saving over the current preset keeps its description and tags.
    auto getState = [this](juce::MemoryBlock& block) {
        juce::String description, tags;
        juce::MemoryBlock current;
        if (juce::File::isAbsolutePath(presetPath)
            && Service::PresetFileReader::readWhole(juce::File(presetPath), current))
        {
            const auto metadata = Presets::PluginPresetSerializer::extractMetadata(current.getData(),
                                                                                   static_cast<int>(current.getSize()));
            description = metadata.description;
            tags = metadata.tags;
        }
        auto written = Presets::PluginPresetSerializer::serialize(
            getLaneMixer(), apvts, settings, Service::ArtistSettingsService::getArtistName(), description, tags);
        if (written.success)
            block = std::move(written.data);
    };
    auto setState = [this](const void* data, int size, const juce::File& file) {
        restorePluginPresetWithUndo(data, size, file, {});
    };

    pluginPresetManager = std::make_unique<Service::PresetManager>(
        std::move(getState), std::move(setState), [this] { return presetPath; },
        [this](const juce::String& path) { presetPath = path; }, "grspreset",
        Service::LibraryFolders::getFactoryPresetFolder(Service::PresetType::WholePreset),
        Service::LibraryFolders::getUserPresetFolder(Service::PresetType::WholePreset));

    pluginPresetManager->loadMetadata = [](const void* data, int size) {
        const auto metadata = Presets::PluginPresetSerializer::extractMetadata(data, size);
        return Service::PresetManager::LoadMetadata { metadata.artist, metadata.description };
    };
}

void PluginAudioProcessor::setupTransferFunctionManagers()
{
    // Saving writes the mix of the current lanes as one curve.
    auto getState = [this](juce::MemoryBlock& block) {
        block.reset();
        std::vector<double> table(static_cast<size_t>(kTableSize));
        getLaneMixer().computeMix(table.data(), kTableSize);
        auto written = Service::PresetSerializationService::serializeV5(
            table, kTableSize, Service::ArtistSettingsService::getArtistName());
        if (written.success)
            block = std::move(written.data);
    };
    auto setState = [this](const void* data, int size, const juce::File& file) {
        restoreTransferFunctionWithUndo(data, size, file);
    };
    auto getCurrentPath = [this] {
        return controller != nullptr ? controller->getCurrentPresetPath() : juce::String();
    };
    auto setCurrentPath = [this](const juce::String& path) {
        if (controller != nullptr)
            controller->setCurrentPresetPath(path);
    };

    curvePresetManager = std::make_unique<Service::PresetManager>(
        std::move(getState), std::move(setState), std::move(getCurrentPath), std::move(setCurrentPath), "tfunc",
        Service::LibraryFolders::getFactoryPresetFolder(Service::PresetType::Curve),
        Service::LibraryFolders::getUserPresetFolder(Service::PresetType::Curve));
}

//==============================================================================
void PluginAudioProcessor::restorePluginPresetWithUndo(const void* data, int size, const juce::File& file,
                                                       const juce::String& name)
{
    const auto preset = Presets::PluginPresetSerializer::deserialize(data, size);
    if (! preset.success)
        return;

    auto& coordinator = *undoCoordinator;
    auto before = coordinator.captureCompositeSnapshot();
    before.actionName = "Before Plugin Preset Load";
    before.presetPath = presetPath;

    auto& mixer = getLaneMixer();
    mixer.fromValueTree(preset.laneMixerState);

    // Amplitude slots start afresh on the new lanes; the other kinds follow their lane ids.
    for (auto* slot : automationSlots->slotsOf(AutomationSlot::Kind::Amplitude))
        if (slot != nullptr && slot->isBound())
            slot->unbind();
    refreshAutomationSlotPointers();

    {
        // The gains come from the preset as they are: the gain link must not move one
        // while the other is being set.
        const GainLinkHolders::ScopedHold gainLinkHeld(gainLinkHolders);
        resetParametersToDefaults();
        apvts.state.copyPropertiesAndChildrenFrom(withFiniteValuesOnly(preset.parameters), nullptr);
        plugin_undo::reattachOrphanedApvtsAdapters(*this, apvts);
    }

    // Ends with the settings change message; records the gain-link sum of the new gains.
    applySettingsTree(preset.pluginSettings);

    mixer.resynthesizeMorphableLanes(morphValueFromParameterTree(preset.parameters));
    // The morph is routed before the render: the mixer's blend amount is the one the file
    // stored, and no block may play a table made for it instead of the morph.
    applyMorphValueForCurrentMode();
    transferFunction->renderLUTImmediate();

    const auto filePath = file.getFullPathName();
    presetPath = filePath;
    if (controller != nullptr)
        controller->selectLane(-1);

    const auto presetName = name.isNotEmpty() ? name : file.getFileNameWithoutExtension();
    const auto stepName = "Load Plugin Preset: " + presetName;
    auto after = coordinator.captureCompositeSnapshot();
    after.actionName = stepName;
    after.presetPath = filePath;

    if (before != after)
    {
        coordinator.undoManager.beginNewTransaction(stepName);
        coordinator.undoManager.perform(new plugin_undo::CompositeSnapshotCommand(coordinator, std::move(before),
                                                                                  std::move(after), stepName, true));
    }

    if (onMixerModeChanged)
        onMixerModeChanged(mixer.getMixerMode());
    if (onTransferFunctionRestored)
        onTransferFunctionRestored();
}

void PluginAudioProcessor::restoreTransferFunctionWithUndo(const void* data, int size, const juce::File& file)
{
    // The file is read here, before anything is posted: a file that holds no readable curve
    // changes nothing and records no step.
    if (data == nullptr || size <= 0)
        return;
    const auto root = Service::ValueTreeStreamReader::readFromData(data, static_cast<size_t>(size));
    if (! root.hasType(kCurveRootType) || ! root.hasProperty(kFormatVersion))
        return;
    auto curve = Service::PresetSerializationService::deserializeV3FromTree(root, kTableSize);
    if (! curve.success)
        return;

    const auto filePath = file.getFullPathName();
    auto name = dsp_core::state_tree::textOf(root.getProperty(kPresetName));
    if (name.isEmpty())
        name = filePath.isNotEmpty() ? file.getFileNameWithoutExtension() : juce::String("Preset");

    // Posted also on the message thread; the step holds its own table, so the caller's
    // bytes may go as soon as this returns.
    std::weak_ptr<RestoreGuard> weakGuard = restoreGuard;
    juce::MessageManager::callAsync(
        [weakGuard, table = std::move(curve.table), name, filePath, previousPresetPath = presetPath] {
        if (auto guard = weakGuard.lock())
        {
            const std::lock_guard<std::mutex> lock(guard->lock);
            if (guard->owner != nullptr)
                guard->owner->applyCurvePreset(table, name, filePath, previousPresetPath);
        }
    });
}

void PluginAudioProcessor::applyCurvePreset(const std::vector<double>& table, const juce::String& name,
                                            const juce::String& filePath, const juce::String& previousPresetPath)
{
    if (controller == nullptr)
        return;

    auto before = controller->captureSnapshot();
    before.actionName = "Before Preset Load";

    auto& mixer = getLaneMixer();
    inOneBatch(mixer, [&] {
        mixer.setLaneCurveData(0, table);
        // Marked as a loaded curve, so that neither a snapshot nor the saved state rebuilds
        // lane 0 from the harmonic, anchors or equation it had before.
        mixer.setLaneContentType(0, dsp_core::LaneContentType::CurvePreset);
        mixer.setLanePresetSourcePath(0, filePath);
        mixer.setLaneAmplitude(0, 1.0);
        for (int lane = 1; lane < mixer.getNumLanes(); ++lane)
            mixer.setLaneAmplitude(lane, 0.0);
    });
    notifyTransferFunctionRestored();

    controller->selectLane(-1);
    auto after = controller->captureSnapshot();
    for (auto& lane : after.lanes)
        lane.oddSymmetryEnabled = false;
    after.actionName = "Load Preset: " + name;
    controller->restoreSnapshot(after, plugin_core::ApplyReason::Load);

    auto& undoManager = undoCoordinator->undoManager;
    undoManager.beginNewTransaction(after.actionName);
    undoManager.perform(new Commands::PresetSnapshotCommand(
        *controller, std::move(before), std::move(after), previousPresetPath, filePath,
        [this](const juce::String& path) {
        presetPath = path;
        if (editingMode != kPresetEditingMode)
            editingMode = kHarmonicEditingMode;
        if (onTransferFunctionRestored)
            onTransferFunctionRestored();
        },
        true));
}

//==============================================================================
void PluginAudioProcessor::loadTransferFunctionFromData(const void* data, int size, const juce::String& filePath,
                                                        const juce::String& name)
{
    if (data == nullptr || size <= 0)
        return;
    auto curve = Service::PresetSerializationService::deserializeV3(data, size, kTableSize);
    if (! curve.success)
        return;

    const auto metadata = Service::PresetSerializationService::extractMetadata(data, size);
    std::vector<LoadedCurve> curves;
    curves.push_back({ std::move(curve.table), filePath, name });
    replaceSoundWithCurves(curves, false, "Load Transfer Function: " + name, "Before Load Transfer Function", filePath,
                           metadata.artist, metadata.description);
}

void PluginAudioProcessor::loadTransferFunctionAsPluginPreset(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! Service::PresetFileReader::readWhole(file, bytes))
        return;
    loadTransferFunctionFromData(bytes.getData(), static_cast<int>(bytes.getSize()), file.getFullPathName(),
                                 file.getFileNameWithoutExtension());
}

void PluginAudioProcessor::loadTransferFunctionsAsLanes(const juce::Array<juce::File>& files)
{
    const int count = juce::jmin(files.size(), dsp_core::LaneMixer::kMaxLanes);
    if (count <= 0)
        return;

    // Every file must read, or nothing changes.
    std::vector<LoadedCurve> curves;
    curves.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const auto& file = files.getReference(i);
        juce::MemoryBlock bytes;
        if (! Service::PresetFileReader::readWhole(file, bytes) || bytes.isEmpty())
            return;
        auto curve = Service::PresetSerializationService::deserializeV3(bytes.getData(),
                                                                        static_cast<int>(bytes.getSize()), kTableSize);
        if (! curve.success)
            return;
        curves.push_back({ std::move(curve.table), file.getFullPathName(), file.getFileNameWithoutExtension() });
    }

    const auto stepName = "Load " + juce::String(count) + " Transfer Functions";
    replaceSoundWithCurves(curves, true, stepName, "Before " + stepName, {}, {}, {});
}

void PluginAudioProcessor::replaceSoundWithCurves(const std::vector<LoadedCurve>& curves, bool nameLanesAfterFiles,
                                                  const juce::String& stepName, const juce::String& beforeName,
                                                  const juce::String& currentPath, const juce::String& artist,
                                                  const juce::String& description)
{
    auto& coordinator = *undoCoordinator;
    coordinator.undoManager.beginNewTransaction(stepName);

    auto before = coordinator.captureCompositeSnapshot();
    before.actionName = beforeName;
    before.presetPath = presetPath;

    auto& mixer = getLaneMixer();
    const int wanted = static_cast<int>(curves.size());
    inOneBatch(mixer, [&] {
        mixer.initializeDefaults();
        mixer.incrementVersionIfNotBatching();
        while (mixer.getNumLanes() > 1)
            mixer.removeLane(mixer.getNumLanes() - 1);
        while (mixer.getNumLanes() < wanted)
            if (mixer.addLane() < 0)
                break;

        const int filled = juce::jmin(wanted, mixer.getNumLanes());
        for (int lane = 0; lane < filled; ++lane)
        {
            const auto& curve = curves[static_cast<size_t>(lane)];
            mixer.setLaneCurveData(lane, curve.table);
            mixer.setLaneContentType(lane, dsp_core::LaneContentType::CurvePreset);
            mixer.setLanePresetSourcePath(lane, curve.path);
            if (nameLanesAfterFiles)
                mixer.setLaneCustomName(lane, curve.name);
            mixer.setLaneAmplitude(lane, 1.0);
        }
    });
    setMixerMode(MixerMode::Scan);

    if (controller != nullptr)
    {
        controller->selectLane(-1);
        controller->setCurrentPresetPath(currentPath);
        auto applied = controller->captureSnapshot();
        applied.actionName = stepName;
        controller->restoreSnapshot(applied, plugin_core::ApplyReason::Load);
    }

    {
        // Both gains go to their defaults; the gain link must not move one after the other.
        const GainLinkHolders::ScopedHold gainLinkHeld(gainLinkHolders);
        resetParametersToDefaults();
    }
    // A gain link that stays on keeps the sum of the reset gains, not of the old ones.
    if (settings.gainLink.load())
        recordGainLinkSum();
    resetSettingsForLoad();

    presetPath = currentPath;
    if (pluginPresetManager != nullptr)
    {
        pluginPresetManager->currentArtist = artist;
        pluginPresetManager->currentDescription = description;
    }
    editingMode = kPresetEditingMode;

    auto after = coordinator.captureCompositeSnapshot();
    after.actionName = stepName;
    after.presetPath = currentPath;
    if (before != after)
        coordinator.undoManager.perform(new plugin_undo::CompositeSnapshotCommand(coordinator, std::move(before),
                                                                                  std::move(after), stepName, true));

    if (onTransferFunctionRestored)
        onTransferFunctionRestored();
}

void PluginAudioProcessor::notifyTransferFunctionRestored() const
{
    if (! onTransferFunctionRestored)
        return;

    // The callback is looked up when the message loop runs the call, not copied now: an
    // editor that closed meanwhile has cleared it, and a processor that went away is skipped.
    std::weak_ptr<RestoreGuard> weakGuard = restoreGuard;
    juce::MessageManager::callAsync([weakGuard] {
        std::function<void()> callback;
        if (auto guard = weakGuard.lock())
        {
            const std::lock_guard<std::mutex> lock(guard->lock);
            if (guard->owner != nullptr)
                callback = guard->owner->onTransferFunctionRestored;
        }
        if (callback)
            callback();
    });
}
