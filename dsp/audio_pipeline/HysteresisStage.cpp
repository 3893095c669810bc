/*
 * Shapes audio either by direct table lookup or through a stateful hysteresis model, and
 * crossfades between the two when the setting changes. process picks up a new table, then compares
 * the requested state, hysteresisEnabled, with the one in effect, hysteresisActive: if they agree
 * it runs one steady path, otherwise it starts a transition. processTransitions carries that
 * transition over as many blocks as it needs and hands any remainder of a block to the steady
 * paths. Makeup ramp, table crossfade and transition position are shared by the channels and move
 * once per sample frame. prepareToPlay has to run first to set the lengths and models for the
 * rate.
 */
#include "dsp/audio_pipeline/HysteresisStage.h"

#include "dsp/AudioEngine.h"
#include "dsp/SeamlessTransferFunction.h"
#include "dsp/Smoothstep.h"

#include <algorithm>

namespace dsp_core::audio_pipeline
{
namespace
{
// The current table as the models' anhysteretic curve: its value through the lookup
// (crossfade included), its slope from the table being read.
struct TableCurve
{
    // Borrowed: a curve is built on the stack for one processing call and must not outlive the
    // engine.
    const AudioEngine& engine;

    double value(double u) const noexcept { return engine.applyTransferFunction(u); }
    double slope(double u) const noexcept { return engine.evaluateLUTDerivative(engine.getReadTable(), u); }
    AudioEngine::ValueAndSlope valueAndSlope(double u) const noexcept
    {
        return engine.applyTransferFunctionWithSlope(u);
    }
};
} // namespace

// The pointer is not owned and may be null, in which case process leaves the buffer as it is.
HysteresisStage::HysteresisStage(SeamlessTransferFunction* tf) : transferFunction(tf) {}

double HysteresisStage::computeMakeupForWidth(double width, bool hysteresisOn) noexcept
{
    // Written as a negation so that a NaN width also yields 1.
    if (! hysteresisOn || ! (width >= 0.0))
        return 1.0;
    if (width > 1.0)
        return kMakeupTable.back();
    const double v = width / 0.1;
    // Capping the index at 9 keeps the upper neighbour inside the 11 entries: width 1 gives v =
    // 10, i = 9 and a fraction of 1, hence the last entry. Width 0.25 gives v = 2.5 and 1.081 +
    // 0.5 × 0.045 = 1.1035.
    const int i = std::min((int) v, 9);
    return kMakeupTable[(size_t) i] + (v - (double) i) * (kMakeupTable[(size_t) i + 1] - kMakeupTable[(size_t) i]);
}

void HysteresisStage::setDriveTarget(double reversibility) noexcept
{
    for (auto& p : processors)
        p.setReversibilityTarget(reversibility);
}

void HysteresisStage::prepareToPlay(double sampleRate, int, int)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;

    if (transferFunction != nullptr)
    {
        // Table crossfades last 5 ms at the rate the waveshaper runs.
        auto& engine = transferFunction->getAudioEngine();
        engine.prepareToPlay(rate);

        // The callbacks capture this raw pointer, so the engine must stay alive as long as the
        // models may call them. They read the table at call time and need no renewal when it
        // changes.
        const AudioEngine* e = &engine;
        for (auto& p : processors)
        {
            p.setAnhysteretic([e](double u) { return e->applyTransferFunction(u); });
            p.setAnhystereticDerivative([e](double u) { return e->evaluateLUTDerivative(e->getReadTable(), u); });
        }
    }

    for (auto& p : processors)
        p.prepare(rate);

    makeup.reset(rate, kSmoothingSeconds); // jumps to the target
    transitionMode = kSteady;
    transitionPosition = 0;
    // 44100 Hz gives 1102 frames. The minimum of 1 keeps the reciprocal taken in
    // processTransitions finite.
    transitionLength = std::max(1, (int) (rate * kTransitionSeconds));
    // Playback starts directly in the requested state, without a warm-up or fade.
    hysteresisActive = hysteresisEnabled;
}

// Abandons a running transition but leaves hysteresisActive alone; the next process call compares
// it with the setting and either goes on steadily or starts a new transition.
void HysteresisStage::reset()
{
    resetModels();
    transitionMode = kSteady;
    transitionPosition = 0;
}

void HysteresisStage::resetModels() noexcept
{
    for (auto& p : processors)
        p.resetState();
}

void HysteresisStage::processSteadyHysteresis(juce::AudioBuffer<double>& buffer, int start, int count)
{
    if (transferFunction == nullptr)
        return;
    const auto& engine = transferFunction->getAudioEngine();
    const TableCurve curve { engine };
    const int channels = std::min(buffer.getNumChannels(), kModelChannels);
    double* const* data = buffer.getArrayOfWritePointers();
    const int end = std::min(buffer.getNumSamples(), start + count);

    if (channels == kModelChannels)
    {
        for (int j = std::max(0, start); j < end; ++j)
        {
            // Taken once per frame, not per channel, so both channels get the same gain and the
            // ramp keeps its length.
            const double gain = makeup.getNextValue();
            double left = data[0][j];
            double right = data[1][j];
            HysteresisProcessor::processPairWith(processors[0], processors[1], left, right, curve);
            data[0][j] = left * gain;
            data[1][j] = right * gain;
            // Advanced only after both channels are shaped, so that they see the same blend of old
            // and new table.
            engine.advanceCrossfade();
        }
        return;
    }

    for (int j = std::max(0, start); j < end; ++j)
    {
        const double gain = makeup.getNextValue();
        for (int c = 0; c < channels; ++c)
            data[c][j] = processors[(size_t) c].processWith(data[c][j], curve) * gain;
        engine.advanceCrossfade();
    }
}

