/*
 * Exercises a lookup-table waveshaper whose tables pass from a render side to an audio side. A
 * table goes through claimWriteSlot, filling, finishRender and publishWriteSlot; checkForNewLUT
 * then adopts it and starts a crossfade, which advanceCrossfade or processBlock moves on. The
 * tests check the curve inside and beyond the table, the rotation of the three slots, and block
 * lookups that must equal the per-sample lookup bit for bit. installTable performs the whole
 * sequence and finishes the fade, so tests that need a running fade publish another table by hand.
 */
#include "dsp/AudioEngine.h"
#include "dsp/TableLookupKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using dsp_core::AudioEngine;
using dsp_core::LUTBuffer;

constexpr int kLast = LUTBuffer::kLastIndex;

// Gives the input that belongs to a table index. Index 0 yields exactly -1 and kLast exactly 1, so
// end samples can be compared without a tolerance.
double tableX(int i)
{
    return 2.0 * i / (double) kLast - 1.0;
}

// Publishes a table filled by fn(x) and lets the engine adopt it with its crossfade finished.
void installTable(AudioEngine& engine, const std::function<double(double)>& fn, int mode, bool softClip,
                  std::uint64_t version = 1)
{
    // Passing true takes the slot back even if an earlier table still waits for adoption. A failed
    // ASSERT leaves this helper alone, and the calling test goes on.
    LUTBuffer* slot = engine.claimWriteSlot(true);
    ASSERT_NE(slot, nullptr);
    for (int i = 0; i < LUTBuffer::kTableSize; ++i)
        slot->table[(size_t) i] = fn(tableX(i));
    // Must follow the filling: finishRender derives the end slopes from the samples and replaces
    // non-finite ones.
    slot->finishRender(version, mode, softClip);
    engine.publishWriteSlot();
    engine.checkForNewLUT();
    while (engine.isCrossfadeActive())
        engine.advanceCrossfade();
}

double identity(double x)
{
    return x;
}
// The offset of 0.1 makes the curve asymmetric, with ends at -0.65 and 0.85. A swapped end or a
// lost sign therefore shows up, which the odd symmetry of the identity could hide.
double cubeish(double x)
{
    return 0.5 * x + 0.25 * x * x * x + 0.1;
}

TEST(AudioEngine, ConstructedWithIdentityTablesAndNothingPublished)
{
    AudioEngine engine;
    EXPECT_FALSE(engine.isNewLUTReady());
    EXPECT_FALSE(engine.isCrossfadeActive());
    // Before prepareToPlay the fade lasts 441 samples, 10 ms at 44100 Hz; preparing at that same
    // rate shortens it to 220.
    EXPECT_EQ(engine.getCrossfadeLength(), 441);
    EXPECT_EQ(engine.getSampleRate(), 44100.0);
    for (int s = 0; s < 3; ++s)
    {
        const auto& slot = engine.getSlot(s);
        EXPECT_EQ(slot.version, 0u);
        EXPECT_EQ(slot.extrapolationMode, LUTBuffer::kExtrapolationClamp);
        EXPECT_FALSE(slot.softClipEnabled);
        EXPECT_DOUBLE_EQ(slot.table[0], -1.0);
        EXPECT_DOUBLE_EQ(slot.table[(size_t) kLast], 1.0);
    }
    EXPECT_NEAR(engine.applyTransferFunction(0.3), 0.3, 1e-12);
}

TEST(AudioEngine, EndpointsAreExactInEveryEdgeModeWithoutSoftClip)
{
    for (int mode :
         { LUTBuffer::kExtrapolationClamp, LUTBuffer::kExtrapolationLinear, LUTBuffer::kExtrapolationMirror })
    {
        SCOPED_TRACE(mode);
        AudioEngine engine;
        installTable(engine, cubeish, mode, false);
        const auto* table = engine.getReadTable();
        EXPECT_EQ(engine.applyTransferFunction(1.0), table->table[(size_t) kLast]);
        EXPECT_EQ(engine.applyTransferFunction(-1.0), table->table[0]);
    }
}

