#pragma once

#include "editor_model/services/BrushConfig.h"
#include "editor_model/services/BrushSize.h"
#include "editor_model/services/BrushType.h"
#include "editor_model/services/IBrushStrategy.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace transfer_function_editor::Services
{
// The current brush: its type, size, parameters and strategy object.
class BrushService
{
public:
    // Standard brush, Medium size, default parameters (the size table is not applied).
    BrushService();

    BrushType getBrushType() const noexcept { return type; }
    BrushSize getBrushSize() const noexcept { return size; }

    // Type change from the brush menu: a new strategy, then the size-dependent parameters.
    void setBrushType(BrushType newType);
    // Size change: only the parameters; the strategy and its per-stroke state stay.
    void setBrushSize(BrushSize newSize);

    // Writes the size-dependent parameters for the current type and size. Nothing for a
    // type or size outside the tables.
    void updateConfigForSize();
    // Replaces the strategy by a new one of the current type. Nothing for an unknown type.
    void updateStrategy();

    BrushConfig& getConfig() noexcept { return config; }
    const BrushConfig& getConfig() const noexcept { return config; }
    void setConfig(const BrushConfig& newConfig) { config = newConfig; }

    IBrushStrategy* getStrategy() noexcept { return strategy.get(); }
    const IBrushStrategy* getStrategy() const noexcept { return strategy.get(); }

    // Seeds the random engine of each new noise strategy; empty means the system's random
    // device. Tests install a fixed source so strokes are reproducible.
    std::function<std::uint32_t()> engineSeedSource;

private:
    BrushType type = BrushType::Standard;
    BrushSize size = BrushSize::Medium;
    std::unique_ptr<IBrushStrategy> strategy;
    BrushConfig config;
};
} // namespace transfer_function_editor::Services
