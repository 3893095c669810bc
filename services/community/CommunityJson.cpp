/*
 * Guards the framework's JSON parser with a nesting check and reads members into plain values with
 * fixed results for odd numbers. parseObject goes through parse, so both entries share the depth
 * limit.
 */
#include "services/community/CommunityJson.h"

#include "dsp/StateTreeReading.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Service
{
namespace
{
// The deepest nesting of arrays and objects outside string literals.
int nestingDepth(const juce::String& text)
{
    // Walks the text in a loop instead of recursing, so its own stack use does not grow with the
    // nesting. Brackets inside strings do not count: {"a":["[["]} has depth 2.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}
} // namespace

juce::var CommunityJson::parse(const juce::String& text)
{
    // Has to come before the parser runs, which is what the limit protects.
    if (nestingDepth(text) > kMaxDepth)
        return {};
    return juce::JSON::parse(text);
}

juce::var CommunityJson::parseObject(const juce::String& body)
{
    auto parsed = parse(body);
    // Arrays, numbers and strings have no dynamic object and become void.
    return parsed.getDynamicObject() != nullptr ? parsed : juce::var();
}

juce::String CommunityJson::text(const juce::var& object, const juce::Identifier& name)
{
    return dsp_core::state_tree::textOf(object.getProperty(name, {}));
}

int CommunityJson::int32(const juce::var& object, const juce::Identifier& name)
{
    const auto value = object.getProperty(name, {});
    if (value.isInt64())
        return (int) (juce::int64) value;
    // The framework's conversion of a double beyond the range (1e300, NaN) is undefined:
    // such a number saturates, and NaN reads as 0.
    if (value.isDouble())
    {
        const auto number = (double) value;
        if (std::isnan(number))
            return 0;
        // 3e9 gives 2147483647, and -1e300 gives the smallest int.
        return (int) juce::jlimit((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(),
                                  number);
    }
    return (int) value;
}

juce::String CommunityJson::write(const juce::var& object)
{
    return juce::JSON::toString(object);
}
} // namespace Service
