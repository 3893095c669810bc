#pragma once

#include <gtest/gtest.h>

#include "services/community/JuceHttpTransport.h"
#include "support/FakeServiceFixture.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace catalog_test
{
using grs_test::ScopedBaseUrl;

/** One catalog row as the service writes it. */
inline juce::var presetJson(const juce::String& slug, const juce::String& type = "preset",
                            const juce::String& updatedAt = "2024-05-01T10:00:00Z",
                            const juce::String& status = "active", const juce::String& title = {})
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("slug", slug);
    object->setProperty("title", title.isNotEmpty() ? title : "Title " + slug);
    object->setProperty("description", "About " + slug);
    object->setProperty("author", "Ann");
    object->setProperty("type", type);
    object->setProperty("tags", juce::Array<juce::var> { "Warm", "Tube" });
    object->setProperty("fileSize", 1234);
    object->setProperty("downloadCount", 7);
    object->setProperty("createdAt", "2024-05-01T12:00:00Z");
    object->setProperty("updatedAt", updatedAt);
    object->setProperty("status", status);
    return juce::var(object.release());
}

/** A 2xx listing reply holding the rows. */
inline juce::var listingReply(const juce::Array<juce::var>& rows, int times = 1)
{
    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty("presets", rows);
    auto reply = std::make_unique<juce::DynamicObject>();
    reply->setProperty("json", juce::var(body.release()));
    reply->setProperty("times", times);
    return juce::var(reply.release());
}

/** A reply of `count` generated rows with the slugs prefix + first, prefix + first + 1, ... */
inline juce::String generatedPage(int count, int first, const juce::String& prefix = "p",
                                  const juce::String& updatedAt = "2024-05-01T10:00:00Z")
{
    return "{\"presets\": {\"count\": " + juce::String(count) + ", \"first\": " + juce::String(first)
           + ", \"prefix\": \"" + prefix + "\", \"updatedAt\": \"" + updatedAt + "\"}}";
}

/** The query texts of the logged requests to one path, oldest first. */
inline std::vector<juce::String> queriesTo(const juce::var& log, const juce::String& path)
{
    std::vector<juce::String> queries;
    if (auto* array = log.getArray())
        for (const auto& request : *array)
            if (request["path"].toString() == path)
                queries.push_back(request["query"].toString());
    return queries;
}

/** The exact bytes a logged request sent as its body. */
inline juce::MemoryBlock bodyBytesOf(const juce::var& request)
{
    juce::MemoryOutputStream out;
    juce::Base64::convertFromBase64(out, request["body_b64"].toString());
    return out.getMemoryBlock();
}

/** Files and folders in a folder, hidden ones included. */
inline int entriesIn(const juce::File& folder)
{
    return folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*");
}

/** A fresh fake service, a temporary home and a client on the real transport. */
class CatalogClientTest : public grs_test::FakeServiceTest
{
protected:
    /** The client, built after the test scripted what it needs. Refresh back-off waits
        return at once. */
    Service::KorvelCommunityClient& makeClient()
    {
        Service::KorvelCommunityClient::Timing timing;
        timing.nowMs = [] { return juce::Time::getMillisecondCounter(); };
        timing.sleepFor = [](int) { return juce::Thread::currentThreadShouldExit(); };
        timing.retryDelaysMs = { 1000, 2000 };
        client = std::make_unique<Service::KorvelCommunityClient>(std::make_unique<Service::JuceHttpTransport>(),
                                                                  std::move(timing));
        return *client;
    }

    /** Runs one request operation and waits for its result on the message thread. */
    template <typename Result, typename Start>
    Result await(Start start, int timeoutMs = 30000)
    {
        std::optional<Result> result;
        start([&result](Result r) { result = std::move(r); });
        EXPECT_TRUE(grs_test::pumpUntil([&] { return result.has_value(); }, timeoutMs)) << "no result arrived";
        return result.value_or(Result {});
    }

    grs_test::TempHome home;
};
} // namespace catalog_test
