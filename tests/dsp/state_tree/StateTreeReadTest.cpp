/*
 * Tests how LaneMixer reads its state from a ValueTree and what comes back after writing one.
 * Trees come either from toValueTree on a prepared mixer or from the fixtures, which encode the
 * format by hand so that a mistake shared by writer and reader still shows. Each tree goes through
 * fromValueTree, and the tests then look at lane fields, curves of 16384 samples, the version
 * counter and the change callback. The last tests cover the lane weights, which can be read and
 * written in a tree without a mixer. Every test builds its own mixers.
 */
#include "StateTreeFixtures.h"

#include "dsp/LaneMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using dsp_core::Lane;
using dsp_core::LaneContentType;
using dsp_core::LaneMixer;
using dsp_core::SplineAnchor;
namespace fx = state_tree_fixtures;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Maps table index 0 to -1 and index 16383 to 1. The table length is even, so no sample falls on
// 0: indices 8191 and 8192 lie at -1/16383 and +1/16383.
double position(int i)
{
    return 2.0 * i / 16383.0 - 1.0;
}

// The phase makes curves differ from lane to lane, so samples that end up in the wrong lane are
// noticed. The peak of 0.9 keeps values below 1, where single precision is off by at most about
// 3e-8.
std::vector<double> drawnCurve(double phase)
{
    std::vector<double> curve(16384);
    for (int i = 0; i < 16384; ++i)
        curve[static_cast<std::size_t>(i)] = 0.9 * std::sin(2.5 * position(i) + phase);
    return curve;
}

SplineAnchor anchor(double x, double y)
{
    SplineAnchor a;
    a.x = x;
    a.y = y;
    return a;
}

// A mixer with one lane of every content type and every optional field set.
void fillRichMixer(LaneMixer& m)
{
    // Goes past the lanes a new mixer has, so the lane count and the next lane id must come from
    // the tree.
    while (m.getNumLanes() < 14)
        m.addLane();

    m.setLaneAmplitude(0, 0.7);
    m.setLaneBlendDepth(0, -0.3);
    m.setLaneModulationDepth(0, 0, 0.4);
    m.setLaneModulationDepth(0, 1, -0.9);
    m.fillLaneWithHarmonic(0, 6, -0.5);

    m.fillLaneWithHarmonic(1, 0, 1.0); // tanh: stored
    m.setLaneCustomName(1, "Soft");

    m.setLaneCurveData(2, drawnCurve(0.3));
    m.setLaneContentType(2, LaneContentType::Drawn);
    m.setLaneOddSymmetryEnabled(2, true);

    m.setLaneCurveData(3, drawnCurve(1.1));
    m.setLaneContentType(3, LaneContentType::CurvePreset);
    m.setLanePresetSourcePath(3, "/home/u/Transfer Functions/fuzz.tfunc");

    m.setLaneContentType(4, LaneContentType::Equation);
    m.setLaneEquationText(4, "tanh(3x) * (1 - m) + x*m");

    m.setLaneContentType(5, LaneContentType::Equation);
    m.setLaneEquationText(5, "1/n");

    // The three anchors differ in what has to be stored: a custom tangent, a gesture with its
    // home, and a bare position.
    auto a = anchor(-1.0, -1.0);
    a.hasCustomTangent = true;
    a.tangent = 1.25;
    auto b = anchor(0.1, 0.3);
    for (int i = 0; i < 64; ++i)
        b.gesture.samples.push_back({ 0.3 * i / 63.0, -0.2 * i / 63.0 });
    b.homeX = 0.1;
    b.homeY = 0.3;
    auto c = anchor(1.0, 0.8);
    m.setLaneContentType(6, LaneContentType::Spline);
    m.setLaneSplineAnchors(6, { a, b, c });

    m.setLaneContentType(7, LaneContentType::Equation); // no text: samples stored
    m.setLaneCurveData(7, drawnCurve(2.0));

    m.setBlendAmount(0.6);
    m.setMixerMode(LaneMixer::MixerMode::Scan);
    // Equation and spline lanes hold their curve at morph 0, as a loaded state does.
    m.resynthesizeMorphableLanes(0.0);
}

