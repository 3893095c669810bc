/*
 * Checks how mixer edits become tables that the audio side adopts, and how the visualiser is kept
 * up to date on the way. The usual path is to start updates, which publishes a first table, adopt
 * it, edit the mixer, wait for the render count to rise, adopt again and compare with a freshly
 * computed mix. The order matters because a render is held back while a table awaits adoption or
 * its crossfade runs. The tests play the audio side themselves, pump the message loop by hand and
 * replace the clocks where timing is what they examine.
 */
#include "dsp/SeamlessTransferFunction.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using dsp_core::AudioEngine;
using dsp_core::LaneMixer;
using dsp_core::LUTBuffer;
using dsp_core::SeamlessTransferFunction;

// Computes the expected table from the mixer as it stands now, so call it before any further edit
// that the table under test should not contain.
std::vector<double> currentMix(const LaneMixer& mixer)
{
    std::vector<double> out((size_t) LUTBuffer::kTableSize);
    mixer.computeMix(out.data(), LUTBuffer::kTableSize);
    return out;
}

// Compares exactly, without a tolerance, so both sides must come from the same arithmetic. A NaN
// fails the test even against another NaN. The table must hold at least expected.size() entries.
bool tableEquals(const double* table, const std::vector<double>& expected)
{
    for (size_t i = 0; i < expected.size(); ++i)
        if (table[i] != expected[i])
            return false;
    return true;
}

struct RendererFixture : ::testing::Test
{
    // With the visualiser's buffers, as while an editor is open.
    RendererFixture() { stf.attachVisualizerBuffers(); }

    // Declared before the two references, which are bound from it: members are initialised in
    // declaration order.
    SeamlessTransferFunction stf;
    LaneMixer& mixer = stf.getMixer();
    AudioEngine& engine = stf.getAudioEngine();
    int callbackCalls = 0;

    // What the audio thread does: adopt a published table and play its crossfade to the end.
    bool adopt()
    {
        // Returning false without touching the engine lets a test also assert that no table is
        // waiting.
        if (! engine.isNewLUTReady())
            return false;
        // Adoption starts a crossfade, and the loop below plays it out at once. Stopping halfway
        // would leave the renderer held back, and a following waitForRenders() would time out.
        engine.checkForNewLUT();
        while (engine.isCrossfadeActive())
            engine.advanceCrossfade();
        return true;
    }

    // Counts from the creation of the renderer, so it needs startSeamlessUpdates() first. The
    // table published at the start is number 1, which is why the first edit afterwards is awaited
    // as 2.
    std::uint64_t renders() { return stf.getRenderer()->getRenderCount(); }

    std::uint64_t lastRenderedVersion()
    {
        // The renderer thread works alongside the test, so the version is read with the render
        // lock held.
        const std::lock_guard<std::mutex> lock(stf.getRenderer()->getRenderLock());
        return stf.getRenderer()->getLastVersion();
    }

    bool waitForRenders(std::uint64_t count)
    {
        // Pumps messages while polling, so wake-ups that travel through the message loop, such as
        // the fallback timer, can take part.
        return grs_test::pumpUntil([&] { return renders() >= count; });
    }
};

// There is no pumping between the start and the checks, so the first render, the visualiser update
// and its callback must all happen inside startSeamlessUpdates(). The callback is set beforehand,
// or that first update would go unnoticed.
TEST_F(RendererFixture, StartPublishesTheFirstTableAndUpdatesTheVisualiserOnce)
{
    stf.setVisualizerCallback([this] { ++callbackCalls; });
    stf.startSeamlessUpdates();

    ASSERT_NE(stf.getRenderer(), nullptr);
    ASSERT_NE(stf.getDispatcher(), nullptr);
    EXPECT_TRUE(stf.getRenderer()->isThreadRunning());
    EXPECT_EQ(renders(), 1u);
    EXPECT_TRUE(engine.isNewLUTReady());
    EXPECT_EQ(stf.getDispatcher()->getUpdateCount(), 1u);
    EXPECT_EQ(callbackCalls, 1);

    const auto expected = currentMix(mixer);
    EXPECT_TRUE(tableEquals(stf.getDispatcher()->getTableCopy()->data(), expected));
    ASSERT_TRUE(adopt());
    EXPECT_EQ(engine.getReadTable()->version, mixer.getVersion());
    EXPECT_TRUE(tableEquals(engine.getReadTable()->table.data(), expected));
}

