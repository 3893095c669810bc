// Runs every party of the table hand-over at once for a few seconds: message-thread edits
// (weights, curves, lanes added and removed, immediate renders, lane selection), a host
// thread writing weights and waking the renderer, the renderer thread, and a simulated
// audio thread that adopts tables and shapes blocks with them. Checks that every adopted
// table is bit-identical to a published one (nothing torn) and that every edit is heard
// within a generous bound.

#include "dsp/SeamlessTransferFunction.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_set>
#include <vector>

namespace
{
using dsp_core::LaneMixer;
using dsp_core::LUTBuffer;
using dsp_core::SeamlessTransferFunction;
using Clock = std::chrono::steady_clock;

constexpr auto kRunTime = std::chrono::milliseconds(4000);
constexpr double kHeardWithinMs = 250.0;
constexpr std::uint32_t kSeed = 20240611;

std::uint64_t hashTable(const LUTBuffer& buffer)
{
    // FNV-1a over the sample bits and the edge settings.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        for (int b = 0; b < 8; ++b)
        {
            h ^= (v >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    for (double sample : buffer.table)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &sample, sizeof bits);
        mix(bits);
    }
    mix((std::uint64_t) buffer.extrapolationMode);
    mix(buffer.softClipEnabled ? 1u : 0u);
    return h;
}

double msSince(Clock::time_point start, Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t - start).count();
}

struct Event
{
    double timeMs;
    std::uint64_t version;
};

