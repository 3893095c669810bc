/*
 * Follows an anchor's morph from recorded gesture to finished lane table. A gesture is a list of
 * offsets read at a morph position from 0 to 1; the offset is applied to the anchor's home, the
 * moved anchors get fresh tangents, and the spline through them fills the table. The projection
 * tests cover the related rule for dragged anchors, which must keep their order, a minimum gap and
 * the domain limits. The helpers at the top build plain anchors and gestures, so each test sets
 * only the fields it is about.
 */
#include "dsp/Lane.h"
#include "dsp/SplineFitConfig.h"
#include "dsp/services/AnchorConstraintService.h"
#include "dsp/services/SplineEvaluator.h"
#include "dsp/services/SplineFitter.h"
#include "dsp/services/SplineLaneLUT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

using dsp_core::AnchorMorphGesture;
using dsp_core::GestureSample;
using dsp_core::SplineAnchor;
using dsp_core::Services::AnchorConstraintService;

namespace
{
SplineAnchor anchor(double x, double y)
{
    SplineAnchor a;
    a.x = x;
    a.y = y;
    return a;
}

// The x positions are 0.5 apart and the valid indices run from 0 to 4. The neighbours at -0.5, 0
// and 0.5 set the limits expected in the projection cases.
std::vector<SplineAnchor> fiveAnchors()
{
    return { anchor(-1.0, -1.0), anchor(-0.5, -0.4), anchor(0.0, 0.0), anchor(0.5, 0.4), anchor(1.0, 1.0) };
}

AnchorMorphGesture gestureOf(std::vector<GestureSample> samples)
{
    AnchorMorphGesture g;
    g.samples = std::move(samples);
    return g;
}

// A recorded gesture: 64 samples from (0, 0) moving linearly to (dx, dy).
AnchorMorphGesture linearGesture(double dx, double dy)
{
    // Dividing by 63, the number of gaps, makes the last sample reach the full (dx, dy).
    std::vector<GestureSample> samples(64);
    for (int i = 0; i < 64; ++i)
        samples[static_cast<std::size_t>(i)] = { dx * i / 63.0, dy * i / 63.0 };
    return gestureOf(samples);
}
} // namespace

TEST(AnchorMorphGesture, SampleAtInterpolatesAndClamps)
{
    // An empty gesture reads as no offset, and a single sample holds at every position, since
    // neither has a pair to interpolate between.
    EXPECT_EQ(gestureOf({}).sampleAt(0.4).x, 0.0);
    EXPECT_EQ(gestureOf({}).sampleAt(0.4).y, 0.0);
    EXPECT_EQ(gestureOf({ { 0.2, -0.3 } }).sampleAt(0.9).x, 0.2);
    EXPECT_EQ(gestureOf({ { 0.2, -0.3 } }).sampleAt(0.9).y, -0.3);

    // Three samples make two gaps, so t = 0.75 is position 1.5, halfway between (0.4, -0.2) and
    // (1, 1): (0.7, 0.4). Values of t outside 0 to 1 read the nearest end.
    const auto g = gestureOf({ { 0.0, 0.0 }, { 0.4, -0.2 }, { 1.0, 1.0 } });
    struct Case
    {
        double t, x, y;
    };
    for (const auto& c :
         { Case { -3.0, 0.0, 0.0 }, Case { 0.0, 0.0, 0.0 }, Case { 0.25, 0.2, -0.1 }, Case { 0.5, 0.4, -0.2 },
           Case { 0.75, 0.7, 0.4 }, Case { 1.0, 1.0, 1.0 }, Case { 7.0, 1.0, 1.0 } })
    {
        EXPECT_NEAR(g.sampleAt(c.t).x, c.x, 1e-12) << "t = " << c.t;
        EXPECT_NEAR(g.sampleAt(c.t).y, c.y, 1e-12) << "t = " << c.t;
    }

    // 64 samples: 0.5 lies halfway between samples 31 and 32.
    std::vector<GestureSample> samples(64);
    for (int i = 0; i < 64; ++i)
        samples[static_cast<std::size_t>(i)] = { i * 0.01, -i * 0.02 };
    const auto recorded = gestureOf(samples);
    // With 64 samples, 0.5 * 63 = 31.5. Scaling by 64 instead would land on sample 32 and miss
    // this value.
    EXPECT_NEAR(recorded.sampleAt(0.5).x, (0.31 + 0.32) / 2.0, 1e-12);
    EXPECT_NEAR(recorded.sampleAt(0.5).y, -(0.62 + 0.64) / 2.0, 1e-12);
}

