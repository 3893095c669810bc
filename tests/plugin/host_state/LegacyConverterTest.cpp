// The conversion of the older single-curve state into lanes, on a mixer alone.
#include "plugin/state/LegacyTransferFunctionConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using dsp_core::LaneContentType;
using dsp_core::LaneMixer;
using plugin_core::LegacyTransferFunctionConverter;

// Editing modes handed to apply as plain integers. Only the Harmonic one changes the layout below:
// Paint, Spline and a value that names no tool, such as 57, all give the same 11 lanes.
constexpr int kPaint = 0;
constexpr int kHarmonic = 1;
constexpr int kSpline = 2;

// Packs the values as raw 8-byte doubles with no header, so the number of table samples follows
// from the block size alone: 16384 values make 131072 bytes.
juce::MemoryBlock doubles(const std::vector<double>& values)
{
    juce::MemoryBlock block(values.size() * sizeof(double));
    std::memcpy(block.getData(), values.data(), block.getSize()); // native order: little-endian here
    return block;
}

// An empty coefficient vector still sets the property, as an empty list. A tree without the
// property has to be built by hand.
juce::ValueTree legacyTree(bool oddSymmetry, const std::vector<double>& coefficients)
{
    juce::ValueTree tree(LegacyTransferFunctionConverter::kTreeType);
    tree.setProperty("oddSymmetryEnabled", oddSymmetry, nullptr);
    juce::Array<juce::var> list;
    for (const double c : coefficients)
        list.add(c);
    tree.setProperty("coefficients", list, nullptr);
    return tree;
}

// A ValueTree is a handle to a shared node, so the child is added to the caller's tree too, even
// though it is passed by value. Pass a new tree for each table, or the base layers pile up in one.
juce::ValueTree withTable(juce::ValueTree tree, const juce::var& tableData)
{
    juce::ValueTree base("BaseLayer");
    base.setProperty("tableData", tableData, nullptr);
    tree.appendChild(base, nullptr);
    return tree;
}

// Gives n + 1 values, all different and none 0, so a lane's weight shows which coefficient it was
// read from: harmonic 3 must weigh 0.04.
std::vector<double> coefficientsUpTo(int n)
{
    std::vector<double> c;
    for (int i = 0; i <= n; ++i)
        c.push_back(0.01 * (i + 1));
    return c;
}

// Odd harmonics are sines of n times the arcsine, even ones cosines of n times the arccosine. At x
// = 1 harmonic 2 gives cos(0) = 1 and harmonic 3 gives sin(3 pi / 2) = -1.
double expectedHarmonic(int n, int i)
{
    // The clamp keeps a position that rounding pushed just past 1 from turning asin or acos into
    // NaN.
    const double x = std::clamp(LaneMixer::tablePosition(i), -1.0, 1.0);
    if (n == 1)
        return x;
    return n % 2 != 0 ? std::sin(n * std::asin(x)) : std::cos(n * std::acos(x));
}

// A mixer whose lanes all differ from fresh ones, so the conversion has something to clear.
void dirty(LaneMixer& m)
{
    // Sixty extra lanes exceed the largest layout of 41, so every case must also drop lanes, not
    // only overwrite them.
    for (int i = 0; i < 60; ++i)
        m.addLane();
    for (int i = 0; i < m.getNumLanes(); ++i)
    {
        m.setLaneCustomName(i, "old");
        m.setLaneEquationText(i, "x");
        m.setLaneBlendDepth(i, 0.5);
        m.setLaneModulationDepth(i, 0, 0.5);
        m.setLaneModulationDepth(i, 1, -0.5);
        m.setLaneOddSymmetryEnabled(i, true);
    }
}
} // namespace

