/*
 * Tests the brush strategies on their own, without the service or a mixer. generateEdits() reads
 * samples through a function and returns weighted edits, so the table stays as the test filled it
 * and the results can be compared with it. The Standard brush depends on its arguments alone in
 * these tests, while the roller and the noise brushes keep state between calls: strength, a cached
 * smoothed curve, intensity and a noise table. For those, onBeginStroke() comes before the first
 * generateEdits(), and drag or timer calls then move the state on.
 */
#include "editor_model/services/RollerBrushStrategy.h"
#include "editor_model/services/SmudgeBrushStrategy.h"
#include "editor_model/services/SprayBrushStrategy.h"
#include "editor_model/services/StandardBrushStrategy.h"
#include "editor_model/services/TextureBrushStrategy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

using namespace transfer_function_editor::Services;

namespace
{
constexpr int kN = 16384;

struct Table
{
    std::vector<double> samples = std::vector<double>(kN, 0.0);
    // The lambda captures this, so a Table must not be copied or moved: the copy would go on
    // reading the samples of the original. An index outside the table reads as 0.0.
    IBrushStrategy::SampleFunction sampleAt = [this](int i) {
        return i >= 0 && i < kN ? samples[static_cast<size_t>(i)] : 0.0;
    };
    // Maps index 0 to -1 and 16383 to 1. No sample lies exactly at 0: indices 8191 and 8192 lie
    // 1/16383 to either side of it.
    IBrushStrategy::SampleFunction xOf = [](int i) { return 2.0 * i / 16383.0 - 1.0; };
};

// Sorts the edits by sample index, so that begin() and rbegin() give the ends of the edited range.
// If an index occurred twice, the later edit would win.
std::map<int, WeightedEdit> byIndex(const std::vector<WeightedEdit>& edits)
{
    std::map<int, WeightedEdit> m;
    for (const auto& e : edits)
        m[e.index] = e;
    return m;
}
} // namespace

TEST(StandardBrush, GaussianFootprintTowardTheTarget)
{
    Table t;
    StandardBrushStrategy brush;
    BrushConfig cfg;
    cfg.radius = 32;
    const auto edits = byIndex(brush.generateEdits(8192, 1.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt));
    ASSERT_TRUE(edits.count(8192));
    EXPECT_DOUBLE_EQ(edits.at(8192).value, 1.0);
    EXPECT_DOUBLE_EQ(edits.at(8192).weight, 1.0);
    // The table is 0 and the target 1, so the value equals the weight. At the edge d/r is 1 and
    // sigma is 0.4, which gives exp(-1 / (2 * 0.16)), about 0.044.
    EXPECT_NEAR(edits.at(8160).value, std::exp(-1.0 / 0.32), 1e-12);
    EXPECT_NEAR(edits.at(8224).value, std::exp(-1.0 / 0.32), 1e-12);
    EXPECT_EQ(edits.begin()->first, 8160);
    EXPECT_EQ(edits.rbegin()->first, 8224);
}

TEST(StandardBrush, BlendsWithTheCurrentSamples)
{
    Table t;
    t.samples.assign(kN, 0.5);
    StandardBrushStrategy brush;
    BrushConfig cfg;
    cfg.radius = 10;
    const auto edits = byIndex(brush.generateEdits(100, -1.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt));
    const double w = edits.at(105).weight;
    // The new value is (1 - w) * current + w * target, here with 0.5 and -1. At 5 of 10 samples
    // from the centre w is about 0.458, so the sample moves to about -0.187.
    EXPECT_NEAR(edits.at(105).value, (1 - w) * 0.5 - w, 1e-12);
}

