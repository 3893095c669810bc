/*
 * Builds a LaneMixer for each test, edits it through its setters, writes it with toValueTree() and
 * compares the resulting tree with the stored format. The mixer becomes the root, each lane a
 * child in index order, and a lane's spline anchors and their gestures nest below that lane.
 * Property order is part of the expectations, not just presence. Curve samples and gesture points
 * are binary blocks, which are decoded or compared through the helpers of the fixtures header.
 * Data flows one way here: no test loads a tree back into a mixer.
 */
#include "StateTreeFixtures.h"

#include "dsp/LaneMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using dsp_core::Lane;
using dsp_core::LaneContentType;
using dsp_core::LaneMixer;
using dsp_core::SplineAnchor;

namespace
{
// A ValueTree keeps its properties in the order they were first set, so comparing this list checks
// the order of writing and also catches an extra or missing property.
std::vector<juce::String> propertyNames(const juce::ValueTree& tree)
{
    std::vector<juce::String> names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back(tree.getPropertyName(i).toString());
    return names;
}

// Index 0 maps to x = -1 and index 16383 to x = 1, and each point is 0.8 sin(3x). The values
// change along the table, so samples read from a wrong position would show up, as they would not
// in a flat curve.
std::vector<double> ramp()
{
    std::vector<double> curve(16384);
    for (int i = 0; i < 16384; ++i)
        curve[static_cast<std::size_t>(i)] = std::sin(3.0 * (2.0 * i / 16383.0 - 1.0)) * 0.8;
    return curve;
}

// Sets the position only. Tangent, gesture and home position keep their defaults, so a test has to
// switch on each optional part it wants to see written.
SplineAnchor anchor(double x, double y)
{
    SplineAnchor a;
    a.x = x;
    a.y = y;
    return a;
}
} // namespace

TEST(StateTreeWrite, RootAndLanePropertiesInOrder)
{
    LaneMixer mixer;
    mixer.setBlendAmount(0.25);
    // The mode is stored as the integer of its enumerator: Series must come out as 2 below, so
    // reordering the enum would change the meaning of stored files.
    mixer.setMixerMode(LaneMixer::MixerMode::Series);
    const auto tree = mixer.toValueTree();

    EXPECT_EQ(tree.getType().toString(), "LaneMixer");
    EXPECT_EQ(propertyNames(tree), (std::vector<juce::String> { "formatVersion", "numLanes", "nextLaneId", "tableSize",
                                                                "mixerMode", "blendAmount" }));
    EXPECT_EQ(static_cast<int>(tree["formatVersion"]), 9);
    EXPECT_EQ(static_cast<int>(tree["numLanes"]), 10);
    EXPECT_EQ(static_cast<int>(tree["nextLaneId"]), 10);
    EXPECT_EQ(static_cast<int>(tree["tableSize"]), 16384);
    EXPECT_EQ(static_cast<int>(tree["mixerMode"]), 2);
    // The type is checked apart from the value, because the cast to double in the next line would
    // also accept an integer or a text that reads as 0.25.
    EXPECT_TRUE(tree["blendAmount"].isDouble());
    EXPECT_DOUBLE_EQ(static_cast<double>(tree["blendAmount"]), 0.25);

    ASSERT_EQ(tree.getNumChildren(), 10);
    const auto first = tree.getChild(0);
    EXPECT_EQ(first.getType().toString(), "Lane");
    // The default lanes are odd harmonics with names: generated, so no samples.
    EXPECT_EQ(propertyNames(first),
              (std::vector<juce::String> { "index", "laneId", "amplitude", "blendDepth", "modulationDepth_slot1",
                                           "modulationDepth_slot2", "contentType", "harmonicNumber", "harmonicStrength",
                                           "customName", "oddSymmetryEnabled" }));
    EXPECT_EQ(first["customName"].toString(), "H1");
    EXPECT_TRUE(first["amplitude"].isDouble());
    for (const auto& child : tree)
        EXPECT_FALSE(child.hasProperty("curveDataF32"));
    EXPECT_EQ(static_cast<int>(tree.getChild(3)["index"]), 3);
}

