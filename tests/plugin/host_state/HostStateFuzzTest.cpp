// Damaged, truncated and random host states: the restore reads what is sound, never
// crashes, never lets a size from the bytes reach an allocation, and the instance keeps
// working (it plays, saves, and restores a good state exactly).
#define GRS_ALLOCATION_PROBE_DEFINITIONS
#include "support/AllocationProbe.h"

#include "HostStateFixtures.h"

#include "plugin/ParameterIds.h"
#include "support/DamageBytes.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

using namespace host_state_test;

namespace
{
using dsp_core::LaneContentType;

// Five lanes of every kind whose curve is stored or rendered rather than filled harmonic by
// harmonic (those fills dominate a restore's time), as the instance writes them after a
// restore: the spline anchor moved along its gesture by the morph.
juce::MemoryBlock richState()
{
    PluginAudioProcessor p;
    std::vector<double> curve(16384);
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = std::sin(static_cast<double>(i) * 0.0007);
    makeRichSound(p, curve);
    p.getController().setCurrentPresetPath("/curves/x.tfunc");

    PluginAudioProcessor restored;
    restoreState(restored, saveState(p));
    return saveState(restored);
}

juce::MemoryBlock legacyState(const juce::MemoryBlock& base, int editingMode)
{
    auto trees = readTrees(base);
    juce::ValueTree legacy("LayeredTransferFunction");
    legacy.setProperty("oddSymmetryEnabled", true, nullptr);
    legacy.setProperty("editingMode", editingMode, nullptr);
    juce::Array<juce::var> coefficients;
    for (int n = 0; n < 41; ++n)
        coefficients.add(1.0 / (n + 1));
    legacy.setProperty("coefficients", coefficients, nullptr);
    std::vector<double> table(8192);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::tanh(static_cast<double>(i) / 4096.0 - 1.0);
    juce::ValueTree layer("BaseLayer");
    layer.setProperty("tableData", juce::MemoryBlock(table.data(), table.size() * sizeof(double)), nullptr);
    legacy.appendChild(layer, nullptr);
    juce::ValueTree spline("SplineLayer");
    juce::ValueTree anchors("Anchors");
    for (const double x : { -1.0, 0.0, 1.0 })
    {
        juce::ValueTree a("Anchor");
        a.setProperty("x", x, nullptr);
        a.setProperty("y", x * 0.5, nullptr);
        anchors.appendChild(a, nullptr);
    }
    spline.appendChild(anchors, nullptr);
    legacy.appendChild(spline, nullptr);
    return writeTrees({ trees[0], trees[1], legacy, trees[3] });
}

juce::MemoryBlock oldLaneTreeState(const juce::MemoryBlock& base)
{
    auto trees = readTrees(base);
    juce::ValueTree old("LaneMixer");
    old.setProperty("formatVersion", 6, nullptr);
    old.setProperty("numLanes", 4, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        juce::ValueTree lane("Lane");
        lane.setProperty("index", i, nullptr);
        lane.setProperty("laneId", i * 3, nullptr);
        lane.setProperty("harmonicNumber", i + 1, nullptr);
        lane.setProperty("modulationDepth", 0.25, nullptr);
        old.appendChild(lane, nullptr);
    }
    return writeTrees({ trees[0], trees[1], old, mappings({ slotEntry(3, 9, 2), slotEntry(120, 3) }) });
}

// What must hold after any restore, damaged or not.
void expectSound(PluginAudioProcessor& p, int iteration)
{
    auto& m = p.getLaneMixer();
    ASSERT_GE(m.getNumLanes(), 1) << iteration;
    ASSERT_LE(m.getNumLanes(), 100) << iteration;
    ASSERT_GE(p.getSettings().oversamplingIndex.load(), 0) << iteration;
    ASSERT_LE(p.getSettings().oversamplingIndex.load(), 4) << iteration;
    ASSERT_GE(static_cast<int>(p.getSettings().overflowMode.load()), 0) << iteration;
    ASSERT_LE(static_cast<int>(p.getSettings().overflowMode.load()), 4) << iteration;
    ASSERT_GE(p.getEditingMode(), 0) << iteration;
    ASSERT_LE(p.getEditingMode(), 4) << iteration;
    for (auto* parameter : p.getParameters())
        ASSERT_TRUE(std::isfinite(parameter->getValue())) << iteration << " " << parameter->getName(64);
    ASSERT_TRUE(everyLaneHasASlotOfEachKind(p)) << iteration;
}
} // namespace

