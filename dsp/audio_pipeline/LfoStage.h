#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"

#include <atomic>

#include <cstdint>

namespace dsp_core::audio_pipeline
{
// Low-frequency oscillator of a modulator slot. It leaves the audio alone; once per
// block it advances its phase by the block's length (free rate in Hz, or a tempo-synced
// note length that follows the host position while the transport plays) and writes the
// shape's value at the block's last sample, in [0, 1], to *output.
class LfoStage final : public AudioProcessingStage
{
public:
    enum Shape
    {
        kShapeOff = 0,
        kShapeSin = 1,
        kShapeTri = 2,
        kShapeSaw = 3,
        kShapeSquare = 4,
        kShapeRandom = 5
    };
    enum Units
    {
        kUnitsHz = 0,
        kUnitsBpm = 1
    };
    enum Flavor
    {
        kFlavorStraight = 0,
        kFlavorTriplet = 1,
        kFlavorDotted = 2
    };

    static constexpr int kNumDivisions = 7;
    static constexpr std::uint32_t kDefaultSeed = 2784197394u;

    explicit LfoStage(std::atomic<double>* output = nullptr);

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override;
    void process(juce::AudioBuffer<double>& buffer) override;
    void reset() override;
    juce::String getName() const override { return "Lfo"; }

    // Quarter notes of one cycle for a division index ("1/16" .. "4 Bar"; an unknown
    // index counts as a quarter) and flavour (triplet 2/3, dotted 3/2).
    static double syncLengthQuarters(int division, int flavor) noexcept;
    // The shape's value at phase p in [0, 1).
    static double evaluateShape(int shape, double p, std::uint32_t seed) noexcept;

    // Runs the phase over n samples and returns the output value, without writing it.
    double advance(int n) noexcept;

    std::atomic<double>* output = nullptr;
    bool active = false;
    int shape = kShapeSin;
    int units = kUnitsHz;
    double rateHz = 1.0;
    int division = 2;
    int flavor = kFlavorStraight;
    double phaseOffset = 0.0; // cycles
    std::uint32_t randomSeed = kDefaultSeed;
    double sampleRate = 48000.0;
    double phase = 0.0; // [0, 1)
    double bpm = 120.0;
    double ppqPosition = 0.0;
    bool hostPlaying = false;
};
} // namespace dsp_core::audio_pipeline
