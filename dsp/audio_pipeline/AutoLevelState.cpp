/*
 * Derives the per-sample smoothing factors and sample counts that the level stages read, and
 * restarts their running values.
 */
#include "dsp/audio_pipeline/AutoLevelState.h"

#include <algorithm>
#include <cmath>

namespace dsp_core::audio_pipeline
{
namespace
{
double onePole(double rate, double seconds) noexcept
{
    // Share of the remaining distance covered per sample: 0.002 s at 44100 Hz gives about 0.0113.
    return 1.0 - std::exp(-1.0 / (rate * seconds));
}
} // namespace

void AutoLevelState::computeCoefficients(double rate) noexcept
{
    const double r = rate > 0.0 ? rate : 44100.0;
    attackCoeff = onePole(r, attackSeconds);
    releaseCoeff = onePole(r, releaseSeconds);
    gainCoeff = onePole(r, gainSmoothingSeconds);
    holdSamples = (int) (holdSeconds * r);
    fadeSamples = std::max(1, (int) (r * fadeSeconds));
}

void AutoLevelState::resetSignalState() noexcept
{
    envelope = 0.0;
    holdCounter = 0;
    // Starts at its goal, so no fade follows.
    weight = enabled.load(std::memory_order_relaxed) ? 1.0 : 0.0;
    gain = 1.0;
    tailGain = 1.0;
    unityGain = false;
}
} // namespace dsp_core::audio_pipeline