struct EdgeCase
{
    const char* name;
    int mode;
    bool softClip;
    double x;
    double expected;
    // Zero demands the exact value, since EXPECT_NEAR accepts a difference equal to the tolerance.
    double tolerance;
};

class IdentityEdgeCases : public ::testing::TestWithParam<EdgeCase>
{
};

TEST_P(IdentityEdgeCases, MatchesTheEdgeRule)
{
    const auto& c = GetParam();
    AudioEngine engine;
    installTable(engine, identity, c.mode, c.softClip);
    EXPECT_NEAR(engine.applyTransferFunction(c.x), c.expected, c.tolerance) << c.name;
}

// Input 1.0 lies one radian into the sine knee above 0.95, so the table is read at 0.95 + 0.05 ·
// sin(1), about 0.99207.
const double kKneeOne = 0.95 + 0.050000000000000044 * std::sin(1.0);

// With an identity table the output shows directly where the edge rule led. Mirror folds 1.5 to 2
// - 1.5 = 0.5, 3.0 to 2 - 3 = -1 and -1.25 to -2 + 1.25 = -0.75. The linear limit is 10^(24/20),
// about 15.849, on either side. With soft clip on, an input of 2.0 in linear mode gives 1.0 and
// not 2.0, because the input is bounded before the continuation beyond the table could apply.
INSTANTIATE_TEST_SUITE_P(
    AudioEngine, IdentityEdgeCases,
    ::testing::Values(
        EdgeCase { "clamp beyond +1 reads the last sample", LUTBuffer::kExtrapolationClamp, false, 3.0, 1.0, 0.0 },
        EdgeCase { "clamp below -1 reads the first sample", LUTBuffer::kExtrapolationClamp, false, -7.5, -1.0, 0.0 },
        EdgeCase { "linear continues the identity", LUTBuffer::kExtrapolationLinear, false, 2.0, 2.0, 1e-9 },
        EdgeCase { "linear continues below", LUTBuffer::kExtrapolationLinear, false, -3.0, -3.0, 1e-9 },
        EdgeCase { "linear is limited to +24 dB", LUTBuffer::kExtrapolationLinear, false, 20.0, 15.848931924611135,
                   0.0 },
        EdgeCase { "linear is limited to -24 dB", LUTBuffer::kExtrapolationLinear, false, -40.0, -15.848931924611135,
                   0.0 },
        EdgeCase { "mirror reflects at +1", LUTBuffer::kExtrapolationMirror, false, 1.5, 0.5, 1e-9 },
        EdgeCase { "mirror repeats every two lengths", LUTBuffer::kExtrapolationMirror, false, 3.0, -1.0, 1e-9 },
        EdgeCase { "mirror reflects at -1", LUTBuffer::kExtrapolationMirror, false, -1.25, -0.75, 1e-9 },
        EdgeCase { "soft clip passes the threshold", LUTBuffer::kExtrapolationClamp, true, 0.95, 0.95, 1e-12 },
        EdgeCase { "soft clip is odd", LUTBuffer::kExtrapolationClamp, true, -0.95, -0.95, 1e-12 },
        EdgeCase { "soft clip beyond the limit reads the end", LUTBuffer::kExtrapolationLinear, true, 2.0, 1.0, 0.0 },
        EdgeCase { "soft clip beyond the limit reads the start", LUTBuffer::kExtrapolationLinear, true, -2.0, -1.0,
                   0.0 },
        EdgeCase { "soft clip knee at 1.0", LUTBuffer::kExtrapolationClamp, true, 1.0, kKneeOne, 1e-9 },
        EdgeCase { "soft clip knee at -1.0", LUTBuffer::kExtrapolationMirror, true, -1.0, -kKneeOne, 1e-9 }));

TEST(AudioEngine, InterpolatesBetweenSamplesWithCatmullRom)
{
    AudioEngine engine;
    installTable(engine, cubeish, LUTBuffer::kExtrapolationClamp, false);
    // A smooth curve is reproduced between samples far better than linear interpolation would.
    for (double x : { -0.73, -0.1234567, 0.0, 0.3333, 0.999 })
        EXPECT_NEAR(engine.applyTransferFunction(x), cubeish(x), 1e-10) << x;
}

