#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** What one HttpTransport::perform call returned. A non-empty error is the only sign
    of a transport failure: callers test it before they look at the status. */
struct HttpResponse
{
    static constexpr const char* kNetworkError = "Network error";

    /** The HTTP status code; 0 when no connection was made. */
    int status = 0;
    /** The response body decoded as UTF-8; empty on failure. */
    juce::String body;
    /** Empty unless the transport itself failed; then "Network error". */
    juce::String error;

    bool isTransportFailure() const { return error.isNotEmpty(); }
    bool isSuccess() const { return error.isEmpty() && isSuccessStatus(status); }

    static bool isSuccessStatus(int code) { return code >= 200 && code <= 299; }
    /** The text the client reports for a refused request without an error text of its own. */
    static juce::String statusText(int code) { return "HTTP " + juce::String(code); }

    static HttpResponse networkError() { return { 0, {}, kNetworkError }; }
};
} // namespace Service
