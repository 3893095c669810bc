// The processor's host state: what is written, how each tree is read back, and the
// restore's message-thread step (lanes, morph, curve-preset path, slot bindings).
#include "HostStateFixtures.h"

#include "plugin/ParameterIds.h"
#include "plugin/PluginSettingsTree.h"
#include "support/MessagePump.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

using grs_test::ProcessorProbe;

using namespace host_state_test;

namespace
{
namespace ids = plugin_core::param_ids;
using dsp_core::LaneContentType;

// Sends processors through their saved bytes and checks what a restore brings back, what it
// refuses and when it takes effect. Many tests split a state into its trees (parameters, settings,
// lanes, slot mappings), change or drop one, join them again and restore the result. The test body
// is the message thread: a restore made there is complete on return, while one made on a helper
// thread leaves the lanes to a posted step that cannot run until the test pumps messages. The
// pending tests therefore join the helper, look at the state in between, pump, and look again.
// Listeners play the host and have to leave the processor before they are destroyed.
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.parameterInfoChanged)
            ++parameterInfoChanges;
    }
    int parameterInfoChanges = 0;
};

// Takes the host's 0..1 form, not the plain units that the value tree's entries are written in.
void setParameter(PluginAudioProcessor& p, const char* id, float normalised)
{
    p.getValueTreeState().getParameter(id)->setValueNotifyingHost(normalised);
}

float parameterValue(PluginAudioProcessor& p, const char* id)
{
    return p.getValueTreeState().getParameter(id)->getValue();
}

juce::ValueTree settingsTree(const juce::NamedValueSet& attributes)
{
    // The type name matters: a settings tree under another name is passed over by the restore, as
    // EachPositionFailsOnItsOwn shows.
    juce::ValueTree tree("PluginSettings");
    for (const auto& a : attributes)
        tree.setProperty(a.name, a.value, nullptr);
    return tree;
}

// Parameters, settings, lanes (a removed lane, a drawn lane, a spline lane, a named lane,
// an added lane), editing mode, curve-preset path and a second slot bound to one lane.
void editEverything(PluginAudioProcessor& p)
{
    setParameter(p, ids::kInputGain, 0.8f);
    setParameter(p, ids::kDryWetMix, 0.3f);
    setParameter(p, ids::kMorph, 0.4f);
    setParameter(p, ids::kSlot1.type, 1.0f);

    juce::NamedValueSet s;
    s.set("oversampling", 2);
    s.set("dcBlocking", false);
    // Mirror, which the mixer takes as extrapolation mode 2; the round trip checks both.
    s.set("overflowMode", 3);
    s.set("gainLink", true);
    s.set("hysteresis", true);
    s.set("autoNormalize", true);
    p.applySettingsTree(settingsTree(s));

    p.getController().removeLane(1); // lanes 2..9 move down one place; their slots follow
    auto& m = p.getLaneMixer();
    m.setLaneContentType(2, LaneContentType::Drawn);
    // As long as a lane's curve table. The ramp runs from -0.5 to 0.5, unlike any harmonic fill.
    std::vector<double> ramp(16384);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<double>(i) / 16383.0 - 0.5;
    m.setLaneCurveData(2, ramp);
    m.setLaneContentType(3, LaneContentType::Spline);
    std::vector<dsp_core::SplineAnchor> anchors(3);
    anchors[0].x = -1.0;
    anchors[0].y = -1.0;
    anchors[1].x = 0.2;
    anchors[1].y = 0.6;
    // A tangent set by hand on one anchor, so the round trip has a value to carry that could not
    // be worked out again from the positions.
    anchors[1].hasCustomTangent = true;
    anchors[1].tangent = 0.5;
    anchors[2].x = 1.0;
    anchors[2].y = 1.0;
    m.setLaneSplineAnchors(3, anchors);
    m.setLaneCustomName(4, "Grit");
    m.setLaneAmplitude(4, 0.25);
    m.setLaneModulationDepth(4, 1, -0.5);
    // Brings the count back to ten. The new lane has an id of its own, so ids and positions now
    // differ from lane 1 onwards.
    m.addLane();
    // As every restore does: the anchors take the tangents the spline is rendered with.
    m.resynthesizeMorphableLanes(0.4);
    // Called here because lanes were edited on the mixer directly. It has to come after addLane,
    // so that the new lane has its slots before the state is saved or compared.
    p.refreshAutomationSlotPointers();
    // Leaves that lane with two Amplitude slots, its own and slot 60, so the mappings cannot be
    // rebuilt from the lanes alone.
    p.getAutomationSlots().bindSlot(slotOf(p, Kind::Amplitude, 60), 4);

    p.setEditingMode(3);
    p.getController().setCurrentPresetPath("/curves/Warm.tfunc");
}

std::vector<juce::String> propertyNames(const juce::ValueTree& tree)
{
    // In stored order, so comparing two lists checks the order as well as the names. Saves are
    // compared byte for byte elsewhere, where order counts.
    std::vector<juce::String> names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back(tree.getPropertyName(i).toString());
    return names;
}
} // namespace

//==============================================================================
TEST(HostStateSave, WritesFourTreesAfterWhatTheBlockHolds)
{
    PluginAudioProcessor p;
    // Three bytes already in the block show that a save appends and does not overwrite.
    juce::MemoryBlock block("abc", 3);
    p.getStateInformation(block);
    ASSERT_GT(block.getSize(), 3u);
    EXPECT_EQ(std::memcmp(block.getData(), "abc", 3), 0);

    // Steps over those three bytes, since the reader expects the first tree at the start.
    const juce::MemoryBlock written(static_cast<const char*>(block.getData()) + 3, block.getSize() - 3);
    const auto trees = readTrees(written);
    ASSERT_EQ(trees.size(), 4u);
    EXPECT_TRUE(trees[0].hasType("PARAMETERS"));
    EXPECT_EQ(trees[0].getNumChildren(), ids::kNumTreeParameters);
    // Slot parameters are host parameters but not entries of this tree; their values travel with
    // the lanes and the mappings.
    EXPECT_FALSE(trees[0].getChildWithProperty("id", "auto_slot_0").isValid());

    EXPECT_TRUE(trees[1].hasType("PluginSettings"));
    EXPECT_EQ(trees[1].getNumChildren(), 0);
    EXPECT_EQ(propertyNames(trees[1]), (std::vector<juce::String> { "oversampling", "dcBlocking", "overflowMode",
                                                                    "gainLink", "hysteresis", "autoNormalize" }));

    EXPECT_TRUE(trees[2].hasType("LaneMixer"));
    EXPECT_EQ(static_cast<int>(trees[2]["editingMode"]), 1);
    EXPECT_TRUE(trees[2].hasProperty("currentPresetPath"));
    EXPECT_EQ(trees[2]["currentPresetPath"].toString(), juce::String());

    // The ten default lanes, bound to slots 0..9 of each kind, in kind and slot order.
    ASSERT_TRUE(trees[3].hasType("AutomationMappings"));
    // Ten lanes times four kinds. Entry 23, for instance, is slot 3 of kind 2 bound to lane id 3:
    // i / 10 gives the kind and i % 10 the slot.
    ASSERT_EQ(trees[3].getNumChildren(), 40);
    for (int i = 0; i < 40; ++i)
    {
        const auto slot = trees[3].getChild(i);
        EXPECT_TRUE(slot.hasType("Slot"));
        EXPECT_EQ(static_cast<int>(slot["index"]), i % 10) << i;
        EXPECT_EQ(static_cast<int>(slot["laneId"]), i % 10) << i;
        // Kind 0, Amplitude, is written without the property, and a reader takes a missing kind as
        // Amplitude.
        EXPECT_EQ(slot.hasProperty("kind"), i >= 10) << i;
        if (i >= 10)
        {
            EXPECT_EQ(static_cast<int>(slot["kind"]), i / 10) << i;
        }
    }
}

