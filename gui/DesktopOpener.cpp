/*
 * Checks web addresses, extends them with query parameters and hands them to the desktop's opener.
 * openWebPage runs the address check itself before it looks for the program, so callers need not
 * check first. The program is looked up here and started through DesktopActions by its full path.
 */
#include "gui/DesktopOpener.h"

#include "gui/DesktopActions.h"
#include "services/community/KorvelCommunityClient.h"

#include <cstdlib>

namespace Gui::desktop_opener
{
namespace
{
juce::File findOnSearchPath(const juce::String& program)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    for (const auto& folder : juce::StringArray::fromTokens(juce::String::fromUTF8(path), ":", {}))
    {
        // Empty and relative entries are skipped, so the result never depends on the current
        // directory.
        if (! juce::File::isAbsolutePath(folder))
            continue;
        const auto candidate = juce::File(folder).getChildFile(program);
        if (candidate.existsAsFile() && candidate.hasReadAccess())
            return candidate;
    }
    return {};
}
} // namespace

bool isOpenableWebAddress(const juce::String& address)
{
    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c <= 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == '"' || c == '\'' || c == '\\' || c == '$'
            || c == '`' || juce::CharacterFunctions::isWhitespace(c))
            return false;
    }
    if (address.startsWithIgnoreCase("https://"))
        return address.length() > 8;
    return address.startsWithIgnoreCase("http://") && Service::KorvelCommunityClient::isAcceptableBaseUrl(address);
}

juce::String withQueryParameter(const juce::String& address, const juce::String& name, const juce::String& value)
{
    const auto hash = address.indexOfChar('#');
    auto base = hash >= 0 ? address.substring(0, hash) : address;
    const auto fragment = hash >= 0 ? address.substring(hash) : juce::String();

    // An address already ending in "?" or "&" needs no further separator.
    if (! base.containsChar('?'))
        base << '?';
    else if (! base.endsWithChar('?') && ! base.endsWithChar('&'))
        base << '&';
    return base + Service::KorvelCommunityClient::escapeUrlValue(name) + "="
           + Service::KorvelCommunityClient::escapeUrlValue(value) + fragment;
}

bool openWebPage(const juce::String& address)
{
    if (! isOpenableWebAddress(address))
        return false;
    const auto opener = findOnSearchPath("xdg-open");
    if (opener == juce::File())
        return false;

    return DesktopActions::spawnDetached({ opener.getFullPathName(), address });
}
} // namespace Gui::desktop_opener