TEST_F(RendererFixture, BlendWeightChangeRendersAfterAdoption)
{
    stf.startSeamlessUpdates();
    ASSERT_TRUE(adopt());

    mixer.setLaneAmplitude(1, 0.5);
    ASSERT_TRUE(waitForRenders(2));
    ASSERT_TRUE(adopt());
    EXPECT_EQ(engine.getReadTable()->version, mixer.getVersion());
    EXPECT_TRUE(tableEquals(engine.getReadTable()->table.data(), currentMix(mixer)));
}

// Switching to Scan is itself a change that renders, hence the count of 2 before the actual check.
// The amplitude edit must leave it at 2, and the position change must raise it to 3.
TEST_F(RendererFixture, ScanIgnoresWeightOnlyChangesButRendersPositionChanges)
{
    stf.startSeamlessUpdates();
    ASSERT_TRUE(adopt());
    mixer.setMixerMode(LaneMixer::MixerMode::Scan);
    ASSERT_TRUE(waitForRenders(2));
    ASSERT_TRUE(adopt());

    mixer.setLaneAmplitude(3, 0.75);
    // Waits for the version, not the count, because no render is expected. Once the versions
    // match, the renderer has dealt with the edit, so an unchanged count means it was skipped and
    // not merely still pending.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return lastRenderedVersion() == mixer.getVersion(); }));
    EXPECT_EQ(renders(), 2u);
    EXPECT_FALSE(engine.isNewLUTReady());

    mixer.setScanPosition(0.5);
    ASSERT_TRUE(waitForRenders(3));
    ASSERT_TRUE(adopt());
    EXPECT_TRUE(tableEquals(engine.getReadTable()->table.data(), currentMix(mixer)));
}

TEST_F(RendererFixture, ScanRendersABatchThatChangedContentAsWellAsWeights)
{
    stf.startSeamlessUpdates();
    ASSERT_TRUE(adopt());
    mixer.setMixerMode(LaneMixer::MixerMode::Scan);
    ASSERT_TRUE(waitForRenders(2));
    ASSERT_TRUE(adopt());

    {
        // Puts an edit that Scan ignores on its own together with a curve change it must render.
        // The braces close the batch before the wait, so both arrive as one change and the weight
        // part must not cause the whole to be skipped.
        dsp_core::LaneMixerBatchUpdateGuard batch(mixer);
        mixer.setLaneAmplitude(0, 0.25);
        mixer.setLaneCurveData(0, std::vector<double>((size_t) LUTBuffer::kTableSize, 0.5));
    }
    ASSERT_TRUE(waitForRenders(3));
    ASSERT_TRUE(adopt());
    EXPECT_TRUE(tableEquals(engine.getReadTable()->table.data(), currentMix(mixer)));
}

TEST_F(RendererFixture, WithoutAdoptionOnlyOneTableIsRenderedAndLaterEditsAreNotLost)
{
    stf.startSeamlessUpdates(); // first table published, never adopted
    mixer.setLaneAmplitude(1, 0.5);
    mixer.setLaneAmplitude(2, 0.5);
    grs_test::pumpMessages(300); // wake-ups and at least one fallback tick
    EXPECT_EQ(renders(), 1u);

    // Once the audio side adopts and its crossfade ends, one render takes both edits.
    ASSERT_TRUE(adopt());
    ASSERT_TRUE(waitForRenders(2));
    ASSERT_TRUE(adopt());
    // The adopted version equals the mixer's latest after a single further render, so the second
    // edit was not left behind for another one.
    EXPECT_EQ(engine.getReadTable()->version, mixer.getVersion());
    EXPECT_TRUE(tableEquals(engine.getReadTable()->table.data(), currentMix(mixer)));
}