TEST(AudioEngine, NonFiniteInputsGiveFiniteOutputsInEveryMode)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int mode :
         { LUTBuffer::kExtrapolationClamp, LUTBuffer::kExtrapolationLinear, LUTBuffer::kExtrapolationMirror })
        for (bool softClip : { false, true })
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " soft clip " << softClip);
            AudioEngine engine;
            installTable(engine, cubeish, mode, softClip);
            // NaN yields a plain 0.0 and not the table's value at input 0, which is 0.1 for this
            // curve, so it is not treated as silence.
            EXPECT_EQ(engine.applyTransferFunction(nan), 0.0);
            EXPECT_TRUE(std::isfinite(engine.applyTransferFunction(inf)));
            EXPECT_TRUE(std::isfinite(engine.applyTransferFunction(-inf)));
            EXPECT_TRUE(std::isfinite(engine.applyTransferFunction(1e300)));
            EXPECT_EQ(engine.evaluateLUTDerivative(engine.getReadTable(), nan), 0.0);
        }

    AudioEngine clampEngine;
    installTable(clampEngine, cubeish, LUTBuffer::kExtrapolationClamp, false);
    // Infinity, unlike NaN, has a side, so clamp mode reads the end sample for it.
    EXPECT_EQ(clampEngine.applyTransferFunction(std::numeric_limits<double>::infinity()),
              clampEngine.getReadTable()->table[(size_t) kLast]);
}

TEST(AudioEngine, NonFiniteInputDoesNotDisturbARunningCrossfade)
{
    AudioEngine engine;
    installTable(engine, identity, LUTBuffer::kExtrapolationClamp, false, 1);
    LUTBuffer* slot = engine.claimWriteSlot(false);
    ASSERT_NE(slot, nullptr);
    for (auto& v : slot->table)
        v = 0.5;
    slot->finishRender(2, LUTBuffer::kExtrapolationClamp, false);
    engine.publishWriteSlot();
    engine.checkForNewLUT();

    double block[2][64];
    for (int i = 0; i < 64; ++i)
    {
        block[0][i] = std::numeric_limits<double>::quiet_NaN();
        block[1][i] = 0.25;
    }
    double* channels[2] = { block[0], block[1] };
    // The fade position is shared by the channels. NaN throughout channel 0 must neither hold it
    // back nor leak into channel 1, so 64 samples move it by exactly 64.
    engine.processBlock(channels, 2, 64);
    EXPECT_EQ(engine.getCrossfadePosition(), 64);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(block[0][i], 0.0);
        EXPECT_TRUE(std::isfinite(block[1][i]));
    }
    while (engine.isCrossfadeActive())
        engine.advanceCrossfade();
    EXPECT_NEAR(engine.applyTransferFunction(0.25), 0.5, 1e-12);
}

TEST(AudioEngine, CrossfadeWeightsFollowTheSmoothstep)
{
    AudioEngine engine;
    // Fading from a constant 0 to a constant 1 makes the output equal to the new table's weight.
    installTable(
        engine, [](double) { return 0.0; }, LUTBuffer::kExtrapolationClamp, false, 1);

    LUTBuffer* slot = engine.claimWriteSlot(false);
    ASSERT_NE(slot, nullptr);
    for (auto& v : slot->table)
        v = 1.0;
    slot->finishRender(2, LUTBuffer::kExtrapolationClamp, false);
    engine.publishWriteSlot();
    EXPECT_TRUE(engine.isNewLUTReady());

    engine.checkForNewLUT();
    EXPECT_FALSE(engine.isNewLUTReady());
    ASSERT_TRUE(engine.isCrossfadeActive());
    EXPECT_EQ(engine.getCrossfadeLength(), 441);

    EXPECT_EQ(engine.applyTransferFunction(0.2), 0.0); // position 0: the old table alone
    for (int i = 0; i < 220; ++i)
        engine.advanceCrossfade();
    // With t = 220/441, about 0.4989, the smoothstep (3 - 2t) · t² gives about 0.4983. The length
    // is odd, so no whole step lands on exactly one half.
    EXPECT_NEAR(engine.applyTransferFunction(0.2), 0.5, 0.01);
    const double t = 220.0 / 441.0;
    EXPECT_NEAR(engine.getCrossfadeNewWeight(), (3.0 - 2.0 * t) * t * t, 1e-15);

    for (int i = 220; i < 440; ++i)
        engine.advanceCrossfade();
    EXPECT_TRUE(engine.isCrossfadeActive());
    engine.advanceCrossfade(); // the 441st
    EXPECT_FALSE(engine.isCrossfadeActive());
    EXPECT_EQ(engine.applyTransferFunction(0.2), 1.0);
}

