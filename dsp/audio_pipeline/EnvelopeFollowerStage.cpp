/*
 * Turns a detector signal into one linear control level per block while the audio itself passes
 * unchanged. In process, each sample goes through an optional high-pass, a mean square averaged
 * over the channels, a conversion to decibels and an attack or release step; the value left after
 * the last sample is published through output. The setters and prepareToPlay keep the members'
 * coefficients matched to the stage rate, and a second high-pass set serves a detector running at
 * another rate. The envelope, mean square and filter states carry over from block to block.
 */
#include "dsp/audio_pipeline/EnvelopeFollowerStage.h"

#include <algorithm>
#include <cmath>

namespace dsp_core::audio_pipeline
{
namespace
{
// Squares of larger samples would overflow the mean square to infinity.
constexpr double kMaxDetectorMagnitude = 1.0e100;
constexpr double kDefaultRate = 48000.0;

// Hands over the raw values 1, -1, k + 1 and k - 1; the JUCE constructor divides them by k + 1 and
// stores three numbers, the same ones writeHighPass later writes in place.
EnvelopeFollowerStage::Coefficients::Ptr makeHighPass(double hz, double rate)
{
    const double k = std::tan(juce::MathConstants<double>::pi * hz / rate);
    return new EnvelopeFollowerStage::Coefficients(1.0, -1.0, k + 1.0, k - 1.0);
}
} // namespace

// Uses a default rate so that the coefficients are usable before prepareToPlay. The two
// coefficient sets are separate objects, which lets process point the filters at either one
// without rewriting the other.
EnvelopeFollowerStage::EnvelopeFollowerStage(std::atomic<double>* out)
    : output(out),
      attackCoeff(coefficientFor(0.005, kDefaultRate)),
      releaseCoeff(coefficientFor(0.15, kDefaultRate)),
      rmsCoeff(coefficientFor(kRmsSeconds, kDefaultRate)),
      coefficients(makeHighPass(100.0, kDefaultRate)),
      detectorCoefficients(makeHighPass(100.0, kDefaultRate))
{
    filters.reserve((size_t) kMaxDetectorChannels);
    for (int c = 0; c < kMaxDetectorChannels; ++c)
        filters.emplace_back(coefficients);
    filtersInUse = 2;
}

double EnvelopeFollowerStage::coefficientFor(double seconds, double rate) noexcept
{
    // The share of the remaining distance covered per sample. 5 ms at 48000 Hz is 240 samples,
    // giving 1 - exp(-1/240), about 0.00416; a time of 0 gives 1, an immediate jump.
    return seconds > 0.0 ? 1.0 - std::exp(-1.0 / (seconds * rate)) : 1.0;
}

void EnvelopeFollowerStage::writeHighPass(Coefficients& target, double hz, double rate) noexcept
{
    // Exactly three values are written below, so a set of another size is left alone. The negated
    // test also rejects a NaN rate.
    if (target.coefficients.size() != 3 || ! (rate > 0.0))
        return;
    // For 100 Hz at 48000 Hz, k is about 0.006545, so b0 is about 0.9935, b1 its negative and a1
    // about -0.9870. Because b0 and b1 cancel, a constant input settles to zero.
    const double k = std::tan(juce::MathConstants<double>::pi * hz / rate);
    double* c = target.getRawCoefficients();
    c[0] = 1.0 / (1.0 + k);
    c[1] = -c[0];
    c[2] = (k - 1.0) / (1.0 + k);
}

void EnvelopeFollowerStage::prepareToPlay(double rate, int blockSize, int)
{
    // The oversampler re-prepares stages on the audio thread when the factor changes, so
    // preparing only rewrites what the constructor allocated.
    sampleRate = rate;
    preparedBlockSize = std::max(0, blockSize);
    // Without a positive rate the previous coefficients stay in force, since the formulas divide
    // by it.
    if (sampleRate > 0.0)
    {
        attackCoeff = coefficientFor(attackSeconds, sampleRate);
        releaseCoeff = coefficientFor(releaseSeconds, sampleRate);
        rmsCoeff = coefficientFor(kRmsSeconds, sampleRate);
        writeHighPass(*coefficients, highPassHz, sampleRate);
    }

    // Only the filter memory is cleared here. The envelope and mean square survive preparing;
    // reset() is what returns them to silence.
    for (auto& f : filters)
        f.reset();
    filtersInUse = 2;

    writeHighPass(*detectorCoefficients, highPassHz, sampleRate > 0.0 ? sampleRate : kDefaultRate);
    // A foreign rate is positive by definition in process, so 0 cannot match it and the next such
    // block recomputes the set.
    detectorCoefficientsRate = 0.0;
    detectorCoefficientsHz = 0.0;
}

void EnvelopeFollowerStage::reset()
{
    envelopeDb = kFloorDb;
    meanSquare = 0.0;
    for (auto& f : filters)
        f.reset();
}

void EnvelopeFollowerStage::setTimes(double attack, double release) noexcept
{
    // Written every block: the coefficients already match unchanged times at this rate.
    if (attack == attackSeconds && release == releaseSeconds)
        return;
    attackSeconds = attack;
    releaseSeconds = release;
    if (sampleRate > 0.0)
    {
        attackCoeff = coefficientFor(attackSeconds, sampleRate);
        releaseCoeff = coefficientFor(releaseSeconds, sampleRate);
        rmsCoeff = coefficientFor(kRmsSeconds, sampleRate);
    }
}

void EnvelopeFollowerStage::setHighPass(bool enable, double hz) noexcept
{
    highPassEnabled = enable;
    if (! enable)
        return;
    // Clamping comes before the comparison, so repeated requests for 10 Hz match the stored 20 Hz
    // and cost nothing.
    const double clamped = std::clamp(hz, 20.0, 500.0);
    if (clamped == highPassHz)
        return; // the coefficients already match it at this rate
    highPassHz = clamped;
    if (sampleRate > 0.0 && coefficients != nullptr)
        writeHighPass(*coefficients, highPassHz, sampleRate);
}

// Returns how many detector samples cover the current block and stores their rate in rate. With a
// known detector rate of 48000 Hz, 1024 samples at 192000 Hz correspond to 256 frames.
int EnvelopeFollowerStage::detectorFrames(int blockSamples, int detectorSamples, double& rate) const noexcept
{
    double frames = 0.0;
    if (detectorSampleRate > 0.0 && sampleRate > 0.0)
    {
        rate = detectorSampleRate;
        frames = std::round((double) blockSamples * detectorSampleRate / sampleRate);
    }
    else
    {
        // The factor comes from the prepared length, not the current one, so a short block keeps
        // it. Prepared for 2048 with 512 detector samples gives 4, and a block of 1024 then reads
        // 256 frames.
        const int factor = (detectorSamples > 0 && preparedBlockSize > detectorSamples)
                               ? preparedBlockSize / detectorSamples
                               : 1;
        rate = sampleRate / (double) factor;
        frames = (double) (blockSamples / factor);
    }
    // Keeps the read loop inside the detector buffer whatever the rates say.
    return (int) std::clamp(frames, 0.0, (double) detectorSamples);
}

void EnvelopeFollowerStage::useCoefficients(const Coefficients::Ptr& wanted, int channels) noexcept
{
    if (channels != filtersInUse)
    {
        // A new channel layout starts from a clean filter state.
        for (int c = 0; c < channels; ++c)
            filters[(size_t) c].reset();
        filtersInUse = channels;
    }
    // Swapping only the coefficient pointer keeps each filter's memory, so a change of rate or set
    // does not restart it.
    for (int c = 0; c < channels; ++c)
        if (filters[(size_t) c].coefficients != wanted)
            filters[(size_t) c].coefficients = wanted; // same order: no reallocation
}

void EnvelopeFollowerStage::process(juce::AudioBuffer<double>& buffer)
{
    // While inactive, the envelope and mean square hold their values and following resumes from
    // them.
    if (! active)
    {
        if (output != nullptr)
            output->store(0.0, std::memory_order_relaxed);
        return;
    }

    const juce::AudioBuffer<double>& detector = detectorInput != nullptr ? *detectorInput : buffer;
    const int channels = std::min({ detector.getNumChannels(), (int) filters.size(), kMaxDetectorChannels });

    double rate = sampleRate;
    int frames = detector.getNumSamples();
    if (detectorInput != nullptr)
        frames = detectorFrames(buffer.getNumSamples(), detector.getNumSamples(), rate);
    // With nothing to read, output keeps the level of the previous block.
    if (channels <= 0 || frames <= 0)
        return;

    // Time constants and filter at the rate the detector signal actually runs at.
    double attack = attackCoeff;
    double release = releaseCoeff;
    double rms = rmsCoeff;
    Coefficients::Ptr hp = coefficients;
    // The relative tolerance keeps rounding in the derived rate from counting as a different rate.
    const bool foreignRate = rate > 0.0 && std::abs(rate - sampleRate) > 1.0e-9 * sampleRate;
    if (foreignRate)
    {
        // Kept in locals so that the members still hold the stage-rate values for blocks without a
        // separate detector.
        attack = coefficientFor(attackSeconds, rate);
        release = coefficientFor(releaseSeconds, rate);
        rms = coefficientFor(kRmsSeconds, rate);
        if (detectorCoefficientsRate != rate || detectorCoefficientsHz != highPassHz)
        {
            writeHighPass(*detectorCoefficients, highPassHz, rate);
            detectorCoefficientsRate = rate;
            detectorCoefficientsHz = highPassHz;
        }
        hp = detectorCoefficients;
    }

    const bool filtering = highPassEnabled && hp != nullptr;
    if (filtering)
        useCoefficients(hp, channels);

    const double* const* in = detector.getArrayOfReadPointers();
    const double invChannels = 1.0 / (double) channels;
    // Runs of equal level skip the logarithm. The starting pair is consistent, because a level
    // that is not above 0 maps to the floor anyway.
    double lastLevel = -1.0;
    double lastTargetDb = kFloorDb;

    for (int j = 0; j < frames; ++j)
    {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            double v = in[c][j];
            // A non-finite sample counts as silence so that neither the filter state nor
            // the mean square is poisoned.
            v = std::isfinite(v) ? std::clamp(v, -kMaxDetectorMagnitude, kMaxDetectorMagnitude) : 0.0;
            if (filtering)
                v = filters[(size_t) c].processSample(v);
            sum += v * v;
        }
        // Averages power over the channels: a steady 0.5 on one of two channels, unfiltered,
        // settles at 0.125, a level of about 0.354 or -9 dB at unit gain.
        meanSquare += (sum * invChannels - meanSquare) * rms;

        const double level = std::sqrt(std::max(meanSquare, 0.0)) * gain;
        double targetDb = lastTargetDb;
        if (level != lastLevel)
        {
            // The cap at 0 dB and the floor below bound the target, an infinite level included.
            if (level > 1.0)
                targetDb = 0.0;
            else if (level > 0.0)
                targetDb = std::max(20.0 * std::log10(level), kFloorDb);
            else
                targetDb = kFloorDb; // silence, or a non-finite gain
            lastLevel = level;
            lastTargetDb = targetDb;
        }

        if (envelopeDb < targetDb)
        {
            envelopeDb += (targetDb - envelopeDb) * attack;
        }
        else
        {
            const double distance = envelopeDb - targetDb;
            // The speed-up is continuous: 1 at the target, 4 at 12 dB above it and 7 from 24 dB
            // on. Limiting the product to 1 stops a very short release from overshooting the
            // target.
            const double factor = distance > 24.0 ? 7.0 : 1.0 + distance / 12.0 * 3.0;
            envelopeDb += (targetDb - envelopeDb) * std::min(factor * release, 1.0);
        }
    }

    // Settings written from outside (a non-finite gain or time) must not stick.
    if (! std::isfinite(meanSquare))
        meanSquare = 0.0;
    if (! std::isfinite(envelopeDb))
        envelopeDb = kFloorDb;

    // An envelope resting on the floor is written as exact 0 instead of the 0.000001 that -120 dB
    // converts to.
    if (output != nullptr)
        output->store(envelopeDb > kFloorDb ? std::pow(10.0, envelopeDb / 20.0) : 0.0, std::memory_order_relaxed);
}
} // namespace dsp_core::audio_pipeline