TEST(StandardBrush, DropsSamplesBelowTheMinimumWeight)
{
    Table t;
    StandardBrushStrategy brush;
    BrushConfig cfg;
    cfg.radius = 400;
    cfg.sigma = 0.2; // exp(-(d/r)^2 / 0.08) < 0.001 beyond d/r ≈ 0.743
    for (const auto& e : brush.generateEdits(5000, 1.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt))
        EXPECT_GE(e.weight, 0.001);
    const auto edits = byIndex(brush.generateEdits(5000, 1.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt));
    EXPECT_FALSE(edits.count(5000 - 400));
    // At 290 of 400 samples d/r is 0.725 and the weight about 0.0014, just above the limit; at the
    // full radius it is about 0.000004 and the edit is dropped.
    EXPECT_TRUE(edits.count(5000 - 290));
}

TEST(StandardBrush, RangeStopsAtTableEndsAndAtThePinnedIndex)
{
    struct Case
    {
        int centre, radius;
        // An index the brush must neither write nor cross. A stroke centred at 8000 would reach
        // 8400 but ends at 8191. The pin has no effect when it is the centre itself.
        std::optional<int> pinned;
        int first, last;
    };
    const Case cases[] = {
        { 3, 10, std::nullopt, 0, 13 },  { 16380, 10, std::nullopt, 16370, 16383 },
        { 8000, 400, 8192, 7600, 8191 }, // left of the pin: stops below it
        { 8300, 400, 8192, 8193, 8700 }, // right of the pin: starts above it
        { 8192, 400, 8192, 7792, 8592 }, // on the pin: no change
    };
    Table t;
    StandardBrushStrategy brush;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.centre);
        BrushConfig cfg;
        cfg.radius = c.radius;
        cfg.sigma = 10.0; // every weight in the range is kept
        const auto edits = byIndex(brush.generateEdits(c.centre, 1.0, t.sampleAt, t.xOf, cfg, kN, c.pinned));
        ASSERT_FALSE(edits.empty());
        EXPECT_EQ(edits.begin()->first, c.first);
        EXPECT_EQ(edits.rbegin()->first, c.last);
    }
}

TEST(StandardBrush, ZeroRadiusEditsOnlyTheCentre)
{
    Table t;
    StandardBrushStrategy brush;
    BrushConfig cfg;
    // With a radius of 0 the ratio d/r has no value, yet the centre must still get the full weight
    // and thus exactly the target.
    cfg.radius = 0;
    const auto edits = brush.generateEdits(777, 0.3, t.sampleAt, t.xOf, cfg, kN, std::nullopt);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].index, 777);
    EXPECT_DOUBLE_EQ(edits[0].weight, 1.0);
    EXPECT_DOUBLE_EQ(edits[0].value, 0.3);
}

TEST(RollerBrush, StrengthGrowsPerDragAndTimerTickUpToTheCap)
{
    RollerBrushStrategy roller;
    roller.onBeginStroke();
    EXPECT_DOUBLE_EQ(roller.getStrength(), 0.5);
    EXPECT_DOUBLE_EQ(roller.getGrowth(), 0.15);
    // A held-still stroke: each tick adds 0.03 and paints a drag point (+0.15).
    const double expected[] = { 0.68, 0.86, 1.0 };
    // The third step would come to 0.86 + 0.18 = 1.04 and is held at the cap of 1.0.
    for (double e : expected)
    {
        roller.onTimerTick(0.05);
        roller.onDragUpdate();
        EXPECT_NEAR(roller.getStrength(), e, 1e-12);
    }
    roller.onBeginStroke();
    EXPECT_DOUBLE_EQ(roller.getStrength(), 0.5);
}

TEST(RollerBrush, PullsTowardTheMovingAverage)
{
    Table t;
    for (int i = 0; i < kN; ++i)
        t.samples[static_cast<size_t>(i)] = i < 5000 ? -0.5 : 0.5;
    RollerBrushStrategy roller;
    roller.onBeginStroke();
    BrushConfig cfg;
    cfg.radius = 100;
    cfg.rollerAmount = 1.0;
    const auto edits = byIndex(roller.generateEdits(5000, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt));
    // h = 30: the mean around 5000 holds 30 samples of -0.5 and 31 of 0.5.
    const double smoothed = (30 * -0.5 + 31 * 0.5) / 61.0;
    // The pull is strength times amount times weight, here 0.5 * 1.0 * 1.0. The mean is about
    // 0.0082, so the sample goes from 0.5 to about 0.254.
    EXPECT_NEAR(edits.at(5000).value, 0.5 * (smoothed - 0.5) + 0.5, 1e-12);
    // Far from the step the average equals the sample: nothing moves.
    EXPECT_NEAR(edits.at(4920).value, -0.5, 1e-12);
}

