#pragma once

// The fixture of the tests that talk to the scripted stand-in of the community service: a
// fresh service per test, the service address pointed at it, and the test's client. Needs
// the stand-in's library (grs_fake_community_service).

#include <gtest/gtest.h>

#include "FakeCommunityService.h"
#include "services/community/KorvelCommunityClient.h"
#include "support/ScopedBaseUrl.h"

#include <memory>
#include <optional>

namespace grs_test
{
class FakeServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.isRunning()) << "the fake community service did not start";
        baseUrl.emplace(service.getBaseUrl());
    }

    void TearDown() override
    {
        client.reset();
        baseUrl.reset();
    }

    /** Waits (at most ten seconds, without running the message loop) until the service has
        logged at least `count` requests. */
    bool waitForRequests(int count)
    {
        for (int i = 0; i < 2000; ++i)
        {
            if (service.requests().size() >= count)
                return true;
            juce::Thread::sleep(5);
        }
        return false;
    }

    FakeCommunityService service;
    std::optional<ScopedBaseUrl> baseUrl;
    /** Built by the test once it has scripted what it needs; gone before the service. */
    std::unique_ptr<Service::KorvelCommunityClient> client;
};
} // namespace grs_test