TEST(HostStateSave, WritesEverySlotBindingWithItsLaneId)
{
    PluginAudioProcessor p;
    editEverything(p);
    const auto trees = readTrees(saveState(p));
    ASSERT_EQ(trees.size(), 4u);
    const auto& slots = trees[3];

    // After the removal of lane 1, Amplitude slot 2 follows lane id 2, now at index 1; slot
    // 60 is bound to the lane at index 4 (id 5) as well.
    const auto amplitude = slots.getChildWithProperty("index", 60);
    ASSERT_TRUE(amplitude.isValid());
    EXPECT_EQ(static_cast<int>(amplitude["laneId"]), 5);
    EXPECT_FALSE(amplitude.hasProperty("kind"));
    int amplitudeEntries = 0;
    // Entries without a kind are the Amplitude ones: one for each of the ten lanes and slot 60 on
    // top, eleven together.
    for (const auto& slot : slots)
        amplitudeEntries += slot.hasProperty("kind") ? 0 : 1;
    EXPECT_EQ(amplitudeEntries, p.getLaneMixer().getNumLanes() + 1);
    EXPECT_EQ(trees[2]["currentPresetPath"].toString(), juce::String("/curves/Warm.tfunc"));
    EXPECT_EQ(static_cast<int>(trees[2]["editingMode"]), 3);
}

//==============================================================================
TEST(HostStateRestore, ARoundTripRestoresEverything)
{
    PluginAudioProcessor a;
    editEverything(a);
    const auto saved = saveState(a);

    PluginAudioProcessor b;
    restoreState(b, saved); // on the message thread: applied at once

    for (auto* parameter : a.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        // Skips parameters the value tree does not hold under their id, the automation slots among
        // them. Those are covered by the bindings and the byte comparison further down.
        if (ranged == nullptr || a.getValueTreeState().getParameter(ranged->getParameterID()) != ranged)
            continue;
        EXPECT_EQ(b.getValueTreeState().getParameter(ranged->getParameterID())->getValue(), ranged->getValue())
            << ranged->getParameterID();
    }

    EXPECT_EQ(b.getSettings().oversamplingIndex.load(), 2);
    EXPECT_FALSE(b.getSettings().dcBlocking.load());
    EXPECT_EQ(b.getSettings().overflowMode.load(), OverflowMode::Mirror);
    EXPECT_TRUE(b.getSettings().gainLink.load());
    EXPECT_TRUE(b.getSettings().hysteresis.load());
    EXPECT_TRUE(b.getSettings().autoNormalize.load());
    // The level state keeps its own flag beside the setting, so a restore has to bring both into
    // line.
    EXPECT_TRUE(ProcessorProbe::autoLevelState(b).enabled);
    // Follows from the restored overflow mode and is not a setting of its own.
    EXPECT_EQ(b.getLaneMixer().getExtrapolationMode(), 2);

    // Compares the complete lane trees, blend amount included, since both processors stand at the
    // same morph.
    EXPECT_EQ(firstDifference(b.getLaneMixer().toValueTree(), a.getLaneMixer().toValueTree()), juce::String());
    EXPECT_EQ(b.getLaneMixer().getNumLanes(), 10);
    EXPECT_EQ(b.getLaneMixer().getLane(4)->customName, juce::String("Grit"));
    EXPECT_EQ(b.getEditingMode(), 3);
    EXPECT_EQ(b.getController().getCurrentPresetPath(), juce::String("/curves/Warm.tfunc"));

    EXPECT_EQ(bindingsOf(b), bindingsOf(a));
    // Names count lane positions, not ids: slot 60 is bound to id 5, which sits at position 4 once
    // lane 1 is gone. In the next line id 2 sits at position 1 for the same reason.
    EXPECT_EQ(slotOf(b, Kind::Amplitude, 60).getName(64), juce::String("Lane 04 Amount"));
    EXPECT_EQ(slotOf(b, Kind::Mod2, 2).getName(64), juce::String("Lane 01 Mod 2 Depth"));

    // Saving the restored instance gives the same bytes.
    EXPECT_EQ(saveState(b), saved);
}

TEST(HostStateRestore, SlotNamesFollowTheRestoredLanePositions)
{
    PluginAudioProcessor a;
    a.getController().removeLane(1);
    a.getController().removeLane(1); // ids 0, 3, 4, ..., 9 at indexes 0..7
    auto trees = readTrees(saveState(a));
    // Index, lane id, kind. Lane 9 is put on slot 0, so that slot number, lane id and lane
    // position are three different numbers: 0, 9 and 7.
    trees[3] = mappings({ slotEntry(0, 9), slotEntry(5, 3, 1), slotEntry(99, 0, 3) });

    PluginAudioProcessor b;
    restoreState(b, writeTrees({ trees[0], trees[1], trees[2], trees[3] }));

    EXPECT_EQ(slotOf(b, Kind::Amplitude, 0).getBoundLaneId(), 9);
    EXPECT_EQ(slotOf(b, Kind::Amplitude, 0).getName(64), juce::String("Lane 07 Amount"));
    EXPECT_EQ(slotOf(b, Kind::Mod1, 5).getBoundLaneId(), 3);
    EXPECT_EQ(slotOf(b, Kind::Mod1, 5).getName(64), juce::String("Lane 01 Mod 1 Depth"));
    EXPECT_EQ(slotOf(b, Kind::Morph, 99).getName(64), juce::String("Lane 00 Morph Depth"));
    // Three entries cannot serve eight lanes in four kinds. The restore binds the rest itself,
    // after the mappings have taken their slots.
    EXPECT_TRUE(everyLaneHasASlotOfEachKind(b));
    // Lane 0 was left without an Amplitude slot by the mappings: the first free one, 1.
    EXPECT_EQ(b.getAutomationSlots().findBoundSlot(Kind::Amplitude, 0)->getIndex(), 1);
}

TEST(HostStateRestore, SettingsDefaultsClampsAndTheOlderSoftClippingForm)
{
    struct Case
    {
        const char* what;
        juce::NamedValueSet attributes;
        int oversampling;
        bool dcBlocking;
        OverflowMode overflow;
    };
    // Builds the attributes in the order given, with values of any type, so text and NaN can stand
    // where a number belongs.
    auto set = [](std::initializer_list<std::pair<const char*, juce::var>> values) {
        juce::NamedValueSet result;
        for (const auto& [name, value] : values)
            result.set(name, value);
        return result;
    };
    // Numbers beyond the range go to the nearer end: 9 and 1e30 give 4, -3 gives 0. NaN gives the
    // default. The older softClipping switch is read just when overflowMode is absent, and without
    // either of them the mode is Soft.
    const Case cases[] {
        { "no attributes", {}, 0, true, OverflowMode::Soft },
        { "oversampling 9", set({ { "oversampling", 9 } }), 4, true, OverflowMode::Soft },
        { "oversampling -3", set({ { "oversampling", -3 } }), 0, true, OverflowMode::Soft },
        { "oversampling 1e30", set({ { "oversampling", 1e30 } }), 4, true, OverflowMode::Soft },
        { "oversampling NaN", set({ { "oversampling", std::numeric_limits<double>::quiet_NaN() } }), 0, true,
          OverflowMode::Soft },
        { "oversampling text", set({ { "oversampling", "2" } }), 2, true, OverflowMode::Soft },
        { "softClipping false", set({ { "softClipping", false } }), 0, true, OverflowMode::Hard },
        { "softClipping true", set({ { "softClipping", true } }), 0, true, OverflowMode::Soft },
        { "overflowMode wins over softClipping", set({ { "overflowMode", 4 }, { "softClipping", false } }), 0, true,
          OverflowMode::Surge },
        { "overflowMode 12", set({ { "overflowMode", 12 } }), 0, true, OverflowMode::Surge },
        { "overflowMode -1", set({ { "overflowMode", -1 } }), 0, true, OverflowMode::Hard },
        { "dcBlocking false", set({ { "dcBlocking", false } }), 0, false, OverflowMode::Soft },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PluginAudioProcessor p;
        // Moved off the defaults first, so that a missing attribute has to set the default and
        // cannot pass by leaving the old value alone.
        p.getSettings().setOversamplingIndex(3);
        p.getSettings().dcBlocking = false;
        // Two trees are enough here: settings do not depend on a lane tree being present.
        restoreState(p, writeTrees({ p.getValueTreeState().copyState(), settingsTree(c.attributes) }));
        EXPECT_EQ(p.getSettings().oversamplingIndex.load(), c.oversampling);
        EXPECT_EQ(p.getSettings().dcBlocking.load(), c.dcBlocking);
        EXPECT_EQ(p.getSettings().overflowMode.load(), c.overflow);
        // The mixer must follow the mode even though no lanes were restored, otherwise the table
        // would be built with the former overflow rule.
        const auto table = tableModeFor(c.overflow);
        EXPECT_EQ(p.getLaneMixer().getExtrapolationMode(), table.extrapolationMode);
        EXPECT_EQ(p.getLaneMixer().isSoftClipEnabled(), table.softClipEnabled);
        // None of the rows names these three switches, so they read as off.
        EXPECT_FALSE(p.getSettings().gainLink.load());
        EXPECT_FALSE(p.getSettings().hysteresis.load());
        EXPECT_FALSE(p.getSettings().autoNormalize.load());
    }
}

