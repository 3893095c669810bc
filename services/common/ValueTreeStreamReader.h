#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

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

    /** The whole number a value read from outside holds, when it lies in [minimum, maximum]:
        an integer, a double without a fraction, or a text of decimal digits with an optional
        sign (what XML attributes become). Anything else, a number out of range included, is
        empty: a cast of such a value would be undefined. */
    static std::optional<int> readInt(const juce::var& value, int minimum, int maximum);

    /** readInt of a property; `fallback` when the tree lacks the property. */
    static std::optional<int> readIntProperty(const juce::ValueTree& tree, const juce::Identifier& property,
                                              int fallback, int minimum, int maximum);
};
} // namespace Service