// Compares with exact equality, since these fields are stored without loss. The curve is left to
// the caller because it needs a tolerance. The size assertions come before the indexing, and a
// failed one ends this helper but not the calling test.
void expectSameDescription(const Lane& a, const Lane& b, int index)
{
    EXPECT_EQ(a.laneId, b.laneId) << index;
    EXPECT_EQ(a.amplitude, b.amplitude) << index;
    EXPECT_EQ(a.blendDepth, b.blendDepth) << index;
    EXPECT_EQ(a.modulationDepth, b.modulationDepth) << index;
    EXPECT_EQ(a.contentType, b.contentType) << index;
    EXPECT_EQ(a.harmonicNumber, b.harmonicNumber) << index;
    EXPECT_EQ(a.harmonicStrength, b.harmonicStrength) << index;
    EXPECT_EQ(a.equationText, b.equationText) << index;
    EXPECT_EQ(a.presetSourcePath, b.presetSourcePath) << index;
    EXPECT_EQ(a.customName, b.customName) << index;
    EXPECT_EQ(a.oddSymmetryEnabled, b.oddSymmetryEnabled) << index;
    ASSERT_EQ(a.splineAnchors.size(), b.splineAnchors.size()) << index;
    for (std::size_t k = 0; k < a.splineAnchors.size(); ++k)
    {
        const auto& p = a.splineAnchors[k];
        const auto& q = b.splineAnchors[k];
        EXPECT_EQ(p.x, q.x) << index << "/" << k;
        EXPECT_EQ(p.y, q.y) << index << "/" << k;
        EXPECT_EQ(p.hasCustomTangent, q.hasCustomTangent) << index << "/" << k;
        // A tangent counts only when it is custom; otherwise a difference is not reported.
        if (p.hasCustomTangent)
        {
            EXPECT_EQ(p.tangent, q.tangent) << index << "/" << k;
        }
        ASSERT_EQ(p.gesture.samples.size(), q.gesture.samples.size()) << index << "/" << k;
        for (std::size_t s = 0; s < p.gesture.samples.size(); ++s)
        {
            EXPECT_EQ(p.gesture.samples[s].x, q.gesture.samples[s].x);
            EXPECT_EQ(p.gesture.samples[s].y, q.gesture.samples[s].y);
        }
        // The home is compared only for anchors with a gesture. Without one it is not restored, as
        // the one-sample gesture test shows.
        if (p.gesture.hasGesture())
        {
            EXPECT_EQ(p.homeX, q.homeX) << index << "/" << k;
            EXPECT_EQ(p.homeY, q.homeY) << index << "/" << k;
        }
    }
}

// Sends the tree through bytes and back, so the result shares no nodes with the original and holds
// only what the binary form preserves.
juce::ValueTree roundTripThroughBinary(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return juce::ValueTree::readFromData(out.getData(), out.getDataSize());
}
} // namespace

TEST(StateTreeRead, RoundTripRestoresEveryStoredField)
{
    LaneMixer source;
    fillRichMixer(source);
    const auto tree = roundTripThroughBinary(source.toValueTree());

    LaneMixer restored;
    // Set to values that differ from a new mixer's before the read, so that the checks below can
    // tell "left alone" from "reset".
    restored.setScanPosition(0.9);
    restored.setModulationValue(0, 0.5);
    restored.fromValueTree(tree);

    ASSERT_EQ(restored.getNumLanes(), source.getNumLanes());
    EXPECT_EQ(restored.getNextLaneId(), source.getNextLaneId());
    EXPECT_EQ(restored.getMixerMode(), LaneMixer::MixerMode::Scan);
    EXPECT_DOUBLE_EQ(restored.getBlendAmount(), 0.6);
    // Not part of the tree: the processor restores them from its parameters.
    EXPECT_DOUBLE_EQ(restored.getScanPosition(), 0.9);
    EXPECT_DOUBLE_EQ(restored.getModulationValue(0), 0.5);

    for (int i = 0; i < source.getNumLanes(); ++i)
    {
        const auto& a = *source.getLane(i);
        const auto& b = *restored.getLane(i);
        expectSameDescription(a, b, i);
        ASSERT_EQ(b.curve.size(), 16384u) << i;
        // Stored curves come back in single precision, generated ones are rebuilt.
        double worst = 0.0;
        // Takes the largest error over the lane, so one line reports it instead of thousands. The
        // bound of 1e-7 leaves room for single-precision rounding of values up to 1, about 3e-8.
        for (std::size_t k = 0; k < a.curve.size(); ++k)
            worst = std::max(worst, std::abs(a.curve[k] - b.curve[k]));
        EXPECT_LT(worst, 1e-7) << "lane " << i;
    }
}

TEST(StateTreeRead, TreesOfAnotherTypeAreIgnored)
{
    LaneMixer mixer;
    const auto version = mixer.getVersion();
    int calls = 0;
    mixer.setOnChange([&] { ++calls; });
    // The type name has to match in full: one extra letter is enough to be ignored, as is the
    // invalid tree read after it. The 3 lanes asked for here must not appear.
    juce::ValueTree other("LaneMixerX");
    other.setProperty("numLanes", 3, nullptr);
    mixer.fromValueTree(other);
    mixer.fromValueTree({});
    EXPECT_EQ(mixer.getVersion(), version);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(mixer.getNumLanes(), 10);
}

TEST(StateTreeRead, ReadingPublishesTheChange)
{
    LaneMixer mixer;
    int calls = 0;
    mixer.setOnChange([&] { ++calls; });
    const auto version = mixer.getVersion();
    auto tree = fx::root(9);
    tree.setProperty("numLanes", 2, nullptr);
    auto lane = fx::lane(1);
    lane.setProperty("contentType", 1, nullptr);
    lane.setProperty("curveDataF32", fx::floatCurve(drawnCurve(0.0)), nullptr);
    tree.appendChild(lane, nullptr);
    mixer.fromValueTree(tree);
    EXPECT_GT(mixer.getVersion(), version);
    // Only a lower bound is checked, so a read may notify more than once without breaking the
    // test.
    EXPECT_GE(calls, 1);
}