TEST(LegacyConverter, TheEditingModeChoosesTheHarmonicLayout)
{
    struct Case
    {
        const char* what;
        int editingMode;
        bool oddSymmetry;
        int laneCount;
    };
    // Lane 0 comes on top of the harmonics: 21 is lane 0 plus the odd ones from 1 to 39, 41 is
    // lane 0 plus 1 to 40, and 11 is lane 0 plus the odd ones from 1 to 19. The symmetry flag
    // counts only in Harmonic mode.
    const Case cases[] {
        { "Harmonic, odd symmetry", kHarmonic, true, 21 },
        { "Harmonic, every harmonic", kHarmonic, false, 41 },
        { "Paint", kPaint, true, 11 },
        { "Spline", kSpline, false, 11 },
        { "no tool", 57, true, 11 },
    };
    const auto c = coefficientsUpTo(40);
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        LaneMixer m;
        dirty(m);
        ASSERT_TRUE(LegacyTransferFunctionConverter::apply(legacyTree(test.oddSymmetry, c), test.editingMode, m));

        ASSERT_EQ(m.getNumLanes(), test.laneCount);
        // Ids restart from 0 with the new lanes, although the dirty mixer had already handed out
        // higher ones.
        EXPECT_EQ(m.getNextLaneId(), test.laneCount);
        const bool harmonicMode = test.editingMode == kHarmonic;
        for (int k = 0; k < test.laneCount; ++k)
        {
            SCOPED_TRACE(k);
            const auto& lane = *m.getLane(k);
            EXPECT_EQ(lane.laneId, k);
            EXPECT_EQ(lane.customName, juce::String());
            EXPECT_EQ(lane.equationText, juce::String());
            EXPECT_EQ(m.getLaneBlendDepth(k), 0.0);
            EXPECT_EQ(m.getLaneModulationDepth(k, 0), 0.0);
            EXPECT_EQ(m.getLaneModulationDepth(k, 1), 0.0);
            // Lane 0 stands apart from the harmonics: it takes the first coefficient in every mode
            // and never has odd symmetry switched on.
            if (k == 0)
            {
                EXPECT_EQ(lane.contentType, LaneContentType::Harmonic);
                EXPECT_EQ(lane.harmonicNumber, 0);
                EXPECT_DOUBLE_EQ(lane.amplitude, c[0]);
                EXPECT_FALSE(lane.oddSymmetryEnabled);
                continue;
            }
            // Lane 3 holds harmonic 3 when every harmonic is present, and harmonic 2 * 3 - 1 = 5
            // when only the odd ones are.
            const int n = harmonicMode && ! test.oddSymmetry ? k : 2 * k - 1;
            EXPECT_EQ(lane.contentType, LaneContentType::Harmonic);
            EXPECT_EQ(lane.harmonicNumber, n);
            EXPECT_DOUBLE_EQ(lane.harmonicStrength, 1.0);
            // Outside Harmonic mode the harmonic lanes exist with their curves filled but weigh 0,
            // even though the tree carries a coefficient for each.
            EXPECT_DOUBLE_EQ(m.getLaneAmplitude(k), harmonicMode ? c[static_cast<size_t>(n)] : 0.0);
            EXPECT_EQ(lane.oddSymmetryEnabled, ! harmonicMode);
            ASSERT_EQ(lane.curve.size(), 16384u);
            // Samples both ends, the two positions around the centre and one point in each half.
            for (const int i : { 0, 1000, 8191, 8192, 12000, 16383 })
                EXPECT_NEAR(lane.curve[static_cast<size_t>(i)], expectedHarmonic(n, i), 1e-12) << i;
        }
        // The slots from the lane count on are fresh.
        m.setNumLanes(100);
        // Growing the mixer again brings the dropped slots back into view, where an "old" name or
        // a leftover curve would show.
        for (int k = test.laneCount; k < 100; ++k)
        {
            EXPECT_TRUE(m.getLane(k)->curve.empty()) << k;
            EXPECT_EQ(m.getLane(k)->customName, juce::String()) << k;
        }
    }
}

