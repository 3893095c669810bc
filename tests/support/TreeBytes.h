#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace grs_test
{
// A tree in the framework's binary stream form, as preset and state files hold it.
inline juce::MemoryBlock toBytes(const juce::ValueTree& tree)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out(bytes, false);
    tree.writeToStream(out);
    out.flush();
    return bytes;
}

inline juce::ValueTree fromBytes(const juce::MemoryBlock& bytes)
{
    return juce::ValueTree::readFromData(bytes.getData(), bytes.getSize());
}
} // namespace grs_test
