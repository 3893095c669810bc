/*
 * Checks what a processor reports and contains right after construction, how overflow modes reach
 * the mixer, and what opening and closing an editor adds and removes. Each test builds its own
 * processor, and ProcessorProbe reads the internal state that the checks need. Settings changes
 * reach listeners as posted messages, so tests that depend on them run the message loop before
 * they check. The last test takes an instance through a host's scan without an editor and compares
 * a file on disk before and after.
 */
#include "plugin/PluginAudioProcessor.h"

#include "dsp/audio_pipeline/HysteresisStage.h"
#include "dsp/audio_pipeline/OversamplingWrapper.h"

#include "support/MessagePump.h"
#include "support/ProcessorProbe.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using grs_test::ProcessorProbe;

namespace
{
using Set = juce::AudioChannelSet;

// Bus order matters: the main input goes first and the sidechain second. A disabled sidechain is
// still a bus in the layout, whereas withSidechainBus set to false leaves a single input bus, and
// hosts may offer either form.
juce::AudioProcessor::BusesLayout layoutOf(Set in, Set sidechain, Set out, bool withSidechainBus = true)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    if (withSidechainBus)
        layout.inputBuses.add(sidechain);
    layout.outputBuses.add(out);
    return layout;
}

// A broadcaster merges changes that arrive before its message is delivered, so the count can be
// lower than the number of changes. Tests can rely on it being above zero, not on an exact figure.
struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
} // namespace

TEST(ProcessorCore, AnswersTheFixedQuestions)
{
    PluginAudioProcessor p;
    EXPECT_EQ(p.getName(), "Grisan Vazododavi");
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "Init");
    p.changeProgramName(0, "Other"); // the one program keeps its name
    p.setCurrentProgram(0);
    EXPECT_EQ(p.getProgramName(0), "Init");
    EXPECT_EQ(p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(p.supportsDoublePrecisionProcessing());
    EXPECT_TRUE(p.hasEditor());
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
}

TEST(ProcessorCore, DeclaresThreeStereoBusesWithTheSidechainOff)
{
    PluginAudioProcessor p;
    ASSERT_EQ(p.getBusCount(true), 2);
    ASSERT_EQ(p.getBusCount(false), 1);
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p.getBus(true, 1)->getName(), "Sidechain");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_TRUE(p.getBus(true, 0)->isEnabled());
    EXPECT_FALSE(p.getBus(true, 1)->isEnabled());
    // The default layout is asked for because the bus is off, and a disabled bus has no channels
    // in its current layout.
    EXPECT_EQ(p.getBus(true, 1)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ(p.getBus(false, 0)->getCurrentLayout(), Set::stereo());
}

