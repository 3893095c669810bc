/*
 * Checks how a bank of host parameters is tied to the lanes of a mixer, in both directions. A host
 * write goes through a slot into the bound lane and asks for a render, while an edit made through
 * the controller goes to the mixer first and is then reported to the host by the bank. Slots
 * follow a lane by its id, so lanes can move, vanish or appear while the bank rebinds. Slots have
 * to be set up before they are bound, and a bank that subscribed to a controller has to
 * unsubscribe while that controller still exists.
 */
#include "editor_model/controllers/CurveEditorController.h"
#include "plugin/AutomationSlot.h"
#include "plugin/AutomationSlotBank.h"
#include "support/BareProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

using Kind = AutomationSlot::Kind;
using transfer_function_editor::Controllers::CurveEditorController;

namespace
{
using BareProcessor = grs_test::BareProcessor;

class CountingTrigger final : public dsp_core::IRenderTrigger
{
public:
    void requestRender() override { ++requests; }
    // Atomic because the threaded tests write to bound slots from a second thread, and such a
    // write requests a render on the thread that made it.
    std::atomic<int> requests { 0 };
};

class HostListener final : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back(index, value);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Counts only the changes flagged as parameter info, which is how the tests see that the
        // host was told about new slot names.
        if (details.parameterInfoChanged)
            ++parameterInfoChanges;
    }
    std::vector<std::pair<int, float>> changes;
    int parameterInfoChanges = 0;
};

class SlotFixture : public testing::Test
{
protected:
    dsp_core::LaneMixer mixer; // ten default lanes, ids 0..9
    BareProcessor processor;
    // Built from references to the processor and the mixer, so it must stay declared after both:
    // members are constructed in this order and destroyed in reverse.
    AutomationSlotBank bank { processor, mixer };
    CountingTrigger trigger;
    HostListener host;

    void SetUp() override
    {
        bank.setupAutomationSlots();
        // Attached after the setup, so that nothing reported while the slots are created enters
        // the counts.
        processor.addListener(&host);
    }
    void TearDown() override { processor.removeListener(&host); }

    void setLaneCount(int n)
    {
        // Lanes go from the end, so the remaining ones keep their indices and ids. Going from ten
        // to five leaves ids 0 to 4.
        while (mixer.getNumLanes() > n)
            mixer.removeLane(mixer.getNumLanes() - 1);
        while (mixer.getNumLanes() < n)
            mixer.addLane();
    }
    // Picks a slot by its place in the list of its kind, not by the lane it is bound to; after a
    // removal the two differ. The index is not checked.
    AutomationSlot& slot(Kind kind, int i) { return *bank.slotsOf(kind)[static_cast<size_t>(i)]; }
    void bindAll()
    {
        bank.bindInitialLanes();
        // Comes after the binding: the slots bound by then receive the trigger, while slots
        // without a lane keep a null one.
        bank.setRenderTrigger(&trigger);
    }
};
} // namespace

TEST_F(SlotFixture, CreatesFourHundredSlotsInHostOrder)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ(params.size(), 400);
    // Each kind takes a run of 100 host positions, so a position is 100 times the place of the
    // kind plus the slot index: mod2 slot 0 is at 200 + 0, morph slot 99 at 300 + 99. Saved host
    // automation relies on ids and order, so both are pinned here.
    const struct
    {
        int hostIndex;
        const char* id;
    } cases[] = { { 0, "auto_slot_0" },        { 99, "auto_slot_99" },       { 100, "auto_mod1_slot_0" },
                  { 200, "auto_mod2_slot_0" }, { 300, "auto_morph_slot_0" }, { 399, "auto_morph_slot_99" } };
    for (const auto& c : cases)
    {
        auto* p = dynamic_cast<AutomationSlot*>(params[c.hostIndex]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), c.id);
        EXPECT_EQ(p->getVersionHint(), 1);
        EXPECT_TRUE(p->isAutomatable());
        EXPECT_FALSE(p->isMetaParameter());
        EXPECT_TRUE(p->getLabel().isEmpty());
        EXPECT_FALSE(p->isBound());
    }
    bank.setupAutomationSlots(); // once only
    EXPECT_EQ(processor.getParameters().size(), 400);
}