TEST(AudioEngine, CrossfadeOfEqualModesIsTheWeightedSumOfLookups)
{
    AudioEngine engine;
    LUTBuffer a, b;
    a.setIdentity();
    b.setIdentity();
    for (int i = 0; i < LUTBuffer::kTableSize; ++i)
        b.table[(size_t) i] = cubeish(tableX(i));
    for (int mode :
         { LUTBuffer::kExtrapolationClamp, LUTBuffer::kExtrapolationLinear, LUTBuffer::kExtrapolationMirror })
    {
        // Repeated for each mode because finishRender derives the end slopes for the mode it is
        // given: a mirror table gets zero slopes, which would spoil a linear lookup.
        a.finishRender(1, mode, true);
        b.finishRender(2, mode, true);
        for (double x : { -3.0, -1.01, -0.5, 0.0, 0.97, 1.01, 2.5 })
        {
            const double expected = 0.3 * engine.evaluateLUT(&a, x) + 0.7 * engine.evaluateLUT(&b, x);
            EXPECT_NEAR(engine.evaluateCrossfade(&a, &b, x, 0.3, 0.7), expected, 1e-12) << mode << " " << x;
        }
    }
}

TEST(AudioEngine, CrossfadeReadsBothTablesWithTheNewEdgeMode)
{
    AudioEngine engine;
    LUTBuffer from, to;
    from.setIdentity();
    to.setIdentity();
    from.finishRender(1, LUTBuffer::kExtrapolationClamp, false);
    to.finishRender(2, LUTBuffer::kExtrapolationMirror, false);
    // Mirror applies to both: identity mirrored at 1.5 is 0.5 for either table.
    EXPECT_NEAR(engine.evaluateCrossfade(&from, &to, 1.5, 0.5, 0.5), 0.5, 1e-9);
}

TEST(AudioEngine, TableArrivingMidFadeContinuesFromWhatIsHeard)
{
    AudioEngine engine;
    installTable(
        engine, [](double) { return 0.0; }, LUTBuffer::kExtrapolationClamp, false, 1);

    // These tables use linear mode with soft clip, unlike the first one, so the settings found on
    // the fade source below can be told apart from those of the first table.
    auto publishConstant = [&](double value, std::uint64_t version) {
        LUTBuffer* slot = engine.claimWriteSlot(true);
        ASSERT_NE(slot, nullptr);
        for (auto& v : slot->table)
            v = value;
        slot->finishRender(version, LUTBuffer::kExtrapolationLinear, true);
        engine.publishWriteSlot();
    };

    publishConstant(1.0, 2);
    engine.checkForNewLUT();
    // 100 of 441 steps give the table of ones a weight of about 0.131, which is therefore the
    // level heard.
    for (int i = 0; i < 100; ++i)
        engine.advanceCrossfade();
    const double heard = engine.applyTransferFunction(0.1);
    EXPECT_GT(heard, 0.0);
    EXPECT_LT(heard, 1.0);

    publishConstant(-1.0, 3);
    // Adopting a table mid-fade restarts the position at 0, where the new table weighs nothing.
    // The fade source must then hold the mix reached so far, since neither 0.0 nor 1.0 alone would
    // give the 0.131 heard before.
    engine.checkForNewLUT();
    EXPECT_TRUE(engine.isCrossfadeActive());
    EXPECT_EQ(engine.getCrossfadePosition(), 0);
    // No jump: the new fade starts from exactly the sound of the interrupted one, and it
    // carries the new table's edge mode and soft clip.
    EXPECT_NEAR(engine.applyTransferFunction(0.1), heard, 1e-12);
    EXPECT_EQ(engine.getFadeFrom()->extrapolationMode, LUTBuffer::kExtrapolationLinear);
    EXPECT_TRUE(engine.getFadeFrom()->softClipEnabled);
    EXPECT_EQ(engine.getReadTable()->version, 3u);

    while (engine.isCrossfadeActive())
        engine.advanceCrossfade();
    EXPECT_EQ(engine.applyTransferFunction(0.1), -1.0);
}