TEST_F(RendererFixture, NoRenderWhileTheCrossfadeRuns)
{
    stf.startSeamlessUpdates();
    // Calls the engine directly, because adopt() would also play the crossfade to its end and
    // remove the condition under test.
    engine.checkForNewLUT(); // adopted, crossfade still running
    ASSERT_TRUE(engine.isCrossfadeActive());
    mixer.setLaneAmplitude(1, 0.5);
    grs_test::pumpMessages(250);
    EXPECT_EQ(renders(), 1u);

    while (engine.isCrossfadeActive())
        engine.advanceCrossfade();
    ASSERT_TRUE(waitForRenders(2));
}

TEST_F(RendererFixture, ARenderHeldBackByTheHandOverRunsAsSoonAsTheCrossfadeEnds)
{
    // The message loop is not run here, so the fallback timer cannot be what retries: the
    // audio side's end of the crossfade wakes the renderer itself.
    const auto waitWithoutMessages = [](const std::function<bool()>& condition) {
        // Polls for up to 5000 sleeps of 1 ms, roughly five seconds or more, and evaluates the
        // condition once more at the end, so a timeout shows up as false.
        for (int i = 0; i < 5000 && ! condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return condition();
    };
    // The two reasons for holding a render back: the first table has not been picked up yet, or it
    // has been and is still fading in.
    struct Case
    {
        const char* name;
        bool adoptedBeforeTheEdit;
    };
    for (const auto c : { Case { "a table waits for adoption", false }, Case { "a crossfade runs", true } })
    {
        SCOPED_TRACE(c.name);
        SeamlessTransferFunction local;
        auto& m = local.getMixer();
        auto& e = local.getAudioEngine();
        local.startSeamlessUpdates(); // published
        if (c.adoptedBeforeTheEdit)
            e.checkForNewLUT(); // adopted, crossfade running
        const auto* renderer = local.getRenderer();
        // Read before the edit, so that the wake it causes is sure to be counted above this value.
        const auto wakes = renderer->getWakeCount();

        m.setLaneAmplitude(1, 0.5);
        // Waiting for a wake first gives the next check its meaning: a count still at 1 then comes
        // from a renderer that has been woken, not from one still asleep.
        ASSERT_TRUE(waitWithoutMessages([&] { return renderer->getWakeCount() > wakes; }));
        EXPECT_EQ(renderer->getRenderCount(), 1u); // held back

        // In the first case this adopts the waiting table and starts its crossfade; in the second
        // there is nothing new to adopt. Either way the loop then ends the fade, which is the
        // moment the held render is due.
        e.checkForNewLUT();
        while (e.isCrossfadeActive())
            e.advanceCrossfade();
        ASSERT_TRUE(waitWithoutMessages([&] { return renderer->getRenderCount() == 2u; }));
        e.checkForNewLUT();
        EXPECT_EQ(e.getReadTable()->version, m.getVersion());
    }
}

TEST_F(RendererFixture, RendersAreSpacedByTheMinimumInterval)
{
    // The sleep function runs on the renderer's thread while the test reads the list, so both take
    // this lock.
    std::mutex sleepsLock;
    std::vector<int> sleeps;
    // Time stands still at 1000 ms unless the fake sleep moves it. The second wait asks for 9 ms,
    // which sets the clock to 1009, past the 8.33 ms interval, without any real waiting.
    auto fakeNow = std::make_shared<std::atomic<double>>(1000.0);
    stf.setClocks({ [fakeNow] { return fakeNow->load(); },
                    [fakeNow, &sleeps, &sleepsLock](int ms) {
        const std::lock_guard<std::mutex> lock(sleepsLock);
        sleeps.push_back(ms);
        fakeNow->store(fakeNow->load() + ms);
                   } },
                  nullptr);
    stf.startSeamlessUpdates();
    ASSERT_TRUE(adopt());

    mixer.setLaneAmplitude(1, 0.5); // first wake: no earlier render by the thread, no wait
    ASSERT_TRUE(waitForRenders(2));
    ASSERT_TRUE(adopt());
    {
        const std::lock_guard<std::mutex> lock(sleepsLock);
        EXPECT_TRUE(sleeps.empty());
    }

    mixer.setLaneAmplitude(2, 0.5); // same instant: waits (int) 8.33 + 1 ms first
    ASSERT_TRUE(waitForRenders(3));
    const std::lock_guard<std::mutex> lock(sleepsLock);
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0], 9);
}

