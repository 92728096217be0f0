/*
 * Exercises TGEventManager's dispatch order, its queue and its handler bindings through Recorder
 * objects whose handlers write lines to a DeliveryLog. Dispatch delivers one event at once, while
 * PostEvent followed by ProcessEvents goes through the queue. Bind adds an item to the manager's
 * type handler map for a receiver and a filter, which is a given object, AnyObject() or nullptr.
 * SetUp binds Recorder::OnClass to kEvent, so a Recorder destination answers kEvent with a class
 * line. TearDown cleans up and then compares the live object count with SetUp's, so each test must
 * free all it made.
 */
#include "framework/core/TGEventManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/containers/HashString.h"
#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGEventTypeHandlerMap.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGHandlerList.h"
#include "framework/core/TGIntEvent.h"
#include "tests/framework/core/CoreTestSupport.h"
#include "tests/framework/core/TestHandlers.h"

namespace tg_event_manager_test {

namespace {

using halvorn::test::DeliveryLog;
using halvorn::test::Recorder;
using halvorn::test::SubRecorder;
using halvorn::test::TraceCapture;
using Lines = std::vector<std::string>;

// kEvent is bound to Recorder::OnClass in each SetUp. kChainEvent and kHiddenEvent get class
// bindings only in HandlerChainsPassOnThroughOwnClassAndBaseTables.
constexpr std::int32_t kEvent = 0x100;
constexpr std::int32_t kChainEvent = 0x200;
constexpr std::int32_t kHiddenEvent = 0x201;

class TGEventManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TGEventModule module;
        module.Create(0);
        Recorder::RegisterHandlers();
        Recorder::ClassTable().Empty();
        SubRecorder::ClassTable().Empty();
        Recorder::ClassTable().AddHandlerByName(kEvent, "Recorder::OnClass");
        liveObjects_ = TGObject::GetLiveObjectCount();
    }
    void TearDown() override {
        // Draining first lets queued events be delivered and released. The retained events are
        // dropped next, then the map items that still name receivers and filters.
        manager_.ProcessEvents();
        manager_.ReleaseRetained();
        manager_.EmptyTypeMap();
        EXPECT_EQ(TGObject::GetLiveObjectCount(), liveObjects_) << "objects left behind";
    }

    // The event starts with no use taken: Dispatch takes and drops one around its call, and after
    // PostEvent the queue holds the only use.
    TGIntEvent* MakeEvent(std::int32_t value, TGEventHandlerObject* destination = nullptr,
                          std::int32_t eventId = kEvent) {
        auto* event = new TGIntEvent();
        event->SetEventId(eventId);
        event->SetValue(value);
        event->SetDestination(destination);
        return event;
    }
    // Delivers at once and releases, as a network receiver does.
    bool Dispatch(TGEvent* event) {
        event->AddUse();
        const bool result = manager_.DispatchEvent(event);
        event->Release();
        return result;
    }
    // Bind returns false when the name has no registered function.
    bool Bind(Recorder& receiver, TGObject* filter, const char* name = "Recorder::OnList",
              std::int32_t eventId = kEvent) {
        return manager_.GetHandlerMap().AddHandler(eventId, &receiver, name, true, filter);
    }

    TGEventManager& manager_ = TGEventManager::Instance();
    DeliveryLog log_;
    std::uint32_t liveObjects_ = 0;
};

