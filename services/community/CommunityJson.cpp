#include "services/community/CommunityJson.h"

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
    return (int) value;
}

juce::String CommunityJson::write(const juce::var& object)
{
    return juce::JSON::toString(object);
}
} // namespace Service
