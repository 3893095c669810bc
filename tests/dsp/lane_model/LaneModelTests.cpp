/*
 * Pins down the lane model behind the mixer: its defaults, the limits on weights, which edits
 * publish a change, and how lanes are added, removed and filled. A probe attached to a mixer
 * counts change callbacks and the movement of two counters. A weight change moves both counters,
 * other content changes move only the version, and a batch guard holds deferred changes back until
 * its scope ends. Structural tests read lanes back afterwards, since lanes shift down and slots
 * past the count turn blank. The last tests cover lane records, gesture sampling and the harmonic
 * basis on their own.
 */
#include "dsp/LaneMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using dsp_core::Lane;
using dsp_core::LaneContentType;
using dsp_core::LaneMixer;
using dsp_core::LaneMixerBatchUpdateGuard;

namespace
{
constexpr int N = LaneMixer::kCurveSize;

dsp_core::SplineAnchor anchorAt(double ax, double ay)
{
    dsp_core::SplineAnchor a;
    a.x = ax;
    a.y = ay;
    return a;
}

// Maps index 0 to -1 and index 16383 to 1. Indices 8191 and 8192 sit on either side of 0 at
// ±1/16383, so no sample is taken exactly at the centre.
double x(int i)
{
    return 2.0 * i / 16383.0 - 1.0;
}

// Counts published changes and the counters' movement.
struct PublishProbe
{
    // The callback holds this probe's address, so the probe must not be copied and must still
    // exist when the mixer publishes. Reading the counters here sets a baseline, which lets a test
    // attach the probe after its setup edits and leave them out.
    explicit PublishProbe(LaneMixer& m) : mixer(m)
    {
        mixer.setOnChange([this] { ++calls; });
        v0 = mixer.getVersion();
        m0 = mixer.getMixParamVersion();
    }
    std::uint64_t versionDelta() const { return mixer.getVersion() - v0; }
    std::uint64_t mixDelta() const { return mixer.getMixParamVersion() - m0; }

    LaneMixer& mixer;
    int calls = 0;
    std::uint64_t v0 = 0;
    std::uint64_t m0 = 0;
};

class LaneModelTest : public ::testing::Test
{
protected:
    LaneMixer mixer;
};
} // namespace