// Relies on process having ruled out a null transferFunction. A start above 0 occurs when a
// transition ends inside a block.
void HysteresisStage::processPlain(juce::AudioBuffer<double>& buffer, int start)
{
    const auto& engine = transferFunction->getAudioEngine();
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    double* const* data = buffer.getArrayOfWritePointers();

    if (start == 0)
    {
        engine.processBlock(data, channels, numSamples);
        return;
    }
    // Covers only the tail of the block, because the samples before start have already been shaped
    // and a second pass would distort them again.
    for (int j = start; j < numSamples; ++j)
    {
        for (int c = 0; c < channels; ++c)
            data[c][j] = engine.applyTransferFunction(data[c][j]);
        engine.advanceCrossfade();
    }
}

void HysteresisStage::process(juce::AudioBuffer<double>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    if (transferFunction == nullptr || numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;
    const auto& engine = transferFunction->getAudioEngine();

    if (transitionMode == kSteady)
    {
        if (hysteresisEnabled && hysteresisActive)
        {
            // Called once before shaping on each path, so a new table is adopted at a block
            // boundary and not between samples.
            engine.checkForNewLUT();
            processSteadyHysteresis(buffer, 0, numSamples);
            return;
        }
        if (! hysteresisEnabled && ! hysteresisActive)
        {
            engine.checkForNewLUT();
            processPlain(buffer, 0);
            return;
        }
        // The setting and the state in effect differ, so a transition starts with this block.
        if (hysteresisEnabled)
        {
            // Clears what the models remember from their last use, which has nothing to do with
            // the present signal.
            resetModels();
            hysteresisActive = true;
            transitionMode = kWarmUp;
        }
        else
        {
            // The models are not reset here: they are still audible and fade out from their
            // current state.
            hysteresisActive = false;
            transitionMode = kFadingOut;
        }
        transitionPosition = 0;
    }

    // A change of the setting during a transition does not interrupt it; it is looked at again
    // when a fade completes.
    engine.checkForNewLUT();
    processTransitions(buffer, 0);
}

void HysteresisStage::processTransitions(juce::AudioBuffer<double>& buffer, int start)
{
    const auto& engine = transferFunction->getAudioEngine();
    const TableCurve curve { engine };
    const int numSamples = buffer.getNumSamples();
    const int channels = std::min(buffer.getNumChannels(), kModelChannels);
    double* const* data = buffer.getArrayOfWritePointers();
    const double invLength = 1.0 / (double) transitionLength;

    int j = start;
    // Each pass handles one phase or the part of it that fits, so a long block can run through
    // several.
    while (j < numSamples)
    {
        if (transitionMode == kSteady)
        {
            // The transition ended inside the block: the rest is steady.
            if (hysteresisActive)
                processSteadyHysteresis(buffer, j, numSamples - j);
            else
                processPlain(buffer, j);
            return;
        }

        // At 44100 Hz with blocks of 512, warm-up takes 512 + 512 + 78 frames, and the third block
        // spends its other 434 on the fade-in.
        const int segment = std::min(numSamples - j, transitionLength - transitionPosition);
        for (int i = 0; i < segment; ++i, ++j)
        {
            const double e = smoothstep((double) (transitionPosition + i) * invLength);
            // Drawn in warm-up too, although unused there: a 10 ms gain ramp pending at the switch
            // is then over before the model becomes audible.
            const double gain = makeup.getNextValue();
            for (int c = 0; c < channels; ++c)
            {
                const double x = data[c][j];
                auto& model = processors[(size_t) c];
                switch (transitionMode)
                {
                    case kWarmUp:
                        // Scaling the input by e eases the model in from its cleared state, while
                        // the listener still hears the plain lookup.
                        model.processWith(e * x, curve); // settles the state; output unused
                        data[c][j] = engine.applyTransferFunction(x);
                        break;
                    case kFadingIn:
                        // The model now gets the unscaled input. The two weights add up to 1, and
                        // makeup applies to the model's share alone.
                        data[c][j] = engine.applyTransferFunction(x) * (1.0 - e)
                                     + model.processWith(x, curve) * gain * e;
                        break;
                    default: // kFadingOut
                        data[c][j] = model.processWith(x, curve) * gain * (1.0 - e)
                                     + engine.applyTransferFunction(x) * e;
                        break;
                }
            }
            engine.advanceCrossfade();
        }
        transitionPosition += segment;

        // The position is kept, so the next block continues the curve where this one stopped.
        if (transitionPosition < transitionLength)
            break; // the block ended inside the segment

        // Cleared before the next phase is chosen, since each phase counts from 0.
        transitionPosition = 0;
        switch (transitionMode)
        {
            // Goes on to the fade-in even if hysteresis was switched off meanwhile; the end of
            // that fade then turns straight to fading out.
            case kWarmUp: transitionMode = kFadingIn; break;
            case kFadingIn:
                hysteresisActive = true;
                transitionMode = hysteresisEnabled ? kSteady : kFadingOut;
                break;
            default: // kFadingOut
                hysteresisActive = false;
                if (hysteresisEnabled)
                {
                    // Switched on again during the fade-out: the model has to settle anew from a
                    // cleared state before it can be heard.
                    resetModels();
                    transitionMode = kWarmUp;
                }
                else
                {
                    // If frames remain, the next pass of the loop gives them to the plain path.
                    transitionMode = kSteady;
                }
                break;
        }
    }
}
} // namespace dsp_core::audio_pipeline