TEST(HostStateRestore, EachPositionFailsOnItsOwn)
{
    PluginAudioProcessor a;
    editEverything(a);
    const auto trees = readTrees(saveState(a));

    // Parameters of another type are not taken: the defaults just set stay.
    {
        PluginAudioProcessor p;
        juce::ValueTree foreign("NotParameters");
        // The same content under another type name, so the name alone can be the reason it is
        // refused.
        foreign.copyPropertiesAndChildrenFrom(trees[0], nullptr);
        restoreState(p, writeTrees({ foreign, trees[1], trees[2], trees[3] }));
        // The default and not the former value, because a restore resets the parameters before it
        // reads the first tree.
        EXPECT_EQ(parameterValue(p, ids::kInputGain),
                  p.getValueTreeState().getParameter(ids::kInputGain)->getDefaultValue());
        EXPECT_EQ(p.getSettings().oversamplingIndex.load(), 2);
        EXPECT_EQ(p.getLaneMixer().getLane(4)->customName, juce::String("Grit"));
    }
    // Settings of another type (the preset file's form) leave the settings alone.
    {
        PluginAudioProcessor p;
        // Differs from the host state's type in the case of its first letter, and that is enough
        // for it to be passed over.
        auto presetForm = plugin_core::settings_tree::write(a.getSettings(), "pluginSettings");
        restoreState(p, writeTrees({ trees[0], presetForm, trees[2], trees[3] }));
        EXPECT_EQ(p.getSettings().oversamplingIndex.load(), 0);
        // Hard is what a new processor starts with. A settings tree that was accepted but lacked
        // the attribute would have given Soft, so this also shows that the tree was not read at
        // all.
        EXPECT_EQ(p.getSettings().overflowMode.load(), OverflowMode::Hard);
        EXPECT_NEAR(parameterValue(p, ids::kInputGain), 0.8f, 1e-6f);
        EXPECT_EQ(p.getLaneMixer().getLane(4)->customName, juce::String("Grit"));
    }
    // No lane tree: lanes, editing mode and slots stay, parameters and settings are restored.
    {
        PluginAudioProcessor p;
        // An extra binding that the automatic mapping would not make, so a remapping could not go
        // unnoticed.
        p.getAutomationSlots().bindSlot(slotOf(p, Kind::Mod1, 70), 2);
        const auto bindings = bindingsOf(p);
        // Taken without the blend amount, because the restored morph parameter changes it while
        // the lanes themselves must stay.
        const auto lanes = lanesOf(p);
        restoreState(p, writeTrees({ trees[0], trees[1] }));
        EXPECT_EQ(p.getSettings().oversamplingIndex.load(), 2);
        EXPECT_EQ(p.getEditingMode(), 1);
        EXPECT_EQ(firstDifference(lanesOf(p), lanes), juce::String());
        EXPECT_EQ(bindingsOf(p), bindings);
    }
    // A lane tree of another type: the lanes stay, the editing mode is read, slots are remapped.
    {
        PluginAudioProcessor p;
        p.getAutomationSlots().bindSlot(slotOf(p, Kind::Mod1, 70), 2);
        const auto lanes = lanesOf(p);
        // A third tree of an unknown type still sets off the step for editing mode and slots;
        // without a third tree that step does not happen.
        juce::ValueTree other("SomethingElse");
        other.setProperty("editingMode", 2, nullptr);
        int restored = 0;
        p.setOnTransferFunctionRestored([&] { ++restored; });
        restoreState(p, writeTrees({ trees[0], trees[1], other, trees[3] }));
        EXPECT_EQ(p.getEditingMode(), 2);
        EXPECT_EQ(firstDifference(lanesOf(p), lanes), juce::String());
        // The mappings replace the former bindings and do not add to them, so a binding they do
        // not name is dropped.
        EXPECT_FALSE(slotOf(p, Kind::Mod1, 70).isBound());
        EXPECT_EQ(restored, 1);
        // The mappings come from the edited processor, which lacks lane id 1, while this one still
        // has it. That lane gets its slots from the automatic mapping.
        EXPECT_TRUE(everyLaneHasASlotOfEachKind(p));
    }
}

