#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** The device name sent with a sign-in code request, as the account page lists it: the
    product name, then " · " and the machine's host name when there is one, cut to at most
    maxLength characters. */
juce::String buildClientName(const juce::String& productName, const juce::String& hostName, int maxLength);

/** The machine's host name; empty when the system does not give one. */
juce::String readHostName();
} // namespace Service