TEST(LegacyConverter, MissingCoefficientsWeighAsZero)
{
    LaneMixer m;
    ASSERT_TRUE(LegacyTransferFunctionConverter::apply(legacyTree(false, { 0.7, 0.5, 0.25 }), kHarmonic, m));
    ASSERT_EQ(m.getNumLanes(), 41);
    EXPECT_DOUBLE_EQ(m.getLaneAmplitude(0), 0.7);
    EXPECT_DOUBLE_EQ(m.getLaneAmplitude(1), 0.5);
    EXPECT_DOUBLE_EQ(m.getLaneAmplitude(2), 0.25);
    for (int k = 3; k < 41; ++k)
        EXPECT_EQ(m.getLaneAmplitude(k), 0.0) << k;

    // No list at all, or something else than a list: every weight 0.
    for (const juce::var& coefficients : { juce::var(), juce::var("0.5, 0.5"), juce::var(3.0) })
    {
        // The mixer is reused, so the weights 0.7, 0.5 and 0.25 from above must be overwritten
        // with 0 and not merely left alone.
        juce::ValueTree tree(LegacyTransferFunctionConverter::kTreeType);
        // A void value stands for the missing property, so it is not set at all.
        if (! coefficients.isVoid())
            tree.setProperty("coefficients", coefficients, nullptr);
        ASSERT_TRUE(LegacyTransferFunctionConverter::apply(tree, kHarmonic, m));
        for (int k = 0; k < m.getNumLanes(); ++k)
            EXPECT_EQ(m.getLaneAmplitude(k), 0.0) << k;
    }
}

TEST(LegacyConverter, CoefficientsThatAreNoFiniteNumberWeighAsZero)
{
    // What counts is whether an entry converts to a finite number: the text "0.5" and the bool do,
    // while a nested array weighs 0 even though its only element is 1.0.
    juce::Array<juce::var> list { 0.9,
                                  juce::var("0.5"),
                                  juce::var(std::numeric_limits<double>::quiet_NaN()),
                                  juce::var(std::numeric_limits<double>::infinity()),
                                  juce::var(juce::MemoryBlock(8)),
                                  juce::var(juce::Array<juce::var> { 1.0 }),
                                  juce::var(2),
                                  juce::var(true) };
    juce::ValueTree tree(LegacyTransferFunctionConverter::kTreeType);
    tree.setProperty("coefficients", list, nullptr);
    LaneMixer m;
    ASSERT_TRUE(LegacyTransferFunctionConverter::apply(tree, kHarmonic, m));
    const double expected[] { 0.9, 0.5, 0.0, 0.0, 0.0, 0.0, 2.0, 1.0 };
    // Without an oddSymmetryEnabled property every harmonic gets a lane, so lane k and list entry
    // k match. With odd harmonics only, lane 6 would read entry 11.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(m.getLaneAmplitude(k), expected[k]) << k;
}

TEST(LegacyConverter, TheBaseLayerTableBecomesLaneZero)
{
    std::vector<double> full(16384);
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = std::sin(static_cast<double>(i) * 0.001);
    std::vector<double> half(8192);
    // A straight ramp from 0 to 1, which linear interpolation reproduces, so the stretched values
    // can be worked out by hand.
    for (size_t i = 0; i < half.size(); ++i)
        half[i] = static_cast<double>(i) / 8191.0;

    LaneMixer m;
    ASSERT_TRUE(LegacyTransferFunctionConverter::apply(withTable(legacyTree(true, {}), doubles(full)), kHarmonic, m));
    // A table of full size is taken over unchanged, hence the exact comparison.
    EXPECT_EQ(m.getLane(0)->curve, full);
    EXPECT_EQ(m.getLane(0)->contentType, LaneContentType::Harmonic);

    // 8192 values are stretched over the table: both ends kept, the middle interpolated.
    ASSERT_TRUE(LegacyTransferFunctionConverter::apply(withTable(legacyTree(true, {}), doubles(half)), kHarmonic, m));
    const auto& stretched = m.getLane(0)->curve;
    ASSERT_EQ(stretched.size(), 16384u);
    EXPECT_EQ(stretched.front(), 0.0);
    EXPECT_EQ(stretched.back(), 1.0);
    std::vector<double> expected;
    LaneMixer::resampleLinearInto(half.data(), half.size(), expected);
    EXPECT_EQ(stretched, expected);
    // On the stretched ramp sample i is i / 16383, so index 8192 lies just above one half.
    EXPECT_NEAR(stretched[8192], 8192.0 / 16383.0, 1e-9);
}

