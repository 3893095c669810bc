// The host state through the built bundle, as a host stores and recalls it: the plug-in's
// four trees inside the wrapper's component state, recalled into fresh instances, damaged,
// and read back through the edit controller (slot names and defaults).
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

using namespace grs_host_test;

namespace
{
constexpr int kFirstSlot = 42;
const char* const kPrefixes[] { "auto_slot_", "auto_mod1_slot_", "auto_mod2_slot_", "auto_morph_slot_" };
const char* const kSuffixes[] { " Amount", " Mod 1 Depth", " Mod 2 Depth", " Morph Depth" };

juce::String laneName(int laneIndex, int kind)
{
    return "Lane " + juce::String(laneIndex).paddedLeft('0', 2) + kSuffixes[kind];
}

juce::AudioProcessorParameter* slotParameter(juce::AudioPluginInstance& plugin, int kind, int index)
{
    return plugin.getParameters()[kFirstSlot + kind * 100 + index];
}

// The plug-in's part of the component state: its four trees, then whatever the wrapper
// appends (its private data), kept as it is.
struct PluginState
{
    std::vector<juce::ValueTree> trees;
    juce::MemoryBlock trailer;
};

PluginState splitComponentState(const juce::MemoryBlock& component)
{
    PluginState state;
    juce::MemoryInputStream in(component, false);
    for (int i = 0; i < 4; ++i)
        state.trees.push_back(juce::ValueTree::readFromStream(in));
    in.readIntoMemoryBlock(state.trailer);
    return state;
}

juce::MemoryBlock joinComponentState(const std::vector<juce::ValueTree>& trees, const juce::MemoryBlock& trailer)
{
    juce::MemoryOutputStream out;
    for (const auto& tree : trees)
        tree.writeToStream(out);
    out.write(trailer.getData(), trailer.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock hostStateOf(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    return state;
}

PluginState pluginStateOf(juce::AudioPluginInstance& plugin)
{
    return splitComponentState(componentStateOf(hostStateOf(plugin)));
}

void recall(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& hostState)
{
    plugin.setStateInformation(hostState.getData(), (int) hostState.getSize());
}

// Runs the host's loop until the condition holds (the plug-in applies lanes and names on
// its own message thread, and the host hears of them later still).
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpHostMessages(10);
    }
    return true;
}

// Four lanes whose ids differ from their positions, an editing mode, a curve-preset path
// and bindings that put slots at other positions than their index.
juce::ValueTree craftedLanes()
{
    juce::ValueTree lanes("LaneMixer");
    lanes.setProperty("formatVersion", 9, nullptr);
    lanes.setProperty("numLanes", 4, nullptr);
    lanes.setProperty("nextLaneId", 12, nullptr);
    lanes.setProperty("tableSize", 16384, nullptr);
    lanes.setProperty("mixerMode", 0, nullptr);
    lanes.setProperty("blendAmount", 0.0, nullptr);
    const struct
    {
        int id;
        int harmonic;
        double amplitude;
        const char* name;
    } rows[] { { 0, 1, 1.0, "" }, { 5, 3, 0.5, "Five" }, { 7, 5, 0.25, "" }, { 11, 2, 0.125, "Eleven" } };
    for (int i = 0; i < 4; ++i)
    {
        juce::ValueTree lane("Lane");
        lane.setProperty("index", i, nullptr);
        lane.setProperty("laneId", rows[i].id, nullptr);
        lane.setProperty("amplitude", rows[i].amplitude, nullptr);
        lane.setProperty("blendDepth", 0.0, nullptr);
        lane.setProperty("modulationDepth_slot1", 0.0, nullptr);
        lane.setProperty("modulationDepth_slot2", 0.0, nullptr);
        lane.setProperty("contentType", 0, nullptr);
        lane.setProperty("harmonicNumber", rows[i].harmonic, nullptr);
        lane.setProperty("harmonicStrength", 1.0, nullptr);
        if (*rows[i].name != 0)
            lane.setProperty("customName", rows[i].name, nullptr);
        lanes.appendChild(lane, nullptr);
    }
    lanes.setProperty("editingMode", 2, nullptr);
    lanes.setProperty("currentPresetPath", "/curves/Crafted.tfunc", nullptr);
    return lanes;
}

juce::ValueTree craftedMappings()
{
    juce::ValueTree mappings("AutomationMappings");
    auto add = [&](int index, int laneId, int kind) {
        juce::ValueTree slot("Slot");
        slot.setProperty("index", index, nullptr);
        slot.setProperty("laneId", laneId, nullptr);
        if (kind != 0)
            slot.setProperty("kind", kind, nullptr);
        mappings.appendChild(slot, nullptr);
    };
    add(0, 11, 0); // Amplitude slot 0 to the lane at position 3
    add(4, 5, 1);  // Mod 1 slot 4 to the lane at position 1
    return mappings;
}

// An instance holding the crafted state, applied: the slot names show it.
std::unique_ptr<juce::AudioPluginInstance> loadCrafted()
{
    auto plugin = loadPlugin();
    if (plugin == nullptr)
        return plugin;
    setParameter(*plugin, "Input Gain", 0.7f);
    setParameter(*plugin, "Morph", 0.25f);
    juce::NamedValueSet settings;
    settings.set("oversampling", 1);
    settings.set("overflowMode", 3);
    settings.set("hysteresis", true);
    applyPluginSettings(*plugin, settings);

    const auto host = hostStateOf(*plugin);
    auto state = splitComponentState(componentStateOf(host));
    state.trees[2] = craftedLanes();
    state.trees[3] = craftedMappings();
    recallAndSettle(*plugin, withComponentState(host, joinComponentState(state.trees, state.trailer)));
    return plugin;
}

struct SlotNamesListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.parameterInfoChanged)
            ++infoChanges;
    }
    std::atomic<int> infoChanges { 0 };
};
} // namespace

