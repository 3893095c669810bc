#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** The kind of a failed community call, carried by every listing, fetch, download and
    upload result. Stored and passed as its value. */
enum class ErrorType : juce::uint8
{
    None = 0,
    /** No connection was made (the transport failed). */
    Network = 1,
    /** HTTP 400-499. */
    ClientError = 2,
    /** HTTP 500 and above. */
    ServerError = 3,
    /** Any other non-2xx status, a malformed reply, or a local failure. */
    Other = 4
};

/** The kind of a refused request by its (non-2xx) status. */
inline ErrorType errorTypeForStatus(int status) noexcept
{
    if (status >= 500)
        return ErrorType::ServerError;
    if (status < 400)
        return ErrorType::Other;
    return ErrorType::ClientError;
}
} // namespace Service
