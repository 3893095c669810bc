// A host's Morph change reaches the lanes and the plot of an open window, also once the
// controller's morph poll has come to rest because Morph stood still.
#include "support/EditorHarness.h"
#include "support/MessagePump.h"

#include "curve_editor/TransferFunctionPanel.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using grs_test::EditorHarness;
using transfer_function_editor::TransferFunctionPanel;
using transfer_function_editor::Controllers::CurveEditorController;

// Moves Morph through the host-facing parameter and watches the value travel outward: into the
// samples of a lane that depends on it, into the Morph knob, and into the table that feeds the
// plot. Each test first waits until the controller's poll has stopped, because a change that
// arrives while it still runs would prove nothing about waking it. The helpers read one sample
// each, so a wait can compare a single number. The second test covers the conditions under which
// the poll must not stop.
class MorphFollow : public grs_test::EditorTest
{
protected:
    // The selected lane's curve is Morph itself: each of its samples is m.
    static int makeMorphLane(EditorHarness& h)
    {
        auto& controller = h.processor().getController();
        controller.selectLane(0);
        // The factor 0 cancels x, so with Morph at 0.75 the whole curve is 0.75 and one sample is
        // enough to check.
        const auto result = controller.applyUnifiedExpression("x * 0 + m", false);
        EXPECT_TRUE(result.success) << result.message;
        return controller.getSelectedLane();
    }

    // Reads the middle sample. A missing lane or an empty curve gives -1.0, which neither case
    // value equals, so it cannot pass for a match.
    static double laneSample(EditorHarness& h, int lane)
    {
        const auto* l = h.processor().getLaneMixer().getLane(lane);
        return l != nullptr && ! l->curve.empty() ? l->curve[l->curve.size() / 2] : -1.0;
    }

    static double plotSample(EditorHarness& h)
    {
        const auto* dispatcher = h.processor().getTransferFunction().getDispatcher();
        return dispatcher != nullptr ? (*dispatcher->getTableCopy())[dispatcher->getTableCopy()->size() - 1] : 0.0;
    }
};

TEST_F(MorphFollow, AHostMorphChangeReachesTheLanesAndThePlotAfterThePollRested)
{
    struct Case
    {
        const char* from;
        float value;
        bool otherThread;
    };
    // Both values are exact in binary, so the comparisons with == need no tolerance. They differ,
    // so the second case moves Morph again.
    const Case cases[] {
        { "the host's message thread", 0.75f, false },
        { "a host thread of its own (as its audio thread)", 0.25f, true },
    };

    EditorHarness h;
    auto& controller = h.processor().getController();
    auto* morph = h.processor().getValueTreeState().getParameter(plugin_core::param_ids::kMorph);
    ASSERT_NE(morph, nullptr);
    const int lane = makeMorphLane(h);
    auto& knob = h.find<TransferFunctionPanel>("curveArea")->getLaneMixerPanel().getMorphKnob();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from);
        // Nothing moves Morph: the poll comes to rest.
        ASSERT_TRUE(grs_test::pumpUntil([&] { return ! controller.isMorphPollRunning(); },
                                        (int) CurveEditorController::kMorphPollRestAfterMs + 4000));
        const auto* dispatcher = h.processor().getTransferFunction().getDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        // Taken after the poll has stopped and before the change, so a higher count or another
        // sample later can only follow from it.
        const auto updatesBefore = dispatcher->getUpdateCount();
        const double plotBefore = plotSample(h);

        // The thread is joined at once: both cases have finished the write before pumping starts,
        // and differ only in the calling thread.
        if (c.otherThread)
            std::thread([&] { morph->setValueNotifyingHost(c.value); }).join();
        else
            morph->setValueNotifyingHost(c.value);

        EXPECT_TRUE(grs_test::pumpUntil([&] { return laneSample(h, lane) == (double) c.value; }))
            << laneSample(h, lane);
        EXPECT_TRUE(grs_test::pumpUntil([&] { return knob.getValue() == (double) c.value; })) << knob.getValue();
        EXPECT_EQ(controller.getMorphValue(), (double) c.value);
        // The count alone could rise for an identical table, so the last sample must differ as
        // well.
        EXPECT_TRUE(grs_test::pumpUntil([&] {
            return dispatcher->getUpdateCount() > updatesBefore && plotSample(h) != plotBefore;
        })) << plotSample(h);
    }
}

TEST_F(MorphFollow, TheMorphPollRestsOnlyWhileTheWindowIsOpenAndNoModulatorIsOnMorph)
{
    EditorHarness h;
    auto& controller = h.processor().getController();
    ASSERT_TRUE(grs_test::pumpUntil([&] { return ! controller.isMorphPollRunning(); },
                                    (int) CurveEditorController::kMorphPollRestAfterMs + 4000));

    // A modulator on Morph moves it from the audio thread alone: the poll keeps looking.
    auto* depth = h.processor().getValueTreeState().getParameter(plugin_core::param_ids::kDepthSlot2.morph);
    ASSERT_NE(depth, nullptr);
    depth->setValueNotifyingHost(depth->convertTo0to1(0.5f));
    // The poll is at rest here, so it is woken by hand. The pumping then outlasts the rest period
    // by 300 ms, enough for a poll that overlooked the depth to stop.
    controller.wakeMorphPoll();
    grs_test::pumpMessages((int) CurveEditorController::kMorphPollRestAfterMs + 300);
    EXPECT_TRUE(controller.isMorphPollRunning());

    depth->setValueNotifyingHost(depth->convertTo0to1(0.0f));
    ASSERT_TRUE(grs_test::pumpUntil([&] { return ! controller.isMorphPollRunning(); },
                                    (int) CurveEditorController::kMorphPollRestAfterMs + 4000));

    // Without the window nothing else would wake it: it runs on its own again.
    h.close();
    // Read with no pumping in between: closing the window must itself restart the poll.
    EXPECT_TRUE(controller.isMorphPollRunning());
}
} // namespace
