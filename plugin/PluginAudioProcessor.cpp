/*
 * Assembles the processor, takes it apart again and applies its stored settings. The constructor
 * works in dependency order: parameters and slots first, then the managers, the controller, the
 * lane bindings and the render trigger, with the listeners near the end. The destructor cuts the
 * callbacks while the objects they use still exist. Settings go through shared steps that write
 * the field, update the mixer or latency and send a change message to the listeners.
 */
#include "plugin/PluginAudioProcessor.h"

#include "dsp/StateTreeReading.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginSettingsTree.h"

#include <cmath>

namespace
{
namespace ids = plugin_core::param_ids;

// The property names under which JUCE's parameter tree saves each parameter's id and its value in
// real units, not normalised.
const juce::Identifier kParamId("id");
const juce::Identifier kParamValue("value");
} // namespace

juce::AudioProcessor::BusesProperties PluginAudioProcessor::makeBuses()
{
    // The last argument tells whether a bus starts enabled: the sidechain is offered, but off
    // until the host turns it on.
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), true)
        .withInput("Sidechain", juce::AudioChannelSet::stereo(), false)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

PluginAudioProcessor::PluginAudioProcessor()
    : juce::AudioProcessor(makeBuses()),
      undoCoordinator(std::make_unique<plugin_undo::PluginUndoCoordinator>()),
      contentStore(std::make_unique<transfer_function_editor::ContentStore>()),
      apvts(*this, nullptr, "PARAMETERS", createParameterLayout()),
      transferFunction(std::make_unique<dsp_core::SeamlessTransferFunction>()),
      restoreGuard(std::make_shared<RestoreGuard>())
{
    // The parameter tree's 42 parameters are host parameters 0..41, the automation slots
    // 42..441.
    automationSlots = std::make_unique<AutomationSlotBank>(*this, getLaneMixer());
    automationSlots->setupAutomationSlots();
    cacheRawParameters();

    setupTransferFunctionManagers();
    authStore = std::make_unique<Service::KorvelAuthStore>();
    setupPipeline();

    // The controller borrows the undo manager and the content store by raw pointer, so both have
    // to exist by now.
    controller = std::make_unique<transfer_function_editor::Controllers::CurveEditorController>(
        getLaneMixer(), &undoCoordinator->undoManager, nullptr, nullptr, contentStore.get());
    setupUndoCoordinatorAfterController();

    // Binding comes before the trigger is available; setRenderTrigger below hands it to the slots
    // bound here.
    automationSlots->bindInitialLanes();
    automationSlots->subscribeToControllerEvents(*controller);
    wireMixerModeAndScanCallbacks();

    transferFunction->startSeamlessUpdates();
    automationSlots->setRenderTrigger(&transferFunction->getRenderTrigger());

    apvts.addParameterListener(ids::kInputGain, this);
    apvts.addParameterListener(ids::kOutputGain, this);
    // Fetched before the morph listener is added, so the pointer is set by the time a notification
    // can arrive.
    morphRawValue = apvts.getRawParameterValue(ids::kMorph);
    apvts.addParameterListener(ids::kMorph, this);

    // Set as the last step, so the guard never leads to a half-built processor.
    restoreGuard->owner = this;
}

PluginAudioProcessor::~PluginAudioProcessor()
{
    {
        // A restore step still queued on the message thread must not reach a dead processor.
        const std::lock_guard<std::mutex> lock(restoreGuard->lock);
        // Taking the lock first waits for a thread that holds it, so the owner does not vanish in
        // the middle of that thread's work.
        restoreGuard->owner = nullptr;
    }

    automationSlots->unsubscribe();
    apvts.removeParameterListener(ids::kInputGain, this);
    apvts.removeParameterListener(ids::kOutputGain, this);
    apvts.removeParameterListener(ids::kMorph, this);
    // Drops the entry while both objects are alive, whichever of them is destroyed first.
    if (undoCoordinator != nullptr && controller != nullptr)
        undoCoordinator->controllers.erase("main");
}

const juce::String PluginAudioProcessor::getName() const
{
    return "Grisan Vazododavi";
}

void PluginAudioProcessor::releaseResources() {}

void PluginAudioProcessor::attachEditorBuffers()
{
    // Counts holders so that several can share one set of buffers: the first attach creates them,
    // and with two holders the first detach only lowers the count to 1.
    if (editorBufferHolders++ > 0)
        return;
    auto capture = std::make_unique<dsp_core::audio_pipeline::InputCaptureFifo>();
    // Prepared before it is attached, so the audio side never meets an unprepared buffer.
    capture->prepare(inputCaptureChannels.load());
    inputCaptureFifo.attach(std::move(capture));
    transferFunction->attachVisualizerBuffers();
}