// Edits from a thread other than the message thread and asks for the render explicitly, as host
// automation would.
TEST_F(RendererFixture, HostThreadWeightWriteWakesTheRendererAndReachesTheVisualiser)
{
    stf.startSeamlessUpdates();
    ASSERT_TRUE(adopt());
    const auto updates = stf.getDispatcher()->getUpdateCount();

    std::thread host([this] {
        mixer.setLaneAmplitude(4, 0.9);
        stf.getRenderTrigger().requestRender();
    });
    host.join();

    ASSERT_TRUE(waitForRenders(2));
    // Awaited separately from the render count, because the visualiser's update can arrive later,
    // through the message loop.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return stf.getDispatcher()->getUpdateCount() > updates; }));
    ASSERT_TRUE(adopt());
    EXPECT_TRUE(tableEquals(engine.getReadTable()->table.data(), currentMix(mixer)));
    EXPECT_TRUE(tableEquals(stf.getDispatcher()->getTableCopy()->data(), currentMix(mixer)));
}

TEST_F(RendererFixture, SelectingALaneRefreshesItsSamples)
{
    stf.setVisualizerCallback([this] { ++callbackCalls; });
    stf.startSeamlessUpdates();
    const auto updates = stf.getDispatcher()->getUpdateCount();

    stf.setSelectedLaneIndex(2);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return stf.getDispatcher()->getUpdateCount() > updates; }));
    const auto& curve = mixer.getLane(2)->curve;
    const auto& samples = *stf.getSelectedLaneSamples();
    EXPECT_EQ(samples[0], curve[0]);
    EXPECT_EQ(samples[1023], curve[(size_t) LUTBuffer::kLastIndex]);
    // The 1024 samples span table indices 0 to 16383, so most fall between two entries. Sample 512
    // lies at about 8199.507, which gives i = 8199 and f of about 0.507, a linear blend of entries
    // 8199 and 8200.
    const double c = 512.0 / 1023.0 * 16383.0;
    const int i = (int) c;
    const double f = c - i;
    EXPECT_DOUBLE_EQ(samples[512], curve[(size_t) i + 1] * f + (1.0 - f) * curve[(size_t) i]);
    // One call comes from the start and at least one more from the selection; further updates are
    // allowed.
    EXPECT_GE(callbackCalls, 2);
}

// Goes through both a render by the thread and an immediate one, since either could write samples.
// With no lane chosen they must keep their initial zeros.
TEST_F(RendererFixture, WithoutASelectedLaneTheSamplesAreLeftAlone)
{
    stf.startSeamlessUpdates();
    ASSERT_TRUE(adopt());
    mixer.setLaneAmplitude(1, 0.5);
    ASSERT_TRUE(waitForRenders(2));
    stf.renderLUTImmediate();
    grs_test::pumpMessages(50);
    for (double v : *stf.getSelectedLaneSamples())
        ASSERT_EQ(v, 0.0);

    stf.setSelectedLaneIndex(42); // beyond the lanes in use: also left alone
    grs_test::pumpMessages(50);
    for (double v : *stf.getSelectedLaneSamples())
        ASSERT_EQ(v, 0.0);
}

