/*
 * Checks the slots inside the complete processor: where they stand among its parameters, that
 * construction alone binds the default lanes, and that a host write reaches the mixer.
 */
#include "plugin/PluginAudioProcessor.h"

#include <gtest/gtest.h>

using Kind = AutomationSlot::Kind;

TEST(ProcessorSlots, FollowTheTreeAndBindTheDefaultLanes)
{
    PluginAudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ(params.size(), 442);
    // The slots start after 42 other parameters, so a position is 42 plus the 100 of each earlier
    // kind plus the slot index: 42 + 100 + 0 = 142, and the last is 42 + 300 + 99 = 441.
    const struct
    {
        int hostIndex;
        const char* id;
        bool bound;
    } cases[] = { { 42, "auto_slot_0", true },         { 51, "auto_slot_9", true },
                  { 52, "auto_slot_10", false },       { 142, "auto_mod1_slot_0", true },
                  { 242, "auto_mod2_slot_0", true },   { 342, "auto_morph_slot_0", true },
                  { 441, "auto_morph_slot_99", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto* slot = dynamic_cast<AutomationSlot*>(params[c.hostIndex]);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->getParameterID(), c.id);
        EXPECT_EQ(slot->isBound(), c.bound);
        // Bound before the renderer started, the trigger was handed over afterwards.
        EXPECT_EQ(slot->getRenderTrigger() != nullptr, c.bound);
    }

    auto* amount3 = p.getAutomationSlots().slotsOf(Kind::Amplitude)[3];
    const auto version = p.getLaneMixer().getVersion();
    amount3->setValueNotifyingHost(0.25f);
    EXPECT_DOUBLE_EQ(p.getLaneMixer().getLaneAmplitude(3), 0.25);
    // Exactly one step: notifying the host must not lead to a second write.
    EXPECT_EQ(p.getLaneMixer().getVersion(), version + 1);
    EXPECT_EQ(PluginAudioProcessor::getAutomationNameForLane(0, Kind::Amplitude), "Lane 00 Amount");
}
