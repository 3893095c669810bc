#pragma once

#include <juce_core/juce_core.h>

// Opens web pages in the desktop's default browser. The framework's own launchers go
// through a shell on Linux; this starts "xdg-open" directly with the address as its one
// argument, and only for an address that no program could read as more than an address.
// Message thread.
namespace Gui::desktop_opener
{
// An absolute https address (plain http only to a loopback host) with no quote, blank,
// backslash, "$", backtick or control character in it.
bool isOpenableWebAddress(const juce::String& address);

// The address with `name`=`value` added as one more query parameter (before any fragment),
// the value escaped for a URL.
juce::String withQueryParameter(const juce::String& address, const juce::String& name, const juce::String& value);

// Starts "xdg-open" with the address. False, and nothing started, when the address is not
// openable or no "xdg-open" is found on the search path.
bool openWebPage(const juce::String& address);
} // namespace Gui::desktop_opener