//==============================================================================
TEST(HostState, SaveRecallIntoAFreshInstanceAndSaveAgainGivesTheSameBytes)
{
    auto first = loadCrafted();
    ASSERT_NE(first, nullptr);
    const auto saved = hostStateOf(*first);

    auto second = loadPlugin();
    ASSERT_NE(second, nullptr);
    recallAndSettle(*second, saved);
    ASSERT_TRUE(pumpUntil([&] { return slotParameter(*second, 0, 0)->getName(64) == laneName(3, 0); }));
    pumpHostMessages(50);

    EXPECT_EQ(componentStateOf(hostStateOf(*second)), componentStateOf(saved));
    // And once more, after a third instance took it up.
    auto third = loadPlugin();
    ASSERT_NE(third, nullptr);
    recallAndSettle(*third, hostStateOf(*second));
    ASSERT_TRUE(pumpUntil([&] { return slotParameter(*third, 0, 0)->getName(64) == laneName(3, 0); }));
    EXPECT_EQ(componentStateOf(hostStateOf(*third)), componentStateOf(saved));
}

TEST(HostState, ARecalledStateShowsInTheNextSave)
{
    auto plugin = loadCrafted();
    ASSERT_NE(plugin, nullptr);
    const auto state = pluginStateOf(*plugin);
    ASSERT_TRUE(state.trees[3].isValid());

    const auto& parameters = state.trees[0];
    EXPECT_TRUE(parameters.hasType("PARAMETERS"));
    EXPECT_NEAR((double) parameters.getChildWithProperty("id", "morph")["value"], 0.25, 1e-3);

    const auto& settings = state.trees[1];
    EXPECT_EQ((int) settings["oversampling"], 1);
    EXPECT_EQ((int) settings["overflowMode"], 3);
    EXPECT_TRUE((bool) settings["hysteresis"]);
    EXPECT_TRUE((bool) settings["dcBlocking"]);

    const auto& lanes = state.trees[2];
    EXPECT_EQ((int) lanes["numLanes"], 4);
    EXPECT_EQ((int) lanes["nextLaneId"], 12);
    EXPECT_EQ((int) lanes["editingMode"], 2);
    EXPECT_EQ(lanes["currentPresetPath"].toString(), juce::String("/curves/Crafted.tfunc"));
    ASSERT_EQ(lanes.getNumChildren(), 4);
    EXPECT_EQ((int) lanes.getChild(3)["laneId"], 11);
    EXPECT_EQ(lanes.getChild(3)["customName"].toString(), juce::String("Eleven"));

    // The saved bindings, then each lane left without a slot on the first free one.
    struct Binding
    {
        int kind, index, laneId, position;
    };
    const Binding expected[] {
        { 0, 0, 11, 3 }, { 0, 1, 0, 0 }, { 0, 2, 5, 1 }, { 0, 3, 7, 2 },  { 1, 0, 0, 0 }, { 1, 1, 7, 2 },
        { 1, 2, 11, 3 }, { 1, 4, 5, 1 }, { 2, 0, 0, 0 }, { 2, 1, 5, 1 },  { 2, 2, 7, 2 }, { 2, 3, 11, 3 },
        { 3, 0, 0, 0 },  { 3, 1, 5, 1 }, { 3, 2, 7, 2 }, { 3, 3, 11, 3 },
    };
    const auto& mappings = state.trees[3];
    ASSERT_EQ(mappings.getNumChildren(), 16);
    for (int i = 0; i < 16; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE(i);
        const auto slot = mappings.getChild(i);
        EXPECT_EQ((int) slot["index"], e.index);
        EXPECT_EQ((int) slot["laneId"], e.laneId);
        EXPECT_EQ((int) slot.getProperty("kind", 0), e.kind);
        EXPECT_EQ(slotParameter(*plugin, e.kind, e.index)->getName(64), laneName(e.position, e.kind));
    }
    // An unbound slot shows its own name.
    EXPECT_EQ(slotParameter(*plugin, 1, 3)->getName(64), laneName(3, 1));
    EXPECT_EQ(slotParameter(*plugin, 0, 10)->getName(64), laneName(10, 0));
}

