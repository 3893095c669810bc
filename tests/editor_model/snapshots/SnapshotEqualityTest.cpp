/*
 * Checks a snapshot's default values, the rules of its equality and the independence of its
 * copies. sample() builds one filled snapshot, and the equality test applies a table of small
 * changes to fresh pairs of it, stating for each change whether the two must still compare equal.
 * The table is where ignored fields, tolerances and conditional comparisons are written down, so a
 * field newly added to the comparison is covered only once it has a row there.
 */
#include "editor_model/Snapshot.h"

#include <gtest/gtest.h>

#include <functional>

using transfer_function_editor::LaneSnapshot;
using transfer_function_editor::Snapshot;

TEST(Snapshot, DefaultValues)
{
    // A const object without an initialiser compiles only if the class gives its plain members
    // initial values or has a constructor of its own, so this line also guards against a member
    // left uninitialised in a class without one.
    const Snapshot s;
    EXPECT_EQ(s.version, 17);
    EXPECT_TRUE(s.laneAmplitudes.empty());
    EXPECT_EQ(s.editingMode, 0);
    EXPECT_DOUBLE_EQ(s.gridSize, 0.25);
    EXPECT_FALSE(s.snapEnabled);
    EXPECT_EQ(s.brushConfig.radius, 80);
    EXPECT_EQ(s.selectedLane, -1);
    EXPECT_EQ(s.numLanes, 0);
    EXPECT_EQ(s.nextLaneId, 0);
    EXPECT_EQ(s.mixerMode, 0);
    EXPECT_EQ(s.tableSize, 16384);
    EXPECT_EQ(s.firstLaneContentId, 0u);
    EXPECT_EQ(s.timestampMs, 0);
    const LaneSnapshot lane;
    EXPECT_DOUBLE_EQ(lane.harmonicStrength, 1.0);
    EXPECT_EQ(lane.contentId, 0u);
    EXPECT_EQ(lane.laneId, 0);
}

namespace
{
// The cases below index straight into this data without checking bounds: lanes[1], anchors[0] and
// laneAmplitudes[2] must exist. Shrinking the sample would make those accesses undefined behaviour
// rather than a failed check. Lane ids run 0 to 2 and content ids 100 to 102, so a case that
// writes 8 or 7 there makes a real difference.
Snapshot sample()
{
    Snapshot s;
    s.laneAmplitudes = { 1.0, 0.0, 0.5 };
    s.numLanes = 3;
    s.nextLaneId = 3;
    s.selectedLane = 1;
    for (int i = 0; i < 3; ++i)
    {
        LaneSnapshot lane;
        lane.laneId = i;
        lane.contentId = 100u + static_cast<unsigned>(i);
        dsp_core::SplineAnchor a;
        a.x = -0.5;
        a.y = 0.25;
        lane.anchors = { a };
        s.lanes.push_back(lane);
    }
    return s;
}

struct Case
{
    const char* what;
    // Gets both snapshots so that a case can move each side to a chosen value, for instance to
    // place the two exactly one tolerance apart, or to give both a gesture before changing only
    // one of them.
    std::function<void(Snapshot& a, Snapshot& b)> change; // a and b start equal
    bool equal;
};
} // namespace

