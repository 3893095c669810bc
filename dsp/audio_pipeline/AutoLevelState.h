#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace dsp_core::audio_pipeline
{
// The level normaliser shared by AutoSquashStage (before the waveshaper) and
// AutoRestoreStage (after it). The squash stage records the gain it applied to every
// sample of the block in gainBuffer so that the restore stage can divide exactly that
// gain back out; both must run in the same chain on the same block.
struct AutoLevelState
{
    double referenceLevel = 0.9; // kept for the owner; neither stage reads it
    double maxGain = 100.0;      // squash gain stays within [1 / maxGain, maxGain]
    double threshold = 0.001;    // envelope level below which no gain is applied
    double attackSeconds = 0.0005;
    double releaseSeconds = 0.2;
    double holdSeconds = 0.04;           // envelope hold after a new peak
    double fadeSeconds = 0.02;           // fade of the effect when enabled changes
    double gainSmoothingSeconds = 0.002; // smoothing of rising gain (falls are immediate)
    // Written by the owner's audio thread every block and by settings changes and restores
    // on other threads; the stages read it once per block.
    std::atomic<bool> enabled { false };
    double targetLevel = 0.9; // written by the owner every block

    juce::AudioBuffer<double> gainBuffer { 1, 0 };
    // Set by the squash stage when it applied exactly 1 to every sample of the block (the
    // effect off and faded out): gainBuffer was not rewritten and there is nothing to
    // divide back out.
    bool unityGain = false;
    // Gain held for samples of a block longer than gainBuffer (outside the host's
    // contract): the squash stage applies it without growing the buffer on the audio
    // thread, and the restore stage divides it back out.
    double tailGain = 1.0;

    double envelope = 0.0;
    int holdCounter = 0;
    double weight = 0.0; // 0..1, how much of the computed gain is applied
    double gain = 1.0;   // smoothed gain

    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
    double gainCoeff = 0.0;
    int holdSamples = 0;
    int fadeSamples = 1;
    double sampleRate = 0.0;

    // One-pole coefficients, hold and fade lengths for a rate (44100 when not positive).
    void computeCoefficients(double rate) noexcept;

    // Zero signal state: envelope, hold, weight at its enabled end, unit gain.
    void resetSignalState() noexcept;
};
} // namespace dsp_core::audio_pipeline