TEST(StateTreeRead, FormatVersionTwoHasFortyOneLanes)
{
    LaneMixer mixer;
    mixer.setLaneCustomName(5, "kept");
    auto tree = fx::root(2);
    // 40 is the last index this form has and 41 the first beyond it, so the third child must be
    // dropped without adding a lane.
    for (const int index : { 0, 40, 41 })
    {
        auto lane = fx::lane(index);
        lane.setProperty("laneId", 777, nullptr); // not read before version 3
        lane.setProperty("amplitude", 0.5, nullptr);
        lane.setProperty("harmonicNumber", 3, nullptr);
        tree.appendChild(lane, nullptr);
    }
    mixer.fromValueTree(tree);

    ASSERT_EQ(mixer.getNumLanes(), 41);
    EXPECT_EQ(mixer.getNextLaneId(), 41);
    // The ids follow the index, which shows that the stored 777 was passed over.
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ(mixer.getLane(i)->laneId, i);
    EXPECT_DOUBLE_EQ(mixer.getLane(40)->amplitude, 0.5);
    EXPECT_EQ(mixer.getLane(40)->harmonicNumber, 3);
    ASSERT_EQ(mixer.getLane(40)->curve.size(), 16384u);
    EXPECT_NEAR(mixer.getLane(40)->curve[16383], -1.0, 1e-12); // sin(3 asin 1)
    // Lanes without a child keep what they had.
    EXPECT_EQ(mixer.getLane(5)->customName, juce::String("kept"));
    // Lane 5 has no child in the tree, so it still has the harmonic number the mixer gave it at
    // construction.
    EXPECT_EQ(mixer.getLane(5)->harmonicNumber, 11);
    // Lane 20 was added by the read and had no child, so there is nothing to fill its curve with.
    // Code using a curve has to expect an empty one.
    EXPECT_TRUE(mixer.getLane(20)->curve.empty());

    // A missing format version reads as version 2.
    juce::ValueTree bare("LaneMixer");
    // This form has a fixed lane count, so the stored 4 has no effect.
    bare.setProperty("numLanes", 4, nullptr);
    mixer.fromValueTree(bare);
    EXPECT_EQ(mixer.getNumLanes(), 41);
}

TEST(StateTreeRead, ClampsAndDefaults)
{
    struct Case
    {
        const char* what;
        juce::var numLanes;
        int expectedLanes;
    };
    // Counts are held to 1 to 100, and 1e300 saturates to the upper end. A missing or NaN count
    // gives 10, not a limit, since neither holds a number that could be clamped.
    for (const auto& c :
         { Case { "zero", 0, 1 }, Case { "too many", 250, 100 }, Case { "negative", -4, 1 },
           Case { "missing", juce::var(), 10 }, Case { "huge double", 1e300, 100 }, Case { "NaN", kNaN, 10 } })
    {
        LaneMixer mixer;
        auto tree = fx::root(9);
        // A void value stands for "leave the property out", which is different from storing an
        // empty value.
        if (! c.numLanes.isVoid())
            tree.setProperty("numLanes", c.numLanes, nullptr);
        mixer.fromValueTree(tree);
        EXPECT_EQ(mixer.getNumLanes(), c.expectedLanes) << c.what;
        // Without lane children the ids are 0 to n - 1, so the next free id equals the lane count.
        EXPECT_EQ(mixer.getNextLaneId(), c.expectedLanes) << c.what;
    }

    LaneMixer mixer;
    // Version 6 is the older form with a single "modulationDepth", which goes to the first slot;
    // the second slot stays 0 although a value for it is present.
    auto tree = fx::root(6);
    tree.setProperty("numLanes", 3, nullptr);
    tree.setProperty("mixerMode", 7, nullptr); // stored as read
    tree.setProperty("blendAmount", 1.5, nullptr);
    auto lane = fx::lane(2);
    lane.setProperty("harmonicStrength", 3.0, nullptr);
    lane.setProperty("harmonicNumber", 2, nullptr);
    lane.setProperty("modulationDepth", 0.4, nullptr);
    lane.setProperty("modulationDepth_slot2", 0.8, nullptr); // not read before version 7
    lane.setProperty("amplitude", 4.0, nullptr);             // stored without a clamp
    tree.appendChild(lane, nullptr);
    mixer.fromValueTree(tree);
    const auto& l = *mixer.getLane(2);
    EXPECT_EQ(l.laneId, 2); // defaults to the index
    // Strength is clamped to 1, while amplitude, blend amount and mixer mode pass through out of
    // range. Code that uses those three cannot rely on their limits.
    EXPECT_EQ(l.harmonicStrength, 1.0);
    EXPECT_EQ(l.modulationDepth[0], 0.4);
    EXPECT_EQ(l.modulationDepth[1], 0.0);
    EXPECT_EQ(l.amplitude, 4.0);
    EXPECT_EQ(static_cast<int>(mixer.getMixerMode()), 7);
    EXPECT_DOUBLE_EQ(mixer.getBlendAmount(), 1.5);
    // At x = -1 the angle is pi, and cos(2 pi) = 1. A strength left at 3 would not give this
    // value.
    EXPECT_NEAR(l.curve[0], 1.0, 1e-12); // cos(2 acos(-1)) at full strength
}

TEST(StateTreeRead, LanesAreMatchedByIndexNotPosition)
{
    LaneMixer mixer;
    auto tree = fx::root(9);
    tree.setProperty("numLanes", 3, nullptr);
    // Shuffled, with -1 and 3 outside the three lanes. The first child carries index 2, so
    // matching by position would put "L2" into lane 0.
    for (const int index : { 2, -1, 0, 3, 1 })
    {
        auto lane = fx::lane(index);
        lane.setProperty("customName", "L" + juce::String(index), nullptr);
        lane.setProperty("harmonicNumber", 1, nullptr);
        tree.appendChild(lane, nullptr);
    }
    tree.appendChild(juce::ValueTree("Other"), nullptr);
    mixer.fromValueTree(tree);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mixer.getLane(i)->customName, "L" + juce::String(i));
}

