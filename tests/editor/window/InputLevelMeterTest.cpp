/*
 * Checks how the input level meter holds and drops a peak, what it shows above full scale, and how
 * it empties the capture FIFO. In the drain test samples go from write() into the FIFO,
 * drainPeak() reduces them to one peak, and advance() takes that as the tick's level; the sequence
 * cases feed advance() directly. The define has to stand above the AllocationProbe.h include, or
 * it would have no effect there.
 */
#define GRS_ALLOCATION_PROBE_DEFINITIONS
#include "editor/InputLevelMeter.h"

#include "dsp/audio_pipeline/InputCaptureFifo.h"
#include "support/AllocationProbe.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace
{
// One case: the level of each tick's input, and the shown level after each tick.
struct MeterCase
{
    const char* name = "";
    std::vector<double> inputs {};
    std::vector<double> shown {};
};

const MeterCase kCases[] = {
    { "a full-scale peak holds five ticks then falls by 15.36 percent per tick",
      { 1.0, 0, 0, 0, 0, 0, 0, 0, 0 },
      { 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.8464, 0.8464 * 0.8464, 0.8464 * 0.8464 * 0.8464 } },
    { "a steady half level does not stop the fall until the level is below it",
      { 1.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5 },
      { 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.8464, 0.71639296, 0.60635500, 0.51321887, 0.43438845, 0.5, 0.5 } },
    { "a higher peak during the hold takes over and holds again",
      { 0.4, 0.2, 0.7, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2 },
      { 0.4, 0.4, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7 * 0.8464 } },
    { "silence keeps it at 0", { 0, 0, 0 }, { 0, 0, 0 } },
};

class MeterSequence : public ::testing::TestWithParam<MeterCase>
{
};

TEST_P(MeterSequence, ShowsTheHeldAndFallingLevel)
{
    const auto& c = GetParam();
    InputLevelMeter meter;
    for (size_t i = 0; i < c.inputs.size(); ++i)
    {
        meter.advance(c.inputs[i]);
        EXPECT_NEAR(meter.meterLevel, c.shown[i], 1e-7) << "tick " << i;
        EXPECT_EQ(meter.meterLevel, meter.meterPeak) << "tick " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MeterSequence, ::testing::ValuesIn(kCases), [](const auto& info) {
    // GoogleTest wants letters, digits and underscores here, so 15.36 becomes 1536. Two case names
    // must not become equal this way.
    auto name = juce::String(info.param.name)
                    .retainCharacters("abcdefghijklmnopqrstuvwxyz0123456789 ")
                    .replaceCharacter(' ', '_');
    return name.toStdString();
});

TEST(InputLevelMeter, TheDisplayShowsAtMostOneAndAHalf)
{
    InputLevelMeter meter;
    meter.advance(2.0);
    EXPECT_EQ(meter.meterLevel, 2.0);
    EXPECT_EQ(meter.shownLevel(), 1.5);
    meter.advance(1.2);
    EXPECT_EQ(meter.shownLevel(), 1.5);
}

TEST(InputLevelMeter, DrainsEveryWaitingSampleOfBothChannelsWithoutAllocating)
{
    dsp_core::audio_pipeline::InputCaptureFifo capture(8192);
    capture.prepare(2);
    std::vector<double> left(5000, 0.1), right(5000, -0.2);
    right[4700] = -0.9; // in the last stretch the meter reads
    const double* source[2] = { left.data(), right.data() };
    ASSERT_EQ(capture.write(source, 2, 5000), 5000);

    InputLevelMeter meter;
    double peak = 0.0;
    {
        // Opened after the FIFO and the meter are set up, so that their own allocations are not
        // measured.
        grs_test::ThreadAllocationProbe probe;
        peak = meter.drainPeak(capture);
        meter.advance(peak);
        EXPECT_EQ(probe.largestBlock(), 0u);
    }
    // The peak is taken by magnitude over both channels, so the single -0.9 on the right gives
    // 0.9.
    EXPECT_DOUBLE_EQ(peak, 0.9);
    EXPECT_EQ(capture.getNumReady(), 0);
    EXPECT_EQ(meter.drainPeak(capture), 0.0);
}
} // namespace