// Worked order for a dispatch to D: D's class handler runs first, then the AnyObject items W1 and
// W4 in binding order, even though W4 was bound after W2 and W5. W2, filtered on D, runs last. W3,
// with no filter, and W5, filtered on O, are skipped.
TEST_F(TGEventManagerTest, DestinationFirstThenAnyObjectItemsThenItemsFilteredOnTheDestination) {
    Recorder d("D", log_);
    Recorder other("O", log_);
    Recorder w1("W1", log_), w2("W2", log_), w3("W3", log_), w4("W4", log_), w5("W5", log_);
    ASSERT_TRUE(Bind(w2, &d));
    ASSERT_TRUE(Bind(w1, TGHandlerEntry::AnyObject()));
    ASSERT_TRUE(Bind(w3, nullptr));
    ASSERT_TRUE(Bind(w5, &other));
    ASSERT_TRUE(Bind(w4, TGHandlerEntry::AnyObject()));

    EXPECT_TRUE(Dispatch(MakeEvent(1, &d)));
    EXPECT_EQ(log_.Take(), (Lines{"D:class:1", "W1:list:1", "W4:list:1", "W2:list:1"}));

    // Without destination: the items of key 0 whose filter is any object or none, in the order
    // they were added; the result is false, since no destination handled it.
    EXPECT_FALSE(Dispatch(MakeEvent(2)));
    EXPECT_EQ(log_.Take(), (Lines{"W1:list:2", "W3:list:2", "W4:list:2"}));

    EXPECT_TRUE(Dispatch(MakeEvent(3, &other)));
    EXPECT_EQ(log_.Take(), (Lines{"O:class:3", "W1:list:3", "W4:list:3", "W5:list:3"}));
}

TEST_F(TGEventManagerTest, FlagsDecideAboutTheListAndTheRetainedEvents) {
    Recorder d("D", log_);
    Recorder w("W", log_);
    ASSERT_TRUE(Bind(w, TGHandlerEntry::AnyObject()));

    // The Discard destination swallows the event. Dispatch returns true, no item runs and
    // FLAG_RETAIN is ignored, so nothing is retained.
    TGIntEvent* discarded = MakeEvent(1, TGEvent::Discard());
    discarded->SetFlag(TGEvent::FLAG_RETAIN, true);
    EXPECT_TRUE(Dispatch(discarded));
    EXPECT_TRUE(log_.Take().empty());
    EXPECT_EQ(manager_.GetRetainedCount(), 0u);

    TGIntEvent* own = MakeEvent(2, &d);
    // FLAG_DESTINATION_ONLY skips the map, so W, bound for any object, stays silent.
    own->SetFlag(TGEvent::FLAG_DESTINATION_ONLY, true);
    EXPECT_TRUE(Dispatch(own));
    EXPECT_EQ(log_.Take(), (Lines{"D:class:2"}));

    TGIntEvent* kept = MakeEvent(3);
    kept->SetFlag(TGEvent::FLAG_RETAIN, true);
    const std::uint32_t keptId = kept->GetObjectId();
    // Dispatch returns false because no destination handled the event. The manager keeps it, so it
    // outlives Dispatch's Release with one use and is found by id until ReleaseRetained drops that
    // use.
    EXPECT_FALSE(Dispatch(kept));
    EXPECT_EQ(log_.Take(), (Lines{"W:list:3"}));
    EXPECT_EQ(manager_.GetRetainedCount(), 1u);
    ASSERT_EQ(TGEvent::FindEventById(keptId), kept);
    EXPECT_EQ(kept->GetUseCount(), 1);
    manager_.ReleaseRetained();
    EXPECT_EQ(TGEvent::FindEventById(keptId), nullptr);
}

// A Bind made during a delivery goes to the list's pending items and joins only after that
// delivery. So L misses event 1 and comes after A for event 2; std::exchange lets only the first
// delivery bind.
TEST_F(TGEventManagerTest, ABindingMadeDuringADeliveryReceivesFromTheNextEventOn) {
    Recorder binder("B", log_);
    Recorder late("L", log_);
    Recorder after("A", log_);
    ASSERT_TRUE(Bind(binder, TGHandlerEntry::AnyObject(), "Recorder::OnAct"));
    ASSERT_TRUE(Bind(after, TGHandlerEntry::AnyObject()));
    bool bound = false;
    binder.action = [&](TGEvent*) {
        if (std::exchange(bound, true)) {
            return;
        }
        EXPECT_TRUE(Bind(late, TGHandlerEntry::AnyObject()));
        EXPECT_EQ(manager_.GetHandlerMap().Find(kEvent)->GetPendingCount(), 1u);
    };
    Dispatch(MakeEvent(1));
    EXPECT_EQ(log_.Take(), (Lines{"B:act:1", "A:list:1"}));
    Dispatch(MakeEvent(2));
    EXPECT_EQ(log_.Take(), (Lines{"B:act:2", "A:list:2", "L:list:2"}));
}