TEST(StateTreeRead, StoredCurvesOfOtherLengths)
{
    std::vector<double> half(8192);
    // A ramp from 0 to 1. Stretched to the table it stays a ramp, so sample k must equal k /
    // 16383; for k = 8191 the source position is 4095.25, between two stored samples.
    for (int i = 0; i < 8192; ++i)
        half[static_cast<std::size_t>(i)] = i / 8191.0;
    std::vector<double> exact = drawnCurve(0.7);
    // Table index k reads source position k * 2 / 16383. For k = 4096 that is 0.50003, halfway
    // between -1 and 0.5, which gives about -0.24995.
    std::vector<double> shortDoubles { -1.0, 0.5, 1.0 };

    struct Case
    {
        const char* what;
        juce::Identifier property;
        juce::MemoryBlock data;
        std::vector<std::pair<int, double>> expected; // index, value
    };
    const std::vector<Case> cases {
        { "8192 floats are stretched",
          "curveDataF32",
          fx::floatCurve(half),
          { { 0, 0.0 }, { 16383, 1.0 }, { 8191, 8191.0 / 16383.0 * 8191.0 / 8191.0 } } },
        { "one float fills the table", "curveDataF32", fx::floatCurve({ 0.25 }), { { 0, 0.25 }, { 16383, 0.25 } } },
        { "16384 doubles are copied",
          "curveData",
          fx::doubleCurve(exact),
          { { 0, exact[0] }, { 4321, exact[4321] }, { 16383, exact[16383] } } },
        { "three doubles are resampled",
          "curveData",
          fx::doubleCurve(shortDoubles),
          { { 0, -1.0 }, { 4096, -1.0 + 1.5 * 4096.0 * 2.0 / 16383.0 }, { 16383, 1.0 } } },
        { "two bytes give zeros", "curveDataF32", fx::zlib("ab", 2), { { 0, 0.0 }, { 9000, 0.0 } } },
    };
    for (const auto& c : cases)
    {
        LaneMixer mixer;
        auto tree = fx::root(9);
        auto lane = fx::lane(0);
        // Type 1 takes its samples from the tree. The property name then decides whether the bytes
        // are read as floats or as doubles.
        lane.setProperty("contentType", 1, nullptr);
        lane.setProperty(c.property, c.data, nullptr);
        tree.appendChild(lane, nullptr);
        mixer.fromValueTree(tree);
        const auto& curve = mixer.getLane(0)->curve;
        ASSERT_EQ(curve.size(), 16384u) << c.what;
        // The tolerance covers the cases stored as floats; their rounding is well below 1e-6.
        for (const auto& [index, value] : c.expected)
            EXPECT_NEAR(curve[static_cast<std::size_t>(index)], value, 1e-6) << c.what << " at " << index;
    }
}

TEST(StateTreeRead, UnreadableCurveDataLeavesTheCurve)
{
    LaneMixer mixer;
    // A copy, not a reference, so that the read cannot change what it is compared with.
    const auto before = mixer.getLane(0)->curve;
    auto tree = fx::root(9);
    auto lane = fx::lane(0);
    lane.setProperty("contentType", 1, nullptr);
    // Fifteen characters without the terminator. A block that does not decompress leaves the curve
    // as it was, whereas a valid stream too short for one sample gives zeros, as tested above.
    lane.setProperty("curveDataF32", juce::MemoryBlock("not zlib at all", 15), nullptr);
    tree.appendChild(lane, nullptr);
    mixer.fromValueTree(tree);
    EXPECT_EQ(mixer.getLane(0)->curve, before);
}

TEST(StateTreeRead, GeneratedCurvesAreRebuilt)
{
    LaneMixer mixer;
    auto tree = fx::root(9);
    // Five lanes, one for each way a curve can be made without stored samples: an equation, a text
    // that fails to compile, a spline, a harmonic by default and an unknown content type.
    tree.setProperty("numLanes", 5, nullptr);
    auto equation = fx::lane(0);
    equation.setProperty("contentType", 3, nullptr);
    equation.setProperty("equationText", "x*x*x", nullptr);
    auto broken = fx::lane(1);
    broken.setProperty("contentType", 3, nullptr);
    broken.setProperty("equationText", "sin(", nullptr);
    auto spline = fx::lane(2);
    spline.setProperty("contentType", 2, nullptr);
    juce::ValueTree anchors("SplineAnchors");
    for (const auto& [x, y] : { std::pair { -1.0, 0.5 }, std::pair { 1.0, -0.5 } })
    {
        juce::ValueTree a("Anchor");
        a.setProperty("x", x, nullptr);
        a.setProperty("y", y, nullptr);
        anchors.appendChild(a, nullptr);
    }
    spline.appendChild(anchors, nullptr);
    // Neither a content type nor a harmonic number is set, so the lane falls back to harmonic 0,
    // the tanh shape.
    auto tanhLane = fx::lane(3);
    auto unknown = fx::lane(4);
    unknown.setProperty("contentType", 9, nullptr);
    for (const auto& l : { equation, broken, spline, tanhLane, unknown })
        tree.appendChild(l, nullptr);
    mixer.fromValueTree(tree);

    // x*x*x already peaks at 1, so scaling to the peak would not change it and plain cubes can be
    // expected.
    EXPECT_NEAR(mixer.getLane(0)->curve[0], -1.0, 1e-12);
    EXPECT_NEAR(mixer.getLane(0)->curve[12000], std::pow(position(12000), 3), 1e-12);
    // A text that no longer compiles gives a silent curve and keeps its text.
    EXPECT_EQ(mixer.getLane(1)->equationText, juce::String("sin("));
    EXPECT_EQ(mixer.getLane(1)->curve, std::vector<double>(16384, 0.0));
    EXPECT_NEAR(mixer.getLane(2)->curve[0], 0.5, 1e-12);
    // The anchors mirror each other around the origin, so the curve crosses 0 in the middle. Index
    // 8192 lies 1/16383 to the right of it, hence the wider tolerance.
    EXPECT_NEAR(mixer.getLane(2)->curve[8192], 0.0, 1e-3);
    EXPECT_NEAR(mixer.getLane(3)->curve[16383], 1.0, 1e-12); // harmonic 0: tanh(2x) normalised
    EXPECT_NEAR(mixer.getLane(3)->curve[8192], std::tanh(2 * position(8192)) / std::tanh(2.0), 1e-12);
    // A content type outside the known ones is silent: the lane gets a full table of zeros, not an
    // empty curve.
    EXPECT_EQ(mixer.getLane(4)->curve, std::vector<double>(16384, 0.0));
}

