// The modulation surface's switch of the lane mixer: the thumbs from blend depths to one
// slot's modulation depths and back, and the slot they follow.
#include "MixerBench.h"

#include "ui_core/DesignTokens.h"

namespace
{
using lane_mixer_test::MixerBench;

class LaneMixerDepthMode : public MixerBench
{
};

// The rows of the table run on one panel, so each starts from the state the one before it left.
// Slots count from 0 here: setModulationSlot(1) gives slot 2, and 2 is refused.
TEST_F(LaneMixerDepthMode, TheThumbsShowTheSlotsLaneDepthsWhileOnAndHideWhenOff)
{
    auto& p = open(3);
    for (int lane = 0; lane < 3; ++lane)
    {
        // The three depths differ for each lane above 0, so the thumb's depth tells which one it
        // reads. Lane 2 gets 0.2 blend, -0.4 for slot 1 and 0.6 for slot 2.
        mixer.setLaneBlendDepth(lane, 0.1 * lane);
        mixer.setLaneModulationDepth(lane, 0, -0.2 * lane);
        mixer.setLaneModulationDepth(lane, 1, 0.3 * lane);
    }
    const auto& c = DesignTokens::Semantic::color();
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool shown;
        juce::Colour depthColour;
        double depthOfLane2;
    };
    const Step steps[] = {
        { "on, slot 1", [&] { p.setDepthMode(true); }, true, c.at(49), -0.4 },
        { "slot 2", [&] { p.setModulationSlot(1); }, true, c.at(49), 0.6 },
        { "not a slot", [&] { p.setModulationSlot(2); }, true, c.at(49), 0.6 },
        { "off", [&] { p.setDepthMode(false); }, false, c.at(45), 0.2 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        for (int lane = 0; lane < 3; ++lane)
        {
            auto& thumb = *p.getThumb(lane);
            EXPECT_EQ(thumb.isVisible(), step.shown);
            // Switching off hides the whole component and leaves this flag set.
            EXPECT_TRUE(thumb.showThumb);
            EXPECT_EQ(thumb.depthColour, step.depthColour);
            EXPECT_EQ(thumb.lineColour, c.at(18));
        }
        EXPECT_NEAR(p.getThumb(2)->depth, step.depthOfLane2, 1e-9);
    }
    // Neither the refused index nor switching off resets the slot.
    EXPECT_EQ(p.modulationSlot, 1);
}

TEST_F(LaneMixerDepthMode, InScanTheThumbsStayHidden)
{
    auto& p = open(3);
    // Scan has to be on first: the switch is then still recorded in depthMode, but it must not
    // bring the thumbs back.
    p.setMixerModeFromExternal(1);
    ASSERT_TRUE(p.isScanMode());
    p.setDepthMode(true);
    EXPECT_TRUE(p.depthMode);
    for (int lane = 0; lane < 3; ++lane)
        EXPECT_FALSE(p.getThumb(lane)->isVisible());
}
} // namespace
