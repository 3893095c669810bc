/*
 * Checks how the brush service turns a brush type and a size into a strategy object and a set of
 * config values. A type change builds a new strategy and writes the config fields for the current
 * size; a size change rewrites the fields and leaves the strategy and its stroke state alone. The
 * noise brushes take their seed from engineSeedSource, which must therefore be set before
 * setBrushType() if a test needs a known seed. Values outside either enum leave config and
 * strategy as they were.
 */
#include "editor_model/services/BrushService.h"
#include "editor_model/services/NoiseBrushStrategy.h"
#include "editor_model/services/RollerBrushStrategy.h"
#include "editor_model/services/SmudgeBrushStrategy.h"
#include "editor_model/services/SprayBrushStrategy.h"
#include "editor_model/services/StandardBrushStrategy.h"
#include "editor_model/services/TextureBrushStrategy.h"

#include <gtest/gtest.h>

using namespace transfer_function_editor::Services;

TEST(BrushService, StartsAsMediumStandardWithDefaultParameters)
{
    BrushService service;
    EXPECT_EQ(service.getBrushType(), BrushType::Standard);
    EXPECT_EQ(service.getBrushSize(), BrushSize::Medium);
    ASSERT_NE(dynamic_cast<StandardBrushStrategy*>(service.getStrategy()), nullptr);
    const auto& c = service.getConfig();
    // The size table is not applied at construction.
    EXPECT_EQ(c.falloff, 0);
    // This is not the Medium Standard radius of the size table, which is 32. The first
    // setBrushSize() or setBrushType() call replaces it.
    EXPECT_EQ(c.radius, 80);
    EXPECT_DOUBLE_EQ(c.sigma, 0.4);
    EXPECT_DOUBLE_EQ(c.rollerAmount, 0.5);
    EXPECT_DOUBLE_EQ(c.frequency, 40.0);
    EXPECT_DOUBLE_EQ(c.intensityStep, 0.05);
    EXPECT_DOUBLE_EQ(c.noiseAmplitude, 0.2);
    EXPECT_DOUBLE_EQ(c.noiseScale, 0.5);
    EXPECT_EQ(c.octaves, 4);
    EXPECT_DOUBLE_EQ(c.persistence, 0.5);
}

namespace
{
// One expected row of the size table. Each row runs on a new service, so nothing carries over from
// the row before it.
struct SizeCase
{
    BrushType type;
    BrushSize size;
    int radius;
    double rollerAmount, frequency, intensityStep, noiseAmplitude, noiseScale;
};

// Fields a brush does not set keep the defaults they start from (0.5, 40, 0.05, 0.2, 0.5).
const SizeCase kSizeCases[] = {
    { BrushType::Standard, BrushSize::Small, 24, 0.5, 40, 0.05, 0.2, 0.5 },
    { BrushType::Standard, BrushSize::Medium, 32, 0.5, 40, 0.05, 0.2, 0.5 },
    { BrushType::Standard, BrushSize::Large, 64, 0.5, 40, 0.05, 0.2, 0.5 },
    { BrushType::Roller, BrushSize::Small, 100, 0.25, 40, 0.05, 0.2, 0.5 },
    { BrushType::Roller, BrushSize::Medium, 200, 0.5, 40, 0.05, 0.2, 0.5 },
    { BrushType::Roller, BrushSize::Large, 400, 1.0, 40, 0.05, 0.2, 0.5 },
    { BrushType::Spray, BrushSize::Small, 100, 0.5, 15, 0.015, 0.12, 0.5 },
    { BrushType::Spray, BrushSize::Medium, 200, 0.5, 10, 0.03, 0.15, 0.7 },
    { BrushType::Spray, BrushSize::Large, 400, 0.5, 5, 0.045, 0.18, 1.0 },
    { BrushType::Smudge, BrushSize::Small, 100, 0.5, 15, 0.03, 0.1, 0.5 },
    { BrushType::Smudge, BrushSize::Medium, 200, 0.5, 10, 0.05, 0.13, 0.7 },
    { BrushType::Smudge, BrushSize::Large, 400, 0.5, 5, 0.07, 0.15, 1.0 },
    { BrushType::Texture, BrushSize::Small, 100, 0.5, 15, 0.03, 0.2, 0.5 },
    { BrushType::Texture, BrushSize::Medium, 200, 0.5, 10, 0.05, 0.26, 0.7 },
    { BrushType::Texture, BrushSize::Large, 400, 0.5, 5, 0.07, 0.3, 1.0 },
};
} // namespace

TEST(BrushService, SizeTableWritesTheSizeDependentFields)
{
    for (const auto& c : kSizeCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " size " << int(c.size));
        BrushService service;
        service.engineSeedSource = [] { return 1u; };
        // The size is set while the brush is still Standard, so the type change has to apply it
        // again. For the Small Roller the radius goes from 80 to 24 here and to 100 with the next
        // call.
        service.setBrushSize(c.size);
        service.setBrushType(c.type);
        const auto& cfg = service.getConfig();
        EXPECT_EQ(cfg.radius, c.radius);
        EXPECT_DOUBLE_EQ(cfg.rollerAmount, c.rollerAmount);
        EXPECT_DOUBLE_EQ(cfg.frequency, c.frequency);
        EXPECT_DOUBLE_EQ(cfg.intensityStep, c.intensityStep);
        EXPECT_DOUBLE_EQ(cfg.noiseAmplitude, c.noiseAmplitude);
        EXPECT_DOUBLE_EQ(cfg.noiseScale, c.noiseScale);
        EXPECT_EQ(cfg.octaves, 4);
        EXPECT_DOUBLE_EQ(cfg.persistence, 0.5);
    }
}