TEST(StateTreeRead, OneSampleGestureReadsBackAsNone)
{
    LaneMixer source;
    auto a = anchor(0.0, 0.0);
    // A single sample is not kept as a gesture. The home set below is lost with it and comes back
    // as 0, not as 0.3 and 0.2.
    a.gesture.samples = { { 0.4, 0.4 } };
    a.homeX = 0.3;
    a.homeY = 0.2;
    source.setLaneContentType(0, LaneContentType::Spline);
    source.setLaneSplineAnchors(0, { anchor(-1, -1), a, anchor(1, 1) });
    LaneMixer restored;
    restored.fromValueTree(source.toValueTree());
    // at throws when the anchor is missing, which fails the test instead of reading past the end.
    const auto& read = restored.getLane(0)->splineAnchors.at(1);
    EXPECT_TRUE(read.gesture.samples.empty());
    EXPECT_EQ(read.homeX, 0.0);
    EXPECT_EQ(read.homeY, 0.0);
}

TEST(StateTreeRead, GestureSamplesNeedACountTheBlockHolds)
{
    // Three samples of two doubles take 48 bytes. A count of 4 would need 64, so nothing is read,
    // while a count of 2 takes the first two samples.
    const auto block = fx::gestureSamples({ { 0.0, 0.0 }, { 0.1, 0.2 }, { 0.3, 0.4 } });
    struct Case
    {
        const char* what;
        juce::var count;
        std::size_t expectedSamples;
    };
    // The huge count would need about 34 GB, a size that no longer fits in 32 bits, so the
    // comparison with the block size has to be made in a wider type. Counts of zero, below zero or
    // missing give no samples.
    for (const auto& c : { Case { "exact", 3, 3 }, Case { "fewer than stored", 2, 2 },
                           Case { "more than stored", 4, 0 }, Case { "zero", 0, 0 }, Case { "negative", -3, 0 },
                           Case { "huge", 0x7fffffff, 0 }, Case { "missing", juce::var(), 0 } })
    {
        auto tree = fx::root(9);
        auto lane = fx::lane(0);
        lane.setProperty("contentType", 2, nullptr);
        juce::ValueTree anchors("SplineAnchors");
        juce::ValueTree a("Anchor");
        a.setProperty("x", 0.5, nullptr);
        a.setProperty("y", -0.5, nullptr);
        juce::ValueTree gesture("Gesture");
        gesture.setProperty("samples", block, nullptr);
        if (! c.count.isVoid())
            gesture.setProperty("count", c.count, nullptr);
        a.appendChild(gesture, nullptr);
        anchors.appendChild(a, nullptr);
        lane.appendChild(anchors, nullptr);
        tree.appendChild(lane, nullptr);

        LaneMixer mixer;
        mixer.fromValueTree(tree);
        const auto& read = mixer.getLane(0)->splineAnchors.at(0);
        EXPECT_EQ(read.gesture.samples.size(), c.expectedSamples) << c.what;
        // With a "Gesture" child, a missing home defaults to the anchor's position.
        EXPECT_EQ(read.homeX, 0.5) << c.what;
        EXPECT_EQ(read.homeY, -0.5) << c.what;
    }
}

