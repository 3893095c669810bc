#include "editor/InputLevelMeter.h"

#include "dsp/audio_pipeline/InputCaptureFifo.h"

#include <algorithm>
#include <cmath>

void InputLevelMeter::advance(double input) noexcept
{
    if (input >= meterPeak)
    {
        meterPeak = input;
        meterLevel = input;
        meterHoldTicks = kHoldTicks;
    }
    else if (meterHoldTicks > 0)
    {
        --meterHoldTicks;
        meterLevel = meterPeak;
    }
    else
    {
        // The fall goes on whatever the new level is, until the level is at or below it.
        meterLevel = meterLevel - kDecayPerTick * meterLevel;
        meterPeak = meterLevel;
    }
}

double InputLevelMeter::drainPeak(dsp_core::audio_pipeline::InputCaptureFifo& capture) noexcept
{
    const int channels = std::clamp(capture.getNumChannels(), 0, (int) scratch.size());
    double* dest[2] = { scratch[0].data(), scratch[1].data() };
    double peak = 0.0;
    // What waits now; samples the writer adds meanwhile are left for the next tick.
    for (int remaining = capture.getNumReady(); remaining > 0;)
    {
        const int got = capture.read(dest, (int) scratch.size(), std::min(remaining, kChunk));
        if (got <= 0)
            break;
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < got; ++i)
                peak = std::max(peak, std::abs(scratch[(size_t) ch][(size_t) i]));
        remaining -= got;
    }
    return peak;
}
