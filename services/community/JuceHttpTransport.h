#pragma once

#include "services/community/HttpCancellation.h"
#include "services/community/HttpTransport.h"

namespace Service
{
/** The production transport: the framework's URL and web input stream (libcurl). */
class JuceHttpTransport final : public HttpTransport
{
public:
    /** The largest response body kept; a longer one is cut at this length. */
    static constexpr std::size_t kMaxBodyBytes = 2097152;

    JuceHttpTransport() = default;
    ~JuceHttpTransport() override = default;

    HttpResponse perform(const HttpRequest& request) override;
    void abort() override;

    /** The extra header lines sent with a request, joined by "\r\n". */
    static juce::String extraHeadersFor(const HttpRequest& request);

private:
    HttpCancellation cancellation;
};
} // namespace Service
