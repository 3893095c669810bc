// The update check's request is never killed and never holds up the message thread for
// long: closing the dialog or the window waits a bounded time, and a request that does not
// end by then finishes by itself, its answer dropped. A transport that ignores the abort
// stands in for a request stuck where the abort does not reach; the wait bound is injected.
#include "support/EditorHarness.h"
#include "support/EditorProbe.h"
#include "support/MessagePump.h"

#include "editor/UpdateCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
using grs_test::EditorHarness;
using grs_test::EditorProbe;
using grs_test::pumpUntil;

// Each call blocks until the test releases it, whatever the cancellation says, then answers.
struct StuckTransport
{
    static constexpr int kCalls = 4;
    juce::WaitableEvent entered[kCalls], release[kCalls];
    std::atomic<int> calls { 0 }, returned { 0 }, cancelledSeen { 0 };

    juce::String fetch(Service::HttpCancellation& cancellation)
    {
        const int call = calls++;
        if (call >= kCalls)
            return {};
        entered[call].signal();
        release[call].wait(20000);
        if (cancellation.isCancelled())
            ++cancelledSeen;
        ++returned;
        return R"({"version": "99.0", "changes": ["Late"]})";
    }
};

class UpdateCheckLifetime : public grs_test::EditorTest
{
protected:
    void SetUp() override
    {
        grs_test::EditorTest::SetUp();
        stuck = std::make_shared<StuckTransport>();
        update_check::setTransportForTests(
            [shared = stuck](const juce::String&, Service::HttpCancellation& c) { return shared->fetch(c); });
    }
    void TearDown() override
    {
        // No request outlives the test.
        for (auto& release : stuck->release)
            release.signal();
        EXPECT_TRUE(pumpUntil([this] { return stuck->returned.load() == stuck->calls.load(); }, 20000));
        update_check::setTransportForTests(nullptr);
        update_check::setCloseWaitForTests(-1);
        grs_test::EditorTest::TearDown();
    }

    std::shared_ptr<StuckTransport> stuck;
};

TEST_F(UpdateCheckLifetime, AStuckRequestIsLeftToFinishByItselfAndItsAnswerIsDropped)
{
    update_check::setCloseWaitForTests(0);
    EditorHarness h;
    auto& e = h.editor();

    // The dialog closed during a stuck request: it returns, and the request goes on.
    e.checkForUpdates();
    ASSERT_TRUE(stuck->entered[0].wait(10000));
    auto* close = grs_test::findByName(*EditorProbe::updateOverlay(e), "closeBtn");
    ASSERT_NE(close, nullptr);
    h.click(*close);
    EXPECT_EQ(EditorProbe::updateOverlay(e), nullptr);
    EXPECT_EQ(EditorProbe::updateThread(e), nullptr);
    EXPECT_EQ(stuck->returned.load(), 0);

    // A new check meanwhile is not answered by the old request when it finally ends.
    e.checkForUpdates();
    ASSERT_TRUE(stuck->entered[1].wait(10000));
    stuck->release[0].signal();
    ASSERT_TRUE(pumpUntil([this] { return stuck->returned.load() == 1; }, 10000));
    h.pump(50);
    ASSERT_NE(EditorProbe::updateOverlay(e), nullptr);
    EXPECT_EQ(EditorProbe::updateOverlay(e)->dialog.message, "Checking for updates...");
    EXPECT_EQ(stuck->cancelledSeen.load(), 1);

    // The window closed during the second: it goes, and the late answer finds nothing.
    h.close();
    stuck->release[1].signal();
    ASSERT_TRUE(pumpUntil([this] { return stuck->returned.load() == 2; }, 10000));
    h.pump(50);
    EXPECT_EQ(stuck->cancelledSeen.load(), 2);
}

TEST_F(UpdateCheckLifetime, TheOwnerWaitsForARequestThatEndsInTimeAndDeliversNothing)
{
    // A request that sees the abort ends within the bound: the owner's end waits for it.
    std::atomic<int> delivered { 0 };
    std::atomic<bool> ended { false };
    update_check::setTransportForTests([&ended](const juce::String&, Service::HttpCancellation& cancellation) {
        while (! cancellation.isCancelled())
            juce::Thread::sleep(1);
        ended = true;
        return juce::String("{\"version\": \"99.0\"}");
    });
    {
        update_check::UpdateCheckThread check("http://127.0.0.1:9/version", [&delivered](juce::String) { ++delivered; });
        ASSERT_TRUE(check.start());
        EXPECT_TRUE(check.isThreadRunning());
        EXPECT_FALSE(check.start()); // one request at a time
    }
    EXPECT_TRUE(ended.load());
    EXPECT_EQ(delivered.load(), 0);

    // An answer that comes before any abort is delivered once.
    update_check::setTransportForTests([](const juce::String&, Service::HttpCancellation&) { return juce::String("a"); });
    update_check::UpdateCheckThread check("http://127.0.0.1:9/version", [&delivered](juce::String body) {
        if (body == "a")
            ++delivered;
    });
    ASSERT_TRUE(check.start());
    ASSERT_TRUE(pumpUntil([&] { return ! check.isThreadRunning(); }, 10000));
    EXPECT_EQ(delivered.load(), 1);
}
} // namespace