TEST(LegacyConverter, AMissingOrUnreadableTableGivesTheTanhCurve)
{
    const double tanh2 = std::tanh(2.0);
    const juce::var notATable[] { juce::var("0.5"), juce::var(1.0), juce::var(juce::Array<juce::var> { 0.5 }) };
    // The first tree has no base layer at all; the others have one whose tableData is not binary.
    std::vector<juce::ValueTree> trees { legacyTree(false, {}) };
    for (const auto& value : notATable)
        trees.push_back(withTable(legacyTree(false, {}), value));
    for (const auto& tree : trees)
    {
        LaneMixer m;
        ASSERT_TRUE(LegacyTransferFunctionConverter::apply(tree, kHarmonic, m));
        const auto& curve = m.getLane(0)->curve;
        ASSERT_EQ(curve.size(), 16384u);
        EXPECT_NEAR(curve.front(), -1.0, 1e-12);
        EXPECT_NEAR(curve.back(), 1.0, 1e-12);
        // The fallback is tanh(2x) / tanh(2); the division brings the ends to -1 and 1. Index
        // 12288 lies near x = 0.5, where the curve is about 0.79.
        EXPECT_NEAR(curve[12288], std::tanh(2.0 * LaneMixer::tablePosition(12288)) / tanh2, 1e-12);
    }
}

TEST(LegacyConverter, TableValuesThatAreNoFiniteNumberBecomeZeroAndOddSizesAreCut)
{
    std::vector<double> values(16384, 0.25);
    values[3] = std::numeric_limits<double>::quiet_NaN();
    values[4] = std::numeric_limits<double>::infinity();
    auto block = doubles(values);
    LaneMixer m;
    ASSERT_TRUE(LegacyTransferFunctionConverter::apply(withTable(legacyTree(false, {}), block), kHarmonic, m));
    // Only the bad samples are replaced; their neighbour at index 5 keeps its 0.25.
    EXPECT_EQ(m.getLane(0)->curve[3], 0.0);
    EXPECT_EQ(m.getLane(0)->curve[4], 0.0);
    EXPECT_EQ(m.getLane(0)->curve[5], 0.25);

    // Trailing bytes that make no whole value are ignored.
    block.append("xyz", 3);
    ASSERT_TRUE(LegacyTransferFunctionConverter::apply(withTable(legacyTree(false, {}), block), kHarmonic, m));
    EXPECT_EQ(m.getLane(0)->curve[16383], 0.25);

    // A block too short for one value holds an empty table of samples: a silent curve.
    ASSERT_TRUE(
        LegacyTransferFunctionConverter::apply(withTable(legacyTree(false, {}), juce::MemoryBlock(4)), kHarmonic, m));
    // Binary data counts as a table even with 4 / 8 = 0 whole values in it, so the tanh fallback
    // does not apply here.
    EXPECT_EQ(m.getLane(0)->curve, std::vector<double>(16384, 0.0));
}