TEST(AnchorMorphGesture, MirroredNegatesEverySampleInOrder)
{
    const auto mirrored = gestureOf({ { 0.0, 0.0 }, { 0.25, -0.5 }, { -1.0, 2.0 } }).mirrored();
    ASSERT_EQ(mirrored.size(), 3u);
    // Negating 0.0 gives -0.0, which compares equal to 0.0, so only the sign bit shows that the
    // first sample was negated too.
    EXPECT_TRUE(std::signbit(mirrored[0].x));
    EXPECT_TRUE(std::signbit(mirrored[0].y));
    EXPECT_EQ(mirrored[1].x, -0.25);
    EXPECT_EQ(mirrored[1].y, 0.5);
    EXPECT_EQ(mirrored[2].x, 1.0);
    EXPECT_EQ(mirrored[2].y, -2.0);
}

// Moved anchors are limited by their neighbours in x, with a gap of 0.001, and clamped to [-1, 1]
// in y. The end anchors are pinned in x but still free in y. When both neighbours move, the
// forward pass settles the left one first: anchor 1 takes 0.2, and anchor 2, which asked for 0.1,
// is pushed to 0.201.
TEST(AnchorConstraint, ProjectionKeepsMovedAnchorsOrderedInsideTheDomain)
{
    struct Case
    {
        const char* what;
        std::map<int, AnchorConstraintService::Point> ideal;
        std::set<int> moved;
        std::map<int, double> x;
        std::map<int, double> y;
    };
    const std::vector<Case> cases {
        { "first anchor stays at -1", { { 0, { -0.7, 0.2 } } }, { 0 }, { { 0, -1.0 } }, { { 0, 0.2 } } },
        { "last anchor stays at 1", { { 4, { 0.3, 1.5 } } }, { 4 }, { { 4, 1.0 } }, { { 4, 1.0 } } },
        { "passing the right neighbour is held 0.001 short",
          { { 2, { 0.7, 2.0 } } },
          { 2 },
          { { 2, 0.499 } },
          { { 2, 1.0 } } },
        { "passing the left neighbour is held 0.001 short",
          { { 2, { -0.9, -3.0 } } },
          { 2 },
          { { 2, -0.499 } },
          { { 2, -1.0 } } },
        { "free move inside the gap", { { 2, { 0.1, 0.05 } } }, { 2 }, { { 2, 0.1 } }, { { 2, 0.05 } } },
        { "two moved neighbours keep their gap",
          { { 1, { 0.2, 0.0 } }, { 2, { 0.1, 0.0 } } },
          { 1, 2 },
          { { 1, 0.2 }, { 2, 0.201 } },
          { { 1, 0.0 }, { 2, 0.0 } } },
        // It starts at (0, 0), and the forward pass keeps it right of anchor 2 at x = 0.
        { "a moved index without an ideal point starts at 0", {}, { 3 }, { { 3, 0.001 } }, { { 3, 0.0 } } },
    };
    const auto anchors = fiveAnchors();
    for (const auto& c : cases)
    {
        const auto result = AnchorConstraintService::projectIdealToActual(c.ideal, anchors, c.moved, 0.001);
        // The size must match because the result lists moved anchors only; neighbours that merely
        // act as limits do not appear.
        ASSERT_EQ(result.x.size(), c.x.size()) << c.what;
        for (const auto& [index, value] : c.x)
            EXPECT_NEAR(result.x.at(index), value, 1e-12) << c.what << ", x of " << index;
        for (const auto& [index, value] : c.y)
            EXPECT_NEAR(result.y.at(index), value, 1e-12) << c.what << ", y of " << index;
    }
}

// With five anchors, -1 and 9 lie just below and well above the valid range. Both are named as
// moved and given ideal points, so neither input alone can bring them into the result.
TEST(AnchorConstraint, IndicesOutsideTheListAreIgnored)
{
    const auto result = AnchorConstraintService::projectIdealToActual({ { 9, { 0.0, 0.0 } }, { -1, { 0.0, 0.0 } } },
                                                                      fiveAnchors(), { -1, 9 }, 0.001);
    EXPECT_TRUE(result.x.empty());
    EXPECT_TRUE(result.y.empty());
}

TEST(SplineLaneLUT, EmptyAnchorsFailAndLeaveTheOutputs)
{
    // The outputs start with recognisable contents, so clearing or overwriting them before the
    // failure would show.
    std::vector<SplineAnchor> outAnchors { anchor(0.3, 0.3) };
    std::vector<double> table { 1.0, 2.0 };
    EXPECT_FALSE(dsp_core::Services::synthesizeSplineLaneLUT({}, 0.5, 16384, outAnchors, table));
    EXPECT_EQ(outAnchors.size(), 1u);
    EXPECT_EQ(table, (std::vector<double> { 1.0, 2.0 }));
}

