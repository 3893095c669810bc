/*
 * Exercises publish and subscribe on one event type, together with two RAII handles: a token that
 * ends a subscription and a holder that puts back an overwritten std::function. Most tests
 * subscribe callbacks that append to a list, emit a distinguishing number and compare the whole
 * list, so order, call count and payload are checked at once. The returned tokens are kept in
 * named variables because a discarded token would end its subscription before the emit. Several
 * cases change the subscriber list from inside a callback and pin down whether the running emit
 * already sees that change.
 */
#include "editor_model/EditorEvents.h"
#include "editor_model/EventEmitter.h"
#include "editor_model/ScopedCallback.h"
#include "editor_model/SubscriptionToken.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using tfe::EventEmitter;
using tfe::SubscriptionToken;
using Event = tfe::events::LaneCountChanged;

// The callbacks keep a pointer to this object, so it must outlive them and must not be moved or
// copied while they are subscribed.
struct Recorder
{
    std::vector<std::string> calls;
    auto callbackFor(std::string name)
    {
        // The name is captured by value, so one recorder can serve several labels: "A" called with
        // a lane count of 7 appends "A:7".
        return [this, name](const Event& e) { calls.push_back(name + ":" + std::to_string(e.laneCount)); };
    }
};
} // namespace

TEST(EventEmitter, EmitWithoutSubscribersDoesNothing)
{
    EventEmitter<Event> emitter;
    emitter.emit({ 3 });
    EXPECT_EQ(emitter.getNumSubscribers(), 0u);
}

TEST(EventEmitter, CallsSubscribersInSubscriptionOrderWithTheEvent)
{
    EventEmitter<Event> emitter;
    Recorder rec;
    auto a = emitter.subscribe(rec.callbackFor("A"));
    auto b = emitter.subscribe(rec.callbackFor("B"));
    auto c = emitter.subscribe(rec.callbackFor("C"));
    emitter.emit({ 7 });
    EXPECT_EQ(rec.calls, (std::vector<std::string> { "A:7", "B:7", "C:7" }));
}

TEST(EventEmitter, EmptyCallbackIsRefused)
{
    EventEmitter<Event> emitter;
    // If the null callback were stored despite the inactive token, the emit at the end of the test
    // would try to call it.
    auto token = emitter.subscribe(nullptr);
    EXPECT_FALSE(token.isActive());
    EXPECT_EQ(emitter.getNumSubscribers(), 0u);
    emitter.emit({ 1 });
}

TEST(EventEmitter, UnsubscribingAnotherDuringEmitStopsItAtOnce)
{
    EventEmitter<Event> emitter;
    Recorder rec;
    // Declared before the callback that captures it by reference, but filled only after B is
    // subscribed, which puts C behind B in the call order.
    SubscriptionToken c;
    auto a = emitter.subscribe(rec.callbackFor("A"));
    auto b = emitter.subscribe([&](const Event&) {
        rec.calls.push_back("B");
        // At this point the running emit has not reached C yet. Ending it here must suppress "C:1"
        // in the same emit, not just from the next one on.
        c.reset();
    });
    c = emitter.subscribe(rec.callbackFor("C"));

    emitter.emit({ 1 });
    EXPECT_EQ(rec.calls, (std::vector<std::string> { "A:1", "B" }));

    rec.calls.clear();
    emitter.emit({ 2 });
    EXPECT_EQ(rec.calls, (std::vector<std::string> { "A:2", "B" }));
}

// A panel that a callback earlier in the same emit destroys (as closing a window does) must
// not be called with its memory gone.
TEST(EventEmitter, SubscriberDestroyedByAnEarlierCallbackIsNotCalled)
{
    struct Panel
    {
        explicit Panel(EventEmitter<Event>& emitter, std::vector<std::string>& calls)
            : token(emitter.subscribe(
                [this, &calls](const Event& e) { calls.push_back(name + std::to_string(e.laneCount)); }))
        {
        }
        // Must stay above the token. Members are destroyed in reverse order, so the subscription
        // ends while the string that its callback reads is still alive.
        std::string name = "panel:";
        SubscriptionToken token;
    };

    EventEmitter<Event> emitter;
    std::vector<std::string> calls;
    std::unique_ptr<Panel> first, second;
    // Subscribed before both panels exist, so it runs first and destroys them while the emit still
    // has them ahead of it.
    auto closer = emitter.subscribe([&](const Event&) {
        calls.push_back("close");
        first.reset();
        second.reset();
    });
    first = std::make_unique<Panel>(emitter, calls);
    second = std::make_unique<Panel>(emitter, calls);

    emitter.emit({ 1 });
    EXPECT_EQ(calls, (std::vector<std::string> { "close" }));
    // Only the closer is left, because each panel's token ended its own subscription.
    EXPECT_EQ(emitter.getNumSubscribers(), 1u);
}

