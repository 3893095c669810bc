#pragma once

#include "services/community/HttpRequest.h"
#include "services/community/HttpResponse.h"
#include "services/community/HttpStream.h"

#include <memory>

namespace Service
{
/** Performs one blocking HTTP request. The community client owns exactly one and calls
    it only from its worker thread, so a transport never sees two requests at once. */
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;

    /** Blocks the calling thread for the whole request. Never throws: every failure
        comes back inside the response. */
    virtual HttpResponse perform(const HttpRequest& request) = 0;

    /** Called from another thread when the owner shuts down: ends the request in
        progress as soon as possible and makes every later one fail at once with
        "Network error". */
    virtual void abort() {}

    /** Opens, unconnected, the stream of a transfer that needs its own connection (a
        multipart body, the response headers, an uncapped body); the caller sets its
        headers, time-out and redirects. `cancellation` aborts it, as the owner's abort
        does not. Worker thread only, like perform. */
    virtual std::unique_ptr<HttpStream> openStream(const juce::URL& url, bool usePost, HttpCancellation& cancellation)
    {
        return std::make_unique<WebHttpStream>(url, usePost, cancellation);
    }
};
} // namespace Service
