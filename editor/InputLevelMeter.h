#pragma once

#include <array>

namespace dsp_core::audio_pipeline
{
class InputCaptureFifo;
}

// The editor's input level meter: the peak of what reached the waveshaper since the last
// tick, held for five ticks, then falling by 15.36 % of itself per tick. Advanced by the
// editor's 16 ms tick on the message thread; it allocates nothing and takes no lock, so
// the audio side that fills the capture never waits for it.
class InputLevelMeter
{
public:
    static constexpr int kHoldTicks = 5;
    static constexpr double kDecayPerTick = 0.1536;
    // The visualiser shows levels up to this.
    static constexpr double kDisplayLimit = 1.5;

    // One tick with the given new level (the peak of the samples read for it).
    void advance(double input) noexcept;

    // Reads every sample waiting in the capture and hands them back to the writer; the
    // largest absolute value over all channels, 0 when none waited.
    double drainPeak(dsp_core::audio_pipeline::InputCaptureFifo& capture) noexcept;

    // The level as the curve display shows it: clamped to 0..kDisplayLimit.
    double shownLevel() const noexcept
    {
        return meterLevel < 0.0 ? 0.0 : (meterLevel > kDisplayLimit ? kDisplayLimit : meterLevel);
    }

    double meterLevel = 0.0;
    double meterPeak = 0.0;
    int meterHoldTicks = 0;

private:
    static constexpr int kChunk = 1024;
    std::array<std::array<double, kChunk>, 2> scratch {};
};