TEST(AudioEngine, SlotRolesRotateAndTheWriteSlotIsNeverReadOrFadedFrom)
{
    AudioEngine engine;
    std::uint64_t version = 1;
    for (int round = 0; round < 12; ++round)
    {
        LUTBuffer* slot = engine.claimWriteSlot(false);
        ASSERT_NE(slot, nullptr);
        const int write = engine.getWriteIndex();
        EXPECT_EQ(slot, &engine.getSlot(write));
        EXPECT_NE(write, engine.getReadIndex());
        EXPECT_NE(&engine.getSlot(write), engine.getFadeFrom());
        EXPECT_NE(&engine.getSlot(write), engine.getFadeTo());

        slot->setIdentity();
        slot->finishRender(version++, LUTBuffer::kExtrapolationClamp, false);
        engine.publishWriteSlot();
        engine.checkForNewLUT();
        // The slot just written becomes the read slot itself, so adoption changes the roles of the
        // slots. The next claim must hand out a different one.
        EXPECT_EQ(engine.getReadIndex(), write);

        // Alternate between finished fades and tables that arrive mid-fade.
        const int steps = round % 2 == 0 ? engine.getCrossfadeLength() : 50;
        for (int i = 0; i < steps; ++i)
            engine.advanceCrossfade();
        // The three roles must stay on three different slots. If write shared a slot with read,
        // the render side would overwrite samples that the audio side is looking up.
        const int r = engine.getReadIndex(), s = engine.getSpareIndex(), w = engine.getWriteIndex();
        EXPECT_TRUE(r != s && s != w && r != w);
    }
}

TEST(AudioEngine, HandOverClaimAndRevoke)
{
    AudioEngine engine;
    LUTBuffer* first = engine.claimWriteSlot(false);
    ASSERT_NE(first, nullptr);
    first->table.fill(0.25);
    // Version 7 must not reach the audio side: it is taken back below before checkForNewLUT runs.
    first->finishRender(7, LUTBuffer::kExtrapolationClamp, false);
    engine.publishWriteSlot();

    // While published the render side cannot write, unless it takes the table back.
    EXPECT_EQ(engine.claimWriteSlot(false), nullptr);
    LUTBuffer* again = engine.claimWriteSlot(true);
    EXPECT_EQ(again, first);
    EXPECT_FALSE(engine.isNewLUTReady());

    // Revoked: the audio side adopts nothing.
    engine.checkForNewLUT();
    EXPECT_FALSE(engine.isCrossfadeActive());
    EXPECT_EQ(engine.getReadTable()->version, 0u);

    again->table.fill(0.75);
    again->finishRender(8, LUTBuffer::kExtrapolationClamp, false);
    engine.publishWriteSlot();
    engine.checkForNewLUT();
    EXPECT_EQ(engine.getReadTable()->version, 8u);
    engine.checkForNewLUT(); // adopts once only
    EXPECT_EQ(engine.getReadTable()->version, 8u);
}