// Inside the delivery, the removed items of V and of R itself are only marked, so the count stays
// 2. F's pending item is dropped outright, leaving a pending count of 0. V never runs for event 1,
// though it was bound after R.
TEST_F(TGEventManagerTest, ARemovalDuringADeliveryStopsFurtherCallsAndFreesTheItemsAfterwards) {
    Recorder remover("R", log_);
    Recorder victim("V", log_);
    Recorder fresh("F", log_);
    ASSERT_TRUE(Bind(remover, TGHandlerEntry::AnyObject(), "Recorder::OnAct"));
    ASSERT_TRUE(Bind(victim, TGHandlerEntry::AnyObject()));
    remover.action = [&](TGEvent*) {
        TGEventTypeHandlerMap& map = manager_.GetHandlerMap();
        // The victim's item is only marked; the remover's own running entry too; a binding of
        // this delivery that is removed again never comes in.
        EXPECT_TRUE(Bind(fresh, TGHandlerEntry::AnyObject()));
        map.RemoveHandlersOf(&victim);
        map.RemoveHandlersOf(&remover);
        map.RemoveHandlersOf(&fresh);
        EXPECT_EQ(map.Find(kEvent)->GetCount(), 2u);
        EXPECT_EQ(map.Find(kEvent)->GetPendingCount(), 0u);
    };
    Dispatch(MakeEvent(1));
    EXPECT_EQ(log_.Take(), (Lines{"R:act:1"}));
    // The emptied list stays until the delivery has ended, then the items are gone.
    TGHandlerList* list = manager_.GetHandlerMap().Find(kEvent);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 0u);
    Dispatch(MakeEvent(2));
    EXPECT_TRUE(log_.Take().empty());
}

// Destroying W removes the 0x300 list with its only item, and the 0x301 item filtered on W. The
// item filtered on T stays, leaving a count of 1.
TEST_F(TGEventManagerTest, RemovingAnObjectOutsideADeliveryFreesItsItemsAndEmptyLists) {
    auto watcher = std::make_unique<Recorder>("W", log_);
    Recorder stays("S", log_);
    Recorder target("T", log_);
    ASSERT_TRUE(Bind(*watcher, TGHandlerEntry::AnyObject(), "Recorder::OnList", 0x300));
    ASSERT_TRUE(Bind(stays, watcher.get(), "Recorder::OnList", 0x301));
    ASSERT_TRUE(Bind(stays, &target, "Recorder::OnList", 0x301));
    // The object's end removes every item whose receiver or filter it is.
    watcher.reset();
    EXPECT_EQ(manager_.GetHandlerMap().Find(0x300), nullptr);
    ASSERT_NE(manager_.GetHandlerMap().Find(0x301), nullptr);
    EXPECT_EQ(manager_.GetHandlerMap().Find(0x301)->GetCount(), 1u);
}