TEST(SplineLaneLUT, AnchorsWithoutGesturesRenderTheSameAtEveryMorph)
{
    auto anchors = fiveAnchors();
    anchors[2].gesture = gestureOf({ { 0.1, 0.1 } }); // one sample: no gesture
    std::vector<SplineAnchor> outAnchors;
    std::vector<double> reference;
    ASSERT_TRUE(dsp_core::Services::synthesizeSplineLaneLUT(anchors, 0.0, 16384, outAnchors, reference));
    ASSERT_EQ(reference.size(), 16384u);
    // The table spans the whole domain with both ends included: entry i lies at 2 * i / 16383 - 1.
    EXPECT_DOUBLE_EQ(reference.front(), -1.0);
    EXPECT_DOUBLE_EQ(reference.back(), 1.0);
    ASSERT_EQ(outAnchors.size(), anchors.size());
    for (std::size_t i = 0; i < anchors.size(); ++i)
    {
        EXPECT_EQ(outAnchors[i].x, anchors[i].x);
        EXPECT_EQ(outAnchors[i].y, anchors[i].y);
    }

    for (const double morph : { 0.3, 1.0 })
    {
        std::vector<double> table;
        ASSERT_TRUE(dsp_core::Services::synthesizeSplineLaneLUT(anchors, morph, 16384, outAnchors, table));
        // The comparison is exact, because without a usable gesture the morph value must not enter
        // the arithmetic at all.
        EXPECT_EQ(table, reference) << "morph " << morph;
    }
}

TEST(SplineLaneLUT, GesturesMoveAnchorsAndTheEndsStayAtTheDomainEdges)
{
    auto anchors = fiveAnchors();
    // Interior anchor 2 moves from home (0, 0) by (0.2, 0.3) over the morph range.
    anchors[2].gesture = linearGesture(0.2, 0.3);
    anchors[2].homeX = 0.0;
    anchors[2].homeY = 0.0;
    // The first anchor's gesture would pull it inwards: it is held at x = -1.
    anchors[0].gesture = linearGesture(0.4, 0.5);
    anchors[0].homeX = -1.0;
    anchors[0].homeY = -1.0;

    std::vector<SplineAnchor> moved;
    std::vector<double> table;
    ASSERT_TRUE(dsp_core::Services::synthesizeSplineLaneLUT(anchors, 1.0, 16384, moved, table));
    EXPECT_DOUBLE_EQ(moved[0].x, -1.0);
    EXPECT_NEAR(moved[0].y, -0.5, 1e-12);
    EXPECT_NEAR(moved[2].x, 0.2, 1e-12);
    EXPECT_NEAR(moved[2].y, 0.3, 1e-12);
    EXPECT_EQ(moved[1].x, -0.5); // anchors without a gesture keep their place
    // At an anchor's own x the spline passes through its y whatever the tangents are.
    EXPECT_NEAR(dsp_core::Services::SplineEvaluator::evaluate(moved, 0.2), 0.3, 1e-12);

    // At morph 0 the gesture's first sample (0, 0) puts the anchor at its home.
    ASSERT_TRUE(dsp_core::Services::synthesizeSplineLaneLUT(anchors, 0.0, 16384, moved, table));
    EXPECT_NEAR(moved[2].x, 0.0, 1e-12);
    EXPECT_NEAR(moved[2].y, 0.0, 1e-12);
    // A table with an even number of entries has none at x = 0. Entry 8191 lies just left of it,
    // at -1/16383, so the table is compared with the curve at that exact position.
    EXPECT_NEAR(table[8191], dsp_core::Services::SplineEvaluator::evaluate(moved, 2.0 * 8191 / 16383.0 - 1.0), 1e-12);
}

TEST(SplineLaneLUT, TangentsAreRecomputedWithTheDefaultRule)
{
    auto anchors = fiveAnchors();
    for (auto& a : anchors)
    {
        // The incoming values are far from any slope of this curve, and the custom flag is set as
        // well, so synthesis starts from tangents that differ from the default rule's usual
        // result.
        a.tangent = 42.0;
        a.hasCustomTangent = true;
    }
    std::vector<SplineAnchor> moved;
    std::vector<double> table;
    ASSERT_TRUE(dsp_core::Services::synthesizeSplineLaneLUT(anchors, 0.0, 16384, moved, table));
    // Without gestures the positions do not change, so the expected tangents can be computed from
    // the input anchors.
    auto expected = anchors;
    dsp_core::Services::SplineFitter::computeFritschCarlsonTangents(expected, dsp_core::SplineFitConfig {});
    for (std::size_t i = 0; i < moved.size(); ++i)
        EXPECT_DOUBLE_EQ(moved[i].tangent, expected[i].tangent);
}