TEST(HostState, TheHostIsToldOfNewSlotNamesWhenLanesMove)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(slotParameter(*plugin, 0, 0)->getName(64), laneName(0, 0));
    SlotNamesListener listener;
    plugin->addListener(&listener);

    const auto host = hostStateOf(*plugin);
    auto state = splitComponentState(componentStateOf(host));
    state.trees[2] = craftedLanes();
    state.trees[3] = craftedMappings();
    recall(*plugin, withComponentState(host, joinComponentState(state.trees, state.trailer)));

    // The title read through the edit controller changes, and the host hears that it did.
    // (The edit controller rewrites the titles one by one on the plug-in's own thread.)
    EXPECT_TRUE(pumpUntil([&] {
        return slotParameter(*plugin, 0, 0)->getName(64) == laneName(3, 0)
               && slotParameter(*plugin, 1, 4)->getName(64) == laneName(1, 1);
    }));
    EXPECT_TRUE(pumpUntil([&] { return listener.infoChanges.load() > 0; }));
    plugin->removeListener(&listener);
}

TEST(HostState, EmptyAndDamagedStatesChangeOnlyWhatTheyMayAndNeverCrash)
{
    auto plugin = loadCrafted();
    ASSERT_NE(plugin, nullptr);
    const auto good = hostStateOf(*plugin);
    const auto goodState = splitComponentState(componentStateOf(good));

    // No bytes of the plug-in's own: the wrapper does not even pass them on.
    recall(*plugin, withComponentState(good, goodState.trailer));
    pumpHostMessages(50);
    EXPECT_EQ(componentStateOf(hostStateOf(*plugin)), componentStateOf(good));

    // A state that holds no readable tree: the parameters return to their defaults, the
    // settings, lanes and bindings stay.
    const char nothing[1] = { 0 };
    juce::MemoryBlock empty(nothing, 1);
    empty.append(goodState.trailer.getData(), goodState.trailer.getSize());
    recall(*plugin, withComponentState(good, empty));
    pumpHostMessages(50);
    auto after = pluginStateOf(*plugin);
    auto* inputGain = findParameter(*plugin, "Input Gain");
    ASSERT_NE(inputGain, nullptr);
    EXPECT_NEAR(inputGain->getValue(), inputGain->getDefaultValue(), 1e-6);
    EXPECT_NEAR((double) after.trees[0].getChildWithProperty("id", "morph")["value"], 0.0, 1e-9);
    // The mixer's blend amount follows the morph parameter; everything else stays.
    auto expectedLanes = goodState.trees[2].createCopy();
    expectedLanes.setProperty("blendAmount", 0.0, nullptr);
    EXPECT_TRUE(after.trees[1].isEquivalentTo(goodState.trees[1]));
    EXPECT_TRUE(after.trees[2].isEquivalentTo(expectedLanes));
    EXPECT_TRUE(after.trees[3].isEquivalentTo(goodState.trees[3]));

    // Random and damaged bytes in the plug-in's part: whatever is read, the instance lives
    // on. (The wrapper's private data after it is left intact: the framework's wrapper
    // trusts the size stored there.)
    juce::Random random(77);
    const auto goodOwn = joinComponentState(goodState.trees, {});
    for (int i = 0; i < 60; ++i)
    {
        juce::MemoryBlock bytes;
        if (i % 2 == 0)
        {
            bytes.setSize((size_t) (1 + random.nextInt(4096)));
            random.fillBitsRandomly(bytes.getData(), bytes.getSize());
        }
        else
        {
            bytes = goodOwn;
            auto* data = static_cast<unsigned char*>(bytes.getData());
            for (int e = 0; e < 1 + random.nextInt(6); ++e)
                data[random.nextInt((int) bytes.getSize())] = (unsigned char) random.nextInt(256);
            if (random.nextBool())
                bytes.setSize((size_t) (1 + random.nextInt((int) bytes.getSize() - 1)));
        }
        bytes.append(goodState.trailer.getData(), goodState.trailer.getSize());
        recall(*plugin, withComponentState(good, bytes));
        if (i % 10 == 0)
            pumpHostMessages(10);
    }
    pumpHostMessages(100);

    // It still plays and still takes a good state back exactly.
    plugin->prepareToPlay(48000.0, 256);
    const auto output = process(*plugin, makeSine<float>(48000.0, 440.0, 0.5, 2048), 256);
    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_TRUE(std::isfinite(output.getSample(0, i))) << i;
    pumpHostMessages(200); // the steps the damaged states posted
    recallAndSettle(*plugin, good);
    ASSERT_TRUE(pumpUntil([&] {
        return componentStateOf(hostStateOf(*plugin)) == componentStateOf(good)
               && slotParameter(*plugin, 0, 0)->getName(64) == laneName(3, 0);
    }));
    plugin->releaseResources();
}

