#pragma once

#include <juce_core/juce_core.h>

#include "services/community/HttpCancellation.h"

#include <cstddef>
#include <optional>

namespace Service
{
/** One response stream of the community client that an HttpCancellation can abort from
    another thread: the connection a transfer reads (multipart bodies, response headers,
    uncapped bodies). The transport opens it (HttpTransport::openStream), so a stand-in
    transport can answer transfers as well as JSON requests. */
class HttpStream
{
public:
    HttpStream() = default;
    virtual ~HttpStream() = default;

    HttpStream(const HttpStream&) = delete;
    HttpStream& operator=(const HttpStream&) = delete;

    /** Take effect when given before connect. An empty header text adds nothing. */
    virtual HttpStream& withExtraHeaders(const juce::String& headers) = 0;
    virtual HttpStream& withConnectionTimeout(int timeoutMs) = 0;
    virtual HttpStream& withNumRedirectsToFollow(int redirects) = 0;

    /** Blocks until the response headers arrived. False when no connection was made
        or the stream was cancelled. */
    virtual bool connect() = 0;

    /** Valid after a successful connect. */
    virtual int getStatusCode() = 0;
    virtual juce::StringPairArray getResponseHeaders() = 0;

    /** Reads the body into destination (replacing what it held), at most maxBytes of it
        when given (the rest is left unread for a later call). False when the stream was
        cancelled meanwhile. */
    virtual bool readBody(juce::MemoryBlock& destination, std::optional<std::size_t> maxBytes) = 0;

    virtual bool wasCancelled() const = 0;
};

/** The framework's web input stream (libcurl). The JSON transport and the default
    HttpTransport::openStream use it. TLS peer verification stays at the HTTP backend's
    default, which is on. */
class WebHttpStream final : public HttpStream
{
public:
    /** A POST exactly when usePost is true; the URL carries any POST data or files. */
    WebHttpStream(const juce::URL& url, bool usePost, HttpCancellation& cancellation);
    ~WebHttpStream() override;

    WebHttpStream& withExtraHeaders(const juce::String& headers) override;
    WebHttpStream& withConnectionTimeout(int timeoutMs) override;
    WebHttpStream& withNumRedirectsToFollow(int redirects) override;

    bool connect() override;
    int getStatusCode() override;
    juce::StringPairArray getResponseHeaders() override;
    bool readBody(juce::MemoryBlock& destination, std::optional<std::size_t> maxBytes) override;
    bool wasCancelled() const override { return cancellation.isCancelled(); }

private:
    HttpCancellation& cancellation;
    juce::WebInputStream stream;
    HttpCancellation::Registration registration;
};
} // namespace Service