// Ending a subscription inside its own callback must leave that callback's captures alive
// until it returns; an emit nested inside a callback sees the list as it is then.
TEST(EventEmitter, SelfUnsubscribeAndNestedEmitsKeepTheRunningCallbackIntact)
{
    EventEmitter<Event> emitter;
    std::vector<std::string> calls;
    SubscriptionToken self, later;
    const std::string label(64, 'x'); // too long for the function object's inline storage
    // With lane count 1 the callback removes itself and then emits 2, which reaches only the other
    // subscriber ("later2"). Back in the outer call it appends "xxxx1", and the outer emit goes on
    // to "later1".
    self = emitter.subscribe([&, label](const Event& e) {
        self.reset();
        if (e.laneCount == 1)
            emitter.emit({ 2 }); // nested: self is gone, "later" is still subscribed
        // The label is a capture of a callback whose subscription has already ended. Freeing the
        // function object in reset() would make this a read of destroyed memory.
        calls.push_back(label.substr(0, 4) + std::to_string(e.laneCount));
    });
    later = emitter.subscribe([&](const Event& e) { calls.push_back("later" + std::to_string(e.laneCount)); });

    emitter.emit({ 1 });
    EXPECT_EQ(calls, (std::vector<std::string> { "later2", "xxxx1", "later1" }));
    EXPECT_EQ(emitter.getNumSubscribers(), 1u);
}

TEST(EventEmitter, SubscribingDuringEmitTakesEffectFromTheNextEmit)
{
    EventEmitter<Event> emitter;
    Recorder rec;
    SubscriptionToken d;
    auto a = emitter.subscribe([&](const Event&) {
        rec.calls.push_back("A");
        // Without this check the second emit would replace D with a fresh subscription, which
        // again would take effect only from the following emit, and "D:2" would be missing.
        if (! d.isActive())
            d = emitter.subscribe(rec.callbackFor("D"));
    });

    emitter.emit({ 1 });
    EXPECT_EQ(rec.calls, (std::vector<std::string> { "A" }));

    rec.calls.clear();
    emitter.emit({ 2 });
    EXPECT_EQ(rec.calls, (std::vector<std::string> { "A", "D:2" }));
}

TEST(EventEmitter, SubscriberMayEndItsOwnSubscriptionWhileCalled)
{
    EventEmitter<Event> emitter;
    int calls = 0;
    SubscriptionToken self;
    // The lambda reaches the token by reference, since the token receives its subscription only
    // after the lambda has been built.
    self = emitter.subscribe([&](const Event&) {
        ++calls;
        self.reset();
    });
    emitter.emit({ 1 });
    emitter.emit({ 2 });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(emitter.getNumSubscribers(), 0u);
}

TEST(EventEmitter, ResubscribingAppendsAtTheEndWithoutDisturbingOthers)
{
    EventEmitter<Event> emitter;
    Recorder rec;
    auto a = emitter.subscribe(rec.callbackFor("A"));
    auto b = emitter.subscribe(rec.callbackFor("B"));
    // Leaves B at the front. The later A2 does not inherit the freed first place, hence "B:0"
    // before "A2:0".
    a.reset();
    auto a2 = emitter.subscribe(rec.callbackFor("A2"));
    // Ending the old subscription again must not remove the new one (ids are not reused).
    a.reset();
    emitter.emit({ 0 });
    EXPECT_EQ(rec.calls, (std::vector<std::string> { "B:0", "A2:0" }));
}

TEST(SubscriptionToken, DestructionEndsTheSubscription)
{
    EventEmitter<Event> emitter;
    Recorder rec;
    {
        auto token = emitter.subscribe(rec.callbackFor("A"));
        emitter.emit({ 1 });
    }
    emitter.emit({ 2 });
    EXPECT_EQ(rec.calls, (std::vector<std::string> { "A:1" }));
}

TEST(SubscriptionToken, MoveAssignmentEndsTheOverwrittenSubscriptionAndTakesOverTheOther)
{
    EventEmitter<Event> emitter;
    Recorder rec;
    auto t1 = emitter.subscribe(rec.callbackFor("one"));
    {
        auto t2 = emitter.subscribe(rec.callbackFor("two"));
        // Two things happen here: the subscription "one" held by t1 ends, and t1 becomes the owner
        // of "two". The next emit therefore gives "two:1" and no "one:1".
        t1 = std::move(t2);
        EXPECT_FALSE(t2.isActive());
        emitter.emit({ 1 });
        EXPECT_EQ(rec.calls, (std::vector<std::string> { "two:1" }));
    } // destroying the moved-from token ends nothing
    emitter.emit({ 2 });
    EXPECT_EQ(rec.calls, (std::vector<std::string> { "two:1", "two:2" }));

    // Assigning an empty token is another way to unsubscribe: the third emit adds nothing and the
    // list stays at two entries.
    t1 = SubscriptionToken();
    emitter.emit({ 3 });
    EXPECT_EQ(rec.calls.size(), 2u);
}

