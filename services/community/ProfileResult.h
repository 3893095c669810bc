#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** The reply to the profile request: the account's public handle. */
struct ProfileResult
{
    juce::String handle;
    /** The HTTP status; 0 when no request was made or no connection. */
    int status = 0;
    /** Empty on success. */
    juce::String error;
};
} // namespace Service