TEST_F(RendererFixture, VisualiserIsRefreshedAtMostOncePerInterval)
{
    auto fakeNow = std::make_shared<std::atomic<double>>(5000.0);
    // Supplies a clock for the visualiser alone. It is set before the start, so the first update
    // is already stamped 5000.
    stf.setClocks({}, [fakeNow] { return fakeNow->load(); });
    stf.startSeamlessUpdates();
    ASSERT_TRUE(adopt());
    const auto updates = stf.getDispatcher()->getUpdateCount();

    mixer.setLaneAmplitude(1, 0.5); // asynchronous trigger at the same instant: deferred
    // 120 ms of real time pass while the fake clock stands still, so an update here would mean the
    // limit was not measured with the supplied clock.
    grs_test::pumpMessages(120);
    EXPECT_EQ(stf.getDispatcher()->getUpdateCount(), updates);

    fakeNow->store(5000.0 + 17.0);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return stf.getDispatcher()->getUpdateCount() > updates; }));
    EXPECT_EQ(stf.getDispatcher()->getLastVersion(), mixer.getVersion());
}

TEST_F(RendererFixture, ImmediateRenderReplacesATableNotYetAdopted)
{
    stf.setVisualizerCallback([this] { ++callbackCalls; });
    stf.startSeamlessUpdates(); // published, not adopted
    stf.setSelectedLaneIndex(0);
    mixer.setLaneCurveData(0, std::vector<double>((size_t) LUTBuffer::kTableSize, -0.5));
    // Both baselines are taken after the selection and the edit, with no pumping in between, so
    // the exact increase of one below belongs to the immediate render alone.
    const auto updates = stf.getDispatcher()->getUpdateCount();
    const int calls = callbackCalls;

    stf.renderLUTImmediate();
    const auto expected = currentMix(mixer);
    EXPECT_TRUE(engine.isNewLUTReady());
    EXPECT_EQ(stf.getDispatcher()->getUpdateCount(), updates + 1);
    EXPECT_EQ(callbackCalls, calls + 1);
    EXPECT_TRUE(tableEquals(stf.getDispatcher()->getTableCopy()->data(), expected));
    // The curve is constant, so interpolation gives -0.5 at any index and 700 is an arbitrary
    // pick.
    EXPECT_EQ((*stf.getSelectedLaneSamples())[700], -0.5);

    // One adoption brings the newest table; the replaced one is never heard.
    ASSERT_TRUE(adopt());
    EXPECT_EQ(engine.getReadTable()->version, mixer.getVersion());
    EXPECT_TRUE(tableEquals(engine.getReadTable()->table.data(), expected));
    EXPECT_EQ(engine.getFadeFrom()->version, 0u); // faded from the construction table
    // Nothing is left to adopt: the immediate render took the place of the waiting table instead
    // of queueing behind it.
    EXPECT_FALSE(adopt());
}

TEST_F(RendererFixture, ImmediateRenderKeepsTheVisualiserCopyCurrent)
{
    stf.startSeamlessUpdates(); // the renderer's copy holds the first table; no adoption follows
    mixer.setLaneCurveData(0, std::vector<double>((size_t) LUTBuffer::kTableSize, 0.25));
    stf.renderLUTImmediate();
    // Taken before the selection changes, to show that selecting another lane refreshes its
    // samples without altering the mix on display.
    const auto expected = currentMix(mixer);

    // A later dispatcher update (another lane selected) must not bring back the old table.
    const auto updates = stf.getDispatcher()->getUpdateCount();
    stf.setSelectedLaneIndex(1);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return stf.getDispatcher()->getUpdateCount() > updates; }));
    EXPECT_TRUE(tableEquals(stf.getDispatcher()->getTableCopy()->data(), expected));
}

TEST_F(RendererFixture, ImmediateRenderBeforeStartAndInsideAStructuralEdit)
{
    mixer.setLaneAmplitude(1, 0.5);
    stf.renderLUTImmediate(); // no renderer yet
    ASSERT_TRUE(adopt());
    EXPECT_TRUE(tableEquals(engine.getReadTable()->table.data(), currentMix(mixer)));

    stf.startSeamlessUpdates();
    ASSERT_TRUE(adopt());
    {
        // The immediate render runs on this same thread while the edit is still open. It must not
        // wait for the edit to end, which would hang here, and must already include the new
        // amplitude.
        const LaneMixer::ScopedStructuralEdit edit(mixer);
        mixer.setLaneAmplitude(2, 0.5);
        stf.renderLUTImmediate();
    }
    ASSERT_TRUE(adopt());
    EXPECT_TRUE(tableEquals(engine.getReadTable()->table.data(), currentMix(mixer)));
}