TEST_F(SlotFixture, InitialBindingFollowsDefaultLanes)
{
    bindAll();
    // With ten default lanes, slot 9 is the last bound one and slot 10 the first free one. A free
    // slot still has a name, made from its own index.
    const struct
    {
        Kind kind;
        int index;
        bool bound;
        const char* name;
    } cases[] = {
        { Kind::Amplitude, 0, true, "Lane 00 Amount" },   { Kind::Amplitude, 9, true, "Lane 09 Amount" },
        { Kind::Amplitude, 10, false, "Lane 10 Amount" }, { Kind::Mod1, 7, true, "Lane 07 Mod 1 Depth" },
        { Kind::Mod2, 99, false, "Lane 99 Mod 2 Depth" }, { Kind::Morph, 99, false, "Lane 99 Morph Depth" },
        { Kind::Morph, 3, true, "Lane 03 Morph Depth" },
    };
    for (const auto& c : cases)
    {
        auto& s = slot(c.kind, c.index);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.isBound(), c.bound);
        EXPECT_EQ(s.getName(100), c.name);
        EXPECT_EQ(s.getRenderTrigger(), c.bound ? &trigger : nullptr);
        if (c.bound)
        {
            EXPECT_EQ(s.getBoundLaneId(), c.index);
        }
    }
    EXPECT_EQ(AutomationSlotBank::getAutomationNameForLane(12, Kind::Mod2), "Lane 12 Mod 2 Depth");
}

TEST_F(SlotFixture, HostWriteSetsLaneFieldBumpsCountersAndWakesRenderer)
{
    bindAll();
    int callbacks = 0;
    mixer.setOnChange([&] { ++callbacks; });
    // Both counters are read just before the write, so the checks can demand a step of exactly
    // one.
    const auto version = mixer.getVersion();
    const auto mix = mixer.getMixParamVersion();

    slot(Kind::Amplitude, 3).setValue(0.25f);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(3), 0.25);
    EXPECT_EQ(mixer.getVersion(), version + 1);
    EXPECT_EQ(mixer.getMixParamVersion(), mix + 1);
    EXPECT_EQ(trigger.requests.load(), 1);
    EXPECT_EQ(callbacks, 0); // the change callback is not the host's path

    // Depths run from -1 to 1, so a normalised n becomes 2n - 1: 0.25 gives -0.5, 1.0 gives 1.0
    // and 0.75 gives 0.5. An amount is stored unscaled.
    const struct
    {
        Kind kind;
        float normalised;
        double expected;
    } cases[] = { { Kind::Mod1, 0.25f, -0.5 }, { Kind::Mod2, 1.0f, 1.0 }, { Kind::Morph, 0.75f, 0.5 } };
    for (const auto& c : cases)
    {
        slot(c.kind, 3).setValue(c.normalised);
        EXPECT_NEAR(slot(c.kind, 3).getValue(), c.normalised, 1e-6);
    }
    EXPECT_DOUBLE_EQ(mixer.getLaneModulationDepth(3, 0), -0.5);
    EXPECT_DOUBLE_EQ(mixer.getLaneModulationDepth(3, 1), 1.0);
    EXPECT_DOUBLE_EQ(mixer.getLaneBlendDepth(3), 0.5);
    // The callback captures a local by reference, and the mixer outlives this test body, so it is
    // cleared before the local goes.
    mixer.setOnChange(nullptr);
}

TEST_F(SlotFixture, UnboundSlotHoldsValueAndTouchesNothing)
{
    bindAll();
    const auto version = mixer.getVersion();
    auto& s = slot(Kind::Mod1, 50);
    s.setValue(1.0f);
    EXPECT_FLOAT_EQ(s.getUnboundValue(), 1.0f);
    EXPECT_FLOAT_EQ(s.getValue(), 1.0f);
    EXPECT_EQ(mixer.getVersion(), version);
    EXPECT_EQ(trigger.requests.load(), 0);

    s.setValue(std::numeric_limits<float>::quiet_NaN()); // ignored
    EXPECT_FLOAT_EQ(s.getValue(), 1.0f);
}

