#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** One JSON request of the community client, as handed to an HttpTransport. */
struct HttpRequest
{
    enum class Method : juce::uint8
    {
        Get = 0,
        Post = 1
    };

    /** Absolute address: base URL plus path and query, already escaped by the caller. */
    juce::String url;
    Method method = Method::Get;
    /** Access token; empty means no Authorization header. */
    juce::String bearerToken;
    /** JSON text sent with a POST; ignored for a GET. */
    juce::String body;
    /** Connection time-out handed to the stream. */
    int timeoutMs = 10000;
};
} // namespace Service
