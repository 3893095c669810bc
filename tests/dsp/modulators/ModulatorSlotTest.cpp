/*
 * Checks a slot that holds an envelope follower and an LFO and runs the one its type selects, with
 * both reporting through the same atomic output. A change of type returns the previous type,
 * zeroes the output and switches off the modulator being left, so tests set the active flags after
 * changing the type. Audio passes through untouched, which lets a test process the same block
 * repeatedly. The last test checks that processing after preparation takes no heap memory.
 */
#include "../StageAllocationProbe.h"

#include "dsp/audio_pipeline/ModulatorSlotStage.h"

#include <gtest/gtest.h>

#include <cmath>

using dsp_core::audio_pipeline::LfoStage;
using dsp_core::audio_pipeline::ModulatorSlotStage;

namespace
{
struct SlotFixture
{
    SlotFixture()
    {
        slot.prepareToPlay(48000.0, 480, 2);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                block.setSample(c, i, std::sin(0.05 * i));
    }

    std::atomic<double> out { -1.0 };
    ModulatorSlotStage slot { &out };
    juce::AudioBuffer<double> block { 2, 480 };
};
} // namespace

TEST(ModulatorSlot, RunsTheModulatorOfItsType)
{
    SlotFixture f;
    f.slot.envelope.active = true;
    f.slot.lfo.active = true;
    f.slot.lfo.shape = LfoStage::kShapeSaw;

    // Fifty blocks are 0.5 s, long enough for the envelope to settle near the sine's RMS level, 1
    // / sqrt(2).
    for (int n = 0; n < 50; ++n)
        f.slot.process(f.block);
    EXPECT_NEAR(f.out, 0.7071, 0.01); // the envelope of the sine
    EXPECT_EQ(f.slot.lfo.phase, 0.0); // the LFO stood still

    EXPECT_EQ(f.slot.setSlotType(ModulatorSlotStage::kTypeLfo), ModulatorSlotStage::kTypeEnvelope);
    EXPECT_EQ(f.out, 0.0);
    EXPECT_FALSE(f.slot.envelope.active);
    f.slot.lfo.active = true;
    f.slot.process(f.block);
    // One 480-sample block at the default 1 Hz, starting from phase 0: the 50 blocks run under the
    // other type have not moved the LFO.
    EXPECT_NEAR(f.out, 0.01, 1e-12);
    const double envelopeBefore = f.slot.envelope.envelopeDb;
    f.slot.process(f.block);
    EXPECT_EQ(f.slot.envelope.envelopeDb, envelopeBefore);

    EXPECT_EQ(f.slot.setSlotType(ModulatorSlotStage::kTypeEnvelope), ModulatorSlotStage::kTypeLfo);
    EXPECT_FALSE(f.slot.lfo.active);
    EXPECT_EQ(f.out, 0.0);
}

TEST(ModulatorSlot, SettingTheSameTypeChangesNothing)
{
    SlotFixture f;
    f.slot.envelope.active = true;
    f.slot.process(f.block);
    const double value = f.out;
    // Selecting the current type must not zero the output or clear the active flag, as a real
    // change does.
    EXPECT_EQ(f.slot.setSlotType(ModulatorSlotStage::kTypeEnvelope), ModulatorSlotStage::kTypeEnvelope);
    EXPECT_TRUE(f.slot.envelope.active);
    EXPECT_EQ(f.out, value);
}

TEST(ModulatorSlot, AudioPassesUnchanged)
{
    SlotFixture f;
    const auto original = f.block;
    for (int type : { ModulatorSlotStage::kTypeEnvelope, ModulatorSlotStage::kTypeLfo })
    {
        f.slot.setSlotType(type);
        f.slot.envelope.active = true;
        f.slot.lfo.active = true;
        f.slot.process(f.block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ(f.block.getSample(c, i), original.getSample(c, i));
    }
}

TEST(ModulatorSlot, ResetClearsBothAndTheOutput)
{
    SlotFixture f;
    f.slot.envelope.active = true;
    for (int n = 0; n < 10; ++n)
        f.slot.process(f.block);
    // Set by hand because the LFO does not run while the slot is an envelope; its phase would be 0
    // anyway and the check below would prove nothing.
    f.slot.lfo.phase = 0.3;
    f.slot.reset();
    EXPECT_EQ(f.out, 0.0);
    EXPECT_EQ(f.slot.lfo.phase, 0.0);
    EXPECT_EQ(f.slot.envelope.envelopeDb, -120.0);
    EXPECT_EQ(f.slot.envelope.meanSquare, 0.0);
}

TEST(ModulatorSlot, PrepareReachesBothModulators)
{
    std::atomic<double> out { 0.0 };
    ModulatorSlotStage slot(&out);
    slot.prepareToPlay(0.0, 512, 2);
    EXPECT_EQ(slot.lfo.sampleRate, 48000.0);
    slot.prepareToPlay(96000.0, 512, 2);
    EXPECT_EQ(slot.lfo.sampleRate, 96000.0);
    EXPECT_EQ(slot.envelope.sampleRate, 96000.0);
    EXPECT_EQ(slot.getName(), "ModulatorSlot");
    EXPECT_EQ(slot.getLatencySamples(), 0);
}

TEST(ModulatorSlot, ProcessAllocatesNothingAfterPrepare)
{
    if (! grs_test::AllocationProbe::available())
        GTEST_SKIP() << "the allocation probe is unavailable under sanitizers";

    std::atomic<double> out { 0.0 };
    ModulatorSlotStage slot(&out);
    // Prepared for 16 times the host rate and block size, so a 512-sample sidechain covers the
    // same time as the 8192-sample main block.
    slot.prepareToPlay(48000.0 * 16, 512 * 16, 2);
    juce::AudioBuffer<double> block(2, 512 * 16);
    juce::AudioBuffer<double> stereoSide(2, 512);
    juce::AudioBuffer<double> monoSide(1, 512);
    for (auto* b : { &block, &stereoSide, &monoSide })
        for (int c = 0; c < b->getNumChannels(); ++c)
            for (int i = 0; i < b->getNumSamples(); ++i)
                b->setSample(c, i, std::sin(0.01 * i));

    {
        grs_test::AllocationProbe selfCheck; // the probe does see allocations
        juce::AudioBuffer<double> scratch(2, 64);
        EXPECT_GT(selfCheck.allocations(), 0);
    }

    // Created after the buffers are built and filled, so their own allocations do not count; the
    // setters, the type change and the reset below do.
    grs_test::AllocationProbe probe;
    slot.envelope.active = true;
    for (int n = 0; n < 3; ++n)
    {
        // New times and a high-pass that goes on, off and on again between blocks extend the check
        // to parameter changes, not just steady processing.
        slot.envelope.setTimes(0.001 * (n + 1), 0.1);
        slot.envelope.setHighPass(n != 1, 100.0 + 50.0 * n);
        slot.envelope.detectorInput = nullptr;
        slot.process(block); // main, at the stage's rate
        slot.envelope.detectorInput = &stereoSide;
        slot.process(block); // sidechain at the host rate
        slot.envelope.detectorInput = &monoSide;
        slot.process(block); // a channel count change
    }
    slot.setSlotType(ModulatorSlotStage::kTypeLfo);
    slot.lfo.active = true;
    for (int shape = 0; shape <= LfoStage::kShapeRandom; ++shape)
    {
        slot.lfo.shape = shape;
        slot.lfo.units = shape % 2;
        slot.process(block);
    }
    slot.reset();
    EXPECT_EQ(probe.allocations(), 0);
}
