/*
 * Wraps one web input stream so that another thread can abort it through the shared
 * HttpCancellation. Options are set first, then connect blocks for the headers, and after that the
 * status, headers and body can be read. The blocking calls check the cancellation again before
 * they report success.
 */
#include "services/community/HttpStream.h"

#include <algorithm>

namespace Service
{
// The members' declaration order matters: the registration is built after the stream and destroyed
// before it, so cancel() never reaches a dead stream.
WebHttpStream::WebHttpStream(const juce::URL& url, bool usePost, HttpCancellation& cancellationToUse)
    : cancellation(cancellationToUse), stream(url, usePost), registration(cancellation, stream)
{
}

WebHttpStream::~WebHttpStream() = default;

WebHttpStream& WebHttpStream::withExtraHeaders(const juce::String& headers)
{
    if (headers.isNotEmpty())
        stream.withExtraHeaders(headers);
    return *this;
}

WebHttpStream& WebHttpStream::withConnectionTimeout(int timeoutMs)
{
    stream.withConnectionTimeout(timeoutMs);
    return *this;
}

WebHttpStream& WebHttpStream::withNumRedirectsToFollow(int redirects)
{
    stream.withNumRedirectsToFollow(redirects);
    return *this;
}

bool WebHttpStream::connect()
{
    if (cancellation.isCancelled())
        return false;
    const auto connected = stream.connect(nullptr);
    return connected && ! stream.isError() && ! cancellation.isCancelled();
}

int WebHttpStream::getStatusCode()
{
    return stream.getStatusCode();
}

juce::StringPairArray WebHttpStream::getResponseHeaders()
{
    return stream.getResponseHeaders();
}

bool WebHttpStream::readBody(juce::MemoryBlock& destination, std::optional<std::size_t> maxBytes)
{
    constexpr std::size_t kChunkBytes = 65536;
    juce::MemoryOutputStream out(destination, false);
    std::size_t total = 0;
    juce::HeapBlock<char> chunk(kChunkBytes);

    while (! cancellation.isCancelled())
    {
        auto wanted = kChunkBytes;
        if (maxBytes.has_value())
        {
            if (total >= *maxBytes)
                break;
            // A limit of 100000 is read as 65536 and then at most 34464, never past the limit.
            wanted = std::min(wanted, *maxBytes - total);
        }

        const auto got = stream.read(chunk.get(), (int) wanted);
        if (got <= 0)
            break;
        out.write(chunk.get(), (std::size_t) got);
        total += (std::size_t) got;
    }

    // Trims the destination to the bytes written, since the output stream allocates ahead.
    out.flush();
    return ! cancellation.isCancelled();
}
} // namespace Service
