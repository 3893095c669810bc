/*
 * Checks the way from a point on the plot to samples in a lane. paintAt() turns x into a table
 * index and y into a value, lets the current brush work there, writes the result to the selected
 * lane, mirrored if odd symmetry is on, and publishes once. Its last argument tells a drag from a
 * press. The handler remembers the last index, so a drag of the Standard brush draws a line from
 * there, and a press or resetLastIndex() has to come before an unrelated stroke.
 */
#include "dsp/LaneMixer.h"
#include "editor_model/CurveConfig.h"
#include "editor_model/handlers/PaintOperationHandler.h"
#include "editor_model/services/BrushService.h"
#include "editor_model/services/RollerBrushStrategy.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace transfer_function_editor;
using namespace transfer_function_editor::Services;

namespace
{
constexpr int kN = 16384;

class PaintFixture : public testing::Test
{
protected:
    PaintFixture()
    {
        // Starts from a flat zero curve, so in most tests a sample other than 0 has been painted.
        mixer.setLaneCurveData(selected, std::vector<double>(kN, 0.0));
        setOdd(false); // the default lanes are odd-symmetric
        brushes.engineSeedSource = [] { return 77u; };
    }

    // Returns the live curve by reference, so tests that need an earlier state copy it with auto.
    // It needs a real lane in selected; the test with invalid selections therefore compares all
    // lanes instead.
    std::vector<double>& curve() { return mixer.getLane(selected)->curve; }
    void setOdd(bool on) { mixer.setLaneOddSymmetryEnabled(selected, on); }

    dsp_core::LaneMixer mixer;
    BrushService brushes;
    CurveConfig config;
    // The handler asks for this through a lambda at the time of use, so a test can change the
    // selection between two points.
    int selected = 2;
    // Declared last because it is built from the mixer, the brushes and the config, which have to
    // exist before it and outlive it.
    Handlers::PaintOperationHandler handler { mixer, brushes, config,
                                              [this] { return mixer.isLaneOddSymmetryEnabled(selected); },
                                              [this] { return selected; } };
};
} // namespace

TEST_F(PaintFixture, PressPaintsTheGaussianFootprintAtTheMappedIndex)
{
    brushes.setBrushSize(BrushSize::Medium); // radius 32
    handler.paintAt(0.5, 1.0, false);
    EXPECT_EQ(handler.getCurrentIndex(), 8192);
    EXPECT_DOUBLE_EQ(curve()[8192], 1.0);
    // The edge of the footprint has the weight exp(-1 / 0.32), about 0.044, and one sample further
    // out nothing is written.
    EXPECT_NEAR(curve()[8192 - 32], 0.044, 0.0005);
    EXPECT_NEAR(curve()[8192 + 32], 0.044, 0.0005);
    EXPECT_DOUBLE_EQ(curve()[8192 - 33], 0.0);
    EXPECT_DOUBLE_EQ(curve()[8192 + 33], 0.0);
}

TEST_F(PaintFixture, PlotPositionsMapOntoTheTable)
{
    struct Case
    {
        double x, y;
        int index;
        double value;
    };
    const Case cases[] = {
        { -0.3, 0.5, 0, 0.0 },                                // left of the plot paints index 0
        { 1.7, 0.75, 16383, 0.5 },                            // right of the plot paints the last index
        { 0.25, 0.0, 4096, -1.0 },  { 0.25, 3.0, 4096, 1.0 }, // values are clamped to [-1, 1]
        { 0.25, -2.0, 4096, -1.0 },
    };
    // With a radius of 0 the brush writes one sample at full weight, so the curve holds exactly
    // the mapped value, 2 * y - 1: a y of 0.75 gives 0.5.
    brushes.getConfig().radius = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        handler.resetLastIndex();
        handler.paintAt(c.x, c.y, false);
        EXPECT_EQ(handler.getCurrentIndex(), c.index);
        EXPECT_DOUBLE_EQ(curve()[static_cast<size_t>(c.index)], c.value);
    }
}

TEST_F(PaintFixture, NotANumberPointIsIgnored)
{
    const auto versionBefore = mixer.getVersion();
    handler.paintAt(std::nan(""), 0.5, false);
    handler.paintAt(0.5, std::nan(""), false);
    // An infinite y is ignored like NaN and is not clamped as 3.0 is. The version does not move
    // either, unlike for an invalid selection.
    handler.paintAt(0.5, INFINITY, false);
    EXPECT_EQ(mixer.getVersion(), versionBefore);
    for (double v : curve())
        ASSERT_EQ(v, 0.0);
}

TEST_F(PaintFixture, MovingDragOfStandardBrushDrawsAStraightLine)
{
    brushes.getConfig().radius = 32;
    // The press paints value 0 at full weight over this sample, so the line below starts from 0
    // and not from 0.2.
    curve()[100] = 0.2;
    handler.resetLastIndex();
    handler.paintAt(100.0 / kN, 0.5, false); // value 0 at index 100, footprint around it
    const auto afterPress = curve();
    handler.paintAt(110.0 / kN + 1e-9, 1.0, true); // index 110, value 1
    EXPECT_EQ(handler.getLastIndex(), 110);
    // The line runs from the sample the press left at index 100 to the new value at 110. From 0 to
    // 1 that is 0.1 per sample, so index 105 holds 0.5.
    for (int j = 100; j <= 110; ++j)
        EXPECT_NEAR(curve()[static_cast<size_t>(j)], (j - 100) / 10.0 * (1.0 - afterPress[100]) + afterPress[100],
                    1e-12);
    // No footprint: samples outside the segment are untouched.
    EXPECT_EQ(curve()[111], afterPress[111]);
    EXPECT_EQ(curve()[99], afterPress[99]);
}