void PluginAudioProcessor::detachEditorBuffers()
{
    // The first test catches a detach without a matching attach and keeps the count from going
    // below zero.
    if (editorBufferHolders <= 0 || --editorBufferHolders > 0)
        return;
    transferFunction->detachVisualizerBuffers();
    inputCaptureFifo.detach(); // freed here, once the audio side has let go of it
}

bool PluginAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& mainOut = layouts.getMainOutputChannelSet();
    if (mainOut != juce::AudioChannelSet::mono() && mainOut != juce::AudioChannelSet::stereo())
        return false;
    // Input and output have to match, so mono in with stereo out is refused.
    if (layouts.getMainInputChannelSet() != mainOut)
        return false;
    if (layouts.inputBuses.size() > 1)
    {
        // Input bus 1 is the sidechain. It may be disabled, mono or stereo, independently of the
        // main bus.
        const auto& sidechain = layouts.getChannelSet(true, 1);
        if (! sidechain.isDisabled() && sidechain != juce::AudioChannelSet::mono()
            && sidechain != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
}

//==============================================================================
void PluginAudioProcessor::applyOverflowMode(OverflowMode mode)
{
    // Stored before the message is sent, so a listener that reads the settings finds the new mode.
    settings.overflowMode = mode;
    applyTableMode(getLaneMixer(), mode);
    settingsBroadcaster.sendChangeMessage();
}

void PluginAudioProcessor::resetParametersToDefaults()
{
    // The list also contains the automation slots. The tree does not know their ids, so the
    // comparison fails for them and lane values stay as they are.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (apvts.getParameter(ranged->getParameterID()) == ranged)
                ranged->setValueNotifyingHost(ranged->getDefaultValue());
}

void PluginAudioProcessor::applySettingsTree(const juce::ValueTree& settingsTree)
{
    const auto restored = plugin_core::settings_tree::read(settingsTree);
    // The fields are atomics, so each one is loaded and stored on its own instead of copying the
    // whole struct.
    settings.oversamplingIndex = restored.oversamplingIndex.load();
    settings.dcBlocking = restored.dcBlocking.load();
    settings.gainLink = restored.gainLink.load();
    settings.hysteresis = restored.hysteresis.load();
    settings.autoNormalize = restored.autoNormalize.load();
    autoLevelState.enabled = settings.autoNormalize.load();
    // Taken from the gains as they stand now; a gain changed after this call is not part of the
    // sum.
    if (settings.gainLink.load())
        recordGainLinkSum();
    updateLatencyCompensation();
    // Ends with the change message.
    applyOverflowMode(restored.overflowMode.load());
}

// Gain link and auto normalise are not reset here and keep their present values.
void PluginAudioProcessor::resetSettingsForLoad()
{
    settings.hysteresis = false;
    settingsBroadcaster.sendChangeMessage();
    applyOverflowMode(OverflowMode::Hard);
    settings.setOversamplingIndex(0);
    updateLatencyCompensation();
    settingsBroadcaster.sendChangeMessage();
    settings.dcBlocking = true;
    settingsBroadcaster.sendChangeMessage();
}

void PluginAudioProcessor::recordGainLinkSum()
{
    auto* input = apvts.getParameter(ids::kInputGain);
    auto* output = apvts.getParameter(ids::kOutputGain);
    // The sum is in normalised units: both gains at 0 give 0.5 + 0.5 = 1, and 12 with -12 gives
    // 0.667 + 0.333, again 1.
    if (input != nullptr && output != nullptr)
        gainLinkSum = input->getValue() + output->getValue();
}

// Reads a saved tree without touching the live parameter. The first child with the morph id
// decides; without one the result is 0, the parameter's own default.
double PluginAudioProcessor::morphValueFromParameterTree(const juce::ValueTree& parameters)
{
    for (const auto& child : parameters)
        if (dsp_core::state_tree::textOf(child.getProperty(kParamId)) == ids::kMorph)
        {
            // The finite test is needed because limiting alone does not catch a NaN. A stored 1.7
            // becomes 1, an infinity becomes 0.
            const auto value = static_cast<double>(child.getProperty(kParamValue, 0.0));
            return std::isfinite(value) ? juce::jlimit(0.0, 1.0, value) : 0.0;
        }
    return 0.0;
}
