#pragma once

// The editor window with the scripted stand-in of the community service as its service, and
// a stand-in "xdg-open" first on the search path that logs the arguments it is started with.

#include "support/EditorHarness.h"
#include "support/EditorProbe.h"
#include "support/FakeOpener.h"
#include "support/MessagePump.h"
#include "support/ProcessorProbe.h"

#include "FakeCommunityService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace dialogs_test
{
using grs_test::EditorProbe;

class DialogsTest : public grs_test::EditorTest
{
protected:
    void SetUp() override
    {
        grs_test::EditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(service.isRunning());
        ::setenv(Service::KorvelCommunityClient::kBaseUrlVariable, service.getBaseUrl().toRawUTF8(), 1);

        ASSERT_TRUE(scratch.createDirectory());
        opener.emplace(scratch);
        ASSERT_TRUE(opener->isReady());
    }

    void TearDown() override
    {
        harness = nullptr;
        opener.reset();
        ::unsetenv(Service::KorvelCommunityClient::kBaseUrlVariable);
        scratch.deleteRecursively();
    }

    // The harness, its window not yet open (a test may give the processor another store first).
    grs_test::EditorHarness& prepare()
    {
        harness = std::make_unique<grs_test::EditorHarness>(false);
        return *harness;
    }

    PluginProcessorEditor& openEditor()
    {
        if (harness == nullptr)
            prepare();
        harness->open();
        EditorProbe::setHostName(harness->editor(), "studio-pc");
        return harness->editor();
    }

    // A component of the window by name; the test fails when there is none.
    template <typename T = juce::Component>
    T* named(const juce::String& name)
    {
        auto* found = harness->find<T>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The lines the stand-in opener wrote, once it has run.
    juce::StringArray openerArguments(int timeoutMs = 5000)
    {
        grs_test::pumpUntil([&] { return opener->log().existsAsFile(); }, timeoutMs);
        juce::StringArray lines;
        lines.addLines(opener->log().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    // Its own in every program: the stand-in opener and its log live there.
    juce::File scratch = grs_test::uniqueTempFolder("grs-dialogs-");
    std::optional<grs_test::FakeOpener> opener;
    grs_test::FakeCommunityService service;
    std::unique_ptr<grs_test::EditorHarness> harness;
};

// A code answer of the sign-in, scripted as the service's reply. The tests poll themselves
// (through the dialog's timerCallback); the interval keeps the dialog's own timer out of the
// way, which would otherwise poll on a loaded machine before a test has looked at the
// waiting state: an unscripted poll then shows an error, a scripted approval closes the
// dialog under the test.
inline constexpr int kSignInPollSeconds = 3600;

inline juce::String deviceStartReply(const juce::String& verificationUrl)
{
    auto reply = std::make_unique<juce::DynamicObject>();
    reply->setProperty("deviceCode", "device-1");
    reply->setProperty("userCode", "ABCD-1234");
    reply->setProperty("verificationUrl", verificationUrl);
    reply->setProperty("expiresIn", 2 * kSignInPollSeconds);
    reply->setProperty("intervalSeconds", kSignInPollSeconds);
    return R"({"json": )" + juce::JSON::toString(juce::var(reply.release()), true) + "}";
}

inline const juce::String kApprovedReply {
    R"({"json": {"status": "approved", "accessToken": "acc-1", "refreshToken": "ref-xyz", "accessExpiresIn": 3600}})"
};
} // namespace dialogs_test
