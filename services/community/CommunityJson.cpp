#include "services/community/CommunityJson.h"

#include <cmath>
#include <limits>

namespace Service
{
juce::var CommunityJson::parseObject(const juce::String& body)
{
    auto parsed = juce::JSON::parse(body);
    return parsed.getDynamicObject() != nullptr ? parsed : juce::var();
}

juce::String CommunityJson::text(const juce::var& object, const juce::Identifier& name)
{
    return object.getProperty(name, {}).toString();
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
