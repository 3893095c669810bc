#pragma once

#include <gtest/gtest.h>

#include "services/community/JuceHttpTransport.h"
#include "support/FakeServiceFixture.h"
#include "support/MessagePump.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace client_test
{
/** A millisecond counter that only moves when the client waits. */
class FakeClock
{
public:
    Service::KorvelCommunityClient::Timing timing()
    {
        return { [this] { return now.load(); },
                 [this](int delayMs) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                waits.push_back(delayMs);
            }
            now += (juce::uint32) delayMs;
            return juce::Thread::currentThreadShouldExit();
                },
                 { 1000, 2000, 4000, 8000, 16000, 30000 } };
    }

    std::vector<int> recordedWaits() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return waits;
    }

    std::atomic<juce::uint32> now { 5000000 };

private:
    mutable std::mutex mutex;
    std::vector<int> waits;
};

using grs_test::ScopedBaseUrl;

/** What an authorised request ended with, as the request operations report it. */
struct AuthedOutcome
{
    Service::HttpResponse response;
    juce::String errorText;
    bool onMessageThread = false;
};

/** A client on the real transport, talking to a fresh fake service. */
class ClientTest : public grs_test::FakeServiceTest
{
protected:
    /** The client, built after the test has scripted what it needs. */
    Service::KorvelCommunityClient& makeClient(bool fakeTime = true)
    {
        auto transport = std::make_unique<Service::JuceHttpTransport>();
        client = fakeTime ? std::make_unique<Service::KorvelCommunityClient>(std::move(transport), clock.timing())
                          : std::make_unique<Service::KorvelCommunityClient>(std::move(transport));
        client->onRefreshTokenChanged = [this](const juce::String& token) {
            const std::lock_guard<std::mutex> lock(rotatedMutex);
            rotatedTokens.push_back(token);
            // How many requests the service had seen when the owner got the token.
            requestsSeenAtRotation.push_back(service.requests().size());
        };
        client->onSessionExpired = [this] {
            expiredOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            ++sessionExpiredCalls;
        };
        return *client;
    }

    /** Runs one authorised GET of "/api/me" as a job and waits for its outcome. */
    AuthedOutcome runAuthed(int timeoutMs = 20000)
    {
        std::optional<AuthedOutcome> outcome;
        auto* c = client.get();
        c->queueRequest(
            [c] {
            auto response = c->performAuthedWithRetry([c](const juce::String& token) {
                Service::HttpRequest request;
                request.url = c->getBaseUrl() + "/api/me";
                request.bearerToken = token;
                return c->send(request);
            });
            return AuthedOutcome { response, response.status == 401 ? c->unauthorisedErrorText() : juce::String() };
            },
            [&outcome](AuthedOutcome result) {
            result.onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            outcome = std::move(result);
        });
        EXPECT_TRUE(grs_test::pumpUntil([&] { return outcome.has_value(); }, timeoutMs));
        return outcome.value_or(AuthedOutcome {});
    }

    std::vector<juce::String> rotated() const
    {
        const std::lock_guard<std::mutex> lock(rotatedMutex);
        return rotatedTokens;
    }

    grs_test::ClosedPort closedPort;
    FakeClock clock;

    mutable std::mutex rotatedMutex;
    std::vector<juce::String> rotatedTokens;
    std::vector<int> requestsSeenAtRotation;
    int sessionExpiredCalls = 0;
    bool expiredOnMessageThread = false;
};

/** The request logged at `index` as "METHOD path?query". */
inline juce::String describe(const juce::var& request)
{
    auto text = request["method"].toString() + " " + request["path"].toString();
    if (request["query"].toString().isNotEmpty())
        text << "?" << request["query"].toString();
    return text;
}

inline std::vector<juce::String> describeAll(const juce::var& requests)
{
    std::vector<juce::String> lines;
    if (auto* array = requests.getArray())
        for (const auto& request : *array)
            lines.push_back(describe(request));
    return lines;
}
} // namespace client_test