TEST_F(RendererFixture, RenderedTablesCarryEdgeModeAndSoftClip)
{
    stf.startSeamlessUpdates();
    ASSERT_TRUE(adopt());
    mixer.setExtrapolationMode(LUTBuffer::kExtrapolationLinear);
    mixer.setSoftClipEnabled(true);
    // The edge mode and soft clip settings are followed by an explicit version step, which gives
    // the renderer a newer version to pick up.
    mixer.incrementVersion();
    ASSERT_TRUE(waitForRenders(2));
    ASSERT_TRUE(adopt());
    const auto* table = engine.getReadTable();
    EXPECT_EQ(table->extrapolationMode, LUTBuffer::kExtrapolationLinear);
    EXPECT_TRUE(table->softClipEnabled);
    // The slopes are differences between the two outermost entries at either end, so they are per
    // table step and not per unit of input.
    EXPECT_DOUBLE_EQ(table->slopeLow, table->table[1] - table->table[0]);
    EXPECT_DOUBLE_EQ(table->slopeHigh,
                     table->table[(size_t) LUTBuffer::kLastIndex] - table->table[(size_t) LUTBuffer::kLastIndex - 1]);
}

TEST_F(RendererFixture, NonFiniteLaneSamplesNeverReachATable)
{
    stf.startSeamlessUpdates();
    ASSERT_TRUE(adopt());
    // Two bad samples sit among ordinary ones. The test leaves open what replaces them and
    // requires only that the whole adopted table is finite.
    std::vector<double> data((size_t) LUTBuffer::kTableSize, 0.5);
    data[10] = std::numeric_limits<double>::quiet_NaN();
    data[20] = std::numeric_limits<double>::infinity();
    mixer.setLaneCurveData(0, data);
    ASSERT_TRUE(waitForRenders(2));
    ASSERT_TRUE(adopt());
    for (double v : engine.getReadTable()->table)
        ASSERT_TRUE(std::isfinite(v));
}

TEST_F(RendererFixture, ClearedVisualiserCallbackIsNotCalled)
{
    stf.setVisualizerCallback([this] { ++callbackCalls; });
    stf.startSeamlessUpdates();
    stf.setVisualizerCallback(nullptr);
    const int calls = callbackCalls;
    // Covers both routes to the callback: the immediate render calls it directly, while the lane
    // selection takes effect when messages are pumped.
    stf.renderLUTImmediate();
    stf.setSelectedLaneIndex(3);
    grs_test::pumpMessages(60);
    EXPECT_EQ(callbackCalls, calls);
}

TEST(SeamlessTransferFunction, RestartReplacesTheRendererAndDestructionJoinsIt)
{
    // The renderers' clock: its calls come from their threads, and its copies live as long
    // as the renderers do.
    auto clockCalls = std::make_shared<std::atomic<int>>(0);
    // Time is fixed at 0 and the sleep does nothing, so the clock serves as a counter of use. Both
    // functions hold a share of clockCalls, which makes surviving copies visible in its use count.
    dsp_core::EventDrivenRenderer::Clock clock { [clockCalls] {
                                                    ++*clockCalls;
                                                    return 0.0;
                                                },
                                                 [clockCalls](int) {} };

    auto stf = std::make_unique<SeamlessTransferFunction>();
    stf->setClocks(clock, {});
    // Drops the test's own copies of the functions; otherwise they would still hold shares and the
    // final count could not be 1.
    clock = {};
    stf->startSeamlessUpdates();
    stf->startSeamlessUpdates();
    // A count of 1 after two starts shows a fresh renderer with its own first render, not the
    // earlier one rendering again.
    EXPECT_EQ(stf->getRenderer()->getRenderCount(), 1u);
    const auto wakes = stf->getRenderer()->getWakeCount();
    stf->getMixer().setLaneAmplitude(1, 0.5);
    std::thread host([&] { stf->getRenderTrigger().requestRender(); });
    host.join();
    ASSERT_TRUE(grs_test::pumpUntil([&] { return stf->getRenderer()->getWakeCount() > wakes; }))
        << "the new renderer's thread runs";
    EXPECT_GT(clockCalls->load(), 0);

    stf.reset(); // must return: the thread leaves cooperatively
    // The one remaining owner is the local pointer. A higher count would mean that a renderer, or
    // a thread belonging to it, still held the clock.
    EXPECT_EQ(clockCalls.use_count(), 1) << "nothing of either renderer outlives the destruction";
}
} // namespace