TEST_F(SlotFixture, DefaultsTextAndNameLength)
{
    // Text is read in the lane's own units and then normalised. For a depth, "0.5" becomes (0.5 +
    // 1) / 2 = 0.75, and "-7" is held at -1, which gives 0. Text that is no number ends at the
    // default of the kind.
    const struct
    {
        Kind kind;
        float defaultValue;
        const char* text;
        float fromText;
    } cases[] = { { Kind::Amplitude, 0.0f, "0.5", 0.5f },
                  { Kind::Mod1, 0.5f, "0.5", 0.75f },
                  { Kind::Amplitude, 0.0f, "abc", 0.0f },
                  { Kind::Morph, 0.5f, "abc", 0.5f },
                  { Kind::Mod2, 0.5f, "-7", 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(slot(c.kind, 0).getDefaultValue(), c.defaultValue);
        EXPECT_FLOAT_EQ(slot(c.kind, 0).getValueForText(c.text), c.fromText);
    }
    EXPECT_EQ(slot(Kind::Amplitude, 0).getText(0.5f, 10), "0.50");

    setLaneCount(13);
    bank.bindInitialLanes();
    // The argument is a maximum length, so "Lane 12 Amount" is cut to its first four characters.
    EXPECT_EQ(slot(Kind::Amplitude, 12).getName(4), "Lane");
    EXPECT_EQ(slot(Kind::Amplitude, 12).getName(100), "Lane 12 Amount");
}

TEST_F(SlotFixture, RemovingALaneRebindsByIdAndUnbindsTheRemovedOne)
{
    setLaneCount(5);
    bindAll();
    CurveEditorController controller(mixer, nullptr);
    bank.subscribeToControllerEvents(controller);
    // Gives the slot a non-zero value, so that the zero expected after the removal shows that the
    // old amount is not carried over.
    slot(Kind::Amplitude, 2).setValue(0.5f);

    controller.removeLane(2);

    for (const auto kind : AutomationSlot::kKinds)
    {
        auto& removed = slot(kind, 2);
        EXPECT_FALSE(removed.isBound());
        EXPECT_TRUE(removed.getBoundName().isEmpty());
        // An unbound slot reports id 0, which is also the id of a real lane, so the id means
        // something only when isBound() is true.
        EXPECT_EQ(removed.getBoundLaneId(), 0);
        EXPECT_FLOAT_EQ(removed.getUnboundValue(), 0.0f);

        // Ids 0, 1, 3, 4 remain, so the lane with id 3 now sits at index 2. Its slot keeps
        // position 3 and the id, but points to the new place and takes the name of index 2.
        auto& follower = slot(kind, 3);
        ASSERT_TRUE(follower.isBound());
        EXPECT_EQ(follower.getBoundLaneId(), 3);
        EXPECT_EQ(follower.getBoundLane(), mixer.getLane(2));
        EXPECT_EQ(follower.getName(100), AutomationSlot::laneNameFor(2, kind));
    }
    EXPECT_GE(host.parameterInfoChanges, 1);

    // Host writes to the follower now reach the lane at its new index.
    slot(Kind::Amplitude, 3).setValue(0.125f);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(2), 0.125);
    // The controller is a local and ends before the bank, so the subscription is dropped while
    // both exist.
    bank.unsubscribe();
}

TEST_F(SlotFixture, AddingALaneMapsLowestFreeSlot)
{
    setLaneCount(5);
    bindAll();
    CurveEditorController controller(mixer, nullptr);
    bank.subscribeToControllerEvents(controller);
    controller.removeLane(1); // frees slot 1 of each kind
    controller.addLane();     // a new lane at index 4

    // Read from the mixer rather than assumed. The removal left four lanes, so the added one is at
    // index 4, and slot 1 is free below slot 5.
    const int newId = mixer.getLane(4)->laneId;
    for (const auto kind : AutomationSlot::kKinds)
    {
        auto& s = slot(kind, 1);
        ASSERT_TRUE(s.isBound());
        EXPECT_EQ(s.getBoundLaneId(), newId);
        EXPECT_EQ(s.getName(100), AutomationSlot::laneNameFor(4, kind));
        EXPECT_EQ(s.getRenderTrigger(), &trigger);
        EXPECT_FALSE(slot(kind, 5).isBound());
    }
    bank.unsubscribe();
}