TEST(HostStateRestore, EditingModeReadRules)
{
    struct Case
    {
        const char* what;
        juce::var value; // void: no attribute
        int expected;
    };
    // An unusable mode falls back to 1 and is not moved to the nearest valid one: 99 gives 1,
    // where a clamp would give the highest. The settings above behave differently. Text that holds
    // a number is read as that number.
    const Case cases[] {
        { "absent", {}, 1 },  { "Equation", 3, 3 },
        { "Paint", 0, 0 },    { "text", "2", 2 },
        { "no tool", 99, 1 }, { "negative", -1, 1 },
        { "huge", 1e12, 1 },  { "NaN", std::numeric_limits<double>::quiet_NaN(), 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PluginAudioProcessor p;
        // Set to a mode no row expects, so keeping the old one fails in each case, the fallback
        // included.
        p.setEditingMode(4);
        auto trees = readTrees(saveState(p));
        if (c.value.isVoid())
            trees[2].removeProperty("editingMode", nullptr);
        else
            trees[2].setProperty("editingMode", c.value, nullptr);
        restoreState(p, writeTrees({ trees[0], trees[1], trees[2], trees[3] }));
        EXPECT_EQ(p.getEditingMode(), c.expected);
    }
}

TEST(HostStateRestore, BadSlotEntriesAreSkippedOrReadAsAmplitude)
{
    struct Case
    {
        const char* what;
        juce::ValueTree entry;
        Kind kind;  // the kind whose slot 42 should end up bound
        int laneId; // to this lane id; -1: slot 42 stays unbound in every kind
    };
    // A void argument leaves its property out, which is not the same as storing an empty one.
    auto entry = [](juce::var index, juce::var laneId, juce::var kind) {
        juce::ValueTree slot("Slot");
        if (! index.isVoid())
            slot.setProperty("index", index, nullptr);
        if (! laneId.isVoid())
            slot.setProperty("laneId", laneId, nullptr);
        if (! kind.isVoid())
            slot.setProperty("kind", kind, nullptr);
        return slot;
    };
    // An unknown kind still binds, as Amplitude, but an unusable index or lane id drops the entry.
    // Index 42.9 is cut to 42, while 1e20 and NaN are not bent to a valid slot. A missing lane id
    // reads as 0, which is a real lane here.
    const Case cases[] {
        { "plain", entry(42, 3, {}), Kind::Amplitude, 3 },
        { "Mod2", entry(42, 3, 2), Kind::Mod2, 3 },
        { "Morph", entry(42, 3, 3), Kind::Morph, 3 },
        { "kind 7", entry(42, 3, 7), Kind::Amplitude, 3 },
        { "kind -1", entry(42, 3, -1), Kind::Amplitude, 3 },
        { "kind as text", entry(42, 3, "1"), Kind::Mod1, 3 },
        { "kind 1e30", entry(42, 3, 1e30), Kind::Amplitude, 3 },
        { "index as text", entry("42", 3, {}), Kind::Amplitude, 3 },
        { "index 42.9", entry(42.9, 3, {}), Kind::Amplitude, 3 },
        { "no lane id: lane 0", entry(42, {}, {}), Kind::Amplitude, 0 },
        { "lane id as a block: lane 0", entry(42, juce::var(juce::MemoryBlock(8)), {}), Kind::Amplitude, 0 },
        { "index 100", entry(100, 3, {}), Kind::Amplitude, -1 },
        { "index -1", entry(-1, 3, {}), Kind::Amplitude, -1 },
        { "no index", entry({}, 3, {}), Kind::Amplitude, -1 },
        { "index 1e20", entry(1e20, 3, {}), Kind::Amplitude, -1 },
        { "index NaN", entry(std::numeric_limits<double>::quiet_NaN(), 3, {}), Kind::Amplitude, -1 },
        { "unknown lane id", entry(42, 77, {}), Kind::Amplitude, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PluginAudioProcessor p;
        auto trees = readTrees(saveState(p));
        // One entry alone. Slot 42 lies beyond the low slots that the automatic mapping fills for
        // ten lanes, so just this entry can bind it.
        restoreState(p, writeTrees({ trees[0], trees[1], trees[2], mappings({ c.entry }) }));

        // Looks at slot 42 in each kind, so an entry that landed in the wrong kind, or in two of
        // them, is caught as well.
        for (const auto kind : AutomationSlot::kKinds)
        {
            auto& slot = slotOf(p, kind, 42);
            const bool expected = c.laneId >= 0 && kind == c.kind;
            EXPECT_EQ(slot.isBound(), expected) << static_cast<int>(kind);
            if (expected)
            {
                EXPECT_EQ(slot.getBoundLaneId(), c.laneId);
                // An id can stand for the position here because the default lanes have equal ids
                // and positions.
                EXPECT_EQ(slot.getName(64), AutomationSlot::laneNameFor(c.laneId, kind));
            }
        }
        EXPECT_TRUE(everyLaneHasASlotOfEachKind(p));
    }
}

TEST(HostStateRestore, ALaterEntryForTheSameSlotRebindsIt)
{
    PluginAudioProcessor p;
    auto trees = readTrees(saveState(p));
    // Both entries name slot 4; the first binding must not block the second or leave its name
    // behind.
    restoreState(p, writeTrees({ trees[0], trees[1], trees[2], mappings({ slotEntry(4, 2), slotEntry(4, 6) }) }));
    EXPECT_EQ(slotOf(p, Kind::Amplitude, 4).getBoundLaneId(), 6);
    EXPECT_EQ(slotOf(p, Kind::Amplitude, 4).getName(64), juce::String("Lane 06 Amount"));
}

TEST(HostStateRestore, MappingsThatBindNothingLeaveEveryLaneMappedAutomatically)
{
    // An empty mapping tree, one whose entries all fail, a tree of another type, and an invalid
    // tree that stands for a state of three trees.
    const juce::ValueTree noBindings[] { mappings({}), mappings({ slotEntry(100, 1), slotEntry(3, 55) }),
                                         juce::ValueTree("Other"), juce::ValueTree() };
    for (const auto& mapping : noBindings)
    {
        SCOPED_TRACE(mapping.getType().toString());
        PluginAudioProcessor p;
        // Two bindings outside the low slots, so their removal can be seen afterwards.
        p.getAutomationSlots().bindSlot(slotOf(p, Kind::Amplitude, 60), 4);
        p.getAutomationSlots().bindSlot(slotOf(p, Kind::Morph, 99), 0);
        auto trees = readTrees(saveState(p));
        restoreState(p, mapping.isValid() ? writeTrees({ trees[0], trees[1], trees[2], mapping })
                                          : writeTrees({ trees[0], trees[1], trees[2] }));

        EXPECT_FALSE(slotOf(p, Kind::Amplitude, 60).isBound());
        // An unbound slot is named after its own index, no longer after lane 4. Its value goes
        // back to 0 and does not keep the lane's amplitude.
        EXPECT_EQ(slotOf(p, Kind::Amplitude, 60).getName(64), juce::String("Lane 60 Amount"));
        EXPECT_EQ(slotOf(p, Kind::Amplitude, 60).getUnboundValue(), 0.0f);
        EXPECT_FALSE(slotOf(p, Kind::Morph, 99).isBound());
        // Ten lanes take slots 0 to 9 of each kind and the remaining ninety stay free.
        for (const auto kind : AutomationSlot::kKinds)
            for (int i = 0; i < 100; ++i)
                EXPECT_EQ(slotOf(p, kind, i).isBound(), i < 10) << i;
        EXPECT_TRUE(everyLaneHasASlotOfEachKind(p));
    }
}

TEST(HostStateRestore, TheHostIsToldWhenSlotNamesChanged)
{
    const struct
    {
        const char* name;
        bool withMappings;
        bool namesChange;
    } cases[] = {
        { "a mapping moves slot 0 to another lane", true, true },
        { "no mapping tree: the automatic mapping gives the same names", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PluginAudioProcessor p;
        HostListener host;
        p.addListener(&host);
        auto trees = readTrees(saveState(p));
        restoreState(p, c.withMappings ? writeTrees({ trees[0], trees[1], trees[2], mappings({ slotEntry(0, 7) }) })
                                       : writeTrees({ trees[0], trees[1], trees[2] }));
        // The notice arrives through the message queue, so the test has to pump before it can
        // expect it.
        if (c.namesChange)
            EXPECT_TRUE(grs_test::pumpUntil([&] { return host.parameterInfoChanges > 0; }));
        else
        {
            // That nothing was sent can only be shown by giving the queue time to deliver.
            grs_test::pumpMessages(50);
            EXPECT_EQ(host.parameterInfoChanges, 0);
        }
        // The processor outlives the listener in this scope, so the listener is taken off by hand.
        p.removeListener(&host);
    }
}

TEST(HostStateRestore, TheEditorCallbacksRunLastWithTheMixerMode)
{
    PluginAudioProcessor p;
    auto trees = readTrees(saveState(p));
    // Altered in the tree, so the callback has to report the restored mode and not the one the
    // processor was in.
    trees[2].setProperty("mixerMode", 1, nullptr);
    std::vector<juce::String> calls;
    p.setOnMixerModeChanged(
        [&](PluginAudioProcessor::MixerMode mode) { calls.push_back("mode " + juce::String(static_cast<int>(mode))); });
    p.setOnTransferFunctionRestored([&] {
        calls.push_back("restored");
        // Everything else is in place when the editor refreshes.
        EXPECT_TRUE(everyLaneHasASlotOfEachKind(p));
    });
    restoreState(p, writeTrees({ trees[0], trees[1], trees[2], trees[3] }));
    // The order counts: the mode comes before the refresh, and neither runs twice.
    EXPECT_EQ(calls, (std::vector<juce::String> { "mode 1", "restored" }));

    // Empty callbacks are skipped.
    p.setOnMixerModeChanged(nullptr);
    p.setOnTransferFunctionRestored(nullptr);
    restoreState(p, writeTrees({ trees[0], trees[1], trees[2], trees[3] }));
}

TEST(HostStateRestore, AnEmptyBlockResetsTheParametersAndNothingElse)
{
    PluginAudioProcessor p;
    editEverything(p);
    const auto lanes = lanesOf(p);
    const auto bindings = bindingsOf(p);
    const auto settings = plugin_core::settings_tree::write(p.getSettings(), "PluginSettings");

    const char bytes[] = "x";
    // A null pointer and a valid pointer, both with size 0: the size decides, and the byte behind
    // the pointer must not be read.
    for (const void* data : { static_cast<const void*>(nullptr), static_cast<const void*>(bytes) })
    {
        // Set again in each round, because the round before has already put it back to the
        // default.
        setParameter(p, ids::kInputGain, 0.8f);
        p.setStateInformation(data, 0);
        EXPECT_EQ(parameterValue(p, ids::kInputGain),
                  p.getValueTreeState().getParameter(ids::kInputGain)->getDefaultValue());
        // The morph was 0.4 before. Its reset is the reason the lanes are compared without the
        // blend amount.
        EXPECT_EQ(parameterValue(p, ids::kMorph), 0.0f);
        EXPECT_EQ(firstDifference(lanesOf(p), lanes), juce::String());
        EXPECT_EQ(bindingsOf(p), bindings);
        EXPECT_TRUE(plugin_core::settings_tree::write(p.getSettings(), "PluginSettings").isEquivalentTo(settings));
        EXPECT_EQ(p.getEditingMode(), 3);
        EXPECT_EQ(p.getController().getCurrentPresetPath(), juce::String("/curves/Warm.tfunc"));
    }
}

TEST(HostStateRestore, ParameterValuesThatAreNoFiniteNumberKeepTheirDefaults)
{
    PluginAudioProcessor p;
    auto trees = readTrees(saveState(p));
    // A ValueTree is a handle to shared data, so setting a property on the returned child changes
    // trees[0] itself.
    auto param = [&](const char* id) { return trees[0].getChildWithProperty("id", id); };
    param(ids::kInputGain).setProperty("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
    param(ids::kOutputGain).setProperty("value", std::numeric_limits<double>::infinity(), nullptr);
    // Finite as a double but too large for a float, where it would become infinite, so it is
    // treated like the infinity above.
    param(ids::kDryWetMix).setProperty("value", 1e300, nullptr);
    param(ids::kSlot1.type).setProperty("value", juce::var(juce::MemoryBlock(4)), nullptr);
    // Text that holds a number is accepted, in contrast to the block of bytes in the line before.
    param(ids::kHysteresisWidth).setProperty("value", "0.25", nullptr);
    param(ids::kSurgeDuration).setProperty("value", 1e9, nullptr); // finite: clamped by the range
    // After the save, so the parameter is off its default when the restore runs and the reset can
    // be seen.
    setParameter(p, ids::kInputGain, 0.9f);
    restoreState(p, writeTrees({ trees[0], trees[1], trees[2], trees[3] }));

    for (const auto* id : { ids::kInputGain, ids::kOutputGain, ids::kDryWetMix, ids::kSlot1.type })
    {
        EXPECT_EQ(parameterValue(p, id), p.getValueTreeState().getParameter(id)->getDefaultValue()) << id;
        EXPECT_TRUE(std::isfinite(p.getValueTreeState().getRawParameterValue(id)->load())) << id;
    }
    EXPECT_NEAR(p.getValueTreeState().getRawParameterValue(ids::kHysteresisWidth)->load(), 0.25f, 1e-6f);
    // The upper end of the range. A finite value out of range is clamped, while a value that is
    // not finite is dropped in favour of the default.
    EXPECT_EQ(p.getValueTreeState().getRawParameterValue(ids::kSurgeDuration)->load(), 2.0f);
}

// An id that is a NaN or infinite number names no parameter (and its conversion to text is
// undefined): the entry is passed over, the others restore.
TEST(HostStateRestore, ParameterEntriesWhoseIdIsNoFiniteNumberNameNothing)
{
    PluginAudioProcessor p;
    auto trees = readTrees(saveState(p));
    // The genuine entry gets a value of its own, so a wrong match with one of the added entries,
    // which hold 0.9, would show.
    trees[0].getChildWithProperty("id", ids::kInputGain).setProperty("value", 0.5, nullptr);
    for (const double id : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        juce::ValueTree entry("PARAM");
        entry.setProperty("id", id, nullptr);
        entry.setProperty("value", 0.9, nullptr);
        trees[0].appendChild(entry, nullptr);
    }
    restoreState(p, writeTrees({ trees[0], trees[1], trees[2], trees[3] }));
    EXPECT_NEAR(p.getValueTreeState().getRawParameterValue(ids::kInputGain)->load(), 0.5f, 1e-6f);
}

TEST(HostStateRestore, TheMorphOfTheRestoredParametersDrivesResynthesisClamped)
{
    // At morph 1 the lane is x, at 0 x³, between the two normalised.
    struct Case
    {
        const char* what;
        juce::var morph;
        double atHalf; // the lane's value at x = 0.5
    };
    // At x = 0.5 the equation gives 0.5 m + 0.125 (1 - m). With m = 0.5 that is 0.25 + 0.0625 =
    // 0.3125. A morph of 5 counts as 1, -2 as 0, and NaN leaves the default, which is 0.
    const Case cases[] {
        { "1", 1.0, 0.5 },
        { "0.5", 0.5, 0.3125 },
        { "above the range", 5.0, 0.5 },
        { "below the range", -2.0, 0.125 },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), 0.125 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PluginAudioProcessor p;
        auto& m = p.getLaneMixer();
        m.setLaneContentType(2, LaneContentType::Equation);
        m.setLaneEquationText(2, "x*m + x*x*x*(1 - m)");
        auto trees = readTrees(saveState(p));
        trees[0].getChildWithProperty("id", ids::kMorph).setProperty("value", c.morph, nullptr);

        // A second processor, whose lane 2 still has its default content, so the curve can only
        // come from the restore.
        PluginAudioProcessor q;
        restoreState(q, writeTrees({ trees[0], trees[1], trees[2], trees[3] }));
        const auto& curve = q.getLaneMixer().getLane(2)->curve;
        ASSERT_EQ(curve.size(), 16384u);
        // x_i = 0.5 lies between samples 12287 and 12288.
        const double x0 = dsp_core::LaneMixer::tablePosition(12287);
        const double x1 = dsp_core::LaneMixer::tablePosition(12288);
        // Interpolates between the two samples around 0.5, since the table has an even number of
        // points and none of them falls on 0.5.
        const double atHalf = curve[12287] + (curve[12288] - curve[12287]) * (0.5 - x0) / (x1 - x0);
        EXPECT_NEAR(atHalf, c.atHalf, 1e-4);
    }
}

TEST(HostStateRestore, AnOlderLaneTreeVersionIsRead)
{
    PluginAudioProcessor p;
    auto trees = readTrees(saveState(p));
    juce::ValueTree old("LaneMixer");
    old.setProperty("formatVersion", 2, nullptr);
    // Three lanes without ids, a contentType and a single modulationDepth, as this version stored
    // them.
    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree lane("Lane");
        lane.setProperty("index", i, nullptr);
        lane.setProperty("amplitude", 0.5, nullptr);
        lane.setProperty("contentType", 0, nullptr);
        lane.setProperty("harmonicNumber", i + 1, nullptr);
        lane.setProperty("modulationDepth", 0.4, nullptr);
        old.appendChild(lane, nullptr);
    }
    restoreState(p, writeTrees({ trees[0], trees[1], old, mappings({}) }));

    auto& m = p.getLaneMixer();
    // The tree names three lanes, but this version is filled up to 41, with ids equal to the
    // positions.
    ASSERT_EQ(m.getNumLanes(), 41);
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ(m.getLane(i)->laneId, i);
    // The single depth of the older form ends up in the first modulator slot.
    EXPECT_EQ(m.getLaneModulationDepth(1, 0), 0.4);
    EXPECT_EQ(p.getEditingMode(), 1);
    EXPECT_TRUE(everyLaneHasASlotOfEachKind(p));
    EXPECT_EQ(slotOf(p, Kind::Amplitude, 40).getName(64), juce::String("Lane 40 Amount"));
}

//==============================================================================
// Older single-curve states through the whole restore.
TEST(HostStateRestore, ALayeredTransferFunctionBecomesLanesByTheEditingMode)
{
    struct Case
    {
        const char* what;
        juce::var editingMode; // void: none
        bool oddSymmetry;
        int lanes;
    };
    // Lane 0 comes on top in each row. Harmonic mode adds one lane for each of the 40 harmonics,
    // or for the 20 odd ones, which makes 41 or 21. The other modes add ten and arrive at 11,
    // whatever the symmetry flag says.
    const Case cases[] {
        { "Harmonic by default, odd", {}, true, 21 },
        { "Harmonic by default, all", {}, false, 41 },
        { "Harmonic, odd", 1, true, 21 },
        { "Paint", 0, true, 11 },
        { "Spline", 2, false, 11 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PluginAudioProcessor p;
        auto trees = readTrees(saveState(p));
        juce::ValueTree legacy("LayeredTransferFunction");
        legacy.setProperty("oddSymmetryEnabled", c.oddSymmetry, nullptr);
        juce::Array<juce::var> coefficients;
        // Coefficient n is n / 100, so a lane's amplitude tells which harmonic it was taken from.
        for (int n = 0; n <= 40; ++n)
            coefficients.add(n / 100.0);
        legacy.setProperty("coefficients", coefficients, nullptr);
        if (! c.editingMode.isVoid())
            legacy.setProperty("editingMode", c.editingMode, nullptr);
        restoreState(p, writeTrees({ trees[0], trees[1], legacy, mappings({}) }));

        auto& m = p.getLaneMixer();
        ASSERT_EQ(m.getNumLanes(), c.lanes);
        EXPECT_EQ(m.getNextLaneId(), c.lanes);
        EXPECT_DOUBLE_EQ(m.getLaneAmplitude(0), 0.0);
        // Eleven lanes occur in the Paint and Spline rows alone, so the count is enough to tell
        // the modes apart.
        const bool harmonicMode = c.lanes != 11;
        for (int k = 1; k < c.lanes; ++k)
        {
            // With 41 lanes the harmonics run 1 to 40. Otherwise they are the odd ones: lane 20
            // holds 39 in the 21-lane form and lane 10 holds 19 in the 11-lane form.
            const int n = c.lanes == 41 ? k : 2 * k - 1;
            EXPECT_EQ(m.getLane(k)->harmonicNumber, n) << k;
            EXPECT_EQ(m.getLane(k)->laneId, k) << k;
            // Outside Harmonic mode the coefficients are not what was heard, so those lanes come
            // in silent.
            EXPECT_DOUBLE_EQ(m.getLaneAmplitude(k), harmonicMode ? n / 100.0 : 0.0) << k;
        }
        EXPECT_TRUE(everyLaneHasASlotOfEachKind(p));
        // The next save writes lanes.
        EXPECT_TRUE(readTrees(saveState(p))[2].hasType("LaneMixer"));
    }
}

//==============================================================================
// A restore from another thread applies the lanes later, on the message thread.
TEST(HostStatePending, ASaveBeforeThePostedStepWritesTheRestoredLanesAndBindings)
{
    PluginAudioProcessor a;
    editEverything(a);
    const auto saved = saveState(a);
    const auto savedTrees = readTrees(saved);

    PluginAudioProcessor b;
    std::thread host([&] { restoreState(b, saved); });
    // The restore has returned, but its step waits in the queue of this very thread, so the checks
    // up to the first pump see the state in between.
    host.join();

    // Parameters and settings are in force; the lanes are not yet.
    EXPECT_NEAR(parameterValue(b, ids::kInputGain), 0.8f, 1e-6f);
    EXPECT_EQ(b.getSettings().oversamplingIndex.load(), 2);
    EXPECT_EQ(b.getEditingMode(), 3);
    EXPECT_NE(b.getLaneMixer().getLane(4)->customName, juce::String("Grit"));

    // A save at this point has to write what was restored and not what the mixer still holds.
    // Otherwise a host that saves straight after loading would store the old lanes.
    const auto early = saveState(b);
    const auto earlyTrees = readTrees(early);
    ASSERT_EQ(earlyTrees.size(), 4u);
    EXPECT_TRUE(earlyTrees[2].isEquivalentTo(savedTrees[2]));
    EXPECT_TRUE(earlyTrees[3].isEquivalentTo(savedTrees[3]));
    EXPECT_EQ(early, saved);

    ASSERT_TRUE(grs_test::pumpUntil([&] { return b.getLaneMixer().getLane(4)->customName == "Grit"; }));
    // The lanes are in place, but messages posted along the way may still be waiting; they are
    // delivered before the final comparison.
    grs_test::pumpMessages(20);
    EXPECT_EQ(bindingsOf(b), bindingsOf(a));
    EXPECT_EQ(b.getController().getCurrentPresetPath(), juce::String("/curves/Warm.tfunc"));
    EXPECT_EQ(saveState(b), saved);
}

TEST(HostStatePending, SavesFromAnotherThreadWhileTheStepRunsAllWriteTheRestoredState)
{
    PluginAudioProcessor a;
    editEverything(a);
    const auto saved = saveState(a);

    PluginAudioProcessor b;
    std::thread host([&] { restoreState(b, saved); });
    host.join();

    std::atomic<bool> stop { false };
    // Needs no lock: the saver thread alone adds to it, and this thread reads it after the join.
    std::vector<juce::MemoryBlock> seen;
    std::thread saver([&] {
        while (! stop.load())
            seen.push_back(saveState(b));
    });
    // The step runs on this thread while the saver keeps saving, so some saves can fall in the
    // middle of it. A mixture of old and new lanes would differ from the saved bytes.
    grs_test::pumpUntil([&] { return b.getLaneMixer().getLane(4)->customName == "Grit"; });
    grs_test::pumpMessages(20);
    stop = true;
    saver.join();

    ASSERT_FALSE(seen.empty());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], saved) << i << " of " << seen.size();
}

TEST(HostStatePending, OnlyTheNewestPendingRestoreApplies)
{
    PluginAudioProcessor source;
    source.getController().removeLane(0);
    const auto fewer = saveState(source); // 9 lanes
    source.getLaneMixer().addLane();
    source.getLaneMixer().addLane();
    // Lanes added on the mixer directly need this call before the save, or their slots would be
    // missing from the mappings.
    source.refreshAutomationSlotPointers();
    const auto more = saveState(source); // 11 lanes

    PluginAudioProcessor p;
    int steps = 0;
    p.setOnTransferFunctionRestored([&] { ++steps; });
    std::thread host([&] {
        // Both calls return before this thread pumps, so the second state arrives while the first
        // is still waiting.
        restoreState(p, fewer);
        restoreState(p, more);
    });
    host.join();
    EXPECT_EQ(static_cast<int>(readTrees(saveState(p))[2]["numLanes"]), 11);

    grs_test::pumpUntil([&] { return steps > 0; });
    // Pumps on after the first step, to give a second one the chance to appear and spoil the
    // count.
    grs_test::pumpMessages(50);
    // The older restore must not run a step of its own: the callback would refresh the editor
    // twice, and the nine lanes could be put in place again.
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(p.getLaneMixer().getNumLanes(), 11);
    EXPECT_EQ(saveState(p), more);
}

TEST(HostStatePending, ARestoreOnTheMessageThreadSupersedesAPendingOne)
{
    PluginAudioProcessor source;
    const auto ten = saveState(source);
    source.getController().removeLane(0);
    const auto nine = saveState(source);

    PluginAudioProcessor p;
    std::thread host([&] { restoreState(p, nine); });
    host.join();
    // Applied immediately, although the restore from the other thread still has a message in the
    // queue.
    restoreState(p, ten); // applied at once
    EXPECT_EQ(p.getLaneMixer().getNumLanes(), 10);
    // Delivers that older message. If it still acted, the lanes would drop from ten to nine.
    grs_test::pumpMessages(100);
    EXPECT_EQ(p.getLaneMixer().getNumLanes(), 10);
    EXPECT_EQ(saveState(p), ten);
}

TEST(HostStatePending, AStateWithoutLanesKeepsTheEarlierPendingStep)
{
    PluginAudioProcessor source;
    source.getController().removeLane(0);
    const auto nine = saveState(source);
    const auto nineTrees = readTrees(nine);

    PluginAudioProcessor p;
    std::thread host([&] {
        restoreState(p, nine);
        // Has parameters and settings but no lanes, so there is nothing to put in place of the
        // nine waiting lanes, and they must not be thrown away either.
        restoreState(p, writeTrees({ nineTrees[0], nineTrees[1] }));
    });
    host.join();
    EXPECT_EQ(static_cast<int>(readTrees(saveState(p))[2]["numLanes"]), 9);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return p.getLaneMixer().getNumLanes() == 9; }));
}

