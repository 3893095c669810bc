#include "services/community/ClientName.h"

#include <unistd.h>

#include <array>

namespace Service
{
juce::String buildClientName(const juce::String& productName, const juce::String& hostName, int maxLength)
{
    auto name = productName;
    if (hostName.isNotEmpty())
        name << juce::String(juce::CharPointer_UTF8(" \xc2\xb7 ")) << hostName;
    if (name.length() > maxLength)
        name = name.substring(0, juce::jmax(0, maxLength));
    return name;
}

juce::String readHostName()
{
    // The last byte stays 0: a name that fills the buffer is cut, never left unterminated.
    std::array<char, 256> buffer {};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0)
        return {};
    return juce::String::fromUTF8(buffer.data());
}
} // namespace Service