TEST(StateTreeRead, NonFiniteNumbersAreReplacedByTheirDefaults)
{
    auto tree = fx::root(9);
    tree.setProperty("numLanes", 2, nullptr);
    tree.setProperty("blendAmount", kInf, nullptr);
    auto lane = fx::lane(1);
    lane.setProperty("amplitude", kNaN, nullptr);
    lane.setProperty("blendDepth", -kInf, nullptr);
    lane.setProperty("modulationDepth_slot1", kNaN, nullptr);
    lane.setProperty("harmonicStrength", kNaN, nullptr);
    lane.setProperty("harmonicNumber", kInf, nullptr);
    lane.setProperty("contentType", 2, nullptr);
    juce::ValueTree anchors("SplineAnchors");
    juce::ValueTree a("Anchor");
    a.setProperty("x", kNaN, nullptr);
    a.setProperty("y", 0.25, nullptr);
    // The presence of "tangent" marks it as custom, whatever its value. An infinite one therefore
    // gives a custom tangent of 0, not an automatic one.
    a.setProperty("tangent", kInf, nullptr);
    a.setProperty("homeX", kNaN, nullptr);
    juce::ValueTree gesture("Gesture");
    // The count matches the block, so both samples are kept. Only the bad coordinate becomes 0;
    // the sample is not dropped, which would shift the ones after it.
    gesture.setProperty("samples", fx::gestureSamples({ { kNaN, 0.1 }, { 0.2, kInf } }), nullptr);
    gesture.setProperty("count", 2, nullptr);
    a.appendChild(gesture, nullptr);
    anchors.appendChild(a, nullptr);
    lane.appendChild(anchors, nullptr);
    tree.appendChild(lane, nullptr);

    LaneMixer mixer;
    mixer.fromValueTree(tree);
    EXPECT_EQ(mixer.getBlendAmount(), 0.0);
    const auto& l = *mixer.getLane(1);
    EXPECT_EQ(l.amplitude, 0.0);
    EXPECT_EQ(l.blendDepth, 0.0);
    EXPECT_EQ(l.modulationDepth[0], 0.0);
    // Strength falls back to 1, unlike the other numbers checked here, which fall back to 0.
    EXPECT_EQ(l.harmonicStrength, 1.0);
    EXPECT_EQ(l.harmonicNumber, 0);
    ASSERT_EQ(l.splineAnchors.size(), 1u);
    EXPECT_EQ(l.splineAnchors[0].x, 0.0);
    EXPECT_TRUE(l.splineAnchors[0].hasCustomTangent);
    EXPECT_EQ(l.splineAnchors[0].tangent, 0.0);
    // x is read first and has already become 0, so the fallback for the home is finite as well.
    EXPECT_EQ(l.splineAnchors[0].homeX, 0.0); // defaults to x
    ASSERT_EQ(l.splineAnchors[0].gesture.samples.size(), 2u);
    EXPECT_EQ(l.splineAnchors[0].gesture.samples[0].x, 0.0);
    EXPECT_EQ(l.splineAnchors[0].gesture.samples[1].y, 0.0);

    // Non-finite stored samples become 0.
    auto drawn = fx::root(9);
    auto d = fx::lane(0);
    d.setProperty("contentType", 1, nullptr);
    auto curve = drawnCurve(0.0);
    curve[10] = kNaN;
    curve[20] = kInf;
    d.setProperty("curveDataF32", fx::floatCurve(curve), nullptr);
    drawn.appendChild(d, nullptr);
    mixer.fromValueTree(drawn);
    EXPECT_EQ(mixer.getLane(0)->curve[10], 0.0);
    EXPECT_EQ(mixer.getLane(0)->curve[20], 0.0);
    // A neighbouring sample keeps its value, so single bad samples are replaced and the rest of
    // the block is still used.
    EXPECT_NEAR(mixer.getLane(0)->curve[30], curve[30], 1e-7);
}

TEST(StateTreeRead, CurveDataIsNeverInflatedPastOneTable)
{
    // A stream of 40000 samples under a "tableSize" claiming a billion: only one table is read.
    std::vector<double> long40k(40000);
    // The first table's worth is a ramp that ends at 1 and the remainder is a constant 0.5. Had
    // the whole stream been read and squeezed into the table, the last sample would be 0.5.
    for (int i = 0; i < 40000; ++i)
        long40k[static_cast<std::size_t>(i)] = i < 16384 ? position(i) : 0.5;
    struct Case
    {
        const char* what;
        juce::var tableSize;
        int lastIndexRead;
    };
    // A declared size above the table length is cut to it, and a size of zero or below counts as a
    // full table. In these cases the last sample read is index 16383.
    for (const auto& c :
         { Case { "inflated", 1000000000, 16383 }, Case { "negative", -5, 16383 }, Case { "zero", 0, 16383 } })
    {
        auto tree = fx::root(9);
        tree.setProperty("tableSize", c.tableSize, nullptr);
        auto lane = fx::lane(0);
        lane.setProperty("contentType", 1, nullptr);
        lane.setProperty("curveDataF32", fx::floatCurve(long40k), nullptr);
        tree.appendChild(lane, nullptr);
        LaneMixer mixer;
        mixer.fromValueTree(tree);
        const auto& curve = mixer.getLane(0)->curve;
        ASSERT_EQ(curve.size(), 16384u) << c.what;
        EXPECT_NEAR(curve[16383], position(c.lastIndexRead), 1e-7) << c.what;
    }

    // A shorter declared table reads that many samples and stretches them.
    auto tree = fx::root(9);
    // Two of the three stored samples are read, -0.5 and 0.5, and spread over the table. The last
    // entry is then 0.5; the stored 1.0 must not show up.
    tree.setProperty("tableSize", 2, nullptr);
    auto lane = fx::lane(0);
    lane.setProperty("contentType", 1, nullptr);
    lane.setProperty("curveDataF32", fx::floatCurve({ -0.5, 0.5, 1.0 }), nullptr);
    tree.appendChild(lane, nullptr);
    LaneMixer mixer;
    mixer.fromValueTree(tree);
    EXPECT_NEAR(mixer.getLane(0)->curve[16383], 0.5, 1e-7);
}