TEST(RollerBrush, KeepsTheTableEndsThroughItsTaper)
{
    Table t;
    for (int i = 0; i < kN; ++i)
        t.samples[static_cast<size_t>(i)] = (i % 2) ? 0.8 : -0.8;
    RollerBrushStrategy roller;
    roller.onBeginStroke();
    BrushConfig cfg;
    cfg.radius = 100;
    const auto edits = byIndex(roller.generateEdits(0, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt));
    // Index 0 is the centre of the brush here, where the pull would be strongest. It stays put
    // although the mean of the alternating samples is far from -0.8, so the taper alone must hold
    // it.
    EXPECT_DOUBLE_EQ(edits.at(0).value, -0.8);
    EXPECT_NE(edits.at(25).value, t.samples[25]);
}

TEST(RollerBrush, CachedSmoothingIsRecomputedOnlyAfterInvalidation)
{
    Table t;
    t.samples.assign(kN, 0.0);
    RollerBrushStrategy roller;
    roller.onBeginStroke();
    BrushConfig cfg;
    cfg.radius = 100;
    // Called for its side effect: it fills the cache with the smoothed curve of the all-zero
    // table.
    roller.generateEdits(8000, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt);
    t.samples.assign(kN, 0.4); // smoothed curve still cached as 0
    auto edits = byIndex(roller.generateEdits(8000, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt));
    EXPECT_LT(edits.at(8000).value, 0.4);
    // The tick drops the cached curve. It also raises the strength, which does not matter to the
    // check: the new mean is 0.4 like the samples, so any strength gives 0.4.
    roller.onTimerTick(0.05);
    edits = byIndex(roller.generateEdits(8000, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt));
    EXPECT_NEAR(edits.at(8000).value, 0.4, 1e-12);
}

namespace
{
// Creates a noise brush by number so that the tests can loop over the three classes: 0 is Spray, 1
// is Smudge and anything else is Texture.
std::unique_ptr<NoiseBrushStrategy> makeNoise(int which, std::uint32_t seed)
{
    switch (which)
    {
        case 0: return std::make_unique<SprayBrushStrategy>(seed);
        case 1: return std::make_unique<SmudgeBrushStrategy>(seed);
        default: return std::make_unique<TextureBrushStrategy>(seed);
    }
}
} // namespace

TEST(NoiseBrushes, SameSeedGivesTheSameStroke)
{
    for (int which = 0; which < 3; ++which)
    {
        SCOPED_TRACE(which);
        Table t;
        BrushConfig cfg;
        cfg.radius = 200;
        auto a = makeNoise(which, 42);
        auto b = makeNoise(which, 42);
        a->onBeginStroke();
        b->onBeginStroke();
        const auto ea = a->generateEdits(6000, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt);
        const auto eb = b->generateEdits(6000, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt);
        ASSERT_EQ(ea.size(), eb.size());
        bool anyNonZero = false;
        for (size_t i = 0; i < ea.size(); ++i)
        {
            EXPECT_EQ(ea[i].value, eb[i].value);
            // The table is 0, so a value other than 0 comes from the noise. Without this check two
            // strokes that do nothing would pass as equal.
            anyNonZero = anyNonZero || ea[i].value != 0.0;
        }
        EXPECT_TRUE(anyNonZero);
    }
}

