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

juce::String laneName (int laneIndex, int kind)
{
    return "Lane " + juce::String (laneIndex).paddedLeft ('0', 2) + kSuffixes[kind];
}

juce::AudioProcessorParameter* slotParameter (juce::AudioPluginInstance& plugin, int kind, int index)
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

PluginState splitComponentState (const juce::MemoryBlock& component)
{
    PluginState state;
    juce::MemoryInputStream in (component, false);
    for (int i = 0; i < 4; ++i)
        state.trees.push_back (juce::ValueTree::readFromStream (in));
    in.readIntoMemoryBlock (state.trailer);
    return state;
}

juce::MemoryBlock joinComponentState (const std::vector<juce::ValueTree>& trees, const juce::MemoryBlock& trailer)
{
    juce::MemoryOutputStream out;
    for (const auto& tree : trees)
        tree.writeToStream (out);
    out.write (trailer.getData(), trailer.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

PluginState pluginStateOf (juce::AudioPluginInstance& plugin)
{
    return splitComponentState (componentStateOf (hostStateOf (plugin)));
}

void recall (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& hostState)
{
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// Runs the host's loop until the condition holds (the plug-in applies lanes and names on
// its own message thread, and the host hears of them later still).
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpHostMessages (10);
    }
    return true;
}

// Four lanes whose ids differ from their positions, an editing mode, a curve-preset path
// and bindings that put slots at other positions than their index.
juce::ValueTree craftedLanes()
{
    juce::ValueTree lanes ("LaneMixer");
    lanes.setProperty ("formatVersion", 9, nullptr);
    lanes.setProperty ("numLanes", 4, nullptr);
    lanes.setProperty ("nextLaneId", 12, nullptr);
    lanes.setProperty ("tableSize", 16384, nullptr);
    lanes.setProperty ("mixerMode", 0, nullptr);
    lanes.setProperty ("blendAmount", 0.0, nullptr);
    const struct { int id; int harmonic; double amplitude; const char* name; } rows[] {
        { 0, 1, 1.0, "" }, { 5, 3, 0.5, "Five" }, { 7, 5, 0.25, "" }, { 11, 2, 0.125, "Eleven" }
    };
    for (int i = 0; i < 4; ++i)
    {
        juce::ValueTree lane ("Lane");
        lane.setProperty ("index", i, nullptr);
        lane.setProperty ("laneId", rows[i].id, nullptr);
        lane.setProperty ("amplitude", rows[i].amplitude, nullptr);
        lane.setProperty ("blendDepth", 0.0, nullptr);
        lane.setProperty ("modulationDepth_slot1", 0.0, nullptr);
        lane.setProperty ("modulationDepth_slot2", 0.0, nullptr);
        lane.setProperty ("contentType", 0, nullptr);
        lane.setProperty ("harmonicNumber", rows[i].harmonic, nullptr);
        lane.setProperty ("harmonicStrength", 1.0, nullptr);
        if (*rows[i].name != 0)
            lane.setProperty ("customName", rows[i].name, nullptr);
        lanes.appendChild (lane, nullptr);
    }
    lanes.setProperty ("editingMode", 2, nullptr);
    lanes.setProperty ("currentPresetPath", "/curves/Crafted.tfunc", nullptr);
    return lanes;
}

juce::ValueTree craftedMappings()
{
    juce::ValueTree mappings ("AutomationMappings");
    auto add = [&] (int index, int laneId, int kind) {
        juce::ValueTree slot ("Slot");
        slot.setProperty ("index", index, nullptr);
        slot.setProperty ("laneId", laneId, nullptr);
        if (kind != 0)
            slot.setProperty ("kind", kind, nullptr);
        mappings.appendChild (slot, nullptr);
    };
    add (0, 11, 0); // Amplitude slot 0 to the lane at position 3
    add (4, 5, 1);  // Mod 1 slot 4 to the lane at position 1
    return mappings;
}

// An instance holding the crafted state, applied: the slot names show it.
std::unique_ptr<juce::AudioPluginInstance> loadCrafted()
{
    auto plugin = loadPlugin();
    if (plugin == nullptr)
        return plugin;
    setParameter (*plugin, "Input Gain", 0.7f);
    setParameter (*plugin, "Morph", 0.25f);
    juce::NamedValueSet settings;
    settings.set ("oversampling", 1);
    settings.set ("overflowMode", 3);
    settings.set ("hysteresis", true);
    applyPluginSettings (*plugin, settings);

    const auto host = hostStateOf (*plugin);
    auto state = splitComponentState (componentStateOf (host));
    state.trees[2] = craftedLanes();
    state.trees[3] = craftedMappings();
    recallAndSettle (*plugin, withComponentState (host, joinComponentState (state.trees, state.trailer)));
    return plugin;
}

struct SlotNamesListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.parameterInfoChanged)
            ++infoChanges;
    }
    std::atomic<int> infoChanges { 0 };
};
} // namespace