// The action name and time stamp take no part in equality, and neither do an anchor's tangent and
// its custom tangent flag. An anchor's home position counts only when the anchor has gesture
// samples: a changed homeX without samples still compares equal, a changed homeY with samples does
// not.
TEST(Snapshot, EqualityTable)
{
    // Grid size still matches at a difference of exactly 1e-9, while brush sigma does not and
    // needs a smaller one, such as 1e-10. Those rows start from 0.0 because 0.25 + 1e-9 is
    // rounded, and the difference would no longer be exactly 1e-9. The NaN row matters because a
    // check of the form abs(a - b) > limit is false for NaN, so it would take NaN and 0.5 as
    // equal.
    const Case cases[] = {
        { "unchanged", [](Snapshot&, Snapshot&) {}, true },
        { "action name", [](Snapshot&, Snapshot& s) { s.actionName = "Paint Stroke"; }, true },
        { "time stamp", [](Snapshot&, Snapshot& s) { s.timestampMs = 123456; }, true },
        { "version", [](Snapshot&, Snapshot& s) { s.version = 16; }, false },
        { "table size", [](Snapshot&, Snapshot& s) { s.tableSize = 4096; }, false },
        { "grid size off by exactly 1e-9", [](Snapshot& a, Snapshot& b) { a.gridSize = 0.0; b.gridSize = 1e-9; }, true },
        { "grid size off by 1e-6", [](Snapshot&, Snapshot& s) { s.gridSize = 1e-6; }, false },
        { "snap", [](Snapshot&, Snapshot& s) { s.snapEnabled = true; }, false },
        { "brush radius", [](Snapshot&, Snapshot& s) { s.brushConfig.radius = 81; }, false },
        { "brush falloff", [](Snapshot&, Snapshot& s) { s.brushConfig.falloff = 1; }, false },
        { "brush sigma off by exactly 1e-9", [](Snapshot& a, Snapshot& b) { a.brushConfig.sigma = 0.0; b.brushConfig.sigma = 1e-9; }, false },
        { "brush sigma off by 1e-10", [](Snapshot& a, Snapshot& b) { a.brushConfig.sigma = 0.0; b.brushConfig.sigma = 1e-10; }, true },
        { "brush noise scale", [](Snapshot&, Snapshot& s) { s.brushConfig.noiseScale = 0.6; }, false },
        { "brush octaves", [](Snapshot&, Snapshot& s) { s.brushConfig.octaves = 3; }, false },
        { "brush persistence", [](Snapshot&, Snapshot& s) { s.brushConfig.persistence = 0.6; }, false },
        { "preset path", [](Snapshot&, Snapshot& s) { s.presetPath = "/a.tfunc"; }, false },
        { "equation text", [](Snapshot&, Snapshot& s) { s.selectedEquationText = "x"; }, false },
        { "editing mode", [](Snapshot&, Snapshot& s) { s.editingMode = 2; }, false },
        { "selected lane", [](Snapshot&, Snapshot& s) { s.selectedLane = 2; }, false },
        { "lane count", [](Snapshot&, Snapshot& s) { s.numLanes = 4; }, false },
        { "next lane id", [](Snapshot&, Snapshot& s) { s.nextLaneId = 9; }, false },
        { "mixer mode", [](Snapshot&, Snapshot& s) { s.mixerMode = 1; }, false },
        { "lane records", [](Snapshot&, Snapshot& s) { s.lanes.pop_back(); }, false },
        { "content id", [](Snapshot&, Snapshot& s) { s.lanes[1].contentId = 7; }, false },
        { "content type", [](Snapshot&, Snapshot& s) { s.lanes[1].contentType = 1; }, false },
        { "harmonic number", [](Snapshot&, Snapshot& s) { s.lanes[1].harmonicNumber = 5; }, false },
        { "lane equation", [](Snapshot&, Snapshot& s) { s.lanes[1].equationText = "x"; }, false },
        { "preset source", [](Snapshot&, Snapshot& s) { s.lanes[1].presetSourcePath = "/b"; }, false },
        { "odd symmetry", [](Snapshot&, Snapshot& s) { s.lanes[1].oddSymmetryEnabled = true; }, false },
        { "lane id", [](Snapshot&, Snapshot& s) { s.lanes[1].laneId = 8; }, false },
        { "blend depth tiny", [](Snapshot&, Snapshot& s) { s.lanes[1].blendDepth = 1e-10; }, true },
        { "blend depth", [](Snapshot&, Snapshot& s) { s.lanes[1].blendDepth = 0.1; }, false },
        { "harmonic strength", [](Snapshot&, Snapshot& s) { s.lanes[1].harmonicStrength = 0.5; }, false },
        { "mod depth 1", [](Snapshot&, Snapshot& s) { s.lanes[1].modulationDepth1 = 0.5; }, false },
        { "mod depth 2", [](Snapshot&, Snapshot& s) { s.lanes[1].modulationDepth2 = 0.5; }, false },
        { "anchor count", [](Snapshot&, Snapshot& s) { s.lanes[1].anchors.clear(); }, false },
        { "anchor x", [](Snapshot&, Snapshot& s) { s.lanes[1].anchors[0].x = -0.4; }, false },
        { "anchor y", [](Snapshot&, Snapshot& s) { s.lanes[1].anchors[0].y = 0.3; }, false },
        { "anchor tangent", [](Snapshot&, Snapshot& s) { s.lanes[1].anchors[0].tangent = 3.0; s.lanes[1].anchors[0].hasCustomTangent = true; }, true },
        { "anchor gesture", [](Snapshot&, Snapshot& s) { s.lanes[1].anchors[0].gesture.samples = { { 0, 0 }, { 1, 1 } }; }, false },
        { "anchor gesture sample", [](Snapshot& a, Snapshot& b) { a.lanes[1].anchors[0].gesture.samples = { { 0, 0 }, { 1, 1 } }; b.lanes[1].anchors[0].gesture.samples = { { 0, 0 }, { 1, 0.5 } }; }, false },
        { "anchor gesture sample tiny", [](Snapshot& a, Snapshot& b) { a.lanes[1].anchors[0].gesture.samples = { { 0, 0 }, { 1, 1 } }; b.lanes[1].anchors[0].gesture.samples = { { 0, 0 }, { 1, 1 + 1e-10 } }; }, true },
        { "anchor home without a gesture", [](Snapshot&, Snapshot& s) { s.lanes[1].anchors[0].homeX = 0.9; }, true },
        { "anchor home of a gesture", [](Snapshot& a, Snapshot& b) { for (auto* s : { &a, &b }) s->lanes[1].anchors[0].gesture.samples = { { 0, 0 }, { 1, 1 } }; b.lanes[1].anchors[0].homeY = 0.9; }, false },
        { "first lane content", [](Snapshot&, Snapshot& s) { s.firstLaneContentId = 5; }, false },
        { "amplitude count", [](Snapshot&, Snapshot& s) { s.laneAmplitudes.push_back(0.0); }, false },
        { "amplitude value", [](Snapshot&, Snapshot& s) { s.laneAmplitudes[2] = 0.6; }, false },
        { "amplitude not a number", [](Snapshot&, Snapshot& s) { s.laneAmplitudes[2] = std::nan(""); }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so no change carries over into the next row and the order of
        // the rows does not matter.
        Snapshot a = sample();
        Snapshot b = sample();
        c.change(a, b);
        EXPECT_EQ(a == b, c.equal);
        // Asks again with the sides swapped, since a comparison that looped over only the left
        // side's lanes or amplitudes could accept a longer right side.
        EXPECT_EQ(b == a, c.equal);
        EXPECT_EQ(a != b, ! c.equal);
    }
}

TEST(Snapshot, CopiesAreDeep)
{
    Snapshot a = sample();
    // sample() leaves the gestures empty, so samples are added before the copy. They sit three
    // containers deep (lanes, anchors, samples), and storage shared at any of these levels would
    // let the write to b show up in a.
    a.lanes[0].anchors[0].gesture.samples = { { 0.1, 0.2 }, { 0.3, 0.4 } };
    Snapshot b = a;
    b.lanes[0].anchors[0].gesture.samples[1].x = 9.0;
    b.lanes[0].equationText = "changed";
    EXPECT_DOUBLE_EQ(a.lanes[0].anchors[0].gesture.samples[1].x, 0.3);
    EXPECT_EQ(a.lanes[0].equationText, juce::String());
}