TEST(HostStatePending, AProcessorDestroyedBeforeThePostedStepIsLeftAlone)
{
    PluginAudioProcessor source;
    source.getController().removeLane(0);
    const auto state = saveState(source);
    int restored = 0;
    {
        auto p = std::make_unique<PluginAudioProcessor>();
        p->setOnTransferFunctionRestored([&] { ++restored; });
        std::thread host([&] { restoreState(*p, state); });
        host.join();
        EXPECT_EQ(p->getLaneMixer().getNumLanes(), 10) << "the lanes wait for the posted step";
        // Destroyed while the step is still queued, so the step has to find out by itself that its
        // processor is gone.
        p.reset();
    }
    // Posted after the restore's step, so the step has run once this has.
    bool later = false;
    // Messages are delivered in the order they were posted, which makes this one a marker for the
    // end of the wait.
    juce::MessageManager::callAsync([&] { later = true; });
    ASSERT_TRUE(grs_test::pumpUntil([&] { return later; }));
    EXPECT_EQ(restored, 0) << "the step found no processor and did nothing";
}

//==============================================================================
// What the host sees of a restore from its own thread: it reads every parameter as
// setStateInformation returns, and may write slots before the posted step has run.
namespace
{
// The value of every host parameter as the host was last told it, and on which thread.
struct HostView : juce::AudioProcessorListener
{
    explicit HostView(PluginAudioProcessor& p) : processor(p)
    {
        // Filled before the listener is added, so a notice finds an element for its index. As the
        // destructor removes the listener, the view has to be declared after its processor.
        values = currentValues(p);
        p.addListener(this);
    }
    ~HostView() override { processor.removeListener(this); }

