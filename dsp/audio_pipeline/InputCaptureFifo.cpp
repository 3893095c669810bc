#include "dsp/audio_pipeline/InputCaptureFifo.h"

#include <algorithm>

namespace dsp_core::audio_pipeline
{
InputCaptureFifo::InputCaptureFifo(int capacityToUse)
    : capacity(std::max(2, capacityToUse)), storage((size_t) kStoredChannels * (size_t) capacity, 0.0)
{
}

int InputCaptureFifo::waiting(int readPos, int writePos) const noexcept
{
    return (writePos - readPos + capacity) % capacity;
}

void InputCaptureFifo::prepare(int channelCount) noexcept
{
    numChannels.store(std::max(0, channelCount), std::memory_order_release);
    reset();
}

void InputCaptureFifo::reset() noexcept
{
    const auto marker = resetMarker.load(std::memory_order_relaxed);
    const int position = writePosition.load(std::memory_order_relaxed);
    resetMarker.store(pack(generationOf(marker) + 1, position), std::memory_order_release);
}

int InputCaptureFifo::getFreeSpace() const noexcept
{
    // The reader's own position, even when a reset has not reached it yet: the samples
    // from there on may be in its hands.
    const int readPos = positionOf(readState.load(std::memory_order_acquire));
    return capacity - 1 - waiting(readPos, writePosition.load(std::memory_order_relaxed));
}

int InputCaptureFifo::write(const double* const* source, int numSourceChannels, int numSamples) noexcept
{
    const int n = std::min(numSamples, getFreeSpace());
    if (n <= 0)
        return 0;

    const int start = writePosition.load(std::memory_order_relaxed);
    const int first = std::min(n, capacity - start);
    const int stored = std::min(getNumChannels(), kStoredChannels);
    for (int ch = 0; ch < stored; ++ch)
    {
        double* ring = channel(ch);
        if (ch < numSourceChannels && source[ch] != nullptr)
        {
            std::copy(source[ch], source[ch] + first, ring + start);
            std::copy(source[ch] + first, source[ch] + n, ring);
        }
        else
        {
            std::fill(ring + start, ring + start + first, 0.0);
            std::fill(ring, ring + (n - first), 0.0);
        }
    }

    // Publishes the new position after the samples are in place.
    writePosition.store((start + n) % capacity, std::memory_order_release);
    return n;
}

std::uint64_t InputCaptureFifo::currentReadState() const noexcept
{
    const auto marker = resetMarker.load(std::memory_order_acquire);
    const auto state = readState.load(std::memory_order_relaxed);
    return generationOf(state) == generationOf(marker) ? state : marker;
}

int InputCaptureFifo::getNumReady() const noexcept
{
    const int readPos = positionOf(currentReadState());
    return waiting(readPos, writePosition.load(std::memory_order_acquire));
}

int InputCaptureFifo::read(double* const* dest, int numDestChannels, int maxSamples) noexcept
{
    if (maxSamples <= 0)
        return 0;

    // The marker before the write position: a reset in between only makes this read take
    // the samples from before it that it had already found.
    const auto state = currentReadState();
    const int start = positionOf(state);
    const int n = std::min(maxSamples, waiting(start, writePosition.load(std::memory_order_acquire)));
    if (n <= 0)
    {
        readState.store(state, std::memory_order_release);
        return 0;
    }

    const int first = std::min(n, capacity - start);
    const int stored = std::min(getNumChannels(), kStoredChannels);
    for (int ch = 0; ch < numDestChannels; ++ch)
    {
        if (ch >= stored)
        {
            std::fill(dest[ch], dest[ch] + n, 0.0);
            continue;
        }
        const double* ring = channel(ch);
        std::copy(ring + start, ring + start + first, dest[ch]);
        std::copy(ring, ring + (n - first), dest[ch] + first);
    }

    // Hands the copied positions back to the writer. A reset during the copy counts as
    // seen when this read went past its marker; otherwise the next read jumps to it.
    auto generation = generationOf(state);
    const auto marker = resetMarker.load(std::memory_order_acquire);
    if (generationOf(marker) != generation && waiting(start, positionOf(marker)) <= n)
        generation = generationOf(marker);
    readState.store(pack(generation, (start + n) % capacity), std::memory_order_release);
    return n;
}
} // namespace dsp_core::audio_pipeline
