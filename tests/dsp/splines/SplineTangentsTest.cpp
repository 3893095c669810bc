/*
 * Checks the tangents that four SplineFitter rules give a list of anchors, against values worked
 * out by hand. Point lists become anchors through anchorsAt, a rule or the computeTangents
 * dispatcher rewrites their tangents in place, and expectTangents compares the result within
 * 1e-12. The dispatcher goes by config.tangentAlgorithm: in these tests 0 is PCHIP, 1
 * Fritsch-Carlson, 2 Akima and 3 finite difference, and the other numbers tried act as 0. No
 * anchors or configs are shared between tests.
 */
#include "dsp/SplineFitConfig.h"
#include "dsp/services/SplineFitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using dsp_core::SplineAnchor;
using dsp_core::SplineFitConfig;
using dsp_core::Services::SplineFitter;

namespace
{
using Rule = std::function<void(std::vector<SplineAnchor>&, const SplineFitConfig&)>;

struct NamedRule
{
    const char* name;
    Rule rule;
};

// Built on the first call and shared by reference afterwards. A rule added here joins the
// short-input test only; the table of known tangents selects its rules by algorithm number.
const std::vector<NamedRule>& allRules()
{
    static const std::vector<NamedRule> rules {
        { "PCHIP", SplineFitter::computePCHIPTangentsImpl },
        { "FritschCarlson", SplineFitter::computeFritschCarlsonTangents },
        { "Akima", SplineFitter::computeAkimaTangents },
        { "FiniteDifference", SplineFitter::computeFiniteDifferenceTangents },
    };
    return rules;
}

// The starting tangent lets a test plant a value that a rule must then either keep or overwrite.
std::vector<SplineAnchor> anchorsAt(const std::vector<std::pair<double, double>>& points, double tangent = 0.0)
{
    std::vector<SplineAnchor> anchors;
    for (const auto& [x, y] : points)
    {
        SplineAnchor a;
        a.x = x;
        a.y = y;
        a.tangent = tangent;
        anchors.push_back(a);
    }
    return anchors;
}

std::vector<double> tangentsOf(const std::vector<SplineAnchor>& anchors)
{
    std::vector<double> t;
    for (const auto& a : anchors)
        t.push_back(a.tangent);
    return t;
}

void expectTangents(const std::vector<SplineAnchor>& anchors, const std::vector<double>& expected,
                    const std::string& context)
{
    // On a size mismatch this returns from the helper alone, before the loop could index past the
    // anchors; the calling test carries on.
    ASSERT_EQ(anchors.size(), expected.size()) << context;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(anchors[i].tangent, expected[i], 1e-12) << context << ", anchor " << i;
}
} // namespace

TEST(SplineTangents, FewerThanTwoAnchorsAreLeftUnchanged)
{
    const SplineFitConfig config;
    for (const auto& [name, rule] : allRules())
    {
        std::vector<SplineAnchor> none;
        rule(none, config);
        EXPECT_TRUE(none.empty()) << name;

        // One anchor has no secant, so the planted 3.25 and the flag must both survive. The
        // comparison is exact because no arithmetic may touch the value.
        auto one = anchorsAt({ { 0.2, 0.5 } }, 3.25);
        one[0].hasCustomTangent = true;
        rule(one, config);
        EXPECT_EQ(one[0].tangent, 3.25) << name;
        EXPECT_TRUE(one[0].hasCustomTangent) << name;
    }
}

