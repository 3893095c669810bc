/*
 * Runs the hysteresis stage on buffers and compares its output with a prediction made sample by
 * sample. The prediction comes from a separate model with the same curve functions, mixed with the
 * plain table lookup according to the phase of the transition. StageFixture publishes and settles
 * a transfer table, sets the targets and only then prepares the stage. Its running position keeps
 * the test sine continuous from block to block. The on/off setting is changed between blocks, and
 * the tests follow the mode, position and active state that result.
 */
#include "../StageAllocationProbe.h"

#include "dsp/SeamlessTransferFunction.h"
#include "dsp/Smoothstep.h"
#include "dsp/audio_pipeline/HysteresisStage.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using dsp_core::AudioEngine;
using dsp_core::HysteresisProcessor;
using dsp_core::LUTBuffer;
using dsp_core::SeamlessTransferFunction;
using dsp_core::audio_pipeline::HysteresisStage;

namespace
{
constexpr double kTwoPi = 6.283185307179586;

// Publishes a table built from f(x) through the render side of the hand-over.
void publishTable(AudioEngine& engine, const std::function<double(double)>& f, int edgeMode = 0, bool softClip = false)
{
    // The order matters: claim a slot, fill it, mark the render as finished, then publish.
    // Publishing earlier would offer the reader an incomplete table.
    LUTBuffer* slot = engine.claimWriteSlot(true);
    // A failed ASSERT leaves only this helper; the calling test continues with the old table.
    ASSERT_NE(slot, nullptr);
    // Entry 0 holds f(-1) and the entry at kLastIndex holds f(1).
    for (int i = 0; i < LUTBuffer::kTableSize; ++i)
        slot->table[(size_t) i] = f(2.0 * i / (double) LUTBuffer::kLastIndex - 1.0);
    // Raising the version makes this content distinct from what the slot held before.
    slot->finishRender(slot->version + 1, edgeMode, softClip);
    engine.publishWriteSlot();
}

// Adopts the published table and runs its crossfade to the end.
void adoptAndSettle(AudioEngine& engine)
{
    // The check must come first, since it starts the crossfade that the loop then runs out. One
    // step more than the length makes sure that no remainder of the old table is mixed in.
    engine.checkForNewLUT();
    for (int i = 0; i < engine.getCrossfadeLength() + 1; ++i)
        engine.advanceCrossfade();
}

// s counts samples from the start of the test, not of the block, so the phase does not jump at
// block edges.
double sineAt(long s, double rate, double hz = 220.0, double amplitude = 0.8)
{
    return amplitude * std::sin(kTwoPi * hz * (double) s / rate);
}

// Holds an engine with a settled tanh(2x) table and a stage prepared for two channels. Tests use
// it block by block through runBlock, whose position member carries the sine forward.
struct StageFixture
{
    explicit StageFixture(double rate = 48000.0, int block = 480, bool enabled = false, double width = 0.5)
        : rate(rate), block(block)
    {
        auto& engine = transferFunction.getAudioEngine();
        publishTable(engine, [](double x) { return std::tanh(2.0 * x); });
        adoptAndSettle(engine);

        stage.hysteresisEnabled = enabled;
        // Width runs against reversibility: 0 gives 0.98, 1 gives 0.05, and the default 0.5 gives
        // 0.515. referenceModel() uses the same formula, and the two must stay equal for the
        // predictions to hold.
        stage.setDriveTarget(0.98 - 0.9299999999999999 * width);
        stage.setMakeupTarget(HysteresisStage::computeMakeupForWidth(width, true));
        // Preparing comes after both targets, so the smoothed values start at them. Otherwise a
        // ramp would run through the first blocks, and predictions with a constant makeup would
        // miss.
        stage.prepareToPlay(rate, block, 2);
    }

    // One block of the sine, from the running position; returns channel 0 in and out.
    void runBlock(std::vector<double>& in, std::vector<double>& out)
    {
        juce::AudioBuffer<double> b(2, block);
        for (int i = 0; i < block; ++i)
        {
            const double x = sineAt(position + i, rate);
            b.setSample(0, i, x);
            // Channel 1 gets the mirrored signal, so the two channels' models are in different
            // states.
            b.setSample(1, i, -x);
            in.push_back(x);
        }
        position += block;
        stage.process(b);
        for (int i = 0; i < block; ++i)
            out.push_back(b.getSample(0, i));
    }

    AudioEngine& engine() { return transferFunction.getAudioEngine(); }