TEST(HostStateFuzz, DamagedAndRandomStatesNeverCrashAndTheInstanceKeepsWorking)
{
    const auto rich = richState();
    // Mostly the rich state; the default lanes, the older lane tree and the older curve (in
    // the Harmonic and another editing mode) once in sixteen each, as their harmonic fills
    // make them the slow ones; random bytes in the other three.
    const auto defaults = saveState(*std::make_unique<PluginAudioProcessor>());
    std::vector<juce::MemoryBlock> corpus(9, rich);
    corpus.push_back(defaults);
    corpus.push_back(oldLaneTreeState(rich));
    corpus.push_back(legacyState(rich, 1));
    corpus.push_back(legacyState(rich, 0));
    constexpr int kBlock = 64;
    PluginAudioProcessor p;
    p.prepareToPlay(48000.0, kBlock);
    juce::AudioBuffer<float> audio(2, kBlock);
    juce::MidiBuffer midi;

    juce::Random random(20240611);
    // Far above what any restore needs (the states themselves, a table, a decompressed
    // curve), far below what an unchecked count or size from the bytes would request.
    constexpr size_t kAllowance = size_t { 16 } << 20;
    size_t largest = 0;
    int withLanes = 0;
    for (int i = 0; i < 3000; ++i)
    {
        juce::MemoryBlock bytes;
        if (i % 16 >= 13)
        {
            bytes.setSize(static_cast<size_t>(random.nextInt(2048)));
            random.fillBitsRandomly(bytes.getData(), bytes.getSize());
        }
        else
        {
            bytes = grs_test::damageBytes(corpus[static_cast<size_t>(i % 16)], random);
        }

        const auto versionBefore = p.getLaneMixer().getVersion();
        {
            grs_test::AllocationProbe probe;
            if (i % 100 == 99)
            {
                // From a host thread: the lanes follow on the message thread.
                std::thread host([&] { restoreState(p, bytes); });
                host.join();
                saveState(p);
                grs_test::pumpMessages(5);
            }
            else
            {
                restoreState(p, bytes);
            }
            largest = std::max(largest, probe.largestBlock());
        }
        withLanes += p.getLaneMixer().getVersion() != versionBefore ? 1 : 0;
        expectSound(p, i);
        if (::testing::Test::HasFatalFailure())
            return;

        if (i % 25 == 0)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < kBlock; ++s)
                    audio.setSample(ch, s, 0.8f * std::sin(0.05f * static_cast<float>(s + ch)));
            p.processBlock(audio, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < kBlock; ++s)
                    ASSERT_TRUE(std::isfinite(audio.getSample(ch, s))) << i;
            ASSERT_EQ(readTrees(saveState(p)).size(), 4u) << i;
        }
        if (i % 200 == 199)
            grs_test::pumpMessages(1); // the posted host notifications
    }
    EXPECT_LE(largest, kAllowance);
    EXPECT_GT(withLanes, 300); // a good part of the damaged states still had readable lanes

    // A good state restores exactly.
    restoreState(p, rich);
    grs_test::pumpMessages(10);
    const auto again = readTrees(saveState(p));
    const auto expected = readTrees(rich);
    ASSERT_EQ(again.size(), 4u);
    for (size_t t = 0; t < 4; ++t)
        EXPECT_EQ(firstDifference(again[t], expected[t]), juce::String()) << t;
}