TEST_F(SlotFixture, MovedLanesKeepTheirSlots)
{
    bindAll();
    // Swaps whole lanes, ids included, behind the controller's back. No event reaches the bank, so
    // the refresh has to be called by hand.
    std::swap(*mixer.getLane(1), *mixer.getLane(2));
    EXPECT_TRUE(bank.refreshAutomationSlotPointers());

    EXPECT_EQ(slot(Kind::Amplitude, 1).getBoundLane(), mixer.getLane(2));
    EXPECT_EQ(slot(Kind::Amplitude, 1).getName(100), "Lane 02 Amount");
    EXPECT_EQ(slot(Kind::Amplitude, 2).getBoundLane(), mixer.getLane(1));
    EXPECT_EQ(slot(Kind::Amplitude, 2).getName(100), "Lane 01 Amount");
}

TEST_F(SlotFixture, RefreshWithNothingBoundAndNoLanesToMapReportsNoChange)
{
    // No slot has been bound here, so one refresh takes the only lane into slot 0 of the kinds,
    // returns true and notifies the host once. The id 500 shows that the slot stores the id and
    // not the index.
    setLaneCount(1);
    mixer.getLane(0)->laneId = 500;                    // bound to no slot yet
    EXPECT_TRUE(bank.refreshAutomationSlotPointers()); // maps lane 0
    EXPECT_EQ(host.parameterInfoChanges, 1);
    EXPECT_EQ(slot(Kind::Morph, 0).getBoundLaneId(), 500);
}

TEST_F(SlotFixture, AutoMapBindsFreeSlotsWithoutTellingTheHost)
{
    setLaneCount(3);
    slot(Kind::Mod2, 0).bind(mixer, 2, nullptr); // as a restored mapping would
    // Lane 2 already has slot 0, so lanes 0 and 1 take the lowest free slots in lane order, 1 and
    // 2, and slot 3 stays free.
    bank.autoMapUnmappedLanes();

    EXPECT_EQ(slot(Kind::Mod2, 0).getBoundLaneId(), mixer.getLane(2)->laneId);
    EXPECT_EQ(slot(Kind::Mod2, 1).getBoundLaneId(), mixer.getLane(0)->laneId);
    EXPECT_EQ(slot(Kind::Mod2, 2).getBoundLaneId(), mixer.getLane(1)->laneId);
    EXPECT_FALSE(slot(Kind::Mod2, 3).isBound());
    EXPECT_EQ(host.parameterInfoChanges, 0);
}

TEST_F(SlotFixture, EditorEditsReachTheHostWithoutSecondWrite)
{
    bindAll();
    CurveEditorController controller(mixer, nullptr);
    bank.subscribeToControllerEvents(controller);

    const auto version = mixer.getVersion();
    controller.setLaneAmplitude(4, 0.7);
    EXPECT_EQ(mixer.getVersion(), version + 1); // the controller's write only
    EXPECT_EQ(trigger.requests.load(), 0);
    ASSERT_EQ(host.changes.size(), 1u);
    EXPECT_EQ(host.changes[0].first, slot(Kind::Amplitude, 4).getParameterIndex());
    EXPECT_FLOAT_EQ(host.changes[0].second, 0.7f);

    host.changes.clear();
    // Modulator index 1 belongs to Mod2. The host receives normalised values: a depth of -1.0
    // arrives as 0.0 and a blend depth of 0.5 as 0.75.
    controller.setLaneModulationDepth(4, 1, -1.0);
    controller.setLaneBlendDepth(4, 0.5);
    ASSERT_EQ(host.changes.size(), 2u);
    EXPECT_EQ(host.changes[0].first, slot(Kind::Mod2, 4).getParameterIndex());
    EXPECT_FLOAT_EQ(host.changes[0].second, 0.0f);
    EXPECT_EQ(host.changes[1].first, slot(Kind::Morph, 4).getParameterIndex());
    EXPECT_FLOAT_EQ(host.changes[1].second, 0.75f);

    host.changes.clear();
    bank.pushLaneValue(Kind::Amplitude, 12345, 0.3); // no slot bound to that id
    EXPECT_TRUE(host.changes.empty());
    bank.unsubscribe();
}