//==============================================================================
TEST (HostState, SaveRecallIntoAFreshInstanceAndSaveAgainGivesTheSameBytes)
{
    auto first = loadCrafted();
    ASSERT_NE (first, nullptr);
    const auto saved = hostStateOf (*first);

    auto second = loadPlugin();
    ASSERT_NE (second, nullptr);
    recallAndSettle (*second, saved);
    ASSERT_TRUE (pumpUntil ([&] { return slotParameter (*second, 0, 0)->getName (64) == laneName (3, 0); }));
    pumpHostMessages (50);

    EXPECT_EQ (componentStateOf (hostStateOf (*second)), componentStateOf (saved));
    // And once more, after a third instance took it up.
    auto third = loadPlugin();
    ASSERT_NE (third, nullptr);
    recallAndSettle (*third, hostStateOf (*second));
    ASSERT_TRUE (pumpUntil ([&] { return slotParameter (*third, 0, 0)->getName (64) == laneName (3, 0); }));
    EXPECT_EQ (componentStateOf (hostStateOf (*third)), componentStateOf (saved));
}

TEST (HostState, ARecalledStateShowsInTheNextSave)
{
    auto plugin = loadCrafted();
    ASSERT_NE (plugin, nullptr);
    const auto state = pluginStateOf (*plugin);
    ASSERT_TRUE (state.trees[3].isValid());

    const auto& parameters = state.trees[0];
    EXPECT_TRUE (parameters.hasType ("PARAMETERS"));
    EXPECT_NEAR ((double) parameters.getChildWithProperty ("id", "morph")["value"], 0.25, 1e-3);

    const auto& settings = state.trees[1];
    EXPECT_EQ ((int) settings["oversampling"], 1);
    EXPECT_EQ ((int) settings["overflowMode"], 3);
    EXPECT_TRUE ((bool) settings["hysteresis"]);
    EXPECT_TRUE ((bool) settings["dcBlocking"]);

    const auto& lanes = state.trees[2];
    EXPECT_EQ ((int) lanes["numLanes"], 4);
    EXPECT_EQ ((int) lanes["nextLaneId"], 12);
    EXPECT_EQ ((int) lanes["editingMode"], 2);
    EXPECT_EQ (lanes["currentPresetPath"].toString(), juce::String ("/curves/Crafted.tfunc"));
    ASSERT_EQ (lanes.getNumChildren(), 4);
    EXPECT_EQ ((int) lanes.getChild (3)["laneId"], 11);
    EXPECT_EQ (lanes.getChild (3)["customName"].toString(), juce::String ("Eleven"));

    // The saved bindings, then each lane left without a slot on the first free one.
    struct Binding { int kind, index, laneId, position; };
    const Binding expected[] {
        { 0, 0, 11, 3 }, { 0, 1, 0, 0 }, { 0, 2, 5, 1 }, { 0, 3, 7, 2 },
        { 1, 0, 0, 0 }, { 1, 1, 7, 2 }, { 1, 2, 11, 3 }, { 1, 4, 5, 1 },
        { 2, 0, 0, 0 }, { 2, 1, 5, 1 }, { 2, 2, 7, 2 }, { 2, 3, 11, 3 },
        { 3, 0, 0, 0 }, { 3, 1, 5, 1 }, { 3, 2, 7, 2 }, { 3, 3, 11, 3 },
    };
    const auto& mappings = state.trees[3];
    ASSERT_EQ (mappings.getNumChildren(), 16);
    for (int i = 0; i < 16; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (i);
        const auto slot = mappings.getChild (i);
        EXPECT_EQ ((int) slot["index"], e.index);
        EXPECT_EQ ((int) slot["laneId"], e.laneId);
        EXPECT_EQ ((int) slot.getProperty ("kind", 0), e.kind);
        EXPECT_EQ (slotParameter (*plugin, e.kind, e.index)->getName (64), laneName (e.position, e.kind));
    }
    // An unbound slot shows its own name.
    EXPECT_EQ (slotParameter (*plugin, 1, 3)->getName (64), laneName (3, 1));
    EXPECT_EQ (slotParameter (*plugin, 0, 10)->getName (64), laneName (10, 0));
}

