#pragma once

#include <cstdint>

namespace transfer_function_editor::Services
{
// Parameters of the current brush. The size-dependent fields are written by
// BrushService::updateConfigForSize(); snapshots carry a copy.
struct BrushConfig
{
    std::uint8_t falloff = 0;    // shape of the Standard brush; 0 = Gaussian, the only one
    std::int32_t radius = 80;    // in table samples
    double sigma = 0.4;          // Gaussian width relative to the radius
    double rollerAmount = 0.5;   // Roller: pull toward the smoothed curve
    double frequency = 40.0;     // Spray: base wave frequency factor
    double intensityStep = 0.05; // noise brushes: start intensity and growth per drag step
    double noiseAmplitude = 0.2; // noise brushes: amplitude of the generated noise
    double noiseScale = 0.5;     // spatial scale (Spray, Texture) or smoothing width (Smudge)
    std::int32_t octaves = 4;    // Spray, Texture
    double persistence = 0.5;    // Spray, Texture: amplitude factor per octave
};
} // namespace transfer_function_editor::Services