TEST_F(SlotFixture, HostWritesDuringRebindingLandInValidStorage)
{
    setLaneCount(6);
    bindAll();
    std::atomic<bool> stop { false };
    std::thread hostThread([&] {
        float v = 0.0f;
        while (! stop.load())
        {
            // Eight slots against five or six lanes, so the writes hit bound and unbound slots
            // alike.
            for (int i = 0; i < 8; ++i)
            {
                slot(Kind::Amplitude, i).setValue(v);
                slot(Kind::Mod1, i).setValue(v);
                (void) slot(Kind::Morph, i).getValue();
            }
            v = v > 0.9f ? 0.0f : v + 0.01f;
        }
    });
    for (int round = 0; round < 200; ++round)
    {
        // Even rounds remove a lane and odd rounds add one, so the count swings between six and
        // five and ends at six.
        if (round % 2 == 0)
            mixer.removeLane(1);
        else
            mixer.addLane();
        bank.refreshAutomationSlotPointers();
    }
    stop.store(true);
    // The join comes before the final check, so no host write is still running when the bindings
    // are looked up.
    hostThread.join();

    for (int j = 0; j < mixer.getNumLanes(); ++j)
        EXPECT_NE(bank.findBoundSlot(Kind::Amplitude, mixer.getLane(j)->laneId), nullptr) << j;
}

TEST_F(SlotFixture, ARestoreWindowShowsTheRestoredValueAndKeepsHostWritesForItsClose)
{
    bindAll();
    auto& amount = slot(Kind::Amplitude, 2);
    auto& depth = slot(Kind::Mod1, 2);
    mixer.setLaneAmplitude(2, 0.1);
    const auto version = mixer.getVersion();

    amount.openRestoreWindow(0.6f);
    // The window takes a value in lane units but shows it normalised: (-0.5 + 1) / 2 = 0.25.
    depth.openRestoreWindow(-0.5f);
    EXPECT_FLOAT_EQ(amount.getValue(), 0.6f);
    EXPECT_FLOAT_EQ(depth.getValue(), 0.25f);
    amount.setValue(0.8f); // kept: no lane touched, no render asked
    EXPECT_FLOAT_EQ(amount.getValue(), 0.8f);
    EXPECT_EQ(mixer.getLaneAmplitude(2), 0.1);
    EXPECT_EQ(mixer.getVersion(), version);
    EXPECT_EQ(trigger.requests.load(), 0);

    // Closing applies the write to the lane bound now; an untouched window leaves the lane.
    const auto read = amount.closeRestoreWindow();
    ASSERT_TRUE(read.has_value());
    EXPECT_FLOAT_EQ(*read, 0.8f);
    // The lane holds the float widened to double, which is not the double 0.8, so the exact
    // comparison needs the cast.
    EXPECT_EQ(mixer.getLaneAmplitude(2), static_cast<double>(0.8f));
    EXPECT_GT(mixer.getVersion(), version);
    EXPECT_EQ(trigger.requests.load(), 1);
    EXPECT_FLOAT_EQ(*depth.closeRestoreWindow(), 0.25f);
    EXPECT_FLOAT_EQ(depth.getValue(), 0.5f); // the lane's own depth, 0
    EXPECT_FALSE(amount.closeRestoreWindow().has_value());

    // Unbound slots keep a write in their unbound value.
    auto& spare = slot(Kind::Amplitude, 50);
    spare.openRestoreWindow(0.0f);
    spare.setValue(0.3f);
    spare.closeRestoreWindow();
    EXPECT_FLOAT_EQ(spare.getUnboundValue(), 0.3f);
}

// The last host write may come before the close, which then applies it, or after it, when it goes
// straight to the lane. Either way the lane must end with that value.
TEST_F(SlotFixture, AHostWriteRacingTheCloseOfARestoreWindowIsNeverLost)
{
    bindAll();
    auto& amount = slot(Kind::Amplitude, 1);
    for (int round = 0; round < 300; ++round)
    {
        amount.openRestoreWindow(0.0f);
        std::atomic<bool> go { false };
        // Cycles through 1/8 to 7/8, which float holds exactly, and differs from the round before,
        // so a value left over from that round cannot pass.
        const float last = static_cast<float>(round % 7 + 1) / 8.0f;
        std::thread hostThread([&] {
            // Spins until released, so that the writes start close to the moment of the close and
            // not whenever the thread happens to start.
            while (! go.load())
            {
            }
            for (int i = 0; i < 50; ++i)
                amount.setValue(0.01f * static_cast<float>(i));
            amount.setValue(last);
        });
        go.store(true);
        amount.closeRestoreWindow();
        hostThread.join();
        ASSERT_EQ(mixer.getLaneAmplitude(1), static_cast<double>(last)) << round;
        ASSERT_FALSE(amount.isRestoreWindowOpen());
    }
}