TEST(HostState, StatesOfEachOversamplingFactorRecallWithTheirLatency)
{
    // The right latency is the one an instance set to the factor directly reports (its
    // value per factor is checked against the oversampler elsewhere).
    constexpr int kBlock = 512;
    for (int index = 0; index <= 4; ++index)
    {
        SCOPED_TRACE("oversampling index " + juce::String(index));
        auto source = loadPlugin();
        ASSERT_NE(source, nullptr);
        juce::NamedValueSet change;
        change.set("oversampling", index);
        applyPluginSettings(*source, change);
        source->prepareToPlay(48000.0, kBlock);
        process(*source, makeSine<float>(48000.0, 440.0, 0.5, kBlock * 2), kBlock);
        pumpHostMessages(50);
        const int sourceLatency = source->getLatencySamples();
        const auto saved = hostStateOf(*source);
        source->releaseResources();

        auto target = loadPlugin();
        ASSERT_NE(target, nullptr);
        target->prepareToPlay(48000.0, kBlock);
        recallAndSettle(*target, saved);
        process(*target, makeSine<float>(48000.0, 440.0, 0.5, kBlock * 2), kBlock);
        EXPECT_TRUE(pumpUntil([&] { return target->getLatencySamples() == sourceLatency; }))
            << target->getLatencySamples() << " vs " << sourceLatency;
        EXPECT_EQ((int) pluginStateOf(*target).trees[1]["oversampling"], index);
        EXPECT_EQ(index == 0, sourceLatency == 0);
        target->releaseResources();
    }
}

//==============================================================================
TEST(HostParameters, EverySlotHasItsIdNameDefaultAndAContinuousRange)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    const auto& params = plugin->getParameters();
    ASSERT_EQ(params.size(), 42 + 400 + 1);
    EXPECT_EQ(params.getLast()->getName(64), "Bypass");

    for (int kind = 0; kind < 4; ++kind)
        for (int index = 0; index < 100; ++index)
        {
            SCOPED_TRACE(juce::String(kPrefixes[kind]) + juce::String(index));
            auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*>(slotParameter(*plugin, kind, index));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->getParameterID(), vstParameterId(kPrefixes[kind] + juce::String(index)));
            // Lanes 0..9 are bound to slots 0..9; the others carry their own index.
            EXPECT_EQ(p->getName(1024), laneName(index, kind));
            EXPECT_TRUE(p->isAutomatable());
            EXPECT_EQ(p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
            EXPECT_FLOAT_EQ(p->getDefaultValue(), kind == 0 ? 0.0f : 0.5f);
            EXPECT_EQ(p->getLabel(), juce::String());
        }
}

