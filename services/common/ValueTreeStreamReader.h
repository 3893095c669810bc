#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Service
{
/** Reads the framework's binary value-tree format (what juce::ValueTree::writeToStream
    writes) from bytes that come from outside: downloads, dropped files, custom folders.

    It reads what juce::ValueTree::readFromStream reads, with the same result for every
    stream the framework writes, but it never takes a count or a size from the bytes on
    trust: no allocation is larger than the bytes that remain, loops stop when the bytes
    run out, and nesting deeper than kMaxDepth (trees and arrays together) makes the
    whole stream unreadable instead of exhausting the stack. */
struct ValueTreeStreamReader
{
    static constexpr int kMaxDepth = 64;

    /** The tree, or an invalid tree when the bytes hold none. */
    static juce::ValueTree readFromData(const void* data, size_t numBytes);

    /** Reads one tree from the stream's position and leaves the stream after it, so that
        trees written one after the other can be read in turn. */
    static juce::ValueTree readFromStream(juce::MemoryInputStream& input);
};
} // namespace Service