TEST(ProcessorCore, AcceptsOnlyMatchingMonoOrStereoMainBusesWithAnOptionalSmallSidechain)
{
    PluginAudioProcessor p;
    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    // The main input and output must match and be mono or stereo, and the sidechain may be absent,
    // disabled, mono or stereo. The 5.1 case has matching buses, so it is refused for its size
    // alone, and the quad case has a valid main pair, so only its sidechain can be the cause.
    const Case cases[] {
        { "mono", layoutOf(Set::mono(), Set::disabled(), Set::mono()), true },
        { "stereo", layoutOf(Set::stereo(), Set::disabled(), Set::stereo()), true },
        { "stereo, mono sidechain", layoutOf(Set::stereo(), Set::mono(), Set::stereo()), true },
        { "stereo, stereo sidechain", layoutOf(Set::stereo(), Set::stereo(), Set::stereo()), true },
        { "stereo, no second bus", layoutOf(Set::stereo(), {}, Set::stereo(), false), true },
        { "mono in, stereo out", layoutOf(Set::mono(), Set::disabled(), Set::stereo()), false },
        { "5.1 out", layoutOf(Set::create5point1(), Set::disabled(), Set::create5point1()), false },
        { "disabled out", layoutOf(Set::disabled(), Set::disabled(), Set::disabled()), false },
        { "quad sidechain", layoutOf(Set::stereo(), Set::quadraphonic(), Set::stereo()), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.isBusesLayoutSupported(c.layout), c.accepted) << c.what;
}

TEST(ProcessorCore, StartsWithTheDefaultSettingsAndEditingMode)
{
    PluginAudioProcessor p;
    EXPECT_EQ(p.getEditingMode(), 1);
    EXPECT_EQ(p.getSettings().oversamplingIndex.load(), 0);
    EXPECT_TRUE(p.getSettings().dcBlocking.load());
    EXPECT_EQ(p.getSettings().overflowMode.load(), OverflowMode::Hard);
    EXPECT_FALSE(p.getSettings().gainLink.load());
    EXPECT_FALSE(p.getSettings().hysteresis.load());
    EXPECT_FALSE(p.getSettings().autoNormalize.load());
    EXPECT_FALSE(ProcessorProbe::autoLevelState(p).enabled);
    // A morph lies between 0 and 1, so -1 equals none of them and the first real value always
    // counts as new.
    EXPECT_EQ(ProcessorProbe::lastPublishedMorph(p), -1.0);
    EXPECT_EQ(ProcessorProbe::hostBpm(p), 120.0);
    EXPECT_TRUE(ProcessorProbe::crossfadeFromDryPending(p));
    EXPECT_EQ(p.getLaneMixer().getNumLanes(), dsp_core::LaneMixer::kNumDefaultLanes);
    // The total is 442. Adding or removing a parameter changes the first figure, and the 400 slots
    // must stay behind the tree's parameters.
    EXPECT_EQ(p.getParameters().size(), 42 + 400); // the tree, then the automation slots
    EXPECT_NE(ProcessorProbe::morphRawValue(p), nullptr);
}

TEST(ProcessorCore, BuildsTheWholeChainOnce)
{
    PluginAudioProcessor p;
    // The outer pipeline holds only the oversampling stage. All other stages sit inside it, so
    // they run at the raised rate when a factor is set.
    ASSERT_EQ(ProcessorProbe::pipeline(p).getNumStages(), 1);
    EXPECT_EQ(ProcessorProbe::pipeline(p).getStage(0), ProcessorProbe::oversamplingStage(p));
    using Probe = ProcessorProbe;
    // The stages have different types, and the casts to a plain pointer let one list hold them
    // all.
    for (const void* stage : { (const void*) Probe::dryWetStage(p), (const void*) Probe::inputGainStage(p),
                               (const void*) Probe::outputGainStage(p), (const void*) Probe::dcBlockStage(p),
                               (const void*) Probe::hysteresisStage(p), (const void*) Probe::surgeStage(p),
                               (const void*) Probe::autoSquashStage(p), (const void*) Probe::autoRestoreStage(p),
                               (const void*) Probe::modulatorStage1(p), (const void*) Probe::modulatorStage2(p) })
        EXPECT_NE(stage, nullptr);
    EXPECT_EQ(ProcessorProbe::oversamplingStage(p)->getFactorIndex(), 0);
    // The name spells out the nesting and the order, so moving a stage fails here. The dry/wet mix
    // wraps the inner pipeline, the first Gain comes before both modulator slots, and the second
    // comes after the DC filter with AutoRestore behind it. The leading 1x belongs to factor index
    // 0.
    EXPECT_EQ(ProcessorProbe::pipeline(p).getName(),
              "Pipeline[1x(DryWetMix(Pipeline[Gain -> ModulatorSlot -> ModulatorSlot -> AutoSquash -> AudioInputWriter"
              " -> Surge -> Hysteresis -> DCBlockingFilter -> Gain -> AutoRestore]))]");
    // With the hysteresis setting off the model is off from the start.
    EXPECT_FALSE(ProcessorProbe::hysteresisStage(p)->hysteresisEnabled);
}

TEST(ProcessorCore, MapsEachOverflowModeOntoTheTableEdgeModeAndSoftClip)
{
    struct Case
    {
        OverflowMode mode;
        int edge;
        bool softClip;
    };
    // Hard and Soft share edge mode 0 and differ only in soft clip. Linear and Surge give the
    // mixer the same pair, so only the overflowMode setting tells them apart.
    const Case cases[] {
        { OverflowMode::Hard, 0, false },   { OverflowMode::Soft, 0, true },   { OverflowMode::Linear, 1, false },
        { OverflowMode::Mirror, 2, false }, { OverflowMode::Surge, 1, false },
    };
    PluginAudioProcessor p;
    CountingListener listener;
    p.getSettingsBroadcaster().addChangeListener(&listener);
    for (const auto& c : cases)
    {
        const auto versionBefore = p.getLaneMixer().getVersion();
        p.applyOverflowMode(c.mode);
        EXPECT_EQ(p.getSettings().overflowMode.load(), c.mode);
        EXPECT_EQ(p.getLaneMixer().getExtrapolationMode(), c.edge);
        EXPECT_EQ(p.getLaneMixer().isSoftClipEnabled(), c.softClip);
        // Both calls count even when a value stays the same: going from Mirror to Surge changes
        // the edge mode from 2 to 1 and leaves soft clip off, yet the version still rises by 2.
        EXPECT_EQ(p.getLaneMixer().getVersion(), versionBefore + 2) << "edge mode and soft clip each published";
    }
    grs_test::pumpUntil([&] { return listener.count > 0; });
    EXPECT_GT(listener.count, 0);
    // The listener is declared after the processor and is destroyed first, so it has to be removed
    // before the test ends.
    p.getSettingsBroadcaster().removeChangeListener(&listener);
}

TEST(ProcessorCore, OverflowModeInsideABatchPublishesOnceAtItsEnd)
{
    PluginAudioProcessor p;
    auto& mixer = p.getLaneMixer();
    const auto before = mixer.getVersion();
    {
        // While the guard lives, the two version steps of applyOverflowMode are held back. Its
        // destructor publishes them as one, so the version rises by 1 instead of 2.
        dsp_core::LaneMixerBatchUpdateGuard batch(mixer);
        p.applyOverflowMode(OverflowMode::Mirror);
        EXPECT_EQ(mixer.getVersion(), before);
    }
    EXPECT_EQ(mixer.getVersion(), before + 1);
    EXPECT_EQ(mixer.getExtrapolationMode(), 2);
}

TEST(ProcessorCore, OversamplingIndexIsClampedWhenSet)
{
    PluginSettings s;
    // Indices below 0 become 0 and those above 4 become 4, so -3 is stored as 0 and 9 as 4.
    for (const auto& [given, stored] : { std::pair { -3, 0 }, { 0, 0 }, { 2, 2 }, { 4, 4 }, { 9, 4 } })
    {
        s.setOversamplingIndex(given);
        EXPECT_EQ(s.oversamplingIndex.load(), stored) << given;
    }
    // Integers outside the enum are handled the same way: 7 gives Surge and -1 gives Hard.
    EXPECT_EQ(overflowModeFromInt(7), OverflowMode::Surge);
    EXPECT_EQ(overflowModeFromInt(-1), OverflowMode::Hard);
}

TEST(ProcessorCore, EditorRegistersWhileOpenAndUnregistersWhenClosed)
{
    PluginAudioProcessor p;
    // Prepared before any editor exists, so the null checks below show that preparing alone does
    // not create the editor's buffers.
    p.prepareToPlay(48000.0, 512);
    EXPECT_EQ(p.getInputCapture(), nullptr);
    EXPECT_EQ(p.getTransferFunction().getSelectedLaneSamples(), nullptr);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditor());
        ASSERT_NE(editor, nullptr);
        // The buffers only an editor reads, for as long as one is open.
        ASSERT_NE(p.getInputCapture(), nullptr);
        EXPECT_EQ(p.getInputCapture()->getNumChannels(), 2);
        EXPECT_NE(p.getTransferFunction().getSelectedLaneSamples(), nullptr);
        EXPECT_NE(p.getTransferFunction().getDispatcher()->getTableCopy(), nullptr);

        EXPECT_EQ(editor->getWidth(), 530);
        EXPECT_EQ(editor->getHeight(), 615);
        EXPECT_TRUE(static_cast<bool>(ProcessorProbe::onTransferFunctionRestored(p)));
        EXPECT_TRUE(static_cast<bool>(ProcessorProbe::onMixerModeChanged(p)));
        // Called directly to show that the callback the editor installed can run while it is open.
        ProcessorProbe::onTransferFunctionRestored(p)();
        p.setMixerMode(PluginAudioProcessor::MixerMode::Scan); // reaches the open editor
        p.applyOverflowMode(OverflowMode::Soft);               // a settings change message for it
        // Lets the mode and settings changes reach the editor while it still exists.
        grs_test::pumpMessages(20);
        {
            // A second editor shares the buffers: its closing must not take them away.
            std::unique_ptr<juce::AudioProcessorEditor> second(p.createEditor());
        }
        EXPECT_NE(p.getInputCapture(), nullptr);
        EXPECT_NE(p.getTransferFunction().getDispatcher()->getTableCopy(), nullptr);
    }
    // The callbacks must be cleared when the editor closes, because the processor lives on and
    // would otherwise call into a destroyed editor.
    EXPECT_FALSE(static_cast<bool>(ProcessorProbe::onTransferFunctionRestored(p)));
    EXPECT_FALSE(static_cast<bool>(ProcessorProbe::onMixerModeChanged(p)));
    EXPECT_EQ(p.getInputCapture(), nullptr);
    EXPECT_EQ(p.getTransferFunction().getSelectedLaneSamples(), nullptr);
    EXPECT_EQ(p.getTransferFunction().getDispatcher()->getTableCopy(), nullptr);
    // A settings change after the editor closed reaches nobody.
    p.applyOverflowMode(OverflowMode::Hard);
    grs_test::pumpMessages(20);
}