// Without an editor nothing but the audio side's tables exists: no copies, no samples, and
// renders and visualiser updates go on without them. Opening shows the current table and
// the selected lane at once; closing frees them again.
TEST(VisualizerBuffers, ExistOnlyWhileAttachedAndShowTheCurrentPictureWhenAttached)
{
    SeamlessTransferFunction stf;
    auto& mixer = stf.getMixer();
    int calls = 0;
    stf.setVisualizerCallback([&] { ++calls; });
    stf.startSeamlessUpdates();
    stf.setSelectedLaneIndex(2);

    std::vector<double> scratch((size_t) LUTBuffer::kTableSize);
    EXPECT_EQ(stf.getDispatcher()->getTableCopy(), nullptr);
    EXPECT_EQ(stf.getSelectedLaneSamples(), nullptr);
    EXPECT_FALSE(stf.getRenderer()->copyVisualizerTable(scratch.data()));

    // Changes the selected lane while no buffers exist, so that attaching has to fetch the current
    // state and cannot show what was there at the start.
    mixer.setLaneCurveData(2, std::vector<double>((size_t) LUTBuffer::kTableSize, 0.75));
    stf.renderLUTImmediate();
    EXPECT_EQ(stf.getDispatcher()->getTableCopy(), nullptr);
    EXPECT_FALSE(stf.getRenderer()->copyVisualizerTable(scratch.data()));

    const int callsBefore = calls;
    // The checks follow without pumping, so attaching must fill the table copy and the lane
    // samples and make its one callback before it returns.
    stf.attachVisualizerBuffers();
    ASSERT_NE(stf.getDispatcher()->getTableCopy(), nullptr);
    ASSERT_NE(stf.getSelectedLaneSamples(), nullptr);
    EXPECT_TRUE(tableEquals(stf.getDispatcher()->getTableCopy()->data(), currentMix(mixer)));
    EXPECT_EQ((*stf.getSelectedLaneSamples())[500], 0.75);
    EXPECT_EQ(calls, callsBefore + 1);

    // Renders keep the copies current from here on.
    mixer.setLaneCurveData(2, std::vector<double>((size_t) LUTBuffer::kTableSize, -0.25));
    stf.renderLUTImmediate();
    ASSERT_TRUE(stf.getRenderer()->copyVisualizerTable(scratch.data()));
    EXPECT_TRUE(tableEquals(scratch.data(), currentMix(mixer)));
    EXPECT_TRUE(tableEquals(stf.getDispatcher()->getTableCopy()->data(), currentMix(mixer)));
    EXPECT_EQ((*stf.getSelectedLaneSamples())[500], -0.25);

    stf.detachVisualizerBuffers();
    EXPECT_EQ(stf.getDispatcher()->getTableCopy(), nullptr);
    EXPECT_EQ(stf.getSelectedLaneSamples(), nullptr);
    EXPECT_FALSE(stf.getRenderer()->copyVisualizerTable(scratch.data()));
    // Taken after detaching: the update count must still rise although there is no longer a copy
    // to fill.
    const auto updates = stf.getDispatcher()->getUpdateCount();
    mixer.setLaneAmplitude(1, 0.5);
    stf.renderLUTImmediate();
    ASSERT_TRUE(grs_test::pumpUntil([&] { return stf.getDispatcher()->getUpdateCount() > updates; }));
}