TEST(HostParameters, SlotRangesReachTheLanes)
{
    // Each kind's slot 3 at a quarter of its range: 0.25 for the amplitude (0..1), -0.5 for
    // the depths (-1..1), seen in the lanes of the next save.
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    for (int kind = 0; kind < 4; ++kind)
        slotParameter(*plugin, kind, 3)->setValueNotifyingHost(0.25f);
    // The host hands the values on through the edit controller in its own time.
    juce::ValueTree lane;
    pumpUntil([&] {
        lane = pluginStateOf(*plugin).trees[2].getChild(3);
        return std::abs((double) lane["blendDepth"] + 0.5) < 1e-6;
    });
    EXPECT_NEAR((double) lane["amplitude"], 0.25, 1e-6);
    EXPECT_NEAR((double) lane["modulationDepth_slot1"], -0.5, 1e-6);
    EXPECT_NEAR((double) lane["modulationDepth_slot2"], -0.5, 1e-6);
    EXPECT_NEAR((double) lane["blendDepth"], -0.5, 1e-6);
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_NEAR(slotParameter(*plugin, kind, 3)->getValue(), 0.25f, 1e-6f) << kind;
}

//==============================================================================
// A recall as a host does it: the host reads every parameter the moment the state is set,
// while the plug-in applies the lanes on its own message thread a moment later.
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kTestLength = 8192;
constexpr int kSettled = 4096; // where the outputs are compared: well past every crossfade

juce::AudioBuffer<float> playSine(juce::AudioPluginInstance& plugin)
{
    return process(plugin, makeSine<float>(kRate, 220.0, 0.8, kTestLength), kBlock);
}

float tailDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = kSettled; i < a.getNumSamples(); ++i)
            worst = juce::jmax(worst, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
    return worst;
}

// A fresh instance's host state with the plug-in's trees changed by `edit`.
juce::MemoryBlock editedState(const std::function<void(std::vector<juce::ValueTree>&)>& edit)
{
    auto plugin = loadPlugin();
    if (plugin == nullptr)
        return {};
    const auto host = hostStateOf(*plugin);
    auto state = splitComponentState(componentStateOf(host));
    edit(state.trees);
    return withComponentState(host, joinComponentState(state.trees, state.trailer));
}

// An instance that recalled the state and has had its say, prepared for audio.
std::unique_ptr<juce::AudioPluginInstance> settledInstance(const juce::MemoryBlock& state)
{
    auto plugin = loadPlugin(kRate, kBlock);
    if (plugin == nullptr)
        return plugin;
    plugin->prepareToPlay(kRate, kBlock);
    recallAndSettle(*plugin, state);
    return plugin;
}
} // namespace

TEST(HostRecall, TheRecalledMorphIsWhatSoundsInBlendAndInScanMode)
{
    // The stored blend amount is stale (a modulated morph at the time of the save): the
    // Morph parameter is what must be heard, as the blend amount or as the scan position.
    for (const int mode : { 0, 1 })
    {
        SCOPED_TRACE(mode == 0 ? "Blend" : "Scan");
        const auto stateWithMorph = [mode](double morph) {
            return editedState([=](std::vector<juce::ValueTree>& trees) {
                trees[0].getChildWithProperty("id", "morph").setProperty("value", morph, nullptr);
                trees[2].setProperty("mixerMode", mode, nullptr);
                trees[2].setProperty("blendAmount", 0.0, nullptr);
            });
        };

        // What Morph 0.8 sounds like when the host moves it there after the recall.
        auto reference = settledInstance(stateWithMorph(0.0));
        ASSERT_NE(reference, nullptr);
        const auto atZero = playSine(*reference);
        setParameter(*reference, "Morph", 0.8f);
        playSine(*reference);
        pumpHostMessages(100);
        reference->prepareToPlay(kRate, kBlock); // the stages start afresh, as in the recalled one
        const auto expected = playSine(*reference);
        const float morphEffect = tailDifference(expected, atZero);
        ASSERT_GT(morphEffect, 0.1f); // the morph is clearly audible

        // The recalled instance plays it from its first blocks on, without any later render.
        auto recalled = settledInstance(stateWithMorph(0.8));
        ASSERT_NE(recalled, nullptr);
        EXPECT_NEAR(findParameter(*recalled, "Morph")->getValue(), 0.8f, 1e-6f);
        // (The stages' own history, the DC blocker's above all, leaves a small difference.)
        EXPECT_LT(tailDifference(playSine(*recalled), expected), 0.02f * morphEffect);

        reference->releaseResources();
        recalled->releaseResources();
    }
}

