#include "services/community/JuceHttpTransport.h"

#include "services/common/Utf8Text.h"
#include "services/community/HttpStream.h"

namespace Service
{
juce::String JuceHttpTransport::extraHeadersFor(const HttpRequest& request)
{
    const auto authorization = request.bearerToken.isNotEmpty() ? "Authorization: Bearer " + request.bearerToken
                                                                : juce::String();

    if (request.method != HttpRequest::Method::Post)
        return authorization;

    juce::String headers = "Content-Type: application/json";
    if (authorization.isNotEmpty())
        headers << "\r\n" << authorization;
    return headers;
}

HttpResponse JuceHttpTransport::perform(const HttpRequest& request)
{
    const auto isPost = request.method == HttpRequest::Method::Post;

    // The address is already escaped: parsing it would decode and re-escape the query.
    auto url = juce::URL::createWithoutParsing(request.url);
    if (isPost)
    {
        juce::MemoryBlock postData(request.body.toRawUTF8(), request.body.getNumBytesAsUTF8());
        url = url.withPOSTData(postData);
    }

    WebHttpStream stream(url, isPost, cancellation);
    // Redirects are not followed: a redirect could carry a bearer token or a refresh
    // token in a re-sent body to an address that was never checked.
    stream.withExtraHeaders(extraHeadersFor(request))
        .withConnectionTimeout(request.timeoutMs)
        .withNumRedirectsToFollow(0);

    if (! stream.connect())
        return HttpResponse::networkError();

    HttpResponse response;
    response.status = stream.getStatusCode();

    juce::MemoryBlock body;
    if (! stream.readBody(body, kMaxBodyBytes))
        return HttpResponse::networkError();

    response.body = Utf8Text::fromBytes(body.getData(), body.getSize());
    return response;
}

void JuceHttpTransport::abort()
{
    cancellation.cancel();
}
} // namespace Service
