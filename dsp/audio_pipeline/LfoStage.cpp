/*
 * Produces one control value per block: process asks advance for it and stores it in *output, or
 * stores 0 while inactive or with the shape off. advance moves phase by the chosen clock, adds the
 * offset and hands the wrapped sum to evaluateShape. The phase carries over between blocks, except
 * that a playing host's position replaces it in tempo mode.
 */
#include "dsp/audio_pipeline/LfoStage.h"

#include "dsp/services/PerlinNoiseService.h"

#include <cmath>

namespace dsp_core::audio_pipeline
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDivisionQuarters[LfoStage::kNumDivisions] = { 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0 };

// Remainder by 1, in [0, 1).
double wrapUnit(double v) noexcept
{
    double r = std::fmod(v, 1.0);
    if (r < 0.0)
        r += 1.0;
    // A tiny negative remainder such as -1e-20 becomes exactly 1.0 after the addition, which would
    // fall outside the half-open range.
    return r >= 1.0 ? 0.0 : r;
}

// Adds inc per sample, n times, dropping the whole part whenever the phase reaches 1.
double accumulate(double phase, double inc, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        phase += inc;
        if (phase >= 1.0)
            phase -= std::floor(phase);
    }
    return phase;
}
} // namespace

LfoStage::LfoStage(std::atomic<double>* out) : output(out) {}

void LfoStage::prepareToPlay(double rate, int, int)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
}

void LfoStage::reset()
{
    phase = 0.0;
    if (output != nullptr)
        output->store(0.0, std::memory_order_relaxed);
}

double LfoStage::syncLengthQuarters(int div, int flav) noexcept
{
    double length = (div >= 0 && div < kNumDivisions) ? kDivisionQuarters[div] : 1.0;
    if (flav == kFlavorTriplet)
        length *= 0.6666666666666666;
    else if (flav == kFlavorDotted)
        length *= 1.5;
    return length;
}

double LfoStage::evaluateShape(int s, double p, std::uint32_t seed) noexcept
{
    switch (s)
    {
        case kShapeSin: return 0.5 * std::sin(kTwoPi * p) + 0.5;
        case kShapeTri: return 1.0 - std::abs(2.0 * p - 1.0);
        case kShapeSaw: return p;
        case kShapeSquare: return p < 0.5 ? 1.0 : 0.0;
        case kShapeRandom: return 0.5 * Services::PerlinNoiseService::perlinNoise1D(4.0 * p, seed) + 0.5;
        default: return 0.0;
    }
}

double LfoStage::advance(int n) noexcept
{
    // Values written from outside that are not finite stand still instead of poisoning
    // the phase.
    if (! std::isfinite(phase))
        phase = 0.0;

    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    // A tempo that is zero, negative or not finite falls through to the free rate in rateHz.
    if (units == kUnitsBpm && bpm > 0.0 && std::isfinite(bpm))
    {
        const double length = syncLengthQuarters(division, flavor);
        // Derived from the position itself, so the phase cannot drift from the host: with
        // ppqPosition 5, 120 bpm, 48000 Hz, 480 samples and length 4, (5 + 479 / 24000) / 4 =
        // 1.255 wraps to 0.255.
        if (hostPlaying && std::isfinite(ppqPosition))
            phase = wrapUnit((ppqPosition + bpm / (60.0 * rate) * (double) (n - 1)) / length);
        else
            phase = accumulate(phase, bpm / 60.0 / length / rate, n);
    }
    else
    {
        const double hz = std::isfinite(rateHz) ? std::max(rateHz, 0.0) : 0.0;
        phase = accumulate(phase, hz / rate, n);
    }

    const double offset = std::isfinite(phaseOffset) ? phaseOffset : 0.0;
    // The offset is added only here and never stored in phase, so changing it shifts the output
    // without disturbing the running cycle.
    const double value = evaluateShape(shape, wrapUnit(offset + phase), randomSeed);
    return std::isfinite(value) ? value : 0.0;
}

void LfoStage::process(juce::AudioBuffer<double>& buffer)
{
    double value = 0.0;
    if (active && shape != kShapeOff)
        value = advance(buffer.getNumSamples());
    if (output != nullptr)
        output->store(value, std::memory_order_relaxed);
}
} // namespace dsp_core::audio_pipeline