TEST(RendererStress, ConcurrentEditsRendersAndAdoptionsStayConsistent)
{
    SeamlessTransferFunction stf;
    auto& mixer = stf.getMixer();
    auto& engine = stf.getAudioEngine();
    engine.prepareToPlay(48000.0);

    std::mutex publishedLock;
    std::unordered_set<std::uint64_t> published;
    engine.setPublishObserver([&](const LUTBuffer& table) {
        const auto h = hashTable(table);
        const std::lock_guard<std::mutex> lock(publishedLock);
        published.insert(h);
    });

    std::atomic<int> visualiserCalls { 0 };
    stf.setVisualizerCallback([&] { visualiserCalls.fetch_add(1); });
    stf.startSeamlessUpdates();

    const auto start = Clock::now();
    std::atomic<bool> stop { false };
    std::atomic<bool> stopEditing { false };

    // Simulated audio thread: 512-sample blocks, adoption once per block, paced at about
    // twice real time.
    std::vector<Event> adoptions;
    std::vector<std::uint64_t> adoptedHashes;
    adoptions.reserve(20000);
    adoptedHashes.reserve(20000);
    std::atomic<bool> nonFiniteOutput { false };
    std::thread audio([&] {
        std::vector<double> left(512), right(512);
        double phase = 0.0;
        std::uint64_t heardVersion = engine.getReadTable()->version;
        while (! stop.load())
        {
            engine.checkForNewLUT();
            const auto* table = engine.getReadTable();
            if (table->version != heardVersion || engine.getCrossfadePosition() == 0)
            {
                if (engine.isCrossfadeActive() && engine.getCrossfadePosition() == 0)
                {
                    heardVersion = table->version;
                    adoptions.push_back({ msSince(start, Clock::now()), table->version });
                    adoptedHashes.push_back(hashTable(*table));
                }
            }
            for (int i = 0; i < 512; ++i)
            {
                left[(size_t) i] = 1.2 * std::sin(phase);
                right[(size_t) i] = 0.7 * std::cos(phase * 1.3);
                phase += 0.031;
            }
            double* channels[2] = { left.data(), right.data() };
            engine.processBlock(channels, 2, 512);
            for (int i = 0; i < 512; ++i)
                if (! std::isfinite(left[(size_t) i]) || ! std::isfinite(right[(size_t) i]))
                    nonFiniteOutput.store(true);
            std::this_thread::sleep_for(std::chrono::microseconds(5000));
        }
    });

    // Host automation: single-lane weight writes, then a wake-up of the renderer.
    std::mutex editsLock;
    std::vector<Event> edits;
    std::thread host([&] {
        std::mt19937 random(kSeed + 1);
        std::uniform_real_distribution<double> value(0.0, 1.0);
        while (! stopEditing.load())
        {
            const int lanes = mixer.getNumLanes();
            mixer.setLaneAmplitude((int) (random() % (unsigned) std::max(1, lanes)), value(random));
            stf.getRenderTrigger().requestRender();
            {
                const std::lock_guard<std::mutex> lock(editsLock);
                edits.push_back({ msSince(start, Clock::now()), mixer.getVersion() });
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + (int) (random() % 4)));
        }
    });

    // Message thread: edits of every kind while the loop runs.
    std::mt19937 random(kSeed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    int immediateRenders = 0;
    std::vector<double> curve((size_t) LUTBuffer::kTableSize);
    while (Clock::now() - start < kRunTime)
    {
        grs_test::pumpMessages(1 + (int) (random() % 3));
        const int lanes = mixer.getNumLanes();
        const int lane = (int) (random() % (unsigned) lanes);
        switch (random() % 8)
        {
            case 0:
            case 1: mixer.setLaneAmplitude(lane, std::abs(value(random))); break;
            case 2: mixer.setLaneBlendDepth(lane, value(random)); break;
            case 3:
            {
                const double k = value(random);
                for (int i = 0; i < LUTBuffer::kTableSize; ++i)
                {
                    const double x = LaneMixer::tablePosition(i);
                    curve[(size_t) i] = std::tanh(3.0 * k * x) + 0.1 * k;
                }
                mixer.setLaneCurveData(lane, curve);
                break;
            }
            case 4:
                if (lanes < 30)
                    mixer.addLane();
                else
                    mixer.removeLane(lane);
                break;
            case 5:
                if (lanes > 2)
                    mixer.removeLane(lane);
                break;
            case 6:
                stf.renderLUTImmediate();
                ++immediateRenders;
                break;
            default:
                stf.setSelectedLaneIndex((int) (random() % 12) - 1);
                mixer.setBlendAmount(std::abs(value(random)));
                break;
        }
        const std::lock_guard<std::mutex> lock(editsLock);
        edits.push_back({ msSince(start, Clock::now()), mixer.getVersion() });
    }

    // Quiet period: the last edit must still be heard (at the latest via the fallback timer).
    stopEditing.store(true);
    host.join();
    const auto quietStart = Clock::now();
    grs_test::pumpUntil([&] { return Clock::now() - quietStart > std::chrono::milliseconds(600); }, 2000);

    stop.store(true);
    audio.join();

    EXPECT_FALSE(nonFiniteOutput.load());
    ASSERT_FALSE(adoptions.empty());
    EXPECT_GT(immediateRenders, 0);
    EXPECT_GT(visualiserCalls.load(), 0);

    // Nothing torn: each adopted table is bit-identical to one that was published.
    {
        const std::lock_guard<std::mutex> lock(publishedLock);
        int unknown = 0;
        for (auto h : adoptedHashes)
            if (published.count(h) == 0)
                ++unknown;
        EXPECT_EQ(unknown, 0) << "of " << adoptedHashes.size() << " adopted tables";
    }

    // Every edit is heard: a table of at least its version is adopted within the bound.
    std::sort(edits.begin(), edits.end(), [](const Event& a, const Event& b) { return a.timeMs < b.timeMs; });
    double worstMs = 0.0;
    std::uint64_t worstVersion = 0;
    for (const auto& edit : edits)
    {
        const auto heard = std::find_if(adoptions.begin(), adoptions.end(), [&](const Event& a) {
            return a.timeMs >= edit.timeMs && a.version >= edit.version;
        });
        const double latency = heard != adoptions.end() ? heard->timeMs - edit.timeMs : 1e9;
        if (latency > worstMs)
        {
            worstMs = latency;
            worstVersion = edit.version;
        }
    }
    EXPECT_LE(worstMs, kHeardWithinMs) << "edit of version " << worstVersion << " among " << edits.size() << " edits";
    std::printf(
        "[ stress   ] %zu edits, %zu adoptions, %d immediate renders, %llu renders, worst heard after %.1f ms\n",
        edits.size(), adoptions.size(), immediateRenders, (unsigned long long) stf.getRenderer()->getRenderCount(),
        worstMs);
}
} // namespace
