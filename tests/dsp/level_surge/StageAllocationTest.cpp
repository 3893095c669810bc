/*
 * Runs squash, surge and restore in sequence on prepared stages and checks that processing leaves
 * the allocation count at zero. Squash and restore share one AutoLevelState, so a level target
 * changed between rounds reaches both.
 */
#include "../StageAllocationProbe.h"

#include "dsp/audio_pipeline/AutoRestoreStage.h"
#include "dsp/audio_pipeline/AutoSquashStage.h"
#include "dsp/audio_pipeline/SurgeStage.h"

#include <gtest/gtest.h>

using namespace dsp_core::audio_pipeline;

TEST(LevelSurgeAllocation, ProcessAllocatesNothingAfterPrepare)
{
    if (! grs_test::AllocationProbe::available())
        GTEST_SKIP() << "the allocation probe is unavailable under sanitizers";

    AutoLevelState state;
    state.enabled = true;
    AutoSquashStage squash(&state);
    AutoRestoreStage restore(&state);
    SurgeStage surge;
    surge.enabled = true;

    squash.prepareToPlay(48000.0, 512, 2);
    surge.prepareToPlay(48000.0, 512, 2);
    restore.prepareToPlay(48000.0, 512, 2);

    juce::AudioBuffer<double> block(2, 512);
    // Twice the prepared 512 samples, so a block longer than announced must not allocate either.
    juce::AudioBuffer<double> longBlock(2, 1024);
    for (auto* b : { &block, &longBlock })
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < b->getNumSamples(); ++i)
                b->setSample(c, i, 1.7 * std::sin(0.01 * i));

    {
        // Without this check, a probe that counts nothing would let the final zero pass. The scope
        // ends it before the measured probe starts.
        grs_test::AllocationProbe selfCheck; // the probe does see allocations
        juce::AudioBuffer<double> scratch(2, 64);
        EXPECT_GT(selfCheck.allocations(), 0);
    }

    grs_test::AllocationProbe probe;
    for (int n = 0; n < 4; ++n)
    {
        state.targetLevel = 0.5 + 0.1 * n; // target changes ramp without allocating
        for (auto* b : { &block, &longBlock })
        {
            squash.process(*b);
            surge.process(*b);
            restore.process(*b);
        }
    }
    EXPECT_EQ(probe.allocations(), 0);
}