TEST(NoiseBrushes, NoiseTablesAreZeroAtTheCentreAndWithinTheirAmplitude)
{
    for (int which = 0; which < 3; ++which)
    {
        SCOPED_TRACE(which);
        Table t;
        BrushConfig cfg;
        cfg.radius = 200;
        cfg.noiseAmplitude = 0.15;
        auto noise = makeNoise(which, 5);
        noise->onBeginStroke();
        // Asks for the whole table, so position in the result equals sample index. The centre that
        // must be quiet is the middle of the table, not the middle of the brush.
        const auto table = noise->generateNoise(0, kN - 1, t.sampleAt, cfg, kN);
        ASSERT_EQ(table.size(), static_cast<size_t>(kN));
        EXPECT_NEAR(table[kN / 2], 0.0, 1e-6);
        double peak = 0.0;
        for (double v : table)
        {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_LE(peak, 0.15 + 1e-12);
        // An all-zero table would meet every check above, so some noise is required as well.
        EXPECT_GT(peak, 0.0);
    }
}

TEST(NoiseBrushes, ANewStrokeDrawsANewNoiseTable)
{
    Table t;
    BrushConfig cfg;
    cfg.radius = 200;
    TextureBrushStrategy texture(11);
    texture.onBeginStroke();
    const auto first = texture.generateEdits(3000, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt);
    // The same object starts a second stroke with no new seed given. The engine has moved on, so
    // the noise differs although centre, radius and config are unchanged.
    texture.onBeginStroke();
    const auto second = texture.generateEdits(3000, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt);
    ASSERT_EQ(first.size(), second.size());
    bool differs = false;
    for (size_t i = 0; i < first.size(); ++i)
        differs = differs || first[i].value != second[i].value;
    EXPECT_TRUE(differs);
}

TEST(NoiseBrushes, SprayIntensityStartsAtAQuarterStepAndIsCapped)
{
    Table t;
    BrushConfig cfg;
    cfg.radius = 200;
    cfg.intensityStep = 0.03; // Medium Spray
    SprayBrushStrategy spray(3);
    spray.onBeginStroke();
    spray.generateEdits(8000, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt);
    // The start is 0.25 * 0.03 = 0.0075. The growth is the unscaled step, and the loop below makes
    // enough drags to run into the cap of 0.025.
    EXPECT_DOUBLE_EQ(spray.getIntensity(), 0.0075);
    EXPECT_DOUBLE_EQ(spray.getGrowth(), 0.03);
    for (int i = 0; i < 10; ++i)
    {
        spray.onDragUpdate();
        spray.generateEdits(8000, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt);
        EXPECT_LE(spray.getIntensity(), 0.025 + 1e-15);
    }
    EXPECT_DOUBLE_EQ(spray.getIntensity(), 0.025);
}

TEST(NoiseBrushes, EditsAddTheScaledNoiseToTheCurrentSamples)
{
    Table t;
    t.samples.assign(kN, 0.2);
    BrushConfig cfg;
    cfg.radius = 100;
    cfg.intensityStep = 0.05;
    SmudgeBrushStrategy smudge(8);
    smudge.onBeginStroke();
    const auto edits = byIndex(smudge.generateEdits(4000, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt));
    // Asked again within the same stroke, the brush returns the noise its edits were made from. A
    // new onBeginStroke() in between would break the comparison.
    const auto noise = smudge.generateNoise(0, kN - 1, t.sampleAt, cfg, kN);
    const double w = edits.at(4010).weight;
    // The 0.05 is the intensity of a stroke that has just begun: the intensity step times the
    // smudge scale of 1.0.
    EXPECT_NEAR(edits.at(4010).value, 0.2 + 0.05 * w * noise[4010], 1e-12);
}

TEST(NoiseBrushes, ZeroRadiusStaysFinite)
{
    for (int which = 0; which < 3; ++which)
    {
        Table t;
        BrushConfig cfg;
        cfg.radius = 0;
        auto noise = makeNoise(which, 2);
        noise->onBeginStroke();
        const auto edits = noise->generateEdits(100, 0.0, t.sampleAt, t.xOf, cfg, kN, std::nullopt);
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_TRUE(std::isfinite(edits[0].value));
    }
}
