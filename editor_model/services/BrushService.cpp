/*
 * Holds the current brush and keeps its strategy object and parameters in step with the chosen
 * type and size. A type change builds a fresh strategy and then looks up the parameters, while a
 * size change only does the lookup. Painting code reads the strategy and the config separately at
 * each point, so a new size takes effect on the next one.
 */
#include "editor_model/services/BrushService.h"

#include "editor_model/services/RollerBrushStrategy.h"
#include "editor_model/services/SmudgeBrushStrategy.h"
#include "editor_model/services/SprayBrushStrategy.h"
#include "editor_model/services/StandardBrushStrategy.h"
#include "editor_model/services/TextureBrushStrategy.h"

#include <random>

namespace transfer_function_editor::Services
{
namespace
{
// Each array is indexed by the numeric BrushSize value, so its three entries must stay in the
// order Small, Medium, Large.
constexpr int kLargeRadii[] = { 100, 200, 400 };
constexpr int kStandardRadii[] = { 24, 32, 64 };
constexpr double kRollerAmounts[] = { 0.25, 0.5, 1.0 };
constexpr double kNoiseFrequencies[] = { 15.0, 10.0, 5.0 };
constexpr double kNoiseScales[] = { 0.5, 0.7, 1.0 };
constexpr double kSprayIntensitySteps[] = { 0.015, 0.03, 0.045 };
constexpr double kSprayAmplitudes[] = { 0.12, 0.15, 0.18 };
constexpr double kSmudgeTextureIntensitySteps[] = { 0.03, 0.05, 0.07 };
constexpr double kSmudgeAmplitudes[] = { 0.1, 0.13, 0.15 };
constexpr double kTextureAmplitudes[] = { 0.2, 0.26, 0.3 };
constexpr int kFractalOctaves = 4;
constexpr double kFractalPersistence = 0.5;
} // namespace

// Until the first type or size change the radius is BrushConfig's 80, not the 32 listed for a
// medium Standard brush.
BrushService::BrushService() : strategy(std::make_unique<StandardBrushStrategy>()) {}

// The old strategy is destroyed here along with its stroke state, so a pointer obtained earlier
// from getStrategy() must not be used afterwards.
void BrushService::setBrushType(BrushType newType)
{
    type = newType;
    updateStrategy();
    updateConfigForSize();
}

void BrushService::setBrushSize(BrushSize newSize)
{
    size = newSize;
    updateConfigForSize();
}

void BrushService::updateConfigForSize()
{
    const auto s = static_cast<unsigned>(size);
    // This keeps a size cast from some other number from reading past the three-entry arrays.
    if (s > 2)
        return;

    // Fields that a case does not assign keep their earlier values: going from Spray to Standard
    // changes only the radius. A large Spray brush gets radius 400 and frequency 5.
    switch (type)
    {
        case BrushType::Standard: config.radius = kStandardRadii[s]; break;
        case BrushType::Roller:
            config.radius = kLargeRadii[s];
            config.rollerAmount = kRollerAmounts[s];
            break;
        case BrushType::Spray:
            config.radius = kLargeRadii[s];
            config.frequency = kNoiseFrequencies[s];
            config.intensityStep = kSprayIntensitySteps[s];
            config.noiseAmplitude = kSprayAmplitudes[s];
            config.noiseScale = kNoiseScales[s];
            config.octaves = kFractalOctaves;
            config.persistence = kFractalPersistence;
            break;
        case BrushType::Smudge:
            config.radius = kLargeRadii[s];
            config.frequency = kNoiseFrequencies[s];
            config.intensityStep = kSmudgeTextureIntensitySteps[s];
            config.noiseAmplitude = kSmudgeAmplitudes[s];
            config.noiseScale = kNoiseScales[s];
            break;
        case BrushType::Texture:
            config.radius = kLargeRadii[s];
            config.frequency = kNoiseFrequencies[s];
            config.intensityStep = kSmudgeTextureIntensitySteps[s];
            config.noiseAmplitude = kTextureAmplitudes[s];
            config.noiseScale = kNoiseScales[s];
            config.octaves = kFractalOctaves;
            config.persistence = kFractalPersistence;
            break;
        default: break;
    }
}

void BrushService::updateStrategy()
{
    // The seed is drawn only when a noise brush is created, so choosing Standard or Roller does
    // not advance an installed seed source.
    auto nextSeed = [this]() -> std::uint32_t {
        if (engineSeedSource)
            return engineSeedSource();
        std::random_device device;
        return static_cast<std::uint32_t>(device());
    };

    switch (type)
    {
        case BrushType::Standard: strategy = std::make_unique<StandardBrushStrategy>(); break;
        case BrushType::Roller: strategy = std::make_unique<RollerBrushStrategy>(); break;
        case BrushType::Spray: strategy = std::make_unique<SprayBrushStrategy>(nextSeed()); break;
        case BrushType::Smudge: strategy = std::make_unique<SmudgeBrushStrategy>(nextSeed()); break;
        case BrushType::Texture: strategy = std::make_unique<TextureBrushStrategy>(nextSeed()); break;
        // The previous strategy stays in place, so an unknown type does not leave the pointer
        // null.
        default: break;
    }
}
} // namespace transfer_function_editor::Services