TEST(BrushService, TypeChangeCreatesTheMatchingStrategy)
{
    BrushService service;
    service.engineSeedSource = [] { return 7u; };
    service.setBrushType(BrushType::Roller);
    // The cast gives null when the object is of another class, so this checks the concrete
    // strategy and not just that there is one.
    EXPECT_NE(dynamic_cast<RollerBrushStrategy*>(service.getStrategy()), nullptr);
    service.setBrushType(BrushType::Spray);
    EXPECT_NE(dynamic_cast<SprayBrushStrategy*>(service.getStrategy()), nullptr);
    service.setBrushType(BrushType::Smudge);
    EXPECT_NE(dynamic_cast<SmudgeBrushStrategy*>(service.getStrategy()), nullptr);
    service.setBrushType(BrushType::Texture);
    EXPECT_NE(dynamic_cast<TextureBrushStrategy*>(service.getStrategy()), nullptr);
    service.setBrushType(BrushType::Standard);
    EXPECT_NE(dynamic_cast<StandardBrushStrategy*>(service.getStrategy()), nullptr);
}

TEST(BrushService, StrategyCapabilities)
{
    StandardBrushStrategy standard;
    RollerBrushStrategy roller;
    SprayBrushStrategy spray(1);
    SmudgeBrushStrategy smudge(1);
    TextureBrushStrategy texture(1);
    // Of the five brushes only Standard works toward a target value, and only Roller changes on
    // timer ticks.
    EXPECT_TRUE(standard.usesTargetValue());
    EXPECT_FALSE(standard.supportsTimerUpdates());
    EXPECT_FALSE(roller.usesTargetValue());
    EXPECT_TRUE(roller.supportsTimerUpdates());
    for (IBrushStrategy* s : std::initializer_list<IBrushStrategy*> { &spray, &smudge, &texture })
    {
        EXPECT_FALSE(s->usesTargetValue());
        EXPECT_FALSE(s->supportsTimerUpdates());
    }
    // The scale multiplies the intensity step: with a step of 0.03 a spray stroke starts at 0.25 *
    // 0.03 = 0.0075, while a smudge stroke starts at its full step.
    EXPECT_DOUBLE_EQ(spray.getScale(), 0.25);
    EXPECT_DOUBLE_EQ(smudge.getScale(), 1.0);
}

TEST(BrushService, SizeChangeKeepsTheStrategyAndItsState)
{
    BrushService service;
    service.setBrushType(BrushType::Roller);
    // This raw pointer stands for the current strategy only until the next type change, so it is
    // not used after Texture is set below.
    auto* roller = service.getStrategy();
    roller->onBeginStroke();
    service.setBrushSize(BrushSize::Large);
    EXPECT_EQ(service.getStrategy(), roller);
    // The growth of a stroke that has begun is still there, so the size change did not disturb the
    // running stroke.
    EXPECT_DOUBLE_EQ(static_cast<RollerBrushStrategy*>(roller)->getGrowth(), 0.15);
    EXPECT_EQ(service.getConfig().radius, 400);

    service.engineSeedSource = [] { return 99u; };
    service.setBrushType(BrushType::Texture);
    // The static_cast checks nothing; it relies on the Texture strategy having just been created,
    // which derives from NoiseBrushStrategy.
    auto* noise = static_cast<NoiseBrushStrategy*>(service.getStrategy());
    const auto seedBefore = noise->getSeed();
    service.setBrushSize(BrushSize::Small);
    EXPECT_EQ(service.getStrategy(), noise);
    EXPECT_EQ(noise->getSeed(), seedBefore);
}

TEST(BrushService, OutOfRangeTypeOrSizeChangesNoConfigOrStrategy)
{
    BrushService service;
    service.setBrushType(BrushType::Roller);
    // This must be a copy. getConfig() returns a reference to the live config, and comparing that
    // with itself would pass whatever the calls below changed.
    const auto before = service.getConfig();
    auto* strategy = service.getStrategy();

    // The table has five types and three sizes, so counted from 0 the values 5 and 3 are the first
    // ones past the end.
    service.setBrushType(static_cast<BrushType>(5));
    EXPECT_EQ(service.getStrategy(), strategy);
    EXPECT_EQ(service.getConfig().radius, before.radius);

    // Puts a valid type back, so that only the size is out of range in the next check. The
    // strategy is read again because setting a type can create a new object.
    service.setBrushType(BrushType::Roller);
    strategy = service.getStrategy();
    service.setBrushSize(static_cast<BrushSize>(3));
    EXPECT_EQ(service.getStrategy(), strategy);
    EXPECT_EQ(service.getConfig().radius, before.radius);
    EXPECT_DOUBLE_EQ(service.getConfig().rollerAmount, before.rollerAmount);
}

TEST(BrushService, InjectedSeedMakesNoiseStrategiesReproducible)
{
    BrushService a;
    BrushService b;
    a.engineSeedSource = [] { return 1234u; };
    b.engineSeedSource = [] { return 1234u; };
    a.setBrushType(BrushType::Smudge);
    b.setBrushType(BrushType::Smudge);
    auto* na = static_cast<NoiseBrushStrategy*>(a.getStrategy());
    auto* nb = static_cast<NoiseBrushStrategy*>(b.getStrategy());
    EXPECT_EQ(na->getSeed(), nb->getSeed());
    // Beginning a stroke draws from the random engine. Seed and sign still agree afterwards, so
    // the draws depend on nothing but the injected seed.
    na->onBeginStroke();
    nb->onBeginStroke();
    EXPECT_EQ(na->getSeed(), nb->getSeed());
    EXPECT_EQ(na->getSign(), nb->getSign());
}