    double rate;
    int block;
    long position = 0;
    // Must be declared before the stage, whose initialiser takes its address. Members are
    // destroyed in reverse order, so it also outlives the stage.
    SeamlessTransferFunction transferFunction;
    HysteresisStage stage { &transferFunction };
};

// A model prepared like the stage's, with the same curve functions, to predict the
// stage's output sample by sample.
HysteresisProcessor referenceModel(AudioEngine& engine, double rate, double width)
{
    HysteresisProcessor p;
    // Set before prepare, which jumps to the target; set afterwards, the value would ramp for ten
    // milliseconds.
    p.setReversibilityTarget(0.98 - 0.9299999999999999 * width);
    p.prepare(rate);
    // The functions keep this pointer, so the engine has to outlive the returned model. The slope
    // function asks for the read table on each call and so follows a table change.
    const AudioEngine* e = &engine;
    p.setAnhysteretic([e](double u) { return e->applyTransferFunction(u); });
    p.setAnhystereticDerivative([e](double u) { return e->evaluateLUTDerivative(e->getReadTable(), u); });
    return p;
}
} // namespace

TEST(HysteresisStage, MakeupTable)
{
    struct Case
    {
        double width;
        bool on;
        double makeup;
    };
    // Widths outside 0 to 1 count as the nearer end: -0.1 gives the value of 0, and 1.5 that of 1.
    // NaN and a switched-off stage both give a makeup of 1, which leaves the level alone.
    const Case cases[] = {
        { -0.1, true, 1.0 },  { 0.0, true, 1.0 },     { 0.05, true, 1.0195 },
        { 0.5, true, 1.229 }, { 0.95, true, 1.5485 }, { 1.0, true, 1.593 },
        { 1.5, true, 1.593 }, { 0.5, false, 1.0 },    { std::numeric_limits<double>::quiet_NaN(), true, 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(HysteresisStage::computeMakeupForWidth(c.width, c.on), c.makeup, 1e-12)
            << "width " << c.width << (c.on ? " on" : " off");
}

TEST(HysteresisStage, PrepareSetsRatesAndLengths)
{
    struct Case
    {
        double rate;
        int crossfade;
        int transition;
    };
    // The crossfade lasts 5 ms and the transition 25 ms, with fractions cut off: at 44100 Hz that
    // is 220.5 and 1102.5 samples, so 220 and 1102.
    const Case cases[] = { { 44100.0, 220, 1102 }, { 48000.0, 240, 1200 }, { 768000.0, 3840, 19200 } };
    for (const auto& c : cases)
    {
        StageFixture f(c.rate, 512, true);
        EXPECT_EQ(f.engine().getSampleRate(), c.rate);
        EXPECT_EQ(f.engine().getCrossfadeLength(), c.crossfade);
        EXPECT_EQ(f.stage.getTransitionLength(), c.transition);
        EXPECT_TRUE(f.stage.isHysteresisActive());
        // A stage that is prepared with the setting on begins in the steady state, without warm-up
        // or fade.
        EXPECT_EQ(f.stage.getTransitionMode(), HysteresisStage::kSteady);
        EXPECT_DOUBLE_EQ(f.stage.getProcessor(0).T, 1.0 / c.rate);
        EXPECT_TRUE(f.stage.getProcessor(1).hasAnhysteretic());
        EXPECT_TRUE(f.stage.getProcessor(1).hasAnhystereticDerivative());
    }
    EXPECT_EQ(HysteresisStage(nullptr).getName(), "Hysteresis");
}

TEST(HysteresisStage, OffShapesEverySampleThroughTheReadTable)
{
    StageFixture f(48000.0, 480, false);
    const LUTBuffer* table = f.engine().getReadTable();
    // Three channels, although the stage was prepared for two: the plain lookup has to cover every
    // channel of the buffer. The amplitude of 1.5 also drives samples past both ends of the table.
    juce::AudioBuffer<double> b(3, 480);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 480; ++i)
            b.setSample(c, i, 1.5 * std::sin(0.01 * (i + 100 * c)));
    // The stage overwrites its buffer, so the input is copied for the comparison.
    const auto original = b;
    f.stage.process(b);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ(b.getSample(c, i), f.engine().evaluateLUT(table, original.getSample(c, i)));
}

// Switching on: 25 ms of plain lookup while the model warms up, then a 25 ms smoothstep
// fade to the model, then the model alone; at every rate and block length.
struct TimelineCase
{
    const char* name;
    double rate;
    int block;
};

// GoogleTest finds this overload through the argument's type and prints the name; without it, it
// would dump the bytes of the struct.
void PrintTo(const TimelineCase& c, std::ostream* os)
{
    *os << c.name;
}

class HysteresisSwitchOn : public ::testing::TestWithParam<TimelineCase>
{
};

TEST_P(HysteresisSwitchOn, WarmUpThenFadeThenModel)
{
    const auto& p = GetParam();
    const double width = 0.6;
    StageFixture f(p.rate, p.block, false, width);
    std::vector<double> in, out;
    // One block with the setting off, so the switch happens in a running stage. Clearing the
    // vectors afterwards makes index 0 the first sample after the switch.
    f.runBlock(in, out); // plain
    in.clear();
    out.clear();

    f.stage.hysteresisEnabled = true;
    // Cut off to a whole number just as the stage does it; rounding up at 44100 Hz would shift
    // every later phase by a sample.
    const int length = (int) (p.rate * 0.025);
    const int total = 3 * length;
    // The last block may reach past the total; the extra samples are not compared.
    while ((int) out.size() < total)
        f.runBlock(in, out);

    auto model = referenceModel(f.engine(), p.rate, width);
    const double makeup = HysteresisStage::computeMakeupForWidth(width);
    for (int n = 0; n < total; ++n)
    {
        const double x = in[(size_t) n];
        const double lookup = f.engine().applyTransferFunction(x);
        double expected;
        if (n < length)
        {
            // The output is thrown away, but the call is needed: it builds up the model's
            // magnetisation. The input grows from 0 to full size, so a model at rest is not hit by
            // a sudden jump.
            model.process(dsp_core::smoothstep((double) n / length) * x);
            expected = lookup;
        }
        else if (n < 2 * length)
        {
            // The lookup's share falls by as much as the model's rises, so the weights add up to
            // 1. Makeup belongs to the model's share only.
            const double e = dsp_core::smoothstep((double) (n - length) / length);
            expected = lookup * (1.0 - e) + model.process(x) * makeup * e;
        }
        else
        {
            expected = model.process(x) * makeup;
        }
        ASSERT_NEAR(out[(size_t) n], expected, 1e-12) << "sample " << n << " of " << length << " per phase";
    }
    EXPECT_EQ(f.stage.getTransitionMode(), HysteresisStage::kSteady);
    EXPECT_TRUE(f.stage.isHysteresisActive());
}

// The block lengths put the phase changes in different places: 480 does not divide the 1200
// samples of a phase, so they fall inside a block, 1200 puts them on block edges, and 7 needs
// hundreds of blocks per phase.
INSTANTIATE_TEST_SUITE_P(Rates, HysteresisSwitchOn,
                         ::testing::Values(TimelineCase { "at48kBlocks480", 48000.0, 480 },
                                           TimelineCase { "at48kBlocks1200", 48000.0, 1200 },
                                           TimelineCase { "at44k1Blocks512", 44100.0, 512 },
                                           TimelineCase { "at96kBlocks7", 96000.0, 7 },
                                           TimelineCase { "at768kBlocks8192", 768000.0, 8192 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HysteresisStage, SwitchOffFadesBackToLookup)
{
    const double width = 0.3;
    StageFixture f(48000.0, 480, true, width);
    std::vector<double> in, out;
    for (int n = 0; n < 5; ++n)
        f.runBlock(in, out);

    // Continue a reference model over the same input.
    auto model = referenceModel(f.engine(), 48000.0, width);
    // The model's output depends on its history, so the reference has to pass through the same
    // 2400 samples before its output can be compared.
    for (double x : in)
        model.process(x);
    in.clear();
    out.clear();

    f.stage.hysteresisEnabled = false;
    const int length = 1200;
    while ((int) out.size() < 2 * length)
        f.runBlock(in, out);
    const double makeup = HysteresisStage::computeMakeupForWidth(width);
    for (int n = 0; n < 2 * length; ++n)
    {
        const double x = in[(size_t) n];
        const double lookup = f.engine().applyTransferFunction(x);
        // Switching off needs no warm-up. The model goes on running at full input while its share
        // falls from 1 at n = 0, so the output starts without a step.
        const double expected = n < length
                                    ? model.process(x) * makeup * (1.0 - dsp_core::smoothstep((double) n / length))
                                          + lookup * dsp_core::smoothstep((double) n / length)
                                    : lookup;
        ASSERT_NEAR(out[(size_t) n], expected, 1e-12) << "sample " << n;
    }
    EXPECT_FALSE(f.stage.isHysteresisActive());
    EXPECT_EQ(f.stage.getTransitionMode(), HysteresisStage::kSteady);
}

// Mode and position at the end of each 480-sample block (transitions of 1200 samples)
// while the setting is toggled.
TEST(HysteresisStage, TransitionTimelines)
{
    struct Step
    {
        bool enabled;
        int mode;
        int position;
        // In a plain switch the active state changes in the first block. When the setting is
        // reversed during a transition, it keeps its value until the transition that follows has
        // ended.
        bool active;
    };
    struct Case
    {
        const char* name;
        bool startEnabled;
        std::vector<Step> steps;
    };
    using S = HysteresisStage;
    // Positions follow from 480 samples per block: after three blocks 1440 samples have passed,
    // 1200 of warm-up and 240 of fade-in. After five, 2400 complete both phases. If the setting is
    // off by then, the fade-out starts on that very sample, hence its position 0 at the end of the
    // block.
    const Case cases[] = {
        { "switchOn",
          false,
          { { true, S::kWarmUp, 480, true },
            { true, S::kWarmUp, 960, true },
            { true, S::kFadingIn, 240, true },
            { true, S::kFadingIn, 720, true },
            { true, S::kSteady, 0, true },
            { true, S::kSteady, 0, true } } },
        { "switchOff",
          true,
          { { false, S::kFadingOut, 480, false },
            { false, S::kFadingOut, 960, false },
            { false, S::kSteady, 0, false },
            { false, S::kSteady, 0, false } } },
        // Off again during the warm-up: warm-up and fade-in finish, then a fade-out.
        { "offDuringWarmUp",
          false,
          { { true, S::kWarmUp, 480, true },
            { false, S::kWarmUp, 960, true },
            { false, S::kFadingIn, 240, true },
            { false, S::kFadingIn, 720, true },
            { false, S::kFadingOut, 0, true },
            { false, S::kFadingOut, 480, true },
            { false, S::kFadingOut, 960, true },
            { false, S::kSteady, 0, false } } },
        // On again during the fade-out: it finishes, then a full warm-up and fade-in.
        { "onDuringFadeOut",
          true,
          { { false, S::kFadingOut, 480, false },
            { true, S::kFadingOut, 960, false },
            { true, S::kWarmUp, 240, false },
            { true, S::kWarmUp, 720, false },
            { true, S::kFadingIn, 0, false },
            { true, S::kFadingIn, 480, false },
            { true, S::kFadingIn, 960, false },
            { true, S::kSteady, 0, true } } },
    };
    for (const auto& c : cases)
    {
        StageFixture f(48000.0, 480, c.startEnabled);
        std::vector<double> in, out;
        int n = 0;
        for (const auto& step : c.steps)
        {
            f.stage.hysteresisEnabled = step.enabled;
            f.runBlock(in, out);
            EXPECT_EQ(f.stage.getTransitionMode(), step.mode) << c.name << " block " << n;
            EXPECT_EQ(f.stage.getTransitionPosition(), step.position) << c.name << " block " << n;
            EXPECT_EQ(f.stage.isHysteresisActive(), step.active) << c.name << " block " << n;
            ++n;
        }
        // No chain of transitions may let a NaN or an infinity through.
        for (double y : out)
            ASSERT_TRUE(std::isfinite(y)) << c.name;
    }
}

TEST(HysteresisStage, NaNSampleOutputsZeroAndModelRestarts)
{
    StageFixture f(48000.0, 480, true, 0.7);
    std::vector<double> in, out;
    for (int n = 0; n < 4; ++n)
        f.runBlock(in, out);

    juce::AudioBuffer<double> b(2, 4);
    b.setSample(0, 0, std::numeric_limits<double>::quiet_NaN());
    b.setSample(1, 0, 0.5);
    for (int i = 1; i < 4; ++i)
    {
        b.setSample(0, i, 0.1 * i);
        b.setSample(1, i, 0.5);
    }
    // Read before the bad sample is processed. The restart clears the magnetisation and field but
    // keeps delta, so a reference that starts from rest has to be given it.
    const double delta = f.stage.getProcessor(0).delta;
    f.stage.process(b);
    EXPECT_EQ(b.getSample(0, 0), 0.0);

    // The samples after it are those of a model that started from rest.
    auto model = referenceModel(f.engine(), 48000.0, 0.7);
    model.delta = delta;
    const double makeup = HysteresisStage::computeMakeupForWidth(0.7);
    // Starts at 1, since the reference must see only the samples after the NaN.
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(b.getSample(0, i), model.process(0.1 * i) * makeup, 1e-12);
    // The fault in channel 0 must not spread: each channel has its own model.
    EXPECT_TRUE(std::isfinite(b.getSample(1, 0)));
}

TEST(HysteresisStage, TableChangeCrossfadesInsideSteadyHysteresis)
{
    // 5 ms at 96 kHz: 480 frames, advanced once per frame of the stage.
    StageFixture f(96000.0, 256, true);
    std::vector<double> in, out;
    f.runBlock(in, out);

    publishTable(f.engine(), [](double x) { return 0.5 * x; });
    f.runBlock(in, out); // adopts at the block start
    EXPECT_TRUE(f.engine().isCrossfadeActive());
    // Two channels of 256 samples advance the fade by 256, not 512. The next block passes 480 and
    // ends it.
    EXPECT_EQ(f.engine().getCrossfadePosition(), 256);
    f.runBlock(in, out);
    EXPECT_FALSE(f.engine().isCrossfadeActive());
    // The first entry stands for x = -1, and 0.5 × -1 = -0.5 shows that the new table is the one
    // being read.
    EXPECT_EQ(f.engine().getReadTable()->table[0], -0.5);
    for (double y : out)
        ASSERT_TRUE(std::isfinite(y));
}

TEST(HysteresisStage, ResetClearsModelsAndTransition)
{
    StageFixture f(48000.0, 480, false);
    std::vector<double> in, out;
    f.stage.hysteresisEnabled = true;
    f.runBlock(in, out);
    ASSERT_EQ(f.stage.getTransitionMode(), HysteresisStage::kWarmUp);
    // The setting is still on, yet the half-finished warm-up is dropped and the mode is steady at
    // once.
    f.stage.reset();
    EXPECT_EQ(f.stage.getTransitionMode(), HysteresisStage::kSteady);
    EXPECT_EQ(f.stage.getTransitionPosition(), 0);
    EXPECT_EQ(f.stage.getProcessor(0).M, 0.0);
    EXPECT_EQ(f.stage.getProcessor(1).H, 0.0);
}

TEST(HysteresisStage, EmptyBufferAndMissingTableAreIgnored)
{
    StageFixture f;
    juce::AudioBuffer<double> empty(2, 0);
    f.stage.process(empty);

    // With no transfer function there is no table to read, so preparing must still work and
    // processing must leave the audio as it is. The single sample of 0.7 would reveal a change.
    HysteresisStage orphan(nullptr);
    orphan.prepareToPlay(48000.0, 64, 2);
    juce::AudioBuffer<double> b(2, 64);
    b.clear();
    b.setSample(0, 3, 0.7);
    orphan.process(b);
    EXPECT_EQ(b.getSample(0, 3), 0.7);
}

TEST(HysteresisStage, ProcessAllocatesNothingAfterPrepare)
{
    if (! grs_test::AllocationProbe::available())
        GTEST_SKIP() << "the allocation probe is unavailable under sanitizers";

    StageFixture f(768000.0, 8192, false);
    juce::AudioBuffer<double> b(2, 8192);
    {
        // Without this check a count of 0 further down could also mean that the probe sees
        // nothing. The inner scope ends it before the real measurement begins.
        grs_test::AllocationProbe selfCheck; // the probe does see allocations
        juce::AudioBuffer<double> scratch(2, 64);
        EXPECT_GT(selfCheck.allocations(), 0);
    }

    // Started only after the fixture and buffer exist, so their own allocations are not counted.
    grs_test::AllocationProbe probe;
    for (int n = 0; n < 12; ++n)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 8192; ++i)
                b.setSample(c, i, sineAt(n * 8192 + i, 768000.0));
        // The setting changes every three blocks, which is 24576 samples. That is longer than one
        // phase of 19200 but shorter than warm-up and fade-in together, so the change arrives in
        // the middle of a fade and the waiting transitions are exercised too.
        f.stage.hysteresisEnabled = (n / 3) % 2 == 0;
        // Publishing takes place under the probe as well, so the hand-over of a table must not
        // allocate either.
        if (n == 5)
            publishTable(f.engine(), [](double x) { return x; }); // adoption mid-run
        // A new target for every block keeps the smoothing of the drive at work during the
        // measurement.
        f.stage.setDriveTarget(0.1 * n);
        f.stage.process(b);
    }
    EXPECT_EQ(probe.allocations(), 0);
}
