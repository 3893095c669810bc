#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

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

// The trees written one after the other, as the host state holds them (trusted bytes: the
// framework's reader will do).
inline std::vector<juce::ValueTree> treesFromBytes(const juce::MemoryBlock& bytes)
{
    std::vector<juce::ValueTree> trees;
    juce::MemoryInputStream in(bytes, false);
    while (! in.isExhausted())
    {
        auto tree = juce::ValueTree::readFromStream(in);
        if (! tree.isValid())
            break;
        trees.push_back(tree);
    }
    return trees;
}
} // namespace grs_test