TEST(AudioEngine, PrepareSetsAFiveMillisecondCrossfade)
{
    struct Case
    {
        double rate;
        int length;
    };
    // The length is the rate times 0.005 with the fraction dropped and a minimum of 1: 44100 Hz
    // gives 220.5 and so 220, while 100 Hz gives 0.5, which would drop to 0 and is raised to 1.
    for (const auto& c : { Case { 44100.0, 220 }, Case { 48000.0, 240 }, Case { 768000.0, 3840 }, Case { 100.0, 1 } })
    {
        AudioEngine engine;
        engine.prepareToPlay(c.rate);
        EXPECT_EQ(engine.getCrossfadeLength(), c.length) << c.rate;
        EXPECT_EQ(engine.getSampleRate(), c.rate);
        // The weight is computed from position over length, so a length of 0 would give 0/0, which
        // is NaN.
        EXPECT_TRUE(std::isfinite(engine.getCrossfadeNewWeight()));
    }

    AudioEngine engine;
    engine.prepareToPlay(0.0); // ignored: keeps the previous rate
    EXPECT_EQ(engine.getSampleRate(), 44100.0);
}

TEST(AudioEngine, ShorteningTheCrossfadeBelowItsPositionEndsIt)
{
    AudioEngine engine;
    engine.prepareToPlay(48000.0);
    LUTBuffer* slot = engine.claimWriteSlot(false);
    slot->finishRender(1, LUTBuffer::kExtrapolationClamp, false);
    engine.publishWriteSlot();
    engine.checkForNewLUT();
    // The fade is 240 samples at 48000 Hz, so 200 steps leave it running near its end.
    for (int i = 0; i < 200; ++i)
        engine.advanceCrossfade();
    ASSERT_TRUE(engine.isCrossfadeActive());

    // At 192000 Hz the length becomes 960, still ahead of the position.
    engine.prepareToPlay(48000.0 * 4.0); // longer: keeps fading
    EXPECT_TRUE(engine.isCrossfadeActive());
    engine.prepareToPlay(22050.0); // 110 samples, already past
    EXPECT_FALSE(engine.isCrossfadeActive());
}

TEST(AudioEngine, BlockProcessingMatchesPerSampleLookup)
{
    AudioEngine a, b;
    for (auto* engine : { &a, &b })
    {
        // The fade takes 240 samples and the block 512, so the block runs through the fade, its
        // end and plain lookups after it.
        engine->prepareToPlay(48000.0);
        installTable(*engine, identity, LUTBuffer::kExtrapolationLinear, false, 1);
        LUTBuffer* slot = engine->claimWriteSlot(false);
        for (int i = 0; i < LUTBuffer::kTableSize; ++i)
            slot->table[(size_t) i] = cubeish(tableX(i));
        slot->finishRender(2, LUTBuffer::kExtrapolationLinear, false);
        engine->publishWriteSlot();
        engine->checkForNewLUT();
    }

    constexpr int kSamples = 512;
    std::vector<double> left(kSamples), right(kSamples);
    for (int i = 0; i < kSamples; ++i)
    {
        // An amplitude of 1.4 leaves the table's range, so the linear continuation is part of the
        // comparison.
        left[(size_t) i] = 1.4 * std::sin(i * 0.05);
        right[(size_t) i] = -0.8 * std::cos(i * 0.031);
    }
    auto expectedLeft = left, expectedRight = right;
    for (int i = 0; i < kSamples; ++i)
    {
        expectedLeft[(size_t) i] = b.applyTransferFunction(expectedLeft[(size_t) i]);
        expectedRight[(size_t) i] = b.applyTransferFunction(expectedRight[(size_t) i]);
        // Advances once both channels are done, so that left and right of one sample share a fade
        // position, as they must in processBlock.
        b.advanceCrossfade();
    }

    double* channels[2] = { left.data(), right.data() };
    a.processBlock(channels, 2, kSamples);
    EXPECT_FALSE(a.isCrossfadeActive());
    for (int i = 0; i < kSamples; ++i)
    {
        EXPECT_EQ(left[(size_t) i], expectedLeft[(size_t) i]) << i;
        EXPECT_EQ(right[(size_t) i], expectedRight[(size_t) i]) << i;
    }
}