    static std::vector<float> currentValues(PluginAudioProcessor& p)
    {
        std::vector<float> v;
        // In the order of getParameters, which is also the index that the listener callback
        // receives.
        for (auto* parameter : p.getParameters())
            v.push_back(parameter->getValue());
        return v;
    }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        // Notices can come from the message thread and from a host thread, and readAll writes the
        // same vector.
        const std::lock_guard<std::mutex> lock(mutex);
        values[static_cast<size_t>(index)] = value;
        // From index 42 onwards the parameters are automation slots; the tests below cast them to
        // that type.
        if (index >= 42)
        {
            ++slotNotices;
            // Asks for the manager without creating one. No manager counts as being off the
            // message thread, and once set the flag stays set.
            const auto* mm = juce::MessageManager::getInstanceWithoutCreating();
            offMessageThread |= mm == nullptr || ! mm->isThisTheMessageThread();
        }
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    // The host reads everything at once, as the framework's wrapper does after a restore.
    void readAll()
    {
        // Read before the lock is taken, so no parameter is called while the mutex is held.
        const auto now = currentValues(processor);
        const std::lock_guard<std::mutex> lock(mutex);
        values = now;
    }

    PluginAudioProcessor& processor;
    std::mutex mutex;
    std::vector<float> values;
    int slotNotices = 0;
    bool offMessageThread = false;
};

// Restores on a thread of the host's and reads every parameter there as the call returns.
void restoreFromHostThread(PluginAudioProcessor& p, HostView& host, const juce::MemoryBlock& state,
                           const std::function<void()>& thenOnHostThread = {})
{
    // One thread does the restore, the reading and the optional extra action, in that order. Since
    // the caller is blocked in join, the posted step cannot slip in between.
    std::thread thread([&] {
        restoreState(p, state);
        host.readAll();
        if (thenOnHostThread)
            thenOnHostThread();
    });
    thread.join();
}

// What the audio side plays once it has taken up every table published so far.
std::vector<double> heardTable(PluginAudioProcessor& p)
{
    auto& engine = p.getTransferFunction().getAudioEngine();
    // Does the audio thread's part from the test thread, so no block may be processed at the same
    // time. The loop runs the crossfade to its end, so the table returned is the new one alone.
    engine.checkForNewLUT();
    while (engine.isCrossfadeActive())
        engine.advanceCrossfade();
    const auto& table = engine.getReadTable()->table;
    return { table.begin(), table.end() };
}

std::vector<double> mixOf(PluginAudioProcessor& p)
{
    std::vector<double> mix(16384);
    // The mix worked out directly from the lanes. Tests compare it with heardTable for equality,
    // as both have 16384 points.
    p.getLaneMixer().computeMix(mix.data(), 16384);
    return mix;
}

bool stepHasRun(PluginAudioProcessor& p)
{
    // Works for states that name lane 4 Grit, as editEverything does; the default lanes do not
    // have that name.
    return p.getLaneMixer().getLane(4)->customName == "Grit";
}
} // namespace

