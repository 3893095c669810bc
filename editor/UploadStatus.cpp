/*
 * Turns an upload's outcome into status-line text; in failure() the first match wins, so an
 * expired session yields no text even with status 409.
 */
#include "editor/UploadStatus.h"

namespace upload_status
{
juce::String uploaded(const juce::String& slug)
{
    return "Uploaded: " + slug;
}

std::optional<juce::String> failure(int status, const juce::String& message)
{
    if (message == "session_expired")
        return std::nullopt;
    if (status == 409)
        return kAlreadyShared;
    if (message == "rate_limited")
        return kRateLimited;
    return "Upload failed: " + message;
}
} // namespace upload_status