TEST(AudioEngine, DerivativeOfTheTable)
{
    AudioEngine engine;
    LUTBuffer table;
    // The slope is per unit of input x and not per table step: the identity gives 1, although its
    // neighbouring samples differ by 2/kLast.
    table.setIdentity();
    for (double x : { -0.9, 0.0, 0.5 })
        EXPECT_NEAR(engine.evaluateLUTDerivative(&table, x), 1.0, 1e-9) << x;

    for (int i = 0; i < LUTBuffer::kTableSize; ++i)
        table.table[(size_t) i] = cubeish(tableX(i));
    for (double x : { -0.7, 0.1, 0.8 })
        EXPECT_NEAR(engine.evaluateLUTDerivative(&table, x), 0.5 + 0.75 * x * x, 1e-6) << x;

    table.setIdentity();
    table.softClipEnabled = true;
    EXPECT_NEAR(engine.evaluateLUTDerivative(&table, 0.5), 1.0, 1e-9);
    // Past the soft clip the input is held at the end of the table, so moving x changes nothing.
    EXPECT_EQ(engine.evaluateLUTDerivative(&table, 1.5), 0.0);
    // By the chain rule the result is the slope of the soft clip times that of the table, here 1.
    // Differentiating the sine knee brings out a factor that cancels kSoftClipKnee, so the bare
    // cosine remains.
    const double knee = std::cos((0.99 - 0.95) * AudioEngine::kSoftClipRate * AudioEngine::kHalfPi);
    const double u = 0.95
                     + AudioEngine::kSoftClipKnee
                           * std::sin((0.99 - 0.95) * AudioEngine::kSoftClipRate * AudioEngine::kHalfPi);
    EXPECT_NEAR(engine.evaluateLUTDerivative(&table, 0.99), knee, 1e-6);
    EXPECT_NEAR(engine.evaluateLUT(&table, 0.99), u, 1e-9);
}

TEST(LUTBuffer, FinishRenderDerivesSlopesAndRemovesNonFiniteSamples)
{
    LUTBuffer buffer;
    buffer.setIdentity();
    buffer.table[0] = 0.0;
    buffer.table[1] = 40.0; // steeper than the limit
    buffer.table[100] = std::numeric_limits<double>::quiet_NaN();
    buffer.table[200] = -std::numeric_limits<double>::infinity();

    buffer.finishRender(42, LUTBuffer::kExtrapolationLinear, true);
    EXPECT_EQ(buffer.version, 42u);
    EXPECT_TRUE(buffer.softClipEnabled);
    // The first two samples differ by 40, which is cut to the limit of 16. The slopes come from
    // the samples next to each end.
    EXPECT_EQ(buffer.slopeLow, 16.0);
    // Unlike the derivative, the stored slope is per table step, so the untouched upper end of the
    // identity gives 2/kLast.
    EXPECT_NEAR(buffer.slopeHigh, 2.0 / kLast, 1e-15);
    EXPECT_EQ(buffer.table[100], 0.0);
    EXPECT_EQ(buffer.table[200], 0.0);

    // Mirror folds the input back into the table and needs no continuation beyond the ends, so
    // both slopes become zero.
    buffer.finishRender(43, LUTBuffer::kExtrapolationMirror, false);
    EXPECT_EQ(buffer.slopeLow, 0.0);
    EXPECT_EQ(buffer.slopeHigh, 0.0);
}
} // namespace

