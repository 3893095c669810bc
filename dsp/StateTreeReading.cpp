/*
 * Turns loosely typed tree properties into plain C++ values, with the caller's fallback or an
 * empty result standing in for what cannot be used. The numeric readers look the property up by
 * pointer, which tells a missing property from one that holds a value, and then pass through
 * finiteNumber, the single place where types are sorted out and non-finite results rejected.
 * Nothing is kept between calls and the tree is only read.
 */
#include "dsp/StateTreeReading.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dsp_core::state_tree
{
std::optional<double> finiteNumber(const juce::var& value)
{
    double d;
    if (value.isInt())
        d = static_cast<int>(value);
    else if (value.isInt64())
        d = static_cast<double>(static_cast<juce::int64>(value));
    else if (value.isDouble())
        d = static_cast<double>(value);
    else if (value.isBool())
        d = static_cast<bool>(value) ? 1.0 : 0.0;
    else if (value.isString())
        d = value.toString().getDoubleValue(); // the framework's int parse can overflow; this cannot
    else
        return std::nullopt;
    // One test at the end covers stored doubles and parsed text alike.
    if (! std::isfinite(d))
        return std::nullopt;
    return d;
}

int readInt(const juce::ValueTree& tree, const juce::Identifier& key, int fallback)
{
    const auto* value = tree.getPropertyPointer(key);
    if (value == nullptr)
        return fallback;
    if (value->isInt())
        return static_cast<int>(*value);
    const auto d = finiteNumber(*value);
    if (! d)
        return fallback;
    // Both bounds are exact as doubles, and clamping comes before the cast because casting an
    // out-of-range double to int is undefined: 3e9 becomes 2147483647, -2.7 becomes -2.
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(*d), lo, hi));
}

double readDouble(const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    const auto* value = tree.getPropertyPointer(key);
    if (value == nullptr)
        return fallback;
    return finiteNumber(*value).value_or(fallback);
}

bool readBool(const juce::ValueTree& tree, const juce::Identifier& key, bool fallback)
{
    const auto* value = tree.getPropertyPointer(key);
    if (value == nullptr)
        return fallback;
    // The words must be matched first, since as a number "true" would parse to 0 and read as
    // false. Other text such as "1" goes on to the numeric test.
    if (value->isString())
    {
        const auto text = value->toString().trim();
        if (text.equalsIgnoreCase("true"))
            return true;
        if (text.equalsIgnoreCase("false"))
            return false;
    }
    const auto d = finiteNumber(*value);
    return d ? *d != 0.0 : fallback;
}

juce::String textOf(const juce::var& value)
{
    if (value.isDouble() && ! std::isfinite(static_cast<double>(value)))
        return {};
    return value.toString();
}

juce::String readString(const juce::ValueTree& tree, const juce::Identifier& key)
{
    const auto* value = tree.getPropertyPointer(key);
    return value != nullptr && value->isString() ? value->toString() : juce::String();
}

// The pointer refers to the block inside the tree's property, so use it before that property
// changes.
const juce::MemoryBlock* readBinary(const juce::ValueTree& tree, const juce::Identifier& key)
{
    const auto* value = tree.getPropertyPointer(key);
    return value != nullptr ? value->getBinaryData() : nullptr;
}
} // namespace dsp_core::state_tree