// Worked chain for kChainEvent: the own table's OnOwnPassOn passes on to SubRecorder's
// OnSubPassOn, which passes on to Recorder's OnClass, giving own, sub and class lines in that
// order.
TEST_F(TGEventManagerTest, HandlerChainsPassOnThroughOwnClassAndBaseTables) {
    Recorder::ClassTable().AddHandlerByName(kChainEvent, "Recorder::OnClass");
    SubRecorder::ClassTable().AddHandlerByName(kChainEvent, "SubRecorder::OnSubPassOn");
    SubRecorder::ClassTable().AddHandlerByName(kHiddenEvent, "SubRecorder::OnHide");
    Recorder::ClassTable().AddHandlerByName(kHiddenEvent, "Recorder::OnClass");
    SubRecorder object("S", log_);
    TGEventHandlerTable* own = object.GetOrCreateOwnHandlerTable();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetParent(), &SubRecorder::ClassTable());
    own->AddHandlerByName(kChainEvent, "Recorder::OnOwnPassOn");

    Dispatch(MakeEvent(1, &object, kChainEvent));
    EXPECT_EQ(log_.Take(), (Lines{"S:own:1", "S:sub:1", "S:class:1"}));
    // A handler that does not pass the event on hides its base class's handler.
    Dispatch(MakeEvent(2, &object, kHiddenEvent));
    EXPECT_EQ(log_.Take(), (Lines{"S:hide:2"}));
    // Within one chain the later binding runs first and passes on to the earlier one.
    own->AddHandlerByName(0x202, "Recorder::OnFirst");
    own->AddHandlerByName(0x202, "Recorder::OnSecond");
    Dispatch(MakeEvent(3, &object, 0x202));
    EXPECT_EQ(log_.Take(), (Lines{"S:second:3", "S:first:3"}));
    // Outside a handler there is nothing to pass on to.
    TGIntEvent* idle = MakeEvent(4, &object);
    idle->AddUse();
    // The AddUse and Release around the call keep the event alive while CallNextHandler looks for
    // a next handler.
    EXPECT_FALSE(object.CallNextHandler(idle));
    idle->Release();
}

TEST_F(TGEventManagerTest, AnObjectDeletedInTwoStagesGetsEveryEventQueuedBeforeAndNoneAfter) {
    bool destroyed = false;
    auto* object = new Recorder("D", log_, &destroyed);
    Recorder::ClassTable().AddHandlerByName(0x101, "Recorder::OnAct");
    manager_.PostEvent(MakeEvent(1, object));
    manager_.PostEvent(MakeEvent(2, object));
    auto* stage1 = new TGEvent();
    stage1->SetEventId(TGEventHandlerObject::EVENT_DELETE_STAGE_1);
    stage1->SetDestination(object);
    manager_.PostEvent(stage1);
    // Queued after the first stage, before the second: still delivered.
    manager_.PostEvent(MakeEvent(3, object, 0x101));
    object->action = [&](TGEvent*) {
        // Posted after the second stage was queued: its destination is gone when its turn comes.
        manager_.PostEvent(MakeEvent(4, object));
    };
    // liveEvents counts the events queued so far, and four of them are queued at this point. The
    // drain must end with four fewer, so event 4 and the other events made during the drain are
    // released as well.
    const std::uint32_t liveEvents = TGEvent::GetLiveEventCount();
    manager_.ProcessEvents();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(log_.Take(), (Lines{"D:class:1", "D:class:2", "D:act:3"}));
    EXPECT_TRUE(manager_.IsQueueEmpty());
    EXPECT_EQ(TGEvent::GetLiveEventCount(), liveEvents - 4);
}

// Worked chain: event 10's handler raises chained to 1 and posts 11, and event 11's raises it to 2
// and posts 12. Event 12's reaches 3 and posts nothing, so all three arrive within one
// ProcessEvents.
TEST_F(TGEventManagerTest, ADrainDeliversWhatHandlersPostAndReportsFailedDeliveries) {
    Recorder d("D", log_);
    Recorder::ClassTable().AddHandlerByName(0x102, "Recorder::OnAct");
    int chained = 0;
    d.action = [&](TGEvent*) {
        if (++chained < 3) {
            manager_.PostEvent(MakeEvent(10 + chained, &d, 0x102));
        }
    };
    manager_.PostEvent(MakeEvent(10, &d, 0x102));
    EXPECT_TRUE(manager_.ProcessEvents());
    EXPECT_EQ(log_.Take(), (Lines{"D:act:10", "D:act:11", "D:act:12"}));
    EXPECT_TRUE(manager_.IsQueueEmpty());

    manager_.PostEvent(MakeEvent(20, &d));
    // Event 21 has neither a destination nor a map item, so its delivery fails and ProcessEvents
    // returns false; event 22 after it is still delivered.
    manager_.PostEvent(MakeEvent(21));
    manager_.PostEvent(MakeEvent(22, &d));
    EXPECT_FALSE(manager_.ProcessEvents());
    EXPECT_EQ(log_.Take(), (Lines{"D:class:20", "D:class:22"}));
}

