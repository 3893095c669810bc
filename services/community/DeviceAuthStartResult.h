#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** The reply to KorvelCommunityClient::startDeviceAuth. */
struct DeviceAuthStartResult
{
    /** Secret code of this sign-in attempt, sent back with every poll. */
    juce::String deviceCode;
    /** The code the user types or confirms in the browser. */
    juce::String userCode;
    /** The page where the user approves the code. */
    juce::String verificationUrl;
    /** Life time of the code in seconds; 0 when not given. */
    int expiresIn = 0;
    /** Poll interval in seconds; never below 2 after a successful reply. */
    int intervalSeconds = 5;
    /** HTTP status of the reply; 0 when no connection was made. */
    int status = 0;
    /** Empty on success. */
    juce::String error;
};
} // namespace Service
