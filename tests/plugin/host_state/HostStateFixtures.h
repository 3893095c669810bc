#pragma once

#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "support/TreeBytes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <initializer_list>
#include <vector>

// Helpers of the host-state tests: the state is four value trees one after the other.
namespace host_state_test
{
using Kind = AutomationSlot::Kind;

inline juce::MemoryBlock saveState(PluginAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

inline void restoreState(PluginAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// The trees of a state this code wrote.
inline std::vector<juce::ValueTree> readTrees(const juce::MemoryBlock& block)
{
    return grs_test::treesFromBytes(block);
}

inline juce::MemoryBlock writeTrees(std::initializer_list<juce::ValueTree> trees)
{
    juce::MemoryOutputStream out;
    for (const auto& tree : trees)
        tree.writeToStream(out);
    return out.getMemoryBlock();
}

inline juce::ValueTree slotEntry(int index, int laneId, int kind = 0)
{
    juce::ValueTree slot("Slot");
    slot.setProperty("index", index, nullptr);
    slot.setProperty("laneId", laneId, nullptr);
    if (kind != 0)
        slot.setProperty("kind", kind, nullptr);
    return slot;
}

inline juce::ValueTree mappings(std::initializer_list<juce::ValueTree> slots)
{
    juce::ValueTree tree("AutomationMappings");
    for (const auto& slot : slots)
        tree.appendChild(slot, nullptr);
    return tree;
}

inline AutomationSlot& slotOf(PluginAudioProcessor& p, Kind kind, int index)
{
    return *p.getAutomationSlots().slotsOf(kind)[static_cast<size_t>(index)];
}

// Five lanes of every kind whose curve is stored or rendered rather than filled harmonic by
// harmonic: the given drawn curve, an equation, a spline whose anchor has a gesture, a tanh
// fill; the morph moved, a modulation slot bound and an editing mode set.
inline void makeRichSound(PluginAudioProcessor& p, const std::vector<double>& drawnCurve)
{
    for (int i = 0; i < 5; ++i)
        p.getController().removeLane(5);
    p.getValueTreeState().getParameter(plugin_core::param_ids::kMorph)->setValueNotifyingHost(0.6f);
    auto& m = p.getLaneMixer();
    m.setLaneContentType(1, dsp_core::LaneContentType::Drawn);
    m.setLaneCurveData(1, drawnCurve);
    m.setLaneContentType(2, dsp_core::LaneContentType::Equation);
    m.setLaneEquationText(2, "x*m + x*x*x*(1 - m)");
    std::vector<dsp_core::SplineAnchor> anchors(3);
    anchors[0].x = -1.0;
    anchors[0].y = -1.0;
    anchors[1].x = 0.1;
    anchors[1].y = 0.4;
    anchors[1].gesture.samples = { { 0.0, 0.0 }, { 0.1, -0.2 }, { 0.2, 0.1 } };
    anchors[1].homeX = 0.1;
    anchors[1].homeY = 0.4;
    anchors[2].x = 1.0;
    anchors[2].y = 1.0;
    m.setLaneContentType(3, dsp_core::LaneContentType::Spline);
    m.setLaneSplineAnchors(3, anchors);
    m.fillLaneWithTanh2x(4);
    m.setLaneContentType(0, dsp_core::LaneContentType::Drawn);
    p.getAutomationSlots().bindSlot(slotOf(p, Kind::Mod2, 77), 3);
    p.setEditingMode(2);
}

// The binding of every slot, for comparing two processors.
struct SlotBinding
{
    bool bound;
    int laneId;
    juce::String name;
    bool operator==(const SlotBinding& other) const
    {
        return bound == other.bound && laneId == other.laneId && name == other.name;
    }
};

inline std::vector<SlotBinding> bindingsOf(PluginAudioProcessor& p)
{
    std::vector<SlotBinding> result;
    for (const auto kind : AutomationSlot::kKinds)
        for (const auto* slot : p.getAutomationSlots().slotsOf(kind))
            result.push_back({ slot->isBound(), slot->getBoundLaneId(), slot->getName(1024) });
    return result;
}

// The lane tree without the blend amount, which follows the morph parameter.
inline juce::ValueTree lanesOf(PluginAudioProcessor& p)
{
    auto tree = p.getLaneMixer().toValueTree();
    tree.removeProperty("blendAmount", nullptr);
    return tree;
}

// Where two trees differ first, for failure messages ("" when equivalent).
inline juce::String firstDifference(const juce::ValueTree& a, const juce::ValueTree& b, const juce::String& path = {})
{
    const auto here = path + "/" + a.getType().toString();
    if (a.getType() != b.getType())
        return here + ": type " + b.getType().toString();
    for (int i = 0; i < juce::jmax(a.getNumProperties(), b.getNumProperties()); ++i)
    {
        const auto name = i < a.getNumProperties() ? a.getPropertyName(i) : b.getPropertyName(i);
        if (! b.hasProperty(name) || ! a.hasProperty(name) || ! (a[name] == b[name]))
            return here + "." + name.toString() + ": " + a[name].toString().substring(0, 40) + " vs "
                   + b[name].toString().substring(0, 40);
    }
    if (a.getNumChildren() != b.getNumChildren())
        return here + ": " + juce::String(a.getNumChildren()) + " vs " + juce::String(b.getNumChildren()) + " children";
    for (int i = 0; i < a.getNumChildren(); ++i)
    {
        const auto d = firstDifference(a.getChild(i), b.getChild(i), here + "[" + juce::String(i) + "]");
        if (d.isNotEmpty())
            return d;
    }
    return {};
}

// Every lane in use (up to index 99) has a bound slot of each kind.
inline bool everyLaneHasASlotOfEachKind(PluginAudioProcessor& p)
{
    auto& mixer = p.getLaneMixer();
    for (int j = 0; j < juce::jmin(mixer.getNumLanes(), 100); ++j)
        for (const auto kind : AutomationSlot::kKinds)
            if (p.getAutomationSlots().findBoundSlot(kind, mixer.getLane(j)->laneId) == nullptr)
                return false;
    return true;
}
} // namespace host_state_test