TEST(HostStatePending, EverySlotReadsItsRestoredValueAsTheRestoreReturns)
{
    PluginAudioProcessor a;
    editEverything(a);
    const auto saved = saveState(a);
    const auto expected = HostView::currentValues(a);

    PluginAudioProcessor b;
    HostView host(b);
    restoreFromHostThread(b, host, saved);
    // Makes sure that the values below were read before the lanes changed, so they come from the
    // restored state and not from the mixer.
    ASSERT_FALSE(stepHasRun(b));
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(host.values[i], expected[i]) << b.getParameters()[static_cast<int>(i)]->getName(64);

    // The step changes none of them, so the host hears nothing more of the slots.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return stepHasRun(b); }));
    grs_test::pumpMessages(20);
    EXPECT_EQ(HostView::currentValues(b), expected);
    // Counted since the view was made, so neither the restore nor the step may announce a slot.
    // The host has read these values already.
    EXPECT_EQ(host.slotNotices, 0);
    EXPECT_EQ(saveState(b), saved);
}

TEST(HostStatePending, ASlotWrittenBeforeOrAfterTheStepIsWhatSoundsAndWhatSavesHold)
{
    PluginAudioProcessor a;
    editEverything(a);
    const auto saved = saveState(a);
    // The amplitude slot the restore binds to the lane at position 4 (id of a's lane 4).
    const int laneId = a.getLaneMixer().getLane(4)->laneId;
    // Lane 4 has two Amplitude slots after editEverything. The test uses whichever the lookup
    // returns, so it does not rest on a fixed number.
    const int slotIndex = a.getAutomationSlots().findBoundSlot(Kind::Amplitude, laneId)->getIndex();

    for (const bool beforeTheStep : { true, false })
    {
        SCOPED_TRACE(beforeTheStep ? "before the step" : "after the step");
        PluginAudioProcessor b;
        HostView host(b);
        auto& slot = slotOf(b, Kind::Amplitude, slotIndex);
        // Writes from a thread of its own, as a host would, and waits for it. In the first round
        // this runs inside the host thread, in the second from the message thread.
        const auto write = [&] {
            std::thread hostThread([&] { slot.setValueNotifyingHost(0.9f); });
            hostThread.join();
        };
        restoreFromHostThread(b, host, saved, beforeTheStep ? std::function<void()>(write) : nullptr);
        if (beforeTheStep)
        {
            ASSERT_FALSE(stepHasRun(b));
            EXPECT_EQ(slot.getValue(), 0.9f);
            const auto early = readTrees(saveState(b))[2];
            // The saved amplitude is a double made from the float 0.9f, which is not the double
            // 0.9, so the expected value takes the same route.
            EXPECT_EQ(static_cast<double>(early.getChild(4)["amplitude"]), static_cast<double>(0.9f));
        }
        ASSERT_TRUE(grs_test::pumpUntil([&] { return stepHasRun(b); }));
        if (! beforeTheStep)
            write();
        grs_test::pumpMessages(20);

        // In the first round the step has put the restored lanes in place after the write; the
        // stored 0.25 must not win over the newer 0.9.
        EXPECT_EQ(b.getLaneMixer().getLaneAmplitude(4), static_cast<double>(0.9f));
        EXPECT_EQ(slot.getValue(), 0.9f);
        EXPECT_EQ(static_cast<double>(readTrees(saveState(b))[2].getChild(4)["amplitude"]), static_cast<double>(0.9f));
        // Polled, because the table for the new amplitude is made some time after the write.
        EXPECT_TRUE(grs_test::pumpUntil([&] { return heardTable(b) == mixOf(b); }));
        // Every other slot kept the value the host read (but those on the same lane).
        const auto values = HostView::currentValues(b);
        for (size_t i = 42; i < values.size(); ++i)
        {
            const auto* other = dynamic_cast<AutomationSlot*>(b.getParameters()[static_cast<int>(i)]);
            // Leaves out both Amplitude slots of the lane, the one written and its twin, since
            // they show the same changed amplitude. Depth slots of that lane are still compared.
            if (other->getKind() != Kind::Amplitude || other->getBoundLaneId() != laneId)
            {
                EXPECT_EQ(values[i], host.values[i]) << i;
            }
        }
    }
}

