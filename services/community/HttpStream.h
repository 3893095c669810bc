#pragma once

#include <juce_core/juce_core.h>

#include "services/community/HttpCancellation.h"

#include <cstddef>
#include <optional>

namespace Service
{
/** One web input stream of the community client that an HttpCancellation can abort
    from another thread. The JSON transport and the requests that need their own
    connection (multipart bodies, response headers, uncapped bodies) all open their
    connections through it. TLS peer verification stays at the HTTP backend's default,
    which is on. */
class HttpStream
{
public:
    /** A POST exactly when usePost is true; the URL carries any POST data or files. */
    HttpStream(const juce::URL& url, bool usePost, HttpCancellation& cancellation);
    ~HttpStream();

    HttpStream(const HttpStream&) = delete;
    HttpStream& operator=(const HttpStream&) = delete;

    HttpStream& withExtraHeaders(const juce::String& headers);
    HttpStream& withConnectionTimeout(int timeoutMs);
    HttpStream& withNumRedirectsToFollow(int redirects);

    /** Blocks until the response headers arrived. False when no connection was made
        or the stream was cancelled. */
    bool connect();

    /** Valid after a successful connect. */
    int getStatusCode();
    juce::StringPairArray getResponseHeaders();

    /** Reads the body, at most maxBytes of it when given (the rest is left unread).
        False when the stream was cancelled meanwhile. */
    bool readBody(juce::MemoryBlock& destination, std::optional<std::size_t> maxBytes);

    bool wasCancelled() const { return cancellation.isCancelled(); }

private:
    HttpCancellation& cancellation;
    juce::WebInputStream stream;
    HttpCancellation::Registration registration;
};
} // namespace Service