TEST(HostRecall, ALaneSlotWrittenRightAfterTheRecallIsWhatSoundsAndWhatTheNextSaveHolds)
{
    // Amplitude slot 0 is bound by the crafted mappings to the lane at position 3.
    const auto crafted = editedState([](std::vector<juce::ValueTree>& trees) {
        trees[2] = craftedLanes();
        trees[3] = craftedMappings();
    });
    for (const float value : { 0.3f, 0.55f, 0.8f })
    {
        SCOPED_TRACE(value);
        auto reference = settledInstance(editedState([value](std::vector<juce::ValueTree>& trees) {
            trees[2] = craftedLanes();
            trees[2].getChild(3).setProperty("amplitude", (double) value, nullptr);
            trees[3] = craftedMappings();
        }));
        ASSERT_NE(reference, nullptr);
        // Both play the same before the comparison: a write that came after the plug-in's
        // step is rendered once the table the step published has been taken up.
        const auto playAfterAWhile = [](juce::AudioPluginInstance& instance) {
            playSine(instance);
            pumpHostMessages(100);
            return playSine(instance);
        };
        const auto expected = playAfterAWhile(*reference);

        auto plugin = loadPlugin(kRate, kBlock);
        ASSERT_NE(plugin, nullptr);
        plugin->prepareToPlay(kRate, kBlock);
        recall(*plugin, crafted);
        slotParameter(*plugin, 0, 0)->setValueNotifyingHost(value); // before the plug-in's step, as a rule
        ASSERT_TRUE(pumpUntil([&] { return slotParameter(*plugin, 0, 0)->getName(64) == laneName(3, 0); }));
        pumpHostMessages(100);

        EXPECT_FLOAT_EQ(slotParameter(*plugin, 0, 0)->getValue(), value);
        const auto lanes = pluginStateOf(*plugin).trees[2];
        EXPECT_NEAR((double) lanes.getChild(3)["amplitude"], value, 1e-6);
        // The table may be rendered in the restore's step or on the renderer thread, depending
        // on when the write arrived, and on a loaded machine publishing it may take more than
        // one pause (so this instance plays more blocks than the reference). With the saved
        // states equal, the two then agree within a few 1e-5 of full scale, far below what a
        // missed write changes.
        float difference = tailDifference(playAfterAWhile(*plugin), expected);
        for (int attempt = 0; attempt < 30 && difference >= 1e-4f; ++attempt)
            difference = tailDifference(playAfterAWhile(*plugin), expected);
        EXPECT_LT(difference, 1e-4f);

        reference->releaseResources();
        plugin->releaseResources();
    }
}

TEST(HostRecall, EveryParameterReadsItsSavedValueAsTheStateIsRecalled)
{
    // As plug-in validators test recall: every automatable parameter to a random value,
    // save, every one to another value, recall, and read them all at once.
    auto plugin = loadCrafted();
    ASSERT_NE(plugin, nullptr);
    juce::Random random(20240917);
    const auto& params = plugin->getParameters();
    const auto setAllRandomly = [&] {
        for (auto* p : params)
        {
            if (! p->isAutomatable())
                continue;
            // Stepped parameters get a value on their grid, which the plug-in keeps as it is.
            const int steps = p->getNumSteps();
            const float value = steps > 1 && steps < 1000 ? (float) random.nextInt(steps) / (float) (steps - 1)
                                                          : random.nextFloat();
            p->setValueNotifyingHost(value);
        }
    };

    setAllRandomly();
    pumpHostMessages(50);
    std::vector<float> saved;
    for (auto* p : params)
        saved.push_back(p->getValue());
    const auto state = hostStateOf(*plugin);

    setAllRandomly();
    recall(*plugin, state);
    // Parameters that are continuous to the host but keep a grid of their own (1 dB, 1 ms)
    // read back on that grid: the same value, as its text shows. The lane slots have no grid.
    const auto expectAllSaved = [&](const char* when) {
        SCOPED_TRACE(when);
        int mismatches = 0;
        for (int i = 0; i < params.size(); ++i)
        {
            auto* p = params[i];
            const float was = saved[(size_t) i];
            const bool isSlot = i >= kFirstSlot && i < kFirstSlot + 400;
            const bool same = p->getText(p->getValue(), 64) == p->getText(was, 64)
                              && (! isSlot || std::abs(p->getValue() - was) <= 1e-6f);
            if (p->isAutomatable() && ! same && ++mismatches <= 10)
                ADD_FAILURE() << p->getName(64) << " saved " << was << ", read back " << p->getValue();
        }
        EXPECT_EQ(mismatches, 0);
    };
    expectAllSaved("as the recall returns");
    pumpHostMessages(300);
    expectAllSaved("after the plug-in applied the lanes");
}