TEST(StateTreeRead, ResampleLinearInto)
{
    std::vector<double> out;
    // No input gives a full table of zeros. The same vector is passed to the calls below, so each
    // must replace what the one before left in it.
    LaneMixer::resampleLinearInto(nullptr, 0, out);
    EXPECT_EQ(out, std::vector<double>(16384, 0.0));

    const double one[] = { 0.3 };
    LaneMixer::resampleLinearInto(one, 1, out);
    EXPECT_EQ(out, std::vector<double>(16384, 0.3));

    const double two[] = { -1.0, 1.0 };
    LaneMixer::resampleLinearInto(two, 2, out);
    // Two points from -1 to 1 make a line equal to position(k). The indices at both ends check
    // that interpolation hits the end points and needs no source sample beyond the last.
    for (const int k : { 0, 1, 8191, 16382, 16383 })
        EXPECT_NEAR(out[static_cast<std::size_t>(k)], position(k), 1e-12) << k;

    std::vector<double> same(16384);
    for (int i = 0; i < 16384; ++i)
        same[static_cast<std::size_t>(i)] = std::sin(i * 0.01);
    // With equal lengths each index maps onto itself, so the input must come back apart from
    // rounding. ASSERT stops at the first mismatch instead of reporting up to 16384 of them.
    LaneMixer::resampleLinearInto(same.data(), same.size(), out);
    for (std::size_t k = 0; k < same.size(); ++k)
        ASSERT_NEAR(out[k], same[k], 1e-9) << k;
}

TEST(StateTreeRead, ResynthesizeMorphableLanes)
{
    LaneMixer mixer;
    mixer.setLaneContentType(0, LaneContentType::Equation);
    mixer.setLaneEquationText(0, "x + m");
    auto moving = anchor(0.0, 0.0);
    for (int i = 0; i < 64; ++i)
        moving.gesture.samples.push_back({ 0.0, 0.5 * i / 63.0 });
    mixer.setLaneContentType(1, LaneContentType::Spline);
    mixer.setLaneSplineAnchors(1, { anchor(-1, -1), moving, anchor(1, 1) });
    mixer.setLaneContentType(2, LaneContentType::Equation);
    mixer.setLaneEquationText(2, "sin(");
    // Both curves are copied before the call, so the later comparison shows whether these lanes
    // were written to.
    const auto brokenCurve = mixer.getLane(2)->curve;
    const auto harmonicCurve = mixer.getLane(3)->curve;

    const auto version = mixer.getVersion();
    // At morph 1 the variable m is 1 and the gesture has reached its last sample, 0.5 above the
    // anchor's start.
    mixer.resynthesizeMorphableLanes(1.0);
    EXPECT_GT(mixer.getVersion(), version);

    // x + 1 normalised by its peak 2.
    EXPECT_NEAR(mixer.getLane(0)->curve[0], 0.0, 1e-12);
    EXPECT_NEAR(mixer.getLane(0)->curve[16383], 1.0, 1e-12);
    // The spline lane takes the moved anchors and their curve.
    ASSERT_EQ(mixer.getLane(1)->splineAnchors.size(), 3u);
    EXPECT_NEAR(mixer.getLane(1)->splineAnchors[1].y, 0.5, 1e-12);
    // Index 8191 lies just left of x = 0, where the moved anchor sits, so the curve is close to
    // its new height but not exactly on it.
    EXPECT_NEAR(mixer.getLane(1)->curve[8191], 0.5, 1e-3);
    // A text that does not compile and a harmonic lane are not touched.
    EXPECT_EQ(mixer.getLane(2)->curve, brokenCurve);
    EXPECT_EQ(mixer.getLane(3)->curve, harmonicCurve);

    // A mixer without equation or spline lanes has nothing to rebuild, and the version must then
    // stay the same so that no change is announced.
    LaneMixer plain;
    const auto plainVersion = plain.getVersion();
    plain.resynthesizeMorphableLanes(0.5);
    EXPECT_EQ(plain.getVersion(), plainVersion);
}

TEST(StateTreeRead, ManyDrawnLanesRoundTrip)
{
    // Enough stored curves that they are compressed on several threads.
    LaneMixer source;
    while (source.getNumLanes() < 60)
        source.addLane();
    for (int i = 0; i < 60; ++i)
    {
        // Each lane gets its own phase, so a compressed block assigned to the wrong lane would
        // give wrong samples.
        source.setLaneCurveData(i, drawnCurve(0.1 * i));
        source.setLaneContentType(i, LaneContentType::Drawn);
    }
    const auto tree = source.toValueTree();
    LaneMixer restored;
    restored.fromValueTree(tree);
    ASSERT_EQ(restored.getNumLanes(), 60);
    for (int i = 0; i < 60; ++i)
    {
        const auto& a = source.getLane(i)->curve;
        const auto& b = restored.getLane(i)->curve;
        ASSERT_EQ(b.size(), 16384u) << i;
        // Exact equality is possible because a stored sample is the double rounded once to float.
        // The first, one inner and the last sample are enough to notice a shifted or shortened
        // block.
        for (const std::size_t k : { std::size_t { 0 }, std::size_t { 7777 }, std::size_t { 16383 } })
            EXPECT_EQ(b[k], static_cast<double>(static_cast<float>(a[k]))) << "lane " << i << " sample " << k;
    }
}