TEST(SplineTangents, KnownTangentsPerRule)
{
    struct Case
    {
        const char* what;
        int algorithm;
        std::vector<std::pair<double, double>> points;
        std::vector<double> expected;
    };
    // In the limited case the secants are 1, 10 and 0.1. Each interior tangent ends at three times
    // the smaller neighbouring secant, 3 * 1 = 3 and 3 * 0.1 = 0.3, while the end anchors take
    // their own secants.
    const std::vector<Case> cases {
        // Two anchors: the secant, then PCHIP's spacing limit (factor 0.3 / 2 = 0.15).
        { "two wide, PCHIP", 0, { { -1, -1 }, { 1, 1 } }, { 0.15, 0.15 } },
        { "two wide, Fritsch-Carlson", 1, { { -1, -1 }, { 1, 1 } }, { 1, 1 } },
        { "two wide, finite difference", 3, { { -1, -1 }, { 1, 1 } }, { 1, 1 } },
        // Akima with two anchors extends the slopes in order: s = [2, 2, 1, 0, 0].
        { "two wide, Akima", 2, { { -1, -1 }, { 1, 1 } }, { 2, 0 } },
        { "two close, PCHIP", 0, { { -0.1, 0 }, { 0.1, 0.2 } }, { 1, 1 } },
        // A secant sign change gives a flat tangent.
        { "peak, PCHIP", 0, { { -0.2, 0 }, { 0, 0.2 }, { 0.2, 0 } }, { 1, 0, -1 } },
        { "peak, Fritsch-Carlson", 1, { { -0.2, 0 }, { 0, 0.2 }, { 0.2, 0 } }, { 1, 0, -1 } },
        { "peak, finite difference", 3, { { -0.2, 0 }, { 0, 0.2 }, { 0.2, 0 } }, { 1, 0, -1 } },
        // The default clamp [-8, 8].
        { "steep rise, Fritsch-Carlson", 1, { { 0, 0 }, { 0.01, 1 } }, { 8, 8 } },
        { "steep fall, finite difference", 3, { { 0, 1 }, { 0.01, 0 } }, { -8, -8 } },
        { "steep rise, PCHIP", 0, { { 0, 0 }, { 0.01, 1 } }, { 8, 8 } },
        { "steep fall, Akima", 2, { { 0, 1 }, { 0.01, 0 } }, { -8, 0 } },
        // A straight line keeps its slope under every rule.
        { "line, PCHIP", 0, { { -0.5, -0.25 }, { -0.25, -0.125 }, { 0, 0 }, { 0.25, 0.125 } }, { 0.5, 0.5, 0.5, 0.5 } },
        { "line, Akima", 2, { { -0.5, -0.25 }, { -0.25, -0.125 }, { 0, 0 }, { 0.25, 0.125 } }, { 0.5, 0.5, 0.5, 0.5 } },
        // Fritsch-Carlson's monotonicity limit: m1 = 5.5 is cut to 3, m2 = 6.4 to 0.3.
        { "limited, Fritsch-Carlson", 1, { { 0, 0 }, { 0.1, 0.1 }, { 0.2, 1.1 }, { 1.2, 1.2 } }, { 1, 3, 0.3, 0.1 } },
        // Equal x: the secant of the zero-width segment is 0.
        { "equal x, finite difference", 3, { { 0, 0 }, { 0, 1 } }, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SplineFitConfig config;
        config.tangentAlgorithm = c.algorithm;
        // 99 lies outside the default clamp, so an anchor that a rule failed to write shows up at
        // once.
        auto anchors = anchorsAt(c.points, 99.0);
        SplineFitter::computeTangents(anchors, config);
        expectTangents(anchors, c.expected, c.what);
    }
}

TEST(SplineTangents, AkimaExtendsTheSlopesInOrder)
{
    // s = [2, 2, 1, 0, 0] for one secant of 1: the end weights decide which slope wins.
    auto anchors = anchorsAt({ { -1, -1 }, { 1, 1 } });
    // The first anchor sees slopes 2, 2, 1, 0: weights 1 and 0 pick the left slope, 2. The second
    // sees 2, 1, 0, 0: weights 0 and 1 pick the right slope, 0.
    SplineFitter::computeAkimaTangents(anchors, SplineFitConfig {});
    EXPECT_DOUBLE_EQ(anchors[0].tangent, 2.0);
    EXPECT_DOUBLE_EQ(anchors[1].tangent, 0.0);
}

TEST(SplineTangents, PCHIPOvershootReductionRunsAtMostThreePasses)
{
    // A lower clamp of 5 forces tangents that overshoot flat segments; each pass damps both
    // tangents of every overshooting segment by 0.7, the next segment seeing the damped one.
    SplineFitConfig config;
    // The secants are 0, so the clamp alone lifts the tangents to 5. The expected results lie
    // below 5, which means the clamp is not applied again after damping.
    config.minTangent = 5.0;
    auto anchors = anchorsAt({ { -0.1, 0 }, { 0, 0 }, { 0.1, 0 } });
    SplineFitter::computePCHIPTangentsImpl(anchors, config);
    // The middle anchor belongs to both segments and is damped twice a pass, six times in all: 5 *
    // 0.7^6 = 0.588. The end anchors are damped three times: 5 * 0.343 = 1.715.
    const double d3 = 0.7 * 0.7 * 0.7;
    expectTangents(anchors, { 5 * d3, 5 * d3 * d3, 5 * d3 }, "three passes");
}

TEST(SplineTangents, UnknownAlgorithmActsAsPCHIP)
{
    const auto points = std::vector<std::pair<double, double>> { { -1, 0 }, { -0.2, 0.5 }, { 0.3, 0.6 }, { 1, 1 } };
    // -1 and 4 sit just outside the numbers in use, 0 to 3.
    for (const int algorithm : { 0, -1, 4, 99 })
    {
        SplineFitConfig config;
        config.tangentAlgorithm = algorithm;
        auto viaDispatch = anchorsAt(points);
        SplineFitter::computeTangents(viaDispatch, config);
        auto direct = anchorsAt(points);
        SplineFitter::computePCHIPTangentsImpl(direct, config);
        EXPECT_EQ(tangentsOf(viaDispatch), tangentsOf(direct)) << "algorithm " << algorithm;
    }
}

TEST(SplineTangents, CustomTangentFlagDoesNotExemptAnAnchor)
{
    // The secant is 0.2 / 0.2 = 1, far from the planted 5, so a skipped anchor could not pass for
    // a computed one.
    auto anchors = anchorsAt({ { -0.1, 0 }, { 0.1, 0.2 } }, 5.0);
    anchors[0].hasCustomTangent = true;
    SplineFitter::computeTangents(anchors, SplineFitConfig {});
    EXPECT_DOUBLE_EQ(anchors[0].tangent, 1.0);
    EXPECT_TRUE(anchors[0].hasCustomTangent);
}
