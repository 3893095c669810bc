#pragma once

// A stand-in for the stream a community transfer reads: it answers with a scripted reply
// at once, without a connection, and notes how the client set it up.
#include "services/community/HttpStream.h"

#include <algorithm>
#include <functional>

namespace grs_test
{
/** What a scripted stream answers. */
struct ScriptedReply
{
    int status = 200;
    juce::StringPairArray headers;
    juce::MemoryBlock body;
};

/** How the client set up a stream before it connected. */
struct StreamSetup
{
    juce::String extraHeaders;
    int timeoutMs = -1;
    int redirects = -1;
};

class ScriptedHttpStream final : public Service::HttpStream
{
public:
    /** `onConnect`, when given, runs first in connect (on the client's worker) with the
        setup so far; its false refuses the connection. */
    ScriptedHttpStream(ScriptedReply replyToGive, Service::HttpCancellation& cancellationToUse,
                       std::function<bool(const StreamSetup&)> onConnectToUse = {})
        : reply(std::move(replyToGive)), cancellation(cancellationToUse), onConnect(std::move(onConnectToUse))
    {
    }

    ScriptedHttpStream& withExtraHeaders(const juce::String& headers) override
    {
        setup.extraHeaders = headers;
        return *this;
    }
    ScriptedHttpStream& withConnectionTimeout(int timeoutMs) override
    {
        setup.timeoutMs = timeoutMs;
        return *this;
    }
    ScriptedHttpStream& withNumRedirectsToFollow(int redirects) override
    {
        setup.redirects = redirects;
        return *this;
    }

    bool connect() override
    {
        if (onConnect && ! onConnect(setup))
            return false;
        return ! cancellation.isCancelled();
    }
    int getStatusCode() override { return reply.status; }
    juce::StringPairArray getResponseHeaders() override { return reply.headers; }

    /** Hands the body out in the pieces asked for. */
    bool readBody(juce::MemoryBlock& destination, std::optional<std::size_t> maxBytes) override
    {
        const auto left = reply.body.getSize() - position;
        const auto piece = maxBytes.has_value() ? std::min(left, *maxBytes) : left;
        destination.replaceAll(static_cast<const char*>(reply.body.getData()) + position, piece);
        position += piece;
        return ! cancellation.isCancelled();
    }

    bool wasCancelled() const override { return cancellation.isCancelled(); }

private:
    const ScriptedReply reply;
    Service::HttpCancellation& cancellation;
    const std::function<bool(const StreamSetup&)> onConnect;
    StreamSetup setup;
    std::size_t position = 0;
};
} // namespace grs_test