TEST(HostStatePending, WhenTheStepChangesAValueTheHostReadTheHostIsToldOnTheMessageThread)
{
    // An older single-curve state is converted by the step alone, so the slots cannot know
    // their values before it runs.
    PluginAudioProcessor p;
    auto trees = readTrees(saveState(p));
    juce::ValueTree legacy("LayeredTransferFunction");
    juce::Array<juce::var> coefficients;
    for (int n = 0; n <= 40; ++n)
        coefficients.add(0.5 + n / 100.0);
    legacy.setProperty("coefficients", coefficients, nullptr);
    legacy.setProperty("oddSymmetryEnabled", true, nullptr);

    HostView host(p);
    restoreFromHostThread(p, host, writeTrees({ trees[0], trees[1], legacy, mappings({}) }));
    // Odd symmetry without an editing mode gives 21 lanes, and this count marks the step as done.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return p.getLaneMixer().getNumLanes() == 21; }));
    grs_test::pumpMessages(20);

    EXPECT_GT(host.slotNotices, 0);
    EXPECT_FALSE(host.offMessageThread);
    const auto values = HostView::currentValues(p);
    // The host's copy is updated by notices alone after its first reading, so equality means that
    // each slot that changed was announced with its final value.
    for (size_t i = 42; i < values.size(); ++i)
        EXPECT_EQ(host.values[i], values[i]) << p.getParameters()[static_cast<int>(i)]->getName(64);
}

TEST(HostStatePending, TheFirstTableAfterTheStepPlaysTheMorphInForce)
{
    // The stored blend amount is stale (a modulated morph when it was saved); the morph
    // parameter is what must be heard, in Blend as the blend amount, in Scan as the
    // position.
    for (const int mode : { 0, 1 })
    {
        SCOPED_TRACE(mode == 0 ? "Blend" : "Scan");
        PluginAudioProcessor a;
        auto trees = readTrees(saveState(a));
        trees[0].getChildWithProperty("id", ids::kMorph).setProperty("value", 0.7, nullptr);
        trees[2].setProperty("mixerMode", mode, nullptr);
        // Contradicts the morph of 0.7 above. A step that trusted this number would make its first
        // table at 0.
        trees[2].setProperty("blendAmount", 0.0, nullptr);
        // Gives stepHasRun its marker, as this state does not come from editEverything.
        trees[2].getChild(4).setProperty("customName", "Grit", nullptr);

        PluginAudioProcessor b;
        HostView host(b);
        restoreFromHostThread(b, host, writeTrees({ trees[0], trees[1], trees[2], trees[3] }));
        ASSERT_TRUE(grs_test::pumpUntil([&] { return stepHasRun(b); }));

        auto& mixer = b.getLaneMixer();
        EXPECT_NEAR(mode == 0 ? mixer.getBlendAmount() : mixer.getScanPosition(), 0.7, 1e-6);
        // The morph goes to the quantity the current mode uses; the other one keeps its 0.
        EXPECT_EQ(mode == 0 ? mixer.getScanPosition() : mixer.getBlendAmount(), 0.0);
        // No block has run: the table the step published is the one heard first.
        EXPECT_EQ(heardTable(b), mixOf(b));
    }
}

TEST(HostStateRestore, SlotsBoundToNoLaneGetTheirValuesBack)
{
    PluginAudioProcessor p;
    // Slots 50, 70 and 99 are free with ten lanes, so their values belong to no lane and have to
    // be stored separately.
    slotOf(p, Kind::Amplitude, 50).setValueNotifyingHost(0.3f);
    slotOf(p, Kind::Mod2, 70).setValueNotifyingHost(0.1f);
    slotOf(p, Kind::Morph, 99).setValueNotifyingHost(0.5f); // 0: nothing to store
    const auto saved = saveState(p);
    const auto savedMappings = readTrees(saved)[3];
    const auto values = savedMappings.getChildWithName("UnboundValues");
    ASSERT_EQ(values.getNumChildren(), 2);
    // Mod2. The entries follow the order of the kinds, so the Amplitude value comes first.
    EXPECT_EQ(static_cast<int>(values.getChild(1)["kind"]), 2);
    EXPECT_EQ(savedMappings.getNumChildren(), 40 + 1); // the bindings of ten lanes, then the values

    for (const bool fromHostThread : { false, true })
    {
        SCOPED_TRACE(fromHostThread ? "from a host thread" : "on the message thread");
        PluginAudioProcessor q;
        std::vector<float> readAtOnce;
        // Started in both rounds, but it returns at once when the restore is to happen on the
        // message thread, which then does it after the join.
        std::thread host([&] {
            if (! fromHostThread)
                return;
            restoreState(q, saved);
            // Read on the host thread right after the restore, so the values have to be there
            // before the posted step.
            readAtOnce = { slotOf(q, Kind::Amplitude, 50).getValue(), slotOf(q, Kind::Mod2, 70).getValue() };
        });
        host.join();
        if (! fromHostThread)
            restoreState(q, saved);
        else
        {
            ASSERT_EQ(readAtOnce.size(), 2u);
            EXPECT_FLOAT_EQ(readAtOnce[0], 0.3f);
            EXPECT_FLOAT_EQ(readAtOnce[1], 0.1f);
        }
        grs_test::pumpMessages(50);
        EXPECT_FLOAT_EQ(slotOf(q, Kind::Amplitude, 50).getValue(), 0.3f);
        EXPECT_FLOAT_EQ(slotOf(q, Kind::Mod2, 70).getValue(), 0.1f);
        // Its stored state holds no entry for this slot, and the default reads the same 0.5.
        EXPECT_FLOAT_EQ(slotOf(q, Kind::Morph, 99).getValue(), 0.5f);
        EXPECT_EQ(bindingsOf(q), bindingsOf(p));
        EXPECT_EQ(saveState(q), saved);
    }

    // Entries that name no slot are skipped; values are held within the slot's range.
    auto trees = readTrees(saved);
    juce::ValueTree damaged("UnboundValues");
    // In turn: an index beyond the slots, skipped; an unknown kind, read as Amplitude; text
    // without a number, read as 0; a value above the range, held at 1; a negative one, held at 0
    // for an Amplitude slot.
    const struct
    {
        juce::var index, kind, value;
    } entries[] {
        { 100, {}, 0.5 }, { 12, 7, 0.25 }, { 13, {}, "x" }, { 14, 1, 5.0 }, { 15, {}, -3.0 },
    };
    for (const auto& e : entries)
    {
        juce::ValueTree child("Value");
        child.setProperty("index", e.index, nullptr);
        if (! e.kind.isVoid())
            child.setProperty("kind", e.kind, nullptr);
        child.setProperty("value", e.value, nullptr);
        damaged.appendChild(child, nullptr);
    }
    // Takes the genuine values out before the altered ones go in, and leaves the bindings in the
    // same tree untouched.
    trees[3].removeChild(trees[3].getChildWithName("UnboundValues"), nullptr);
    trees[3].appendChild(damaged, nullptr);
    PluginAudioProcessor r;
    restoreState(r, writeTrees({ trees[0], trees[1], trees[2], trees[3] }));
    EXPECT_FLOAT_EQ(slotOf(r, Kind::Amplitude, 12).getUnboundValue(), 0.25f);
    EXPECT_FLOAT_EQ(slotOf(r, Kind::Amplitude, 13).getUnboundValue(), 0.0f);
    EXPECT_FLOAT_EQ(slotOf(r, Kind::Mod1, 14).getUnboundValue(), 1.0f);
    EXPECT_FLOAT_EQ(slotOf(r, Kind::Amplitude, 15).getUnboundValue(), 0.0f);
    // Slot 50 had 0.3 in the original state, but its entry is gone, so it stays at 0.
    EXPECT_FLOAT_EQ(slotOf(r, Kind::Amplitude, 50).getUnboundValue(), 0.0f);
    // Bad values must not disturb the bindings that stand beside them in the same tree.
    EXPECT_EQ(bindingsOf(r), bindingsOf(p));
}
