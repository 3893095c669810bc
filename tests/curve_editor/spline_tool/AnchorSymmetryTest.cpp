/*
 * Checks odd symmetry of spline anchors, where (x, y) is matched by (-x, -y), on two levels. The
 * service functions are tested alone on plain anchor lists; the fixture tests then go through the
 * tool, the controller and the undo history. There, turning symmetry on rebuilds the anchors from
 * one half and fills a map of pairs, by which a selection or a drag takes the partner along. Tests
 * that set the lane's flag on the mixer must notify the listeners themselves, as that is what
 * brings the tool into line.
 */
#include "curve_editor/fixtures/ToolBench.h"
#include "curve_editor/services/AnchorSymmetryService.h"

#include <gmock/gmock.h>

using namespace curve_editor_test;
using transfer_function_editor::Services::AnchorSymmetryService;
using testing::ElementsAre;
using testing::IsEmpty;
using Points = std::vector<std::pair<double, double>>;

namespace
{
// Reduces anchors to their coordinates so that whole lists can be compared exactly; ids, tangents
// and gestures are left out and need checks of their own.
Points pointsOf(const std::vector<dsp_core::SplineAnchor>& anchors)
{
    Points points;
    for (const auto& a : anchors)
        points.push_back({ a.x, a.y });
    return points;
}

using AnchorSymmetry = ToolBench;
} // namespace

TEST(AnchorSymmetryService, PairsEachAnchorWithTheLowestIndexAtItsMirror)
{
    struct Case
    {
        Points anchors;
        std::map<int, int> pairs;
    };
    // Pairs are entered in both directions. In the second case anchor 2 stays alone because anchor
    // 0 is already taken by 1. In the third, 0.4 is 0.1 away from the mirror at 0.5. An anchor at
    // the origin gets no partner, not even a second one lying on the same spot.
    const Case cases[] = {
        { { { -0.5, -0.2 }, { 0, 0 }, { 0.5, 0.2 } }, { { 0, 2 }, { 2, 0 } } },
        // Both 1 and 2 lie within the tolerance of anchor 0's mirror: the lower index wins.
        { { { -0.5, -0.2 }, { 0.50002, 0.2 }, { 0.5, 0.20003 } }, { { 0, 1 }, { 1, 0 } } },
        { { { -0.5, -0.2 }, { 0.4, 0.2 } }, {} },
        { { { 0, 0 }, { 0, 0 } }, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnchorSymmetryService::buildPairingMap(anchorsAt(c.anchors), 1e-4), c.pairs);
}

TEST(AnchorSymmetryService, BuildsTheSymmetricSetFromOneHalf)
{
    struct Case
    {
        Points anchors;
        Points expected;
    };
    const Case cases[] = {
        // The negative half is the master; (0.2, 0.9) has no part in the result.
        { { { -1, -1 }, { -0.3, -0.6 }, { 0.2, 0.9 }, { 1, 1 } },
          { { -1, -1 }, { -0.3, -0.6 }, { 0.3, 0.6 }, { 1, 1 } } },
        // Nothing left of the origin: built from the positive half.
        { { { 0, 0 }, { 0.5, 0.25 }, { 1, 1 } }, { { -1, -1 }, { -0.5, -0.25 }, { 0, 0 }, { 0.5, 0.25 }, { 1, 1 } } },
        { { { 0.5, 0.25 }, { 1, 1 } }, { { -1, -1 }, { -0.5, -0.25 }, { 0.5, 0.25 }, { 1, 1 } } },
        // An anchor on x = 0 away from the origin is dropped.
        { { { -1, -1 }, { 0, 0.5 }, { 1, 1 } }, { { -1, -1 }, { 1, 1 } } },
    };
    // Exact comparison works because mirroring only changes signs and so brings in no rounding.
    for (const auto& c : cases)
        EXPECT_EQ(pointsOf(AnchorSymmetryService::enforceSymmetry(anchorsAt(c.anchors))), c.expected);

    // The anchor at -0.5 belongs to the master half, so (1, 1) is replaced by its mirror. The
    // mirror takes over the home point and the gesture samples with signs turned, -0.4 becoming
    // 0.4, but not the custom tangent flag.
    auto withGesture = anchorsAt({ { -0.5, -0.5 }, { 1, 1 } });
    withGesture[0].gesture.samples = { { 0.1, 0.2 }, { 0.3, -0.4 } };
    withGesture[0].homeX = -0.4;
    withGesture[0].homeY = -0.3;
    withGesture[0].hasCustomTangent = true;
    const auto mirrored = AnchorSymmetryService::enforceSymmetry(withGesture);
    ASSERT_EQ(mirrored.size(), 2u);
    EXPECT_EQ(mirrored[1].x, 0.5);
    EXPECT_FALSE(mirrored[1].hasCustomTangent);
    EXPECT_EQ(mirrored[1].gesture.samples[1].y, 0.4);
    EXPECT_EQ(mirrored[1].homeX, 0.4);
}

TEST_F(AnchorSymmetry, EnforcingKeepsTheIdsOfAnchorsThatStay)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.3, -0.6 }, { 0.2, 0.9 }, { 1, 1 } });
    // A copy, taken before the enforcement rewrites the tool's ids.
    const auto ids = tool.anchorIds;
    tool.enforceAnchorSymmetryDirect();
    EXPECT_EQ(pointsOf(tool.anchors), (Points { { -1, -1 }, { -0.3, -0.6 }, { 0.3, 0.6 }, { 1, 1 } }));
    ASSERT_EQ(tool.anchorIds.size(), 4u);
    EXPECT_EQ(tool.anchorIds[0], ids[0]);
    EXPECT_EQ(tool.anchorIds[1], ids[1]);
    EXPECT_EQ(tool.anchorIds[3], ids[3]);
    // The mirrored anchor at 0.3 is a new one: it must not inherit the id of the dropped (0.2,
    // 0.9), although it stands at the same index.
    EXPECT_THAT(ids, testing::Not(testing::Contains(tool.anchorIds[2])));
    EXPECT_EQ(pointsOf(lane().splineAnchors), pointsOf(tool.anchors));
    EXPECT_THAT(undoNames(), IsEmpty()); // the caller decides about undo
}