TEST_F(PaintFixture, DragBackwardsDrawsTheLineTheOtherWay)
{
    brushes.getConfig().radius = 0;
    handler.paintAt(200.0 / kN, 0.0, false); // -1 at 200
    handler.paintAt(190.0 / kN, 1.0, true);  // +1 at 190
    EXPECT_DOUBLE_EQ(curve()[190], 1.0);
    EXPECT_DOUBLE_EQ(curve()[200], -1.0);
    // The midpoint of a line from -1 at index 200 to +1 at index 190 is 0.
    EXPECT_NEAR(curve()[195], 0.0, 1e-12);
}

TEST_F(PaintFixture, OddSymmetryPinsTheCentreAndMirrorsNegated)
{
    setOdd(true);
    brushes.getConfig().radius = 400;
    brushes.getConfig().sigma = 10.0;                 // keep every sample of the range
    handler.paintAt(8000.0 / kN + 1e-9, 0.75, false); // value 0.5
    EXPECT_EQ(handler.getCurrentIndex(), 8000);
    EXPECT_EQ(curve()[7599], 0.0);
    EXPECT_NE(curve()[7600], 0.0);
    EXPECT_NE(curve()[8191], 0.0);
    // The stroke covers 7600 to 8400 but stops at 8191 below the pinned 8192. Its negated mirror
    // then fills 8192 to 8783, so 8784, the partner of the untouched 7599, stays 0.
    for (int i = 7600; i <= 8191; ++i)
        ASSERT_DOUBLE_EQ(curve()[static_cast<size_t>(16383 - i)], -curve()[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(curve()[8784], 0.0);
}

TEST_F(PaintFixture, OddSymmetryAtTheCentreItselfPinsNothing)
{
    setOdd(true);
    brushes.getConfig().radius = 0;
    handler.paintAt(0.5, 1.0, false);
    EXPECT_EQ(handler.getCurrentIndex(), 8192);
    EXPECT_DOUBLE_EQ(curve()[8192], 1.0);
    // The mirror partner of index i is 16383 - i, so 8192 is paired with 8191 and not with itself.
    EXPECT_DOUBLE_EQ(curve()[8191], -1.0);
}

TEST_F(PaintFixture, OddSymmetryMirrorsTheDragLine)
{
    setOdd(true);
    brushes.getConfig().radius = 0;
    handler.paintAt(1000.0 / kN + 1e-9, 0.5, false);
    handler.paintAt(1010.0 / kN + 1e-9, 1.0, true);
    for (int j = 1000; j <= 1010; ++j)
        EXPECT_DOUBLE_EQ(curve()[static_cast<size_t>(16383 - j)], -curve()[static_cast<size_t>(j)]);
    EXPECT_DOUBLE_EQ(curve()[16383 - 1010], -1.0);
}

TEST_F(PaintFixture, BrushesWithoutTargetApplyAtTheNewIndexOnADrag)
{
    brushes.setBrushType(BrushType::Roller);
    brushes.setBrushSize(BrushSize::Small);
    for (int i = 0; i < kN; ++i)
        curve()[static_cast<size_t>(i)] = (i % 2) ? 0.5 : -0.5;
    // Sets the strength to 0.5. The press leaves it there and the drag adds 0.15, which gives the
    // 0.65 at the end.
    brushes.getStrategy()->onBeginStroke();
    handler.paintAt(0.25, 1.0, false);
    const auto afterPress = curve();
    handler.paintAt(0.75, 1.0, true); // far away: the roller works there, no line is drawn
    // Index 8192 lies halfway between the two points, so a drawn line would have changed it.
    EXPECT_EQ(curve()[8192], afterPress[8192]);
    EXPECT_NE(curve()[12288], afterPress[12288]);
    // The samples alternate between -0.5 and 0.5 and their mean is near 0, so smoothing makes this
    // one smaller.
    EXPECT_LT(std::abs(curve()[12288]), 0.5);
    EXPECT_DOUBLE_EQ(static_cast<RollerBrushStrategy*>(brushes.getStrategy())->getStrength(), 0.65);
}

TEST_F(PaintFixture, EveryPaintPointPublishesOnce)
{
    const auto before = mixer.getVersion();
    handler.paintAt(0.1, 0.5, false);
    handler.paintAt(0.2, 0.5, true);
    EXPECT_EQ(mixer.getVersion(), before + 2);
}

TEST_F(PaintFixture, WithoutAValidSelectionNothingIsWrittenButTheVersionMoves)
{
    // Copies the curve of every lane, so the comparison at the end also finds a write to a wrong
    // lane.
    const auto snapshotOfLanes = [&] {
        std::vector<std::vector<double>> all;
        for (int i = 0; i < mixer.getNumLanes(); ++i)
            all.push_back(mixer.getLane(i)->curve);
        return all;
    };
    const auto before = snapshotOfLanes();
    // The mixer has ten lanes, so 10 is the first index past the end.
    for (int sel : { -1, 10, 57 })
    {
        selected = sel;
        const auto version = mixer.getVersion();
        handler.paintAt(0.5, 1.0, false);
        EXPECT_EQ(mixer.getVersion(), version + 1);
    }
    EXPECT_EQ(snapshotOfLanes(), before);
}