TEST (HostState, TheHostIsToldOfNewSlotNamesWhenLanesMove)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (slotParameter (*plugin, 0, 0)->getName (64), laneName (0, 0));
    SlotNamesListener listener;
    plugin->addListener (&listener);

    const auto host = hostStateOf (*plugin);
    auto state = splitComponentState (componentStateOf (host));
    state.trees[2] = craftedLanes();
    state.trees[3] = craftedMappings();
    recall (*plugin, withComponentState (host, joinComponentState (state.trees, state.trailer)));

    // The title read through the edit controller changes, and the host hears that it did.
    // (The edit controller rewrites the titles one by one on the plug-in's own thread.)
    EXPECT_TRUE (pumpUntil ([&] {
        return slotParameter (*plugin, 0, 0)->getName (64) == laneName (3, 0)
            && slotParameter (*plugin, 1, 4)->getName (64) == laneName (1, 1);
    }));
    EXPECT_TRUE (pumpUntil ([&] { return listener.infoChanges.load() > 0; }));
    plugin->removeListener (&listener);
}

TEST (HostState, EmptyAndDamagedStatesChangeOnlyWhatTheyMayAndNeverCrash)
{
    auto plugin = loadCrafted();
    ASSERT_NE (plugin, nullptr);
    const auto good = hostStateOf (*plugin);
    const auto goodState = splitComponentState (componentStateOf (good));

    // No bytes of the plug-in's own: the wrapper does not even pass them on.
    recall (*plugin, withComponentState (good, goodState.trailer));
    pumpHostMessages (50);
    EXPECT_EQ (componentStateOf (hostStateOf (*plugin)), componentStateOf (good));

    // A state that holds no readable tree: the parameters return to their defaults, the
    // settings, lanes and bindings stay.
    const char nothing[1] = { 0 };
    juce::MemoryBlock empty (nothing, 1);
    empty.append (goodState.trailer.getData(), goodState.trailer.getSize());
    recall (*plugin, withComponentState (good, empty));
    pumpHostMessages (50);
    auto after = pluginStateOf (*plugin);
    auto* inputGain = findParameter (*plugin, "Input Gain");
    ASSERT_NE (inputGain, nullptr);
    EXPECT_NEAR (inputGain->getValue(), inputGain->getDefaultValue(), 1e-6);
    EXPECT_NEAR ((double) after.trees[0].getChildWithProperty ("id", "morph")["value"], 0.0, 1e-9);
    // The mixer's blend amount follows the morph parameter; everything else stays.
    auto expectedLanes = goodState.trees[2].createCopy();
    expectedLanes.setProperty ("blendAmount", 0.0, nullptr);
    EXPECT_TRUE (after.trees[1].isEquivalentTo (goodState.trees[1]));
    EXPECT_TRUE (after.trees[2].isEquivalentTo (expectedLanes));
    EXPECT_TRUE (after.trees[3].isEquivalentTo (goodState.trees[3]));

    // Random and damaged bytes in the plug-in's part: whatever is read, the instance lives
    // on. (The wrapper's private data after it is left intact: the framework's wrapper
    // trusts the size stored there.)
    juce::Random random (77);
    const auto goodOwn = joinComponentState (goodState.trees, {});
    for (int i = 0; i < 60; ++i)
    {
        juce::MemoryBlock bytes;
        if (i % 2 == 0)
        {
            bytes.setSize ((size_t) (1 + random.nextInt (4096)));
            random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        }
        else
        {
            bytes = goodOwn;
            auto* data = static_cast<unsigned char*> (bytes.getData());
            for (int e = 0; e < 1 + random.nextInt (6); ++e)
                data[random.nextInt ((int) bytes.getSize())] = (unsigned char) random.nextInt (256);
            if (random.nextBool())
                bytes.setSize ((size_t) (1 + random.nextInt ((int) bytes.getSize() - 1)));
        }
        bytes.append (goodState.trailer.getData(), goodState.trailer.getSize());
        recall (*plugin, withComponentState (good, bytes));
        if (i % 10 == 0)
            pumpHostMessages (10);
    }
    pumpHostMessages (100);

    // It still plays and still takes a good state back exactly.
    plugin->prepareToPlay (48000.0, 256);
    const auto output = process (*plugin, makeSine<float> (48000.0, 440.0, 0.5, 2048), 256);
    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (output.getSample (0, i))) << i;
    pumpHostMessages (200); // the steps the damaged states posted
    recallAndSettle (*plugin, good);
    ASSERT_TRUE (pumpUntil ([&] {
        return componentStateOf (hostStateOf (*plugin)) == componentStateOf (good)
            && slotParameter (*plugin, 0, 0)->getName (64) == laneName (3, 0);
    }));
    plugin->releaseResources();
}