TEST_F(AnchorSymmetry, TurningSymmetryOnIsOneStepOnlyWhenItChangesSomething)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.3, -0.6 }, { 0.2, 0.9 }, { 1, 1 } });
    tool.setSelectedAnchors({ 1 }, 1);
    mixer.setLaneOddSymmetryEnabled(1, true);
    controller.notifySymmetryListeners();
    EXPECT_THAT(undoNames(), ElementsAre("Enforce Anchor Symmetry"));
    // The map holds each pair twice, so the partner can be looked up from either side.
    EXPECT_EQ(tool.getAnchorPairs(), (std::map<int, int> { { 0, 3 }, { 3, 0 }, { 1, 2 }, { 2, 1 } }));
    EXPECT_EQ(tool.getSelectedAnchors(), std::set<int>({ 1, 2 })); // the partner joins

    controller.notifySymmetryListeners(); // already symmetric
    EXPECT_THAT(undoNames(), ElementsAre("Enforce Anchor Symmetry"));

    // Off: the anchors stay and the pairs go; selecting no longer brings the partner.
    mixer.setLaneOddSymmetryEnabled(1, false);
    controller.notifySymmetryListeners();
    EXPECT_TRUE(tool.getAnchorPairs().empty());
    EXPECT_EQ(tool.anchors.size(), 4u);
    tool.setSelectedAnchors({ 1 }, 1);
    EXPECT_EQ(tool.getSelectedAnchors(), std::set<int>({ 1 }));
}

TEST_F(AnchorSymmetry, InsideAnOpenGestureTheChangeJoinsIt)
{
    splineLane({ { -1, -1 }, { -0.3, -0.6 }, { 0.2, 0.9 }, { 1, 1 } });
    controller.setSelectedLaneOddSymmetry(true); // opens its own gesture and notifies inside it
    EXPECT_THAT(undoNames(), ElementsAre("Enable Odd Symmetry"));
    EXPECT_EQ(pointsOf(lane().splineAnchors), (Points { { -1, -1 }, { -0.3, -0.6 }, { 0.3, 0.6 }, { 1, 1 } }));
    // One undo is enough to bring (0.2, 0.9) back, because the enforcement was recorded within the
    // gesture's single step.
    undo.undo();
    EXPECT_EQ(pointsOf(lane().splineAnchors), (Points { { -1, -1 }, { -0.3, -0.6 }, { 0.2, 0.9 }, { 1, 1 } }));
}

TEST_F(AnchorSymmetry, DraggingOneAnchorOfAPairMovesItsPartnerOpposite)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.4, -0.2 }, { 0.4, 0.2 }, { 1, 1 } }, true);
    press(tool, at(0.4, 0.2));
    // The press already selects both anchors, which is why the step below is named in the plural.
    EXPECT_EQ(tool.getSelectedAnchors(), std::set<int>({ 1, 2 }));
    dragTo(tool, at(0.6, 0.5));
    release(tool, at(0.6, 0.5));
    EXPECT_NEAR(lane().splineAnchors[2].x, 0.6, 1e-4);
    EXPECT_NEAR(lane().splineAnchors[2].y, 0.5, 1e-4);
    // The dragged anchor may differ from the pointer by a rounding error, but the partner is the
    // exact negative of the dragged anchor. Two separate roundings could push a pair apart.
    EXPECT_DOUBLE_EQ(lane().splineAnchors[1].x, -lane().splineAnchors[2].x);
    EXPECT_DOUBLE_EQ(lane().splineAnchors[1].y, -lane().splineAnchors[2].y);
    EXPECT_THAT(undoNames(), ElementsAre("Drag Anchors"));
}