TEST(SubscriptionToken, SelfMoveAssignmentKeepsTheSubscription)
{
    EventEmitter<Event> emitter;
    Recorder rec;
    auto token = emitter.subscribe(rec.callbackFor("A"));
    // A second name for the same object. A move assignment that first ended its own subscription
    // and then took over the source would find nothing left to take.
    auto& alias = token;
    token = std::move(alias);
    EXPECT_TRUE(token.isActive());
    emitter.emit({ 5 });
    EXPECT_EQ(rec.calls, (std::vector<std::string> { "A:5" }));
}

TEST(SubscriptionToken, MoveConstructionTransfersOwnership)
{
    EventEmitter<Event> emitter;
    Recorder rec;
    auto original = emitter.subscribe(rec.callbackFor("A"));
    SubscriptionToken moved(std::move(original));
    EXPECT_FALSE(original.isActive());
    EXPECT_TRUE(moved.isActive());
    original = SubscriptionToken(); // must not end the moved subscription
    emitter.emit({ 1 });
    EXPECT_EQ(rec.calls, (std::vector<std::string> { "A:1" }));
}

TEST(SubscriptionToken, TokensInAContainerSurviveReallocation)
{
    EventEmitter<Event> emitter;
    int calls = 0;
    std::vector<SubscriptionToken> tokens;
    // There is no reserve(), so the vector grows several times and moves its tokens. If a
    // moved-from token still ended its subscription when destroyed, fewer than 20 calls would be
    // counted.
    for (int i = 0; i < 20; ++i)
        tokens.push_back(emitter.subscribe([&](const Event&) { ++calls; }));
    emitter.emit({ 0 });
    EXPECT_EQ(calls, 20);
    tokens.clear();
    EXPECT_EQ(emitter.getNumSubscribers(), 0u);
}

namespace
{
// A callback shaped like the anchor callbacks of the screens, on a position of its own:
// this layer's tests link no drawing code.
struct AnchorPosition
{
    double x = 0.0, y = 0.0;
};
using AnchorCallback = std::function<void(int, AnchorPosition)>;
using Holder = tfe::ScopedCallback<void(int, AnchorPosition)>;
} // namespace

TEST(ScopedCallback, InstallsAndRestoresThePreviousCallback)
{
    std::vector<std::string> calls;
    // The holder writes the old callback back into this variable when it is destroyed, so the slot
    // has to outlive the holder.
    AnchorCallback slot = [&](int i, AnchorPosition) { calls.push_back("old" + std::to_string(i)); };
    {
        Holder holder(slot, [&](int i, AnchorPosition) { calls.push_back("new" + std::to_string(i)); });
        EXPECT_TRUE(holder.isActive());
        slot(1, {});
    }
    slot(2, {});
    EXPECT_EQ(calls, (std::vector<std::string> { "new1", "old2" }));
}

TEST(ScopedCallback, RestoresAnEmptyPreviousValue)
{
    // An empty std::function is also a value to be restored: the slot must end up empty again, not
    // keep the temporary callback.
    AnchorCallback slot;
    {
        Holder holder(slot, [](int, AnchorPosition) {});
        EXPECT_TRUE(static_cast<bool>(slot));
    }
    EXPECT_FALSE(static_cast<bool>(slot));
}

TEST(ScopedCallback, MoveAssignmentRestoresOwnSlotThenTakesOverTheOther)
{
    std::vector<std::string> calls;
    AnchorCallback first = [&](int, AnchorPosition) { calls.push_back("first-old"); };
    AnchorCallback second = [&](int, AnchorPosition) { calls.push_back("second-old"); };

    Holder a(first, [&](int, AnchorPosition) { calls.push_back("first-new"); });
    {
        Holder b(second, [&](int, AnchorPosition) { calls.push_back("second-new"); });
        // The order matters: a first puts "first-old" back into its own slot, then takes over the
        // duty to restore the second slot, which keeps "second-new" for now.
        a = std::move(b);
        EXPECT_FALSE(b.isActive());
        first(0, {});
        second(0, {});
    } // b is inactive: destroying it restores nothing
    second(0, {});
    // Assigning an inactive holder triggers the restore, so the last call reaches "second-old".
    a = {};
    second(0, {});
    EXPECT_EQ(calls, (std::vector<std::string> { "first-old", "second-new", "second-new", "second-old" }));
}