TEST (HostState, StatesOfEachOversamplingFactorRecallWithTheirLatency)
{
    // The right latency is the one an instance set to the factor directly reports (its
    // value per factor is checked against the oversampler elsewhere).
    constexpr int kBlock = 512;
    for (int index = 0; index <= 4; ++index)
    {
        SCOPED_TRACE ("oversampling index " + juce::String (index));
        auto source = loadPlugin();
        ASSERT_NE (source, nullptr);
        juce::NamedValueSet change;
        change.set ("oversampling", index);
        applyPluginSettings (*source, change);
        source->prepareToPlay (48000.0, kBlock);
        process (*source, makeSine<float> (48000.0, 440.0, 0.5, kBlock * 2), kBlock);
        pumpHostMessages (50);
        const int sourceLatency = source->getLatencySamples();
        const auto saved = hostStateOf (*source);
        source->releaseResources();

        auto target = loadPlugin();
        ASSERT_NE (target, nullptr);
        target->prepareToPlay (48000.0, kBlock);
        recallAndSettle (*target, saved);
        process (*target, makeSine<float> (48000.0, 440.0, 0.5, kBlock * 2), kBlock);
        EXPECT_TRUE (pumpUntil ([&] { return target->getLatencySamples() == sourceLatency; }))
            << target->getLatencySamples() << " vs " << sourceLatency;
        EXPECT_EQ ((int) pluginStateOf (*target).trees[1]["oversampling"], index);
        EXPECT_EQ (index == 0, sourceLatency == 0);
        target->releaseResources();
    }
}

//==============================================================================
TEST (HostParameters, EverySlotHasItsIdNameDefaultAndAContinuousRange)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 42 + 400 + 1);
    EXPECT_EQ (params.getLast()->getName (64), "Bypass");

    for (int kind = 0; kind < 4; ++kind)
        for (int index = 0; index < 100; ++index)
        {
            SCOPED_TRACE (juce::String (kPrefixes[kind]) + juce::String (index));
            auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (slotParameter (*plugin, kind, index));
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->getParameterID(), vstParameterId (kPrefixes[kind] + juce::String (index)));
            // Lanes 0..9 are bound to slots 0..9; the others carry their own index.
            EXPECT_EQ (p->getName (1024), laneName (index, kind));
            EXPECT_TRUE (p->isAutomatable());
            EXPECT_EQ (p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
            EXPECT_FLOAT_EQ (p->getDefaultValue(), kind == 0 ? 0.0f : 0.5f);
            EXPECT_EQ (p->getLabel(), juce::String());
        }
}

TEST (HostParameters, SlotRangesReachTheLanes)
{
    // Each kind's slot 3 at a quarter of its range: 0.25 for the amplitude (0..1), -0.5 for
    // the depths (-1..1), seen in the lanes of the next save.
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    for (int kind = 0; kind < 4; ++kind)
        slotParameter (*plugin, kind, 3)->setValueNotifyingHost (0.25f);
    // The host hands the values on through the edit controller in its own time.
    juce::ValueTree lane;
    pumpUntil ([&] {
        lane = pluginStateOf (*plugin).trees[2].getChild (3);
        return std::abs ((double) lane["blendDepth"] + 0.5) < 1e-6;
    });
    EXPECT_NEAR ((double) lane["amplitude"], 0.25, 1e-6);
    EXPECT_NEAR ((double) lane["modulationDepth_slot1"], -0.5, 1e-6);
    EXPECT_NEAR ((double) lane["modulationDepth_slot2"], -0.5, 1e-6);
    EXPECT_NEAR ((double) lane["blendDepth"], -0.5, 1e-6);
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_NEAR (slotParameter (*plugin, kind, 3)->getValue(), 0.25f, 1e-6f) << kind;
}
