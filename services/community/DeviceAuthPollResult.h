#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** The reply to one KorvelCommunityClient::pollDeviceAuth. */
struct DeviceAuthPollResult
{
    enum class Status : juce::uint8
    {
        Pending = 0,
        Approved = 1,
        Expired = 2,
        Denied = 3,
        Error = 4
    };

    Status status = Status::Error;
    /** Set only when approved. */
    juce::String accessToken;
    juce::String refreshToken;
    /** Seconds; set only when approved. */
    int accessExpiresIn = 0;
    /** HTTP status of the reply; 0 when no connection was made. */
    int httpStatus = 0;
    /** Empty unless the transport failed or the reply was not 2xx. */
    juce::String error;
};
} // namespace Service
