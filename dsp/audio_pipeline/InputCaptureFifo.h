#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace dsp_core::audio_pipeline
{
// The input capture ring: one writer (the audio input writer stage on the audio thread, or
// the thread preparing the processor while processing is stopped) and one reader (the
// editor on the message thread), each on its own side at any time. The storage is
// allocated once, at construction (the editor builds the ring when it opens and lends it
// to the audio side), so nothing the reader looks at is ever reallocated;
// the positions are atomics, the writer publishes its position after the samples are
// written (release) and the reader its own after it has copied them.
//
// Emptying the ring is a writer-side operation the reader may overlap: the writer leaves
// a marker (its position, with a generation) that the reader jumps to at its next read.
// Until then the writer keeps away from the samples the reader may still be copying.
class InputCaptureFifo
{
public:
    static constexpr int kDefaultCapacity = 48000;
    // The capture is taken inside the main-bus chain, which has at most two channels; any
    // further channel reads silence.
    static constexpr int kStoredChannels = 2;

    // `capacity` positions per channel; at most capacity - 1 samples wait at once.
    // Allocates.
    explicit InputCaptureFifo(int capacity = kDefaultCapacity);

    InputCaptureFifo(const InputCaptureFifo&) = delete;
    InputCaptureFifo& operator=(const InputCaptureFifo&) = delete;

    //==============================================================================
    // Writer side.

    // The channel count the reader sees; empties the ring. Never allocates.
    void prepare(int channelCount) noexcept;
    // Empties the ring: the reader skips every sample written before.
    void reset() noexcept;
    // Stores up to numSamples samples of the first channels (missing ones as silence),
    // limited to the free space; returns the count stored. Samples that do not fit are
    // dropped.
    int write(const double* const* source, int numSourceChannels, int numSamples) noexcept;
    // Positions free for the writer (capacity - 1 - waiting samples).
    int getFreeSpace() const noexcept;

    //==============================================================================
    // Reader side.

    // Moves up to maxSamples waiting samples of the first numDestChannels channels into
    // dest (channels beyond the capture's get silence); returns the count read.
    int read(double* const* dest, int numDestChannels, int maxSamples) noexcept;
    // Samples waiting for the reader.
    int getNumReady() const noexcept;

    //==============================================================================
    int getCapacity() const noexcept { return capacity; }
    int getNumChannels() const noexcept { return numChannels.load(std::memory_order_acquire); }

private:
    // A position with the generation of the last reset it knows of.
    static std::uint64_t pack(std::uint32_t generation, int position) noexcept
    {
        return ((std::uint64_t) generation << 32) | (std::uint32_t) position;
    }
    static std::uint32_t generationOf(std::uint64_t v) noexcept { return (std::uint32_t)(v >> 32); }
    static int positionOf(std::uint64_t v) noexcept { return (int) (std::uint32_t) v; }

    int waiting(int readPosition, int writePosition) const noexcept;
    // The reader's position after the newest reset it can see.
    std::uint64_t currentReadState() const noexcept;
    double* channel(int ch) noexcept { return storage.data() + (size_t) ch * (size_t) capacity; }

    const int capacity;
    std::vector<double> storage; // kStoredChannels runs of `capacity` samples
    std::atomic<int> numChannels { 0 };
    std::atomic<int> writePosition { 0 };         // written by the writer only
    std::atomic<std::uint64_t> resetMarker { 0 }; // written by the writer only
    std::atomic<std::uint64_t> readState { 0 };   // written by the reader only
};
} // namespace dsp_core::audio_pipeline