TEST(LegacyConverter, ASplineLayerMakesLaneZeroASplineLane)
{
    auto tree = legacyTree(true, { 0.5 });
    // The child's presence alone turns lane 0 into a spline lane; its anchors may be missing.
    juce::ValueTree spline("SplineLayer");
    tree.appendChild(spline, nullptr);
    LaneMixer m;
    ASSERT_TRUE(LegacyTransferFunctionConverter::apply(tree, kHarmonic, m));
    EXPECT_EQ(m.getLane(0)->contentType, LaneContentType::Spline);
    EXPECT_TRUE(m.getLane(0)->splineAnchors.empty());

    // Anchors: any child type; x and y must be finite numbers when present.
    juce::ValueTree anchors("Anchors");
    auto anchor = [&](const char* type, std::initializer_list<std::pair<const char*, juce::var>> properties) {
        juce::ValueTree a(type);
        for (const auto& [name, value] : properties)
            a.setProperty(name, value, nullptr);
        anchors.appendChild(a, nullptr);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    anchor("Anchor", { { "x", -1.0 }, { "y", -0.5 } });
    anchor("Point", { { "x", 0.25 }, { "y", 0.75 }, { "tangent", 1.5 }, { "hasCustomTangent", true } });
    anchor("Anchor", { { "x", nan }, { "y", 0.1 } });
    anchor("Anchor", { { "x", 0.5 }, { "y", std::numeric_limits<double>::infinity() } });
    anchor("Anchor", { { "x", 0.6 }, { "y", juce::var(juce::MemoryBlock(8)) } });
    anchor("Anchor", { { "y", 0.9 }, { "tangent", nan } });
    // The handle still points to the node inside the tree, so the next conversion sees these
    // anchors without the layer being added again.
    spline.appendChild(anchors, nullptr);
    ASSERT_TRUE(LegacyTransferFunctionConverter::apply(tree, kHarmonic, m));

    const auto& read = m.getLane(0)->splineAnchors;
    // Six anchors go in and three come out: a NaN x, an infinite y and a binary y each drop the
    // whole anchor.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].x, -1.0);
    EXPECT_EQ(read[0].y, -0.5);
    EXPECT_FALSE(read[0].hasCustomTangent);
    EXPECT_EQ(read[1].x, 0.25);
    EXPECT_EQ(read[1].tangent, 1.5);
    EXPECT_TRUE(read[1].hasCustomTangent);
    // A missing x reads as 0 and a NaN tangent becomes 0 without dropping the anchor. The order of
    // the tree is kept, so x = 0.0 stays behind x = 0.25.
    EXPECT_EQ(read[2].x, 0.0);
    EXPECT_EQ(read[2].y, 0.9);
    EXPECT_EQ(read[2].tangent, 0.0);
    for (const auto& a : read)
    {
        EXPECT_FALSE(a.gesture.hasGesture());
        EXPECT_EQ(a.homeX, 0.0);
        EXPECT_EQ(a.homeY, 0.0);
    }
    // A spline lane 0 still takes its weight from the first coefficient.
    EXPECT_DOUBLE_EQ(m.getLaneAmplitude(0), 0.5);
}

TEST(LegacyConverter, PublishesOnceOrIntoTheOpenBatch)
{
    LaneMixer m;
    int changes = 0;
    m.setOnChange([&] { ++changes; });
    const auto version = m.getVersion();
    ASSERT_TRUE(LegacyTransferFunctionConverter::apply(legacyTree(false, coefficientsUpTo(40)), kHarmonic, m));
    // Replacing all 41 lanes must reach listeners as one change, so they never see a
    // half-converted mixer.
    EXPECT_EQ(changes, 1);
    EXPECT_GT(m.getVersion(), version);

    changes = 0;
    {
        dsp_core::LaneMixerBatchUpdateGuard batch(m);
        ASSERT_TRUE(LegacyTransferFunctionConverter::apply(legacyTree(true, {}), kPaint, m));
        EXPECT_EQ(changes, 0);
        // The conversion must leave the caller's batch open; the single change arrives when the
        // guard goes out of scope.
        EXPECT_TRUE(m.isBatching());
    }
    EXPECT_EQ(changes, 1);
}

TEST(LegacyConverter, ATreeOfAnotherTypeChangesNothing)
{
    LaneMixer m;
    const auto before = m.toValueTree();
    const auto version = m.getVersion();
    EXPECT_FALSE(LegacyTransferFunctionConverter::apply(juce::ValueTree("LaneMixer"), kHarmonic, m));
    // An invalid tree is refused in the same way as one of another type.
    EXPECT_FALSE(LegacyTransferFunctionConverter::apply(juce::ValueTree(), kHarmonic, m));
    EXPECT_EQ(m.getVersion(), version);
    EXPECT_TRUE(m.toValueTree().isEquivalentTo(before));
}
