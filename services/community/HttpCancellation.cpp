#include "services/community/HttpCancellation.h"

#include <algorithm>

namespace Service
{
void HttpCancellation::cancel()
{
    const std::lock_guard<std::mutex> lock(mutex);
    cancelled = true;
    // Held under the lock so that no stream is destroyed while it is being cancelled.
    for (auto* stream : openStreams)
        stream->cancel();
}

HttpCancellation::Registration::Registration(HttpCancellation& ownerToUse, juce::WebInputStream& streamToWatch)
    : owner(ownerToUse), stream(streamToWatch)
{
    const std::lock_guard<std::mutex> lock(owner.mutex);
    owner.openStreams.push_back(&stream);
    if (owner.cancelled)
        stream.cancel();
}

HttpCancellation::Registration::~Registration()
{
    const std::lock_guard<std::mutex> lock(owner.mutex);
    auto& streams = owner.openStreams;
    streams.erase(std::remove(streams.begin(), streams.end(), &stream), streams.end());
}
} // namespace Service