// Each case puts lane 0 into one state and says whether its samples must be in the tree. A
// harmonic number, an equation text or spline anchors are enough to compute the curve again, so
// the samples are left out. When that source is missing, or the content type is a value such as 17
// that the enum need not know, the samples are the only record of the curve.
TEST(StateTreeWrite, SamplesAreStoredOnlyWhenTheCurveCannotBeRebuilt)
{
    struct Case
    {
        const char* what;
        std::function<void(LaneMixer&)> setup; // edits lane 0
        bool stored;
    };
    const std::vector<Case> cases {
        { "harmonic with a number", [](LaneMixer& m) { m.fillLaneWithHarmonic(0, 4, 0.5); }, false },
        { "harmonic 0 (tanh)", [](LaneMixer& m) { m.fillLaneWithHarmonic(0, 0, 1.0); }, true },
        { "drawn",
          [](LaneMixer& m) {
        m.setLaneCurveData(0, ramp());
        m.setLaneContentType(0, LaneContentType::Drawn);
         },
          true },
        { "curve preset",
          [](LaneMixer& m) {
        m.setLaneCurveData(0, ramp());
        m.setLaneContentType(0, LaneContentType::CurvePreset);
        m.setLanePresetSourcePath(0, "/tmp/a.tfunc");
         },
          true },
        { "unknown content type", [](LaneMixer& m) { m.setLaneContentType(0, static_cast<LaneContentType>(17)); },
          true },
        { "equation with text",
          [](LaneMixer& m) {
        m.setLaneContentType(0, LaneContentType::Equation);
        m.setLaneEquationText(0, "tanh(3x)");
         },
          false },
        { "equation without text", [](LaneMixer& m) { m.setLaneContentType(0, LaneContentType::Equation); }, true },
        { "spline with anchors",
          [](LaneMixer& m) {
        m.setLaneContentType(0, LaneContentType::Spline);
        m.setLaneSplineAnchors(0, { anchor(-1, -1), anchor(1, 1) });
         },
          false },
        { "spline without anchors", [](LaneMixer& m) { m.setLaneContentType(0, LaneContentType::Spline); }, true },
        };
    for (const auto& c : cases)
    {
        // A new mixer for each case, so that an equation text or anchors set by one case cannot
        // decide the next.
        LaneMixer mixer;
        c.setup(mixer);
        const auto laneTree = mixer.toValueTree().getChild(0);
        EXPECT_EQ(laneTree.hasProperty("curveDataF32"), c.stored) << c.what;
        if (! c.stored)
            continue;
        // getBinaryData() returns null when the property holds anything but a binary block, so the
        // assertion comes before the block is read.
        const auto* block = laneTree["curveDataF32"].getBinaryData();
        ASSERT_NE(block, nullptr) << c.what;
        // A zlib stream (header 0x78) of 16384 little-endian floats.
        EXPECT_EQ(static_cast<unsigned char>(static_cast<const char*>(block->getData())[0]), 0x78) << c.what;
        const auto decoded = state_tree_fixtures::decodeFloatCurve(*block);
        ASSERT_EQ(decoded.size(), 16384u) << c.what;
        const auto& curve = mixer.getLane(0)->curve;
        // Both ends and one inner point. The comparison is exact because the expected double is
        // narrowed to float just as the stored sample is.
        for (const int i : { 0, 5000, 16383 })
            EXPECT_EQ(decoded[static_cast<std::size_t>(i)], static_cast<float>(curve[static_cast<std::size_t>(i)]))
                << c.what;
    }
}

TEST(StateTreeWrite, OptionalLanePropertiesAndAnchors)
{
    LaneMixer mixer;
    // An empty name and disabled odd symmetry are expressed by leaving the property out, so both
    // must be absent from the tree below, not stored as empty or false.
    mixer.setLaneCustomName(1, {});
    mixer.setLaneOddSymmetryEnabled(1, false);
    auto a = anchor(-1.0, -0.5);
    a.hasCustomTangent = true;
    a.tangent = 0.75;
    auto b = anchor(0.2, 0.1);
    b.gesture.samples = { { 0.0, 0.0 }, { 0.1, -0.2 }, { 0.3, 0.4 } };
    b.homeX = 0.15;
    b.homeY = 0.05;
    auto c = anchor(1.0, 1.0);
    c.gesture.samples = { { 0.5, 0.5 } }; // a single sample is no gesture
    // The home position is written along with a gesture only. Anchor c has too few samples for
    // one, so this 0.9 must not reach the tree, while homeX and homeY of b must.
    c.homeX = 0.9;
    mixer.setLaneContentType(1, LaneContentType::Spline);
    mixer.setLaneSplineAnchors(1, { a, b, c });

    const auto laneTree = mixer.toValueTree().getChild(1);
    EXPECT_FALSE(laneTree.hasProperty("customName"));
    EXPECT_FALSE(laneTree.hasProperty("oddSymmetryEnabled"));
    EXPECT_FALSE(laneTree.hasProperty("equationText"));
    EXPECT_FALSE(laneTree.hasProperty("presetSourcePath"));

    const auto anchorsTree = laneTree.getChildWithName("SplineAnchors");
    ASSERT_TRUE(anchorsTree.isValid());
    ASSERT_EQ(anchorsTree.getNumChildren(), 3);
    const auto first = anchorsTree.getChild(0);
    EXPECT_EQ(first.getType().toString(), "Anchor");
    // The tangent appears because hasCustomTangent was set. The other two anchors leave it unset,
    // and their property lists below have no tangent.
    EXPECT_EQ(propertyNames(first), (std::vector<juce::String> { "x", "y", "tangent" }));
    EXPECT_DOUBLE_EQ(static_cast<double>(first["tangent"]), 0.75);
    EXPECT_EQ(first.getNumChildren(), 0);

    const auto second = anchorsTree.getChild(1);
    EXPECT_EQ(propertyNames(second), (std::vector<juce::String> { "x", "y", "homeX", "homeY" }));
    const auto gesture = second.getChildWithName("Gesture");
    ASSERT_TRUE(gesture.isValid());
    EXPECT_EQ(static_cast<int>(gesture["count"]), 3);
    const auto* samples = gesture["samples"].getBinaryData();
    ASSERT_NE(samples, nullptr);
    // Compares whole memory blocks, so the size, the order and the encoding of the three points
    // must all match the fixture's bytes.
    EXPECT_EQ(*samples, state_tree_fixtures::gestureSamples({ { 0.0, 0.0 }, { 0.1, -0.2 }, { 0.3, 0.4 } }));

    const auto third = anchorsTree.getChild(2);
    EXPECT_EQ(propertyNames(third), (std::vector<juce::String> { "x", "y" }));
    EXPECT_EQ(third.getNumChildren(), 0);
}

TEST(StateTreeWrite, WritingChangesNothingInTheMixer)
{
    LaneMixer mixer;
    // The version counts as the sign of a change: if writing raised it, saving the state would
    // look like an edit.
    const auto before = mixer.getVersion();
    (void) mixer.toValueTree();
    EXPECT_EQ(mixer.getVersion(), before);
}
