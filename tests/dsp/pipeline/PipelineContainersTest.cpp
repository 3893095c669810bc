/*
 * Exercises the classes that hold or wrap other stages: the tag names, the lookup table of stage
 * handles, the pipeline that runs its stages in sequence, and the stage that mixes dry input with
 * a wet inner result. RecordingStage stands in for real processing, with small transforms whose
 * results reveal order and mix. The mix tests share a fixture that prepares the stage fully wet. A
 * new mix target is reached over a 10 ms ramp, so tests that need a settled mix first send a
 * warm-up block through process.
 */
#include "TestStages.h"

#include "dsp/audio_pipeline/AudioPipeline.h"
#include "dsp/audio_pipeline/DryWetMixStage.h"
#include "dsp/audio_pipeline/GainStage.h"
#include "dsp/audio_pipeline/StageHandles.h"
#include "dsp/audio_pipeline/StageTag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace dsp_core::audio_pipeline;
using pipeline_test::RecordingStage;

TEST(StageTag, NamesOfEveryTagAndFallback)
{
    // The last two values match no tag and must fall back to "inputGain" instead of giving an
    // empty or null name.
    const std::pair<int, const char*> cases[] = {
        { 0, "inputGain" },         { 1, "audioInputWriter" },
        { 2, "softClip" },          { 3, "waveshaper" },
        { 4, "oversampling" },      { 5, "dcBlock" },
        { 6, "outputGain" },        { 7, "dryWetMix" },
        { 8, "hysteresis" },        { 9, "surge" },
        { 10, "autoSquash" },       { 11, "autoRestore" },
        { 12, "envelopeFollower" }, { 13, "modulator1" },
        { 14, "modulator2" },       { 99, "inputGain" },
        { -1, "inputGain" },
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(stageTagToString(static_cast<StageTag>(value)), name) << value;
}

TEST(StageHandles, InsertsReplacesAndFindsByClass)
{
    StageHandles handles;
    // The handles receive addresses of stack objects, so the table must not try to delete what it
    // refers to.
    GainStage a, b;
    RecordingStage other;
    handles.addHandle(StageTag::InputGain, &a);
    handles.addHandle(StageTag::InputGain, &b);
    handles.addHandle(StageTag::Surge, &other);
    // The second add under the same tag replaced the first, so &b is found and &a is not. The
    // string lookup uses the same name that stageTagToString gives for the tag.
    EXPECT_EQ(handles.find("inputGain"), &b);
    EXPECT_EQ(handles.findAs<GainStage>(StageTag::InputGain), &b);
    // A stage is registered under Surge, but it is no GainStage: findAs yields null on a class
    // mismatch instead of casting blindly.
    EXPECT_EQ(handles.findAs<GainStage>(StageTag::Surge), nullptr);
    EXPECT_EQ(handles.find(StageTag::OutputGain), nullptr);
}

TEST(AudioPipeline, EmptyPipelineLeavesTheBufferAlone)
{
    AudioPipeline pipeline;
    pipeline.prepareToPlay(48000.0, 256, 2);
    auto buffer = pipeline_test::makeSine(2, 256, 440.0, 48000.0);
    const auto original = buffer;
    pipeline.process(buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(buffer.getSample(ch, i), original.getSample(ch, i));
    EXPECT_EQ(pipeline.getLatencySamples(), 0);
    EXPECT_EQ(pipeline.getName(), "Pipeline[]");
}

TEST(AudioPipeline, NamesStagesRunsThemInOrderAndSumsLatency)
{
    AudioPipeline pipeline;
    auto first = std::make_unique<RecordingStage>("A", 3);
    auto second = std::make_unique<RecordingStage>("B", 4);
    auto third = std::make_unique<RecordingStage>("C");
    // Raw pointers are taken before the moves below empty the unique_ptrs; afterwards the pipeline
    // owns the stages.
    auto* a = first.get();
    auto* b = second.get();
    auto* c = third.get();
    a->transform = [](double x) { return x + 1.0; };
    b->transform = [](double x) { return x * 3.0; };

    // An empty name is replaced by one built from the position, stage_0 and stage_1, while a tag
    // supplies its own string.
    pipeline.addStage(std::move(first), "");
    pipeline.addStage(std::move(second), "");
    pipeline.addStage(std::move(third), StageTag::Surge);
    EXPECT_EQ(pipeline.getStage("stage_0"), a);
    EXPECT_EQ(pipeline.getStage("stage_1"), b);
    EXPECT_EQ(pipeline.getStage("surge"), c);
    EXPECT_EQ(pipeline.getStage("missing"), nullptr);
    EXPECT_EQ(pipeline.getName(), "Pipeline[A -> B -> C]");
    // 3 + 4 + 0: the third stage keeps the default latency of zero.
    EXPECT_EQ(pipeline.getLatencySamples(), 7);

    pipeline.prepareToPlay(96000.0, 64, 1);
    EXPECT_EQ(pipeline.getSampleRate(), 96000.0);
    EXPECT_EQ(pipeline.getBlockSize(), 64);
    ASSERT_EQ(c->preparations.size(), 1u);
    EXPECT_EQ(c->preparations[0].sampleRate, 96000.0);
    EXPECT_EQ(c->preparations[0].numChannels, 1);

    juce::AudioBuffer<double> buffer(1, 8);
    buffer.clear();
    pipeline.process(buffer);
    // In the reverse order the result would be 0 * 3 + 1 = 1.
    EXPECT_EQ(buffer.getSample(0, 0), 3.0); // (0 + 1) * 3: order kept

    pipeline.reset();
    EXPECT_EQ(a->resetCalls + b->resetCalls + c->resetCalls, 3);

    // A duplicate name points at the newer stage.
    auto replacement = std::make_unique<RecordingStage>("D");
    auto* d = replacement.get();
    pipeline.addStage(std::move(replacement), StageTag::Surge);
    EXPECT_EQ(pipeline.getStage("surge"), d);
    // The count rises to 4, so the older "surge" stage stays in the pipeline and only the name
    // lookup moves to the new one.
    EXPECT_EQ(pipeline.getNumStages(), 4);
}

TEST(AudioPipeline, NullStageIsIgnored)
{
    AudioPipeline pipeline;
    pipeline.addStage(nullptr, "x");
    EXPECT_EQ(pipeline.getNumStages(), 0);
    EXPECT_EQ(pipeline.getStage("x"), nullptr);
}

struct DryWetFixture : ::testing::Test
{
    static constexpr double kRate = 48000.0;
    // 480 samples are exactly 10 ms at 48 kHz, so one full block carries a mix ramp from start to
    // end.
    static constexpr int kBlock = 480;

    void SetUp() override
    {
        auto recording = std::make_unique<RecordingStage>("Inner", 5);
        inner = recording.get();
        // The offset makes wet differ from dry even for a zero sample, so a wrong mix can't hide
        // in silence.
        inner->transform = [](double x) { return 2.0 * x + 0.125; };
        stage = std::make_unique<DryWetMixStage>(std::move(recording));
        stage->prepareToPlay(kRate, kBlock, 2);
    }

    RecordingStage* inner = nullptr;
    std::unique_ptr<DryWetMixStage> stage;
};

TEST_F(DryWetFixture, IsFullyWetAfterPrepare)
{
    // Prepare leaves the mix at 1 with no ramp pending; otherwise the first samples below would
    // still contain dry signal.
    EXPECT_EQ(stage->getCurrentMix(), 1.0);
    auto buffer = pipeline_test::makeSine(2, kBlock, 100.0, kRate);
    const auto input = buffer;
    stage->process(buffer);
    for (int i = 0; i < kBlock; ++i)
        EXPECT_DOUBLE_EQ(buffer.getSample(1, i), 2.0 * input.getSample(1, i) + 0.125);
    EXPECT_EQ(stage->getName(), "DryWetMix(Inner)");
    EXPECT_EQ(stage->getLatencySamples(), 5);
    ASSERT_EQ(inner->preparations.size(), 1u);
    EXPECT_EQ(inner->preparations[0].blockSize, kBlock);
}

TEST_F(DryWetFixture, MixZeroReturnsTheInputExactly)
{
    stage->setMix(0.0);
    auto warmup = pipeline_test::makeSine(2, kBlock, 100.0, kRate);
    stage->process(warmup); // the 10 ms ramp runs over this block

    auto buffer = pipeline_test::makeSine(2, kBlock, 230.0, kRate);
    const auto input = buffer;
    stage->process(buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kBlock; ++i)
            EXPECT_EQ(buffer.getSample(ch, i), input.getSample(ch, i));

    // Even when the inner stage produces garbage.
    inner->transform = [](double) { return std::numeric_limits<double>::quiet_NaN(); };
    // process works in place, so the input is restored before the second run.
    buffer = input;
    stage->process(buffer);
    for (int i = 0; i < kBlock; ++i)
        EXPECT_EQ(buffer.getSample(0, i), input.getSample(0, i));
}

TEST_F(DryWetFixture, MixTargetRampsLinearlyOverTenMilliseconds)
{
    inner->transform = [](double) { return 1.0; };
    stage->setMix(0.5);
    juce::AudioBuffer<double> buffer(2, kBlock);
    for (int ch = 0; ch < 2; ++ch) // zeros written: a buffer holding signal, not a cleared one
        for (int i = 0; i < kBlock; ++i)
            buffer.setSample(ch, i, 0.0);
    stage->process(buffer);
    // 480 steps of -0.5/480: out = m with dry 0 and wet 1.
    EXPECT_NEAR(buffer.getSample(0, 0), 1.0 - 0.5 / 480.0, 1e-12);
    EXPECT_NEAR(buffer.getSample(0, 239), 1.0 - 0.5 * 240.0 / 480.0, 1e-12);
    // Compared exactly: the ramp has to land on the target itself, without leftover rounding error
    // from 480 additions.
    EXPECT_EQ(buffer.getSample(0, kBlock - 1), 0.5);
    EXPECT_EQ(stage->getCurrentMix(), 0.5);

    // Targets are limited to at most 1, and a NaN leaves the previous target in place.
    stage->setMix(7.0);
    EXPECT_EQ(stage->getMixTarget(), 1.0);
    stage->setMix(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(stage->getMixTarget(), 1.0);
}

TEST_F(DryWetFixture, ClearedInputClearsTheDryCopy)
{
    stage->setMix(0.0);
    auto warmup = pipeline_test::makeSine(2, kBlock, 100.0, kRate);
    // Besides finishing the ramp, this leaves a sine in the stage's dry copy. If the silent block
    // failed to overwrite it, that old sine would come out at mix 0.
    stage->process(warmup);

    // Emptying the function stops the inner stage from writing samples, so nothing touches the
    // cleared buffer on the wet side.
    inner->transform = nullptr;
    juce::AudioBuffer<double> silent(2, kBlock);
    silent.clear();
    stage->process(silent);
    for (int i = 0; i < kBlock; ++i)
        EXPECT_EQ(silent.getSample(0, i), 0.0);
}

TEST_F(DryWetFixture, NonFiniteInputGivesFiniteOutput)
{
    // Both bad samples fall within the ramp from 1.0 to 0.3, where dry and wet each have a weight
    // above zero, so both paths have to be kept finite.
    stage->setMix(0.3);
    auto buffer = pipeline_test::makeSine(2, kBlock, 100.0, kRate);
    buffer.setSample(0, 10, std::numeric_limits<double>::quiet_NaN());
    buffer.setSample(1, 20, std::numeric_limits<double>::infinity());
    stage->process(buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kBlock; ++i)
            EXPECT_TRUE(std::isfinite(buffer.getSample(ch, i))) << ch << " " << i;
}

TEST_F(DryWetFixture, LongerBlockThanPreparedIsProcessedInPieces)
{
    stage->setMix(0.0);
    auto warmup = pipeline_test::makeSine(2, kBlock, 100.0, kRate);
    stage->process(warmup);

    auto buffer = pipeline_test::makeSine(2, kBlock * 2 + 7, 100.0, kRate);
    const auto input = buffer;
    stage->process(buffer);
    // 967 samples split into 480 + 480 + 7, and the dry signal must line up with its own piece
    // each time for the comparison below to hold.
    EXPECT_EQ(inner->lastSamples, 7);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        EXPECT_EQ(buffer.getSample(1, i), input.getSample(1, i)) << i;
}

TEST_F(DryWetFixture, ResetReachesTheInnerStage)
{
    stage->reset();
    EXPECT_EQ(inner->resetCalls, 1);
}

// A plain TEST with its own suite name, as GoogleTest doesn't allow TEST and TEST_F in one suite.
TEST(DryWetMixStage, RePreparingSmallerKeepsWorking)
{
    auto recording = std::make_unique<RecordingStage>();
    DryWetMixStage stage(std::move(recording));
    stage.prepareToPlay(48000.0 * 16, 512 * 16, 2);
    // The block shrinks from 8192 to 512 samples, so memory left over from the first preparation
    // must not disturb the second.
    stage.prepareToPlay(48000.0, 512, 2);
    stage.setMix(0.0);
    auto buffer = pipeline_test::makeSine(2, 512, 100.0, 48000.0);
    // The first call runs through the 480-sample ramp, the second is entirely at mix 0.
    stage.process(buffer);
    stage.process(buffer);
    EXPECT_TRUE(std::isfinite(buffer.getSample(0, 100)));
}
} // namespace