// The block lookup takes a short way for inputs inside the table and several samples at
// a time; every sample must still be exactly the per-sample lookup, in every edge mode,
// with and without soft clip, at the edges, beyond them, for non-finite inputs and for
// block lengths that leave a remainder.
TEST(AudioEngine, BlockLookupVariantsGiveThePerSampleLookupBitForBit)
{
    std::vector<double> inputs;
    for (int i = -2600; i <= 2600; ++i)
        inputs.push_back(i * 0.0005); // across +-1.3: inner range, both edges, knee, beyond
    // These inputs fall on stored samples and into the intervals next to both ends, where a
    // four-point interpolation lacks a neighbour on one side.
    for (int i : { 0, 1, 2, kLast - 2, kLast - 1, kLast })
        inputs.push_back(tableX(i));
    for (double x : { 3.0, -7.5, 1.0e6, -1.0e9, std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 0.95,
                      AudioEngine::kSoftClipLimit, -AudioEngine::kSoftClipThreshold })
        inputs.push_back(x);

    using Variant = void (*)(const AudioEngine&, const LUTBuffer&, double*, int) noexcept;
    std::vector<std::pair<const char*, Variant>> variants { { "dispatched", dsp_core::shapeThroughTable },
                                                            { "two lanes", dsp_core::shapeThroughTableTwoLanes } };
    // The four-lane routine is called directly just where it is reported as available; the
    // dispatched one is tested on every machine.
    if (dsp_core::fourLaneLookupAvailable())
        variants.emplace_back("four lanes", dsp_core::shapeThroughTableFourLanes);

    for (int mode :
         { LUTBuffer::kExtrapolationClamp, LUTBuffer::kExtrapolationLinear, LUTBuffer::kExtrapolationMirror })
        for (bool softClip : { false, true })
        {
            AudioEngine engine;
            installTable(
                engine, [](double x) { return std::tanh(3.0 * x) + 0.2 * x; }, mode, softClip);
            const LUTBuffer& table = *engine.getReadTable();
            // Length 7 splits into one group of four and three left over, or three pairs and one
            // left over. Lengths 3 and 1 are shorter than a group of four, so they consist of
            // remainder alone in that variant.
            for (const auto& [name, variant] : variants)
                for (int length : { (int) inputs.size(), 7, 3, 1 })
                {
                    SCOPED_TRACE(testing::Message() << name << ", mode " << mode << (softClip ? ", soft clip" : "")
                                                    << ", length " << length);
                    auto shaped = inputs;
                    for (size_t start = 0; start + (size_t) length <= inputs.size(); start += (size_t) length)
                        variant(engine, table, shaped.data() + start, length);
                    // There are 5217 inputs; blocks of 7 cover 5215 of them, and the last two stay
                    // unprocessed and must not be compared.
                    const size_t covered = inputs.size() - inputs.size() % (size_t) length;
                    for (size_t i = 0; i < covered; ++i)
                        ASSERT_EQ(shaped[i], engine.evaluateLUT(&table, inputs[i])) << "x = " << inputs[i];
                }
        }
}

// The hysteresis model takes the curve's value and slope from one lookup.
TEST(AudioEngine, ValueAndSlopeTogetherMatchTheSeparateLookups)
{
    for (int mode :
         { LUTBuffer::kExtrapolationClamp, LUTBuffer::kExtrapolationLinear, LUTBuffer::kExtrapolationMirror })
        for (bool softClip : { false, true })
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (softClip ? ", soft clip" : ""));
            AudioEngine engine;
            engine.prepareToPlay(48000.0);
            installTable(engine, cubeish, mode, softClip);

            // The second table arrives and is faded to: halfway through the fade the value
            // mixes both tables while the slope is the new one's.
            LUTBuffer* slot = engine.claimWriteSlot(false);
            for (int i = 0; i < LUTBuffer::kTableSize; ++i)
                slot->table[(size_t) i] = std::tanh(2.0 * tableX(i));
            slot->finishRender(2, mode, softClip);
            engine.publishWriteSlot();

            // In the first pass the second table is published but not adopted, so lookups still
            // read the first one alone. The second pass adopts it, which is why the order false,
            // true matters.
            for (bool fading : { false, true })
            {
                if (fading)
                {
                    engine.checkForNewLUT();
                    // 120 of 240 steps put both weights at exactly one half: (3 - 2 · 0.5) · 0.5².
                    for (int i = 0; i < engine.getCrossfadeLength() / 2; ++i)
                        engine.advanceCrossfade();
                    ASSERT_TRUE(engine.isCrossfadeActive());
                }
                for (int i = -1500; i <= 1500; ++i)
                {
                    const double x = i * 0.001;
                    const auto both = engine.applyTransferFunctionWithSlope(x);
                    ASSERT_EQ(both.value, engine.applyTransferFunction(x)) << x;
                    ASSERT_EQ(both.slope, engine.evaluateLUTDerivative(engine.getReadTable(), x)) << x;
                }
                const auto nan = engine.applyTransferFunctionWithSlope(std::numeric_limits<double>::quiet_NaN());
                EXPECT_EQ(nan.value, 0.0);
                EXPECT_EQ(nan.slope, 0.0);
            }
        }
}
