#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// Reading properties of trees that come from outside (host projects, preset files,
// downloads): a property may hold any var type (text, a 64-bit integer, a double beyond the
// int range, NaN, a block), and none of them may overflow a conversion or leak a
// non-finite value into the model.
namespace dsp_core::state_tree
{
// The finite number a var holds: ints, 64-bit ints, doubles, bools (0/1) and text that
// reads as a number. Nothing for other types, NaN and infinities.
std::optional<double> finiteNumber(const juce::var& value);

// The property as an int: a finite number truncated and held within the int range; the
// fallback when it is missing or holds no finite number.
int readInt(const juce::ValueTree& tree, const juce::Identifier& key, int fallback);

// The property as a finite double, or the fallback.
double readDouble(const juce::ValueTree& tree, const juce::Identifier& key, double fallback);

// The property as a bool: "true"/"false" text, or a finite number other than 0; the
// fallback when missing or unreadable.
bool readBool(const juce::ValueTree& tree, const juce::Identifier& key, bool fallback);

// A value as text, as the framework converts it (numbers in their shortest form), except a
// NaN or infinite double, whose conversion is undefined in the framework: empty. For text
// fields of outside data (file metadata, replies) that a writer may have filled otherwise.
juce::String textOf(const juce::var& value);

// The property when it holds text; empty otherwise.
juce::String readString(const juce::ValueTree& tree, const juce::Identifier& key);

// The property's block when it holds one; null otherwise.
const juce::MemoryBlock* readBinary(const juce::ValueTree& tree, const juce::Identifier& key);
} // namespace dsp_core::state_tree