TEST_F(TGEventManagerTest, AnEventIsNeverQueuedTwice) {
    TGIntEvent* event = MakeEvent(1);
    // Posting null is refused, and so is posting an event that is already queued, which takes no
    // second use.
    EXPECT_FALSE(manager_.PostEvent(nullptr));
    ASSERT_TRUE(manager_.PostEvent(event));
    EXPECT_TRUE(manager_.IsQueued(event));
    EXPECT_FALSE(manager_.PostEvent(event));
    EXPECT_EQ(manager_.GetQueueCount(), 1u);
    EXPECT_EQ(event->GetUseCount(), 1);
    // EmptyQueue drops the queue's use; if the event stayed alive, TearDown's live object check
    // would fail.
    manager_.EmptyQueue();
    EXPECT_TRUE(manager_.IsQueueEmpty());
}

TEST_F(TGEventManagerTest, ANameWhoseHashIsTakenByAnotherNameIsRefusedAndLogged) {
    // Two names with one HashString value.
    const char* first = "Collide::Handler23848";
    const char* second = "Collide::Handler154284";
    // This ASSERT makes sure the two names do share a hash. The later name is refused and traced
    // by name, and FindByName does not hand it the first name's function.
    ASSERT_EQ(HashString(first), HashString(second));
    TraceCapture trace;
    ASSERT_TRUE(RegisterHandlerFunction(&TGMemberHandler<&Recorder::OnFirst>, first));
    EXPECT_FALSE(RegisterHandlerFunction(&TGMemberHandler<&Recorder::OnSecond>, second));
    EXPECT_TRUE(trace.Contains("Collide::Handler154284"));
    EXPECT_EQ(TGHandlerFunctionRegistry::FindByName(first), &TGMemberHandler<&Recorder::OnFirst>);
    EXPECT_EQ(TGHandlerFunctionRegistry::FindByName(second), nullptr);
    // The same name again is no conflict.
    EXPECT_TRUE(RegisterHandlerFunction(&TGMemberHandler<&Recorder::OnFirst>, first));
    // Binding the refused name binds nothing.
    Recorder r("R", log_);
    EXPECT_FALSE(Bind(r, TGHandlerEntry::AnyObject(), second));
}

TEST_F(TGEventManagerTest, BindingAnUnregisteredNameIsLogged) {
    TraceCapture trace;
    Recorder r("R", log_);
    EXPECT_FALSE(Bind(r, TGHandlerEntry::AnyObject(), "Nobody::Registered"));
    EXPECT_EQ(manager_.GetHandlerMap().Find(kEvent), nullptr);
    EXPECT_TRUE(trace.Contains("Nobody::Registered"));

    // In a table the entry is bound without function: it does nothing and hides the class handler.
    EXPECT_FALSE(r.GetOrCreateOwnHandlerTable()->AddHandlerByName(kEvent, "Nobody::InTable"));
    EXPECT_TRUE(trace.Contains("Nobody::InTable"));
    // The result is true with no lines: the function-less entry counts as handling kEvent and
    // keeps Recorder::OnClass, bound in SetUp, from running.
    EXPECT_TRUE(Dispatch(MakeEvent(1, &r)));
    EXPECT_TRUE(log_.Take().empty());
}

// GetCount reads 0 while OnAct is still running. Event 2 then finds no 0x103 binding anywhere, so
// only event 1 is logged.
TEST_F(TGEventManagerTest, EmptyingATableWhileOneOfItsEntriesRunsFreesThatEntryAfterItsCall) {
    Recorder r("R", log_);
    TGEventHandlerTable* own = r.GetOrCreateOwnHandlerTable();
    own->AddHandlerByName(0x103, "Recorder::OnAct");
    r.action = [&](TGEvent*) {
        own->Empty();
        EXPECT_EQ(own->GetCount(), 0u);
    };
    Dispatch(MakeEvent(1, &r, 0x103));
    Dispatch(MakeEvent(2, &r, 0x103));
    EXPECT_EQ(log_.Take(), (Lines{"R:act:1"}));
}

}  // namespace

}  // namespace tg_event_manager_test