// A host scanning plug-ins builds, prepares, runs and destroys instances without opening
// an editor: the sign-in store must not read its property file (nor ask the keyring)
// then. An entry only the store's start-up work would remove shows whether it ran.
TEST(ProcessorCore, AnInstanceWithoutEditorLeavesTheSignInStoreUnread)
{
    grs_test::TempHome home;
    const auto file = home.folder().getChildFile("Korvel").getChildFile("korvel-auth.xml");
    {
        // Saved and closed before the processor is built, so the entry is already on disk when an
        // instance could read it.
        juce::PropertiesFile old(Service::KorvelAuthStore::propertyFileOptions());
        old.setValue(Service::KorvelAuthStore::kOldBearerTokenKey, "plain-old-token");
        ASSERT_TRUE(old.save());
    }
    const auto before = file.loadFileAsString();
    // Proves that the entry reached the file. Without it, the comparison at the end could pass on
    // an empty or missing file.
    ASSERT_TRUE(before.contains("plain-old-token"));

    {
        PluginAudioProcessor p;
        p.prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock(buffer, midi);
        juce::MemoryBlock state;
        p.getStateInformation(state);
        p.releaseResources();
        // Runs posted work while the instance is still alive, so a delayed start of the store
        // would show in the file too.
        grs_test::pumpMessages(20);
    }
    // The whole text is compared, so any rewrite that alters the file is caught, not just the loss
    // of the old entry.
    EXPECT_EQ(file.loadFileAsString(), before);
}