TEST(StateTreeRead, StoredLaneWeightsAreWhatReadingTheTreeGivesTheLanes)
{
    // Trees of each form, with a lane missing, an index out of range, a repeated index and
    // non-finite weights; the weights read alone must equal those a fresh mixer gets.
    auto withLanes = [](int format, juce::var numLanes) {
        auto tree = fx::root(format);
        if (! numLanes.isVoid())
            tree.setProperty("numLanes", numLanes, nullptr);
        // 2 appears twice, and 250 lies beyond even the upper limit of 100 lanes, so it is out of
        // range for every tree below.
        for (const int index : { 0, 2, 2, 7, 250 })
        {
            auto lane = fx::lane(index);
            lane.setProperty("laneId", 40 + index, nullptr);
            lane.setProperty("amplitude", index == 7 ? kNaN : 0.1 * (index + 1), nullptr);
            lane.setProperty("blendDepth", -0.3, nullptr);
            // The names of both forms are present in every tree, with different values, so the
            // reader must choose by format version and not by which property it finds.
            lane.setProperty("modulationDepth", 0.4, nullptr);
            lane.setProperty("modulationDepth_slot1", 0.6, nullptr);
            lane.setProperty("modulationDepth_slot2", -0.7, nullptr);
            lane.setProperty("harmonicNumber", 1, nullptr);
            tree.appendChild(lane, nullptr);
        }
        return tree;
    };
    struct Case
    {
        const char* what;
        juce::ValueTree tree;
    };
    const Case cases[] {
        { "current", withLanes(9, 8) },
        { "one modulation depth", withLanes(6, 3) },
        { "forty-one lanes", withLanes(2, 5) },
        { "lane count clamped", withLanes(9, 400) },
        { "default lane count", withLanes(9, {}) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto stored = LaneMixer::readStoredLaneWeights(c.tree);
        // A new mixer for each case, since lanes without an entry would otherwise carry weights
        // over from the previous tree.
        LaneMixer mixer;
        mixer.fromValueTree(c.tree);
        ASSERT_EQ(static_cast<int>(stored.size()), mixer.getNumLanes());
        for (int i = 0; i < mixer.getNumLanes(); ++i)
        {
            const auto& lane = *mixer.getLane(i);
            const auto& s = stored[static_cast<size_t>(i)];
            // Only these indices have entries in the trees. For the others the two sides differ by
            // design: the mixer keeps its own weights, while the stored ones are filled with
            // defaults.
            if (i != 0 && i != 2 && i != 7)
                continue; // a lane without an entry keeps what the mixer had
            EXPECT_EQ(s.laneId, lane.laneId) << i;
            EXPECT_EQ(s.amplitude, lane.amplitude) << i;
            EXPECT_EQ(s.blendDepth, lane.blendDepth) << i;
            EXPECT_EQ(s.modulationDepth, lane.modulationDepth) << i;
        }
    }
    EXPECT_TRUE(LaneMixer::readStoredLaneWeights(juce::ValueTree("Other")).empty());
    const auto sparse = LaneMixer::readStoredLaneWeights(withLanes(9, 8));
    // A lane without an entry takes its index as id and 0 as amplitude.
    EXPECT_EQ(sparse[5].laneId, 5);
    EXPECT_EQ(sparse[5].amplitude, 0.0);
}

TEST(StateTreeRead, WrittenLaneWeightsReadBackAndLeaveTheRestAlone)
{
    // Covers the form with two modulation depths per lane and the older one with a single depth.
    for (const int format : { 9, 6 })
    {
        SCOPED_TRACE(format);
        auto tree = fx::root(format);
        tree.setProperty("numLanes", 2, nullptr);
        for (const int index : { 0, 1 })
        {
            auto lane = fx::lane(index);
            lane.setProperty("amplitude", 1, nullptr); // an int: kept as it is when unchanged
            lane.setProperty("harmonicNumber", 1, nullptr);
            tree.appendChild(lane, nullptr);
        }
        // A deep copy; plain assignment would share the nodes, and the comparisons below could
        // then never fail.
        const auto before = tree.createCopy();

        auto weights = LaneMixer::readStoredLaneWeights(tree)[1];
        // Writing back what was just read must leave the tree as it is, property types included.
        LaneMixer::writeStoredLaneWeights(tree, 1, weights); // nothing differs
        EXPECT_TRUE(tree.isEquivalentTo(before));

        weights.blendDepth = 0.25;
        // Version 6 has room for the first depth only, so 0.75 is not stored there and reads back
        // as 0.
        weights.modulationDepth = { -0.5, 0.75 };
        LaneMixer::writeStoredLaneWeights(tree, 1, weights);
        // A lane index without an entry must not create one.
        LaneMixer::writeStoredLaneWeights(tree, 5, weights); // no entry: nothing
        const auto read = LaneMixer::readStoredLaneWeights(tree);
        EXPECT_EQ(read[1].blendDepth, 0.25);
        EXPECT_EQ(read[1].modulationDepth[0], -0.5);
        // The older form holds one modulation depth only.
        EXPECT_EQ(read[1].modulationDepth[1], format == 9 ? 0.75 : 0.0);
        // Still an int, so only weights that differ are written; rewriting every field would have
        // turned the amplitude into a double.
        EXPECT_TRUE(tree.getChild(1)["amplitude"].isInt());
        EXPECT_TRUE(tree.getChild(0).isEquivalentTo(before.getChild(0)));
    }
}