TEST_F(LaneModelTest, ConstructionGivesTheTenDefaultLanes)
{
    EXPECT_EQ(mixer.getNumLanes(), 10);
    EXPECT_EQ(mixer.getNextLaneId(), 10);
    EXPECT_EQ(mixer.getMixerMode(), LaneMixer::MixerMode::Blend);
    EXPECT_EQ(mixer.getVersion(), 0u);
    EXPECT_EQ(mixer.getMixParamVersion(), 0u);
    EXPECT_EQ(mixer.getScanPosition(), 0.0);
    EXPECT_EQ(mixer.getBlendAmount(), 0.0);
    EXPECT_EQ(mixer.getModulationValue(0), 0.0);
    EXPECT_EQ(mixer.getModulationValue(1), 0.0);
    EXPECT_EQ(mixer.getExtrapolationMode(), 0);
    EXPECT_FALSE(mixer.isSoftClipEnabled());
    EXPECT_FALSE(mixer.isBatching());

    // The process's one basis, with the rows equations read.
    const auto& layer = mixer.getHarmonicLayer();
    EXPECT_EQ(&layer, &dsp_core::HarmonicLayer::shared());
    EXPECT_EQ(layer.maxHarmonic, 40);
    EXPECT_TRUE(layer.basisReady);
    EXPECT_EQ(layer.basisSize, N);
    EXPECT_EQ(layer.basis.size(), 41u);

    // Lane j holds harmonic 2j + 1. Blend depths halve from lane 1 on, from 1.0 down to 1/256 at
    // lane 9, while only lane 0 has an amplitude.
    const int harmonics[] = { 1, 3, 5, 7, 9, 11, 13, 15, 17, 19 };
    const double amplitudes[] = { 1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    const double depths[] = { 0.0, 1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125, 0.00390625 };
    for (int j = 0; j < 10; ++j)
    {
        SCOPED_TRACE(j);
        const Lane* lane = mixer.getLane(j);
        ASSERT_NE(lane, nullptr);
        EXPECT_EQ(lane->harmonicNumber, harmonics[j]);
        EXPECT_EQ(lane->amplitude, amplitudes[j]);
        EXPECT_EQ(lane->blendDepth, depths[j]);
        EXPECT_EQ(lane->contentType, LaneContentType::Harmonic);
        EXPECT_EQ(lane->harmonicStrength, 1.0);
        EXPECT_TRUE(lane->oddSymmetryEnabled);
        EXPECT_EQ(lane->laneId, j);
        EXPECT_EQ(lane->customName, "H" + juce::String(harmonics[j]));
        ASSERT_EQ(lane->curve.size(), static_cast<std::size_t>(N));
        for (int i : { 0, 1, 4000, 8191, 8192, 12000, N - 1 })
        {
            const double expected = harmonics[j] == 1 ? x(i) : std::sin(harmonics[j] * std::asin(x(i)));
            EXPECT_DOUBLE_EQ(lane->curve[static_cast<std::size_t>(i)], expected);
        }
    }
    EXPECT_EQ(mixer.getLane(10), nullptr);
    EXPECT_EQ(mixer.getLane(-1), nullptr);
}

// The reset covers the lanes, the id counter and the mode, which goes from Series back to Blend.
// It publishes nothing, so a caller whose listeners must hear of the new lanes has to publish
// separately.
TEST_F(LaneModelTest, InitializeDefaultsResetsLanesButKeepsMixSettingsAndCounters)
{
    mixer.setScanPosition(0.4);
    mixer.setBlendAmount(0.7);
    mixer.setModulationValue(1, 0.25);
    mixer.setExtrapolationMode(2);
    mixer.setSoftClipEnabled(true);
    mixer.setMixerMode(LaneMixer::MixerMode::Series);
    mixer.addLane(0);
    mixer.setLaneCustomName(0, "mine");
    const auto v = mixer.getVersion();
    const auto m = mixer.getMixParamVersion();
    PublishProbe probe(mixer);

    mixer.initializeDefaults();

    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(mixer.getVersion(), v);
    EXPECT_EQ(mixer.getMixParamVersion(), m);
    EXPECT_EQ(mixer.getNumLanes(), 10);
    EXPECT_EQ(mixer.getNextLaneId(), 10);
    EXPECT_EQ(mixer.getMixerMode(), LaneMixer::MixerMode::Blend);
    EXPECT_EQ(mixer.getLane(0)->customName, "H1");
    EXPECT_EQ(mixer.getScanPosition(), 0.4);
    EXPECT_EQ(mixer.getBlendAmount(), 0.7);
    EXPECT_EQ(mixer.getModulationValue(1), 0.25);
    EXPECT_EQ(mixer.getExtrapolationMode(), 2);
    EXPECT_TRUE(mixer.isSoftClipEnabled());
}

// ---- Weight setters ------------------------------------------------------------------------------

namespace
{
enum class Target
{
    Amplitude,
    BlendDepth,
    ModDepth0,
    ModDepth1,
    ScanPosition,
    BlendAmount
};

// The per-lane targets act on lane 3 and modulation slots 0 and 1, and readTarget must read the
// same places. Lane 3 starts with blend depth 0.25 and zero for its other weights.
void applySetter(LaneMixer& m, Target t, double v)
{
    switch (t)
    {
        case Target::Amplitude: m.setLaneAmplitude(3, v); break;
        case Target::BlendDepth: m.setLaneBlendDepth(3, v); break;
        case Target::ModDepth0: m.setLaneModulationDepth(3, 0, v); break;
        case Target::ModDepth1: m.setLaneModulationDepth(3, 1, v); break;
        case Target::ScanPosition: m.setScanPosition(v); break;
        case Target::BlendAmount: m.setBlendAmount(v); break;
    }
}

double readTarget(const LaneMixer& m, Target t)
{
    switch (t)
    {
        case Target::Amplitude: return m.getLaneAmplitude(3);
        case Target::BlendDepth: return m.getLaneBlendDepth(3);
        case Target::ModDepth0: return m.getLaneModulationDepth(3, 0);
        case Target::ModDepth1: return m.getLaneModulationDepth(3, 1);
        case Target::ScanPosition: return m.getScanPosition();
        case Target::BlendAmount: return m.getBlendAmount();
    }
    return 0.0;
}

struct WeightCase
{
    const char* name;
    Target target;
    double value;
    double stored;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Blend and modulation depths are held to -1 to 1, scan position and blend amount to 0 to 1, and
// amplitude is left as given. A row's stored value must differ from the default, because the test
// expects one publish. A scan position of -1, for example, would clamp to the existing 0 and
// publish nothing.
const WeightCase kWeightCases[] = {
    { "amplitude not clamped", Target::Amplitude, 2.5, 2.5 },
    { "amplitude negative", Target::Amplitude, -3.0, -3.0 },
    { "blend depth in range", Target::BlendDepth, -0.4, -0.4 },
    { "blend depth above", Target::BlendDepth, 1.7, 1.0 },
    { "blend depth below", Target::BlendDepth, -9.0, -1.0 },
    { "mod depth 0 above", Target::ModDepth0, 3.0, 1.0 },
    { "mod depth 1 below", Target::ModDepth1, -3.0, -1.0 },
    { "mod depth 1 in range", Target::ModDepth1, 0.3, 0.3 },
    { "scan in range", Target::ScanPosition, 0.25, 0.25 },
    { "scan above", Target::ScanPosition, 4.0, 1.0 },
    { "scan infinite", Target::ScanPosition, kInf, 1.0 },
    { "blend amount in range", Target::BlendAmount, 0.6, 0.6 },
    { "blend amount above", Target::BlendAmount, 1.01, 1.0 },
};
} // namespace

TEST_F(LaneModelTest, WeightSettersClampStoreAndPublishAWeightChange)
{
    for (const auto& c : kWeightCases)
    {
        SCOPED_TRACE(c.name);
        LaneMixer m;
        PublishProbe probe(m);
        applySetter(m, c.target, c.value);
        EXPECT_EQ(readTarget(m, c.target), c.stored);
        // Both counters moving by the same amount is what marks a change of weights alone.
        EXPECT_EQ(probe.versionDelta(), 1u);
        EXPECT_EQ(probe.mixDelta(), 1u);
        EXPECT_EQ(probe.calls, 1);

        // The same value again publishes nothing.
        applySetter(m, c.target, c.value);
        EXPECT_EQ(probe.versionDelta(), 1u);
        EXPECT_EQ(probe.calls, 1);
    }
}

// The comparison is made after clamping: blend depth 5.0 becomes 1.0, equals the stored value and
// is dropped.
TEST_F(LaneModelTest, SettingAWeightToItsCurrentValuePublishesNothing)
{
    PublishProbe probe(mixer);
    mixer.setLaneAmplitude(0, 1.0);  // default amplitude of lane 0
    mixer.setLaneBlendDepth(1, 1.0); // default blend depth of lane 1
    mixer.setLaneBlendDepth(1, 5.0); // clamps to the stored 1.0
    mixer.setScanPosition(-1.0);     // clamps to the stored 0
    mixer.setBlendAmount(0.0);
    mixer.setLaneModulationDepth(0, 0, 0.0);
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(probe.versionDelta(), 0u);
    EXPECT_EQ(probe.mixDelta(), 0u);
}

// NaN passes through the clamps, so two calls publish twice. A sender that keeps repeating NaN
// keeps triggering the change callback, where a repeated ordinary value goes quiet.
TEST_F(LaneModelTest, NaNWeightIsStoredAndPublishedEveryTime)
{
    for (Target t :
         { Target::Amplitude, Target::BlendDepth, Target::ModDepth0, Target::ScanPosition, Target::BlendAmount })
    {
        LaneMixer m;
        PublishProbe probe(m);
        applySetter(m, t, kNaN);
        EXPECT_TRUE(std::isnan(readTarget(m, t)));
        applySetter(m, t, kNaN); // NaN is never equal to what is stored
        EXPECT_EQ(probe.versionDelta(), 2u);
        EXPECT_EQ(probe.mixDelta(), 2u);
        EXPECT_EQ(probe.calls, 2);
    }
}

TEST_F(LaneModelTest, BadLaneIndexOrSlotDoesNothing)
{
    PublishProbe probe(mixer);
    const std::vector<double> samples(N, 0.5);
    // With ten lanes, -1 and 10 lie just outside the range in use. Index 99 is the last one that
    // the limit of 100 lanes permits, and 100 is just past it. Setters ignore such an index, and
    // the getters here answer 0 or false.
    for (int bad : { -1, 10, 99, 100, 1000 })
    {
        mixer.setLaneAmplitude(bad, 0.5);
        mixer.setLaneBlendDepth(bad, 0.5);
        mixer.setLaneModulationDepth(bad, 0, 0.5);
        mixer.setLaneContentType(bad, LaneContentType::Drawn);
        mixer.setLaneCurveData(bad, samples);
        mixer.fillLaneWithHarmonic(bad, 3, 1.0);
        mixer.fillLaneWithTanh2x(bad);
        mixer.removeLane(bad);
        mixer.setLaneCustomName(bad, "x");
        EXPECT_FALSE(mixer.isLaneOddSymmetryEnabled(bad));
        EXPECT_EQ(mixer.getLaneAmplitude(bad), 0.0);
        EXPECT_EQ(mixer.computeLaneWeight(bad), 0.0);
    }
    for (int slot : { -1, 2, 7 })
    {
        mixer.setLaneModulationDepth(0, slot, 0.5);
        mixer.setModulationValue(slot, 0.5);
        EXPECT_EQ(mixer.getModulationValue(slot), 0.0);
    }
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(probe.versionDelta(), 0u);
    EXPECT_EQ(mixer.getNumLanes(), 10);
}

// Worked through, the weight is 0.5 × 0.4 + 0.1 - 0.25 × 0.8 + 1.0 × 0.3 = 0.2 + 0.1 - 0.2 + 0.3 =
// 0.4.
TEST_F(LaneModelTest, LaneWeightFollowsBlendAndModulation)
{
    mixer.setLaneAmplitude(2, 0.1);
    mixer.setLaneBlendDepth(2, 0.5);
    mixer.setLaneModulationDepth(2, 0, -0.25);
    mixer.setLaneModulationDepth(2, 1, 1.0);
    mixer.setBlendAmount(0.4);
    mixer.setModulationValue(0, 0.8);
    mixer.setModulationValue(1, 0.3);
    EXPECT_DOUBLE_EQ(mixer.computeLaneWeight(2), 0.5 * 0.4 + 0.1 + -0.25 * 0.8 + 1.0 * 0.3);
    // A slot is in use when a lane has a non-zero depth for it, negative included. Lane 2 is the
    // only lane with such depths here, so clearing its depth for slot 1 releases that slot.
    EXPECT_TRUE(mixer.hasModulationDepthInUse(0));
    EXPECT_TRUE(mixer.hasModulationDepthInUse(1));
    mixer.setLaneModulationDepth(2, 1, 0.0);
    EXPECT_FALSE(mixer.hasModulationDepthInUse(1));
}

// A new modulation value stays unannounced until publishWeightChange is called, so a caller can
// set both slots and publish once. Without that call, listeners are not told.
TEST_F(LaneModelTest, SetModulationValueOnlyStores)
{
    PublishProbe probe(mixer);
    mixer.setModulationValue(0, 0.7);
    EXPECT_EQ(mixer.getModulationValue(0), 0.7);
    EXPECT_EQ(probe.calls, 0);
    mixer.publishWeightChange();
    EXPECT_EQ(probe.versionDelta(), 1u);
    EXPECT_EQ(probe.mixDelta(), 1u);
    EXPECT_EQ(probe.calls, 1);
}

// ---- Content publishing and batches ---------------------------------------------------------------

TEST_F(LaneModelTest, ContentChangesBumpOnlyVersion)
{
    struct Case
    {
        const char* name;
        std::function<void(LaneMixer&)> edit;
        std::uint64_t versions;
    };
    // Unlike the weight setters, setLaneContentType publishes even when the type stays the same.
    // The mixer mode counts as content. mixParamVersion must stand still in these cases, or the
    // edit could be taken for a weight-only change.
    const Case cases[] = {
        { "content type", [](LaneMixer& m) { m.setLaneContentType(1, LaneContentType::Drawn); }, 1 },
        { "same content type again", [](LaneMixer& m) { m.setLaneContentType(0, LaneContentType::Harmonic); }, 1 },
        { "curve data", [](LaneMixer& m) { m.setLaneCurveData(1, std::vector<double>(N, 0.1)); }, 1 },
        { "harmonic fill", [](LaneMixer& m) { m.fillLaneWithHarmonic(1, 4, 0.5); }, 1 },
        { "tanh fill through harmonic 0", [](LaneMixer& m) { m.fillLaneWithHarmonic(1, 0, 0.5); }, 1 },
        { "tanh fill", [](LaneMixer& m) { m.fillLaneWithTanh2x(1); }, 1 },
        { "mixer mode", [](LaneMixer& m) { m.setMixerMode(LaneMixer::MixerMode::Scan); }, 1 },
        { "increment version", [](LaneMixer& m) { m.incrementVersion(); }, 1 },
        { "increment if not batching", [](LaneMixer& m) { m.incrementVersionIfNotBatching(); }, 1 },
        { "mark content changed", [](LaneMixer& m) { m.markContentChanged(); }, 1 },
        { "add lane publishes twice", [](LaneMixer& m) { m.addLane(0); }, 2 },
        { "remove lane", [](LaneMixer& m) { m.removeLane(4); }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LaneMixer m;
        PublishProbe probe(m);
        c.edit(m);
        EXPECT_EQ(probe.versionDelta(), c.versions);
        EXPECT_EQ(probe.mixDelta(), 0u);
        EXPECT_EQ(probe.calls, static_cast<int>(c.versions));
    }
}

// The end of a batch makes a single callback, even if nothing changed. The version moves by 1, or
// by 2 if both weights and content changed, and mixParamVersion moves by 1 if a weight did. Two
// amplitudes and a blend amount together give 1 and 1, while a scan move with an added lane gives
// 2 and 1.
TEST_F(LaneModelTest, BatchPublishesExactlyOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(LaneMixer&)> edit;
        std::uint64_t versions;
        std::uint64_t mixVersions;
    };
    const Case cases[] = {
        { "nothing changed", [](LaneMixer&) {}, 1, 0 },
        { "weights only",
          [](LaneMixer& m) {
              m.setLaneAmplitude(1, 0.5);
              m.setLaneAmplitude(2, 0.5);
              m.setBlendAmount(0.3);
          },
          1, 1 },
        { "content only",
          [](LaneMixer& m) {
              m.setLaneContentType(1, LaneContentType::Drawn);
              m.setLaneCurveData(1, std::vector<double>(N, 0.2));
          },
          1, 0 },
        // Content and weights: version moves one more than mixParamVersion, so the renderer
        // does not take the batch for a weight-only change.
        { "weights and curve",
          [](LaneMixer& m) {
              m.setLaneAmplitude(1, 0.5);
              m.fillLaneWithHarmonic(1, 2, 1.0);
          },
          2, 1 },
        { "weights and lane count",
          [](LaneMixer& m) {
              m.setScanPosition(0.5);
              m.addLane(0);
          },
          2, 1 },
        { "weights and marked content",
          [](LaneMixer& m) {
              m.setLaneBlendDepth(3, 0.9);
              m.markContentChanged();
          },
          2, 1 },
        { "weights and deferred increment",
          [](LaneMixer& m) {
              m.setLaneBlendDepth(3, 0.9);
              m.incrementVersionIfNotBatching();
          },
          2, 1 },
        { "weights and mode", [](LaneMixer& m) {
              m.setBlendAmount(0.9);
              m.setMixerMode(LaneMixer::MixerMode::Series);
          },
          2, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LaneMixer m;
        PublishProbe probe(m);
        {
            LaneMixerBatchUpdateGuard guard(m);
            EXPECT_TRUE(m.isBatching());
            c.edit(m);
            // Holds for addLane too, which publishes twice when called outside a batch.
            EXPECT_EQ(probe.calls, 0);
            EXPECT_EQ(probe.versionDelta(), 0u);
            EXPECT_EQ(probe.mixDelta(), 0u);
        }
        EXPECT_FALSE(m.isBatching());
        EXPECT_EQ(probe.versionDelta(), c.versions);
        EXPECT_EQ(probe.mixDelta(), c.mixVersions);
        EXPECT_EQ(probe.calls, 1);

        // The next batch starts clean.
        {
            // An empty batch adds 1 to the version and 0 to mixParamVersion, so a weight change
            // still remembered from the first batch would show up here.
            LaneMixerBatchUpdateGuard guard(m);
        }
        EXPECT_EQ(probe.versionDelta(), c.versions + 1);
        EXPECT_EQ(probe.mixDelta(), c.mixVersions);
    }
}

// incrementVersion takes no account of the batch: it publishes at once, and the guard publishes
// again at its end, giving 2. incrementVersionIfNotBatching is the variant that waits.
TEST_F(LaneModelTest, IncrementVersionPublishesEvenInsideABatch)
{
    PublishProbe probe(mixer);
    {
        LaneMixerBatchUpdateGuard guard(mixer);
        mixer.incrementVersion();
        EXPECT_EQ(probe.versionDelta(), 1u);
        EXPECT_EQ(probe.calls, 1);
    }
    EXPECT_EQ(probe.versionDelta(), 2u);
    EXPECT_EQ(probe.calls, 2);
}

// ---- Structure ------------------------------------------------------------------------------------

TEST_F(LaneModelTest, AddLaneTakesTheLowestFreeHarmonic)
{
    PublishProbe probe(mixer);
    // The 123 leaves no trace in the new lane. Its number is the lowest one not held by a harmonic
    // lane: the defaults hold the odd numbers up to 19, so 2 comes first and then 4. Even
    // harmonics use the cosine form checked below.
    const int index = mixer.addLane(123);
    ASSERT_EQ(index, 10);
    EXPECT_EQ(mixer.getNumLanes(), 11);
    EXPECT_EQ(mixer.getNextLaneId(), 11);
    const Lane* lane = mixer.getLane(index);
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->harmonicNumber, 2);
    EXPECT_EQ(lane->laneId, 10);
    EXPECT_EQ(lane->amplitude, 0.0);
    EXPECT_EQ(lane->blendDepth, 0.0);
    EXPECT_EQ(lane->modulationDepth[0], 0.0);
    EXPECT_FALSE(lane->oddSymmetryEnabled);
    EXPECT_TRUE(lane->customName.isEmpty());
    EXPECT_EQ(lane->harmonicStrength, 1.0);
    ASSERT_EQ(lane->curve.size(), static_cast<std::size_t>(N));
    EXPECT_DOUBLE_EQ(lane->curve[100], std::cos(2 * std::acos(x(100))));
    EXPECT_EQ(probe.versionDelta(), 2u);

    EXPECT_EQ(mixer.getLane(mixer.addLane(0))->harmonicNumber, 4);

    // A lane that is no longer harmonic frees its number.
    mixer.setLaneContentType(1, LaneContentType::Drawn);
    EXPECT_EQ(mixer.getLane(mixer.addLane(0))->harmonicNumber, 3);
}

TEST_F(LaneModelTest, AddLaneRefusesAtOneHundredLanes)
{
    // The assertion also ends the loop: if addLane refused too early, the count would stand still
    // and the loop would never finish.
    while (mixer.getNumLanes() < 100)
        ASSERT_GE(mixer.addLane(0), 0);
    EXPECT_EQ(mixer.getLane(99)->laneId, 99);
    PublishProbe probe(mixer);
    // A refusal must not use up an id. Ids 0 to 99 are taken, and the next one stays 100.
    EXPECT_EQ(mixer.addLane(0), -1);
    EXPECT_EQ(mixer.getNumLanes(), 100);
    EXPECT_EQ(mixer.getNextLaneId(), 100);
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(probe.versionDelta(), 0u);
}

// Id, name, equation, anchors and curve travel with a lane while its index drops by one. An index
// kept across removeLane can therefore point at a different lane; the id still finds the right
// one.
TEST_F(LaneModelTest, RemoveLaneMovesLaterLanesDown)
{
    mixer.setNumLanes(3);
    mixer.setLaneCustomName(1, "one");
    mixer.setLaneEquationText(2, "sin(x)");
    mixer.setLaneSplineAnchors(2, { anchorAt(-1.0, -1.0), anchorAt(1.0, 1.0) });
    // Taken as a copy, not a reference, because the removal below leaves slot 2 blank.
    const auto curve2 = mixer.getLane(2)->curve;

    mixer.removeLane(0);

    ASSERT_EQ(mixer.getNumLanes(), 2);
    EXPECT_EQ(mixer.getLane(0)->laneId, 1);
    EXPECT_EQ(mixer.getLane(0)->customName, "one");
    EXPECT_EQ(mixer.getLane(1)->laneId, 2);
    EXPECT_EQ(mixer.getLane(1)->equationText, "sin(x)");
    EXPECT_EQ(mixer.getLane(1)->splineAnchors.size(), 2u);
    EXPECT_EQ(mixer.getLane(1)->curve, curve2);
    EXPECT_EQ(mixer.getLane(2), nullptr);
    EXPECT_EQ(mixer.getNextLaneId(), 10);

    // The freed slot is fresh again when it comes back into use.
    mixer.setNumLanes(3);
    // Growing with setNumLanes opens a blank slot, without a curve or an id of its own. The 0 is
    // the default of a fresh lane, not an id handed out, so it can equal the id of a real lane.
    const Lane* slot = mixer.getLane(2);
    EXPECT_TRUE(slot->curve.empty());
    EXPECT_EQ(slot->laneId, 0);
    EXPECT_TRUE(slot->equationText.isEmpty());
    EXPECT_TRUE(slot->splineAnchors.empty());
    EXPECT_EQ(slot->harmonicStrength, 1.0);
}

TEST_F(LaneModelTest, RemoveLaneRefusesTheOnlyLane)
{
    mixer.setNumLanes(1);
    PublishProbe probe(mixer);
    mixer.removeLane(0);
    EXPECT_EQ(mixer.getNumLanes(), 1);
    EXPECT_EQ(probe.calls, 0);
}

// Requests are held to 1 to 100. Shrinking discards lanes for good: after going to 4 and back to
// 10, lane 3 still has harmonic 7, but slot 4 has lost its curve and its harmonic 9.
TEST_F(LaneModelTest, SetNumLanesClampsAndFreesSlotsBeyond)
{
    const std::pair<int, int> cases[] = { { 0, 1 }, { -5, 1 }, { 1, 1 }, { 41, 41 }, { 100, 100 }, { 250, 100 } };
    for (auto [requested, expected] : cases)
    {
        SCOPED_TRACE(requested);
        LaneMixer m;
        m.setNumLanes(requested);
        EXPECT_EQ(m.getNumLanes(), expected);
    }
    mixer.setNumLanes(4);
    mixer.setNumLanes(10);
    EXPECT_EQ(mixer.getLane(3)->harmonicNumber, 7);
    EXPECT_TRUE(mixer.getLane(4)->curve.empty());
    EXPECT_EQ(mixer.getLane(4)->harmonicNumber, 0);
}

// Removing index 2 takes id 2 away and moves id 3 from index 3 to index 2. An id that no lane
// holds gives -1.
TEST_F(LaneModelTest, FindLaneIndexById)
{
    mixer.removeLane(2);
    EXPECT_EQ(mixer.findLaneIndexById(3), 2);
    EXPECT_EQ(mixer.findLaneIndexById(2), -1);
    EXPECT_EQ(mixer.findLaneIndexById(0), 0);
}

// ---- Fills and curve data ------------------------------------------------------------------------------

TEST_F(LaneModelTest, HarmonicFills)
{
    struct Case
    {
        int n;
        double strength;
        double storedStrength;
        std::function<double(double)> shape;
    };
    // Strength is clamped to -1 to 1 before it scales the curve, so -2.0 inverts harmonic 2 at
    // full level. Odd numbers use the sine form and even ones the cosine. The number -3 must count
    // as odd: in C++ -3 % 2 is -1, so a test for n % 2 == 1 would choose the cosine.
    const Case cases[] = {
        { 1, 0.5, 0.5, [](double v) { return 0.5 * v; } },
        { 2, -2.0, -1.0, [](double v) { return -std::cos(2 * std::acos(v)); } },
        { 3, 1.0, 1.0, [](double v) { return std::sin(3 * std::asin(v)); } },
        { 6, 0.25, 0.25, [](double v) { return 0.25 * std::cos(6 * std::acos(v)); } },
        { -3, 1.0, 1.0, [](double v) { return std::sin(-3 * std::asin(v)); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.n);
        // Each case starts from Drawn, so the type check shows that the fill itself switches the
        // lane to Harmonic.
        mixer.setLaneContentType(4, LaneContentType::Drawn);
        mixer.fillLaneWithHarmonic(4, c.n, c.strength);
        const Lane* lane = mixer.getLane(4);
        EXPECT_EQ(lane->contentType, LaneContentType::Harmonic);
        EXPECT_EQ(lane->harmonicNumber, c.n);
        EXPECT_EQ(lane->harmonicStrength, c.storedStrength);
        ASSERT_EQ(lane->curve.size(), static_cast<std::size_t>(N));
        for (int i : { 0, 17, 5000, 8191, 8192, 16000, N - 1 })
            EXPECT_NEAR(lane->curve[static_cast<std::size_t>(i)], c.shape(x(i)), 1e-12) << i;
    }
}

// The curve -cos(2·acos(x)) equals 1 - 2x², which is -1 at both ends and 1 at the centre. The two
// middle samples lie at ±1/16383 and miss 1 by about 7.5e-9, hence the tolerance.
TEST_F(LaneModelTest, HarmonicTwoAtNegativeStrengthIsInvertedAtTheEnds)
{
    mixer.fillLaneWithHarmonic(0, 2, -2.0);
    const auto& curve = mixer.getLane(0)->curve;
    EXPECT_DOUBLE_EQ(curve.front(), -1.0);
    EXPECT_DOUBLE_EQ(curve.back(), -1.0);
    EXPECT_NEAR(curve[8191], 1.0, 1e-6);
    EXPECT_NEAR(curve[8192], 1.0, 1e-6);
}

// Harmonic 0 selects tanh(2x) / tanh(2), where the division brings the ends to ±1. The strength of
// 0.3 is neither applied nor stored; the lane reports 1.0, which matches its full-level curve.
TEST_F(LaneModelTest, HarmonicZeroGivesTheTanhCurveAndIgnoresStrength)
{
    mixer.fillLaneWithHarmonic(5, 0, 0.3);
    const Lane* lane = mixer.getLane(5);
    EXPECT_EQ(lane->harmonicNumber, 0);
    EXPECT_EQ(lane->harmonicStrength, 1.0);
    const double t2 = std::tanh(2.0);
    for (int i : { 1, 4000, 8192, N - 1 })
        EXPECT_NEAR(lane->curve[static_cast<std::size_t>(i)], std::tanh(2 * x(i)) / t2, 1e-12);
    EXPECT_NEAR(lane->curve[0], -1.0, 1e-15);
    EXPECT_DOUBLE_EQ(lane->curve[N - 1], 1.0);
}

// Called directly, the tanh fill leaves the type and the default number 5 alone. Going through
// fillLaneWithHarmonic with 0 sets the number to 0 instead.
TEST_F(LaneModelTest, TanhFillKeepsTypeAndHarmonicNumber)
{
    mixer.setLaneContentType(2, LaneContentType::Drawn);
    mixer.fillLaneWithTanh2x(2);
    const Lane* lane = mixer.getLane(2);
    EXPECT_EQ(lane->contentType, LaneContentType::Drawn);
    EXPECT_EQ(lane->harmonicNumber, 5);
    EXPECT_NEAR(lane->curve[N / 2], std::tanh(2 * x(N / 2)) / std::tanh(2.0), 1e-12);
}

TEST_F(LaneModelTest, CurveDataIsPaddedOrCutIntoTheExistingStorage)
{
    // The address is kept to show that new data goes into the same storage, so a pointer to a full
    // table survives setLaneCurveData whether the input is short, long or empty.
    const double* storage = mixer.getLane(3)->curve.data();

    std::vector<double> shortData(100);
    for (int i = 0; i < 100; ++i)
        shortData[static_cast<std::size_t>(i)] = i * 0.01;
    mixer.setLaneCurveData(3, shortData);
    const auto& curve = mixer.getLane(3)->curve;
    ASSERT_EQ(curve.size(), static_cast<std::size_t>(N));
    EXPECT_EQ(curve.data(), storage);
    EXPECT_EQ(curve[99], 0.99);
    for (int i = 100; i < N; ++i)
        ASSERT_EQ(curve[static_cast<std::size_t>(i)], 0.0) << i;

    std::vector<double> longData(20000, 0.5);
    longData[N - 1] = -0.25;
    mixer.setLaneCurveData(3, longData);
    EXPECT_EQ(curve.size(), static_cast<std::size_t>(N));
    EXPECT_EQ(curve.data(), storage);
    EXPECT_EQ(curve[N - 1], -0.25);

    // Empty input is padded like any short input and gives a full table of zeros, not an empty
    // curve.
    mixer.setLaneCurveData(3, {});
    EXPECT_EQ(curve.size(), static_cast<std::size_t>(N));
    EXPECT_EQ(curve[0], 0.0);
}

TEST_F(LaneModelTest, CurveDataGivesAFreshSlotAFullTable)
{
    // Slots 10 and 11 open without storage, so the setter has to create the full table before it
    // can place the two samples.
    mixer.setNumLanes(12);
    ASSERT_TRUE(mixer.getLane(11)->curve.empty());
    mixer.setLaneCurveData(11, { 0.1, 0.2 });
    EXPECT_EQ(mixer.getLane(11)->curve.size(), static_cast<std::size_t>(N));
    EXPECT_EQ(mixer.getLane(11)->curve[1], 0.2);
}

TEST_F(LaneModelTest, LegacyLaneZero)
{
    PublishProbe probe(mixer);
    // This lane is a local record outside the mixer, so filling it must not publish. Its id 7 and
    // harmonic 9 are there to be overwritten with 0.
    Lane lane;
    lane.laneId = 7;
    lane.harmonicNumber = 9;
    const std::vector<dsp_core::SplineAnchor> anchors { anchorAt(-1.0, -1.0), anchorAt(0.0, 0.2), anchorAt(1.0, 1.0) };

    // With no curve data given, the spline lane gets a full table made from its anchors.
    mixer.initializeLegacyLane0(lane, LaneContentType::Spline, anchors, 0.8, {});
    EXPECT_EQ(lane.laneId, 0);
    EXPECT_EQ(lane.harmonicNumber, 0);
    EXPECT_EQ(lane.contentType, LaneContentType::Spline);
    EXPECT_EQ(lane.amplitude, 0.8);
    ASSERT_EQ(lane.splineAnchors.size(), 3u);
    EXPECT_EQ(lane.splineAnchors[1].y, 0.2);
    ASSERT_EQ(lane.curve.size(), static_cast<std::size_t>(N));
    EXPECT_DOUBLE_EQ(lane.curve.back(), 1.0);

    // The same lane is used again, so the anchors left by the first call must be cleared. Its 50
    // samples are neither padded nor cut, unlike in setLaneCurveData, so code that reads such a
    // lane cannot assume a full table.
    mixer.initializeLegacyLane0(lane, LaneContentType::Drawn, {}, 1.0, std::vector<double>(50, 0.3));
    EXPECT_EQ(lane.curve.size(), 50u); // kept as given, whatever its length
    EXPECT_TRUE(lane.splineAnchors.empty());

    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(probe.versionDelta(), 0u);
}

TEST_F(LaneModelTest, FillOddHarmonic)
{
    std::vector<double> curve(3, 9.0);
    LaneMixer::fillOddHarmonic(curve, 1, N);
    ASSERT_EQ(curve.size(), static_cast<std::size_t>(N));
    EXPECT_EQ(curve[0], -1.0);
    EXPECT_EQ(curve[N - 1], 1.0);
    LaneMixer::fillOddHarmonic(curve, 5, N);
    EXPECT_DOUBLE_EQ(curve[3000], std::sin(5 * std::asin(x(3000))));
}

// These setters change the stored lane silently. For listeners to hear of a new equation or new
// anchors, the caller needs a publishing call such as markContentChanged.
TEST_F(LaneModelTest, StructuralSettersPublishNothing)
{
    PublishProbe probe(mixer);
    mixer.setLaneSplineAnchors(0, { anchorAt(0.0, 0.0) });
    mixer.setLaneEquationText(0, "x");
    mixer.setLanePresetSourcePath(0, "/tmp/a.tfunc");
    mixer.setLaneCustomName(0, "Lead");
    mixer.setLaneOddSymmetryEnabled(0, false);
    EXPECT_EQ(probe.calls, 0);
    const Lane* lane = mixer.getLane(0);
    EXPECT_EQ(lane->splineAnchors.size(), 1u);
    EXPECT_EQ(lane->equationText, "x");
    EXPECT_EQ(lane->presetSourcePath, "/tmp/a.tfunc");
    EXPECT_EQ(lane->customName, "Lead");
    EXPECT_FALSE(mixer.isLaneOddSymmetryEnabled(0));
    EXPECT_TRUE(mixer.isLaneOddSymmetryEnabled(1));
}

TEST(LaneRecords, FreshLaneAndAnchorDefaults)
{
    const Lane lane;
    EXPECT_TRUE(lane.curve.empty());
    EXPECT_EQ(lane.amplitude, 0.0);
    EXPECT_EQ(lane.blendDepth, 0.0);
    EXPECT_EQ(lane.modulationDepth[0], 0.0);
    EXPECT_EQ(lane.modulationDepth[1], 0.0);
    EXPECT_EQ(lane.contentType, LaneContentType::Harmonic);
    EXPECT_EQ(lane.harmonicNumber, 0);
    EXPECT_EQ(lane.harmonicStrength, 1.0);
    EXPECT_TRUE(lane.splineAnchors.empty());
    EXPECT_TRUE(lane.equationText.isEmpty());
    EXPECT_TRUE(lane.presetSourcePath.isEmpty());
    EXPECT_TRUE(lane.customName.isEmpty());
    EXPECT_FALSE(lane.oddSymmetryEnabled);
    EXPECT_EQ(lane.laneId, 0);
    // Pins the numbers behind the names. The mixing tests cast plain integers to MixerMode, so an
    // enumerator inserted before these would change what such a cast means.
    EXPECT_EQ(static_cast<int>(LaneContentType::CurvePreset), 4);
    EXPECT_EQ(static_cast<int>(LaneMixer::MixerMode::Series), 2);
}

TEST(LaneRecords, GestureSampling)
{
    // Without samples the gesture reads as zero. A single sample is returned wherever it is read,
    // yet does not count as a gesture.
    dsp_core::AnchorMorphGesture gesture;
    EXPECT_EQ(gesture.sampleAt(0.5).x, 0.0);
    EXPECT_FALSE(gesture.hasGesture());

    gesture.samples = { { 0.2, -0.1 } };
    EXPECT_EQ(gesture.sampleAt(0.9).x, 0.2);
    EXPECT_FALSE(gesture.hasGesture());

    gesture.samples.clear();
    // With 64 samples, position t maps to index t × 63. At t = 0.5 that is 31.5, halfway between
    // samples 31 and 32, so x is 0.315 and y is -0.63.
    for (int i = 0; i < 64; ++i)
        gesture.samples.push_back({ i * 0.01, -i * 0.02 });
    EXPECT_TRUE(gesture.hasGesture());
    EXPECT_NEAR(gesture.sampleAt(0.5).x, (0.31 + 0.32) / 2, 1e-12);
    EXPECT_NEAR(gesture.sampleAt(0.5).y, -(0.62 + 0.64) / 2, 1e-12);
    // Positions outside 0 to 1 are held at the ends. NaN would slip through a plain clamp and give
    // no usable index, so it has to be caught separately.
    EXPECT_EQ(gesture.sampleAt(-3.0).x, gesture.sampleAt(0.0).x);
    EXPECT_EQ(gesture.sampleAt(3.0).y, gesture.sampleAt(1.0).y);
    EXPECT_EQ(gesture.sampleAt(std::numeric_limits<double>::quiet_NaN()).x, 0.0);

    // Mirroring negates both coordinates. The sign bit tells negation from subtraction, because
    // 0.0 - 0.0 would give +0.
    const auto m = gesture.mirrored();
    ASSERT_EQ(m.size(), 64u);
    EXPECT_DOUBLE_EQ(m[10].x, -0.1);
    EXPECT_DOUBLE_EQ(m[10].y, 0.2);
    EXPECT_TRUE(std::signbit(m[0].x)); // 0 becomes -0
}

TEST(HarmonicLayerTests, BasisHoldsTheHarmonicCurves)
{
    // A new layer has no tables until precomputeBasisFunctions runs, so basisReady must be true
    // before a row is read. Rows run from 0 to 40, hence 41 of them, and row n is harmonic n
    // without an offset.
    dsp_core::HarmonicLayer layer(40);
    EXPECT_FALSE(layer.basisReady);
    layer.precomputeBasisFunctions();
    ASSERT_TRUE(layer.basisReady);
    EXPECT_EQ(layer.basisSize, N);
    ASSERT_EQ(layer.basis.size(), 41u);
    for (const auto& table : layer.basis)
        ASSERT_EQ(table.size(), static_cast<std::size_t>(N));
    // Harmonic 0 is zero in the basis, whereas fillLaneWithHarmonic turns 0 into the tanh curve.
    EXPECT_EQ(layer.basis[0][123], 0.0);
    EXPECT_EQ(layer.basis[1][5000], x(5000));
    EXPECT_DOUBLE_EQ(layer.basis[2][5000], std::cos(2 * std::acos(x(5000))));
    EXPECT_DOUBLE_EQ(layer.basis[7][5000], std::sin(7 * std::asin(x(5000))));
    EXPECT_DOUBLE_EQ(layer.basis[40][N - 1], 1.0);

    const double* before = layer.basis[3].data();
    layer.precomputeBasisFunctions(); // already built: nothing happens
    EXPECT_EQ(layer.basis[3].data(), before);

    // Input is held to -1 to 1, the domain of asin and acos, so 3.0 is read as 1.0.
    EXPECT_EQ(dsp_core::HarmonicLayer::evaluateHarmonic(1, 3.0), 1.0); // clamped
    EXPECT_EQ(dsp_core::HarmonicLayer::evaluateHarmonic(0, 0.5), 0.0);
}
