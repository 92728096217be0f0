/*
 * Tests TGTimer and TGTimerManager: timers that carry a TGIntEvent, which ProcessTimers posts to
 * the TGEventManager singleton's queue. Drain runs the queue, which reaches RecordFired through
 * the handler the fixture adds for kTimerEvent. RecordFired notes each event's object id, time and
 * value in g_fired. SetUp registers that handler and snapshots the live object count. TearDown
 * clears timers, queue and type map, then requires the count to match, so every timer, held event
 * and posted copy must be freed. The cases cover firing order, one-shot removal, catch-up with
 * copies, start time and run length limits, intervals that cannot advance, uncopyable events,
 * ownership, use counts and the stream form.
 */
#include "framework/core/TGTimer.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/core/TGTimerManager.h"
#include "framework/platform/TGPlatform.h"
#include "platform/Clock.h"
#include "tests/framework/core/CoreTestSupport.h"

namespace tg_timer_test {

namespace {

using halvorn::test::Bytes;
using halvorn::test::ReadStream;
using halvorn::test::Written;

// The event id put on every timer's event, and the key of the handler that records deliveries.
constexpr std::int32_t kTimerEvent = 0x20003;

// What the drain delivered: each event's object id, time and value.
struct Fired {
    // Object id of the delivered event, which is the timer's own event or a copy of it.
    std::uint32_t objectId;
    // The event's time, which the tests expect to equal the due time it fired for, not the time
    // passed to ProcessTimers.
    float time;
    // The TGIntEvent value, or -1 when the event is not a TGIntEvent.
    std::int32_t value;
};
// Global because the handler is a free function with no test object; Drain swaps it empty after
// each run.
std::vector<Fired> g_fired;

void RecordFired(TGEventHandlerObject* /*receiver*/, TGEvent* event) {
    // The cast fails for events that are not TGIntEvent, and the value then becomes -1.
    const auto* value = TGObjectCast<TGIntEvent>(event);
    g_fired.push_back({event->GetObjectId(), event->GetTime(), value != nullptr ? value->GetValue() : -1});
}

// An event class without create function, so timers cannot copy it.
class UncopyableEvent : public TGIntEvent {
public:
    // IsA still accepts TGIntEvent's ids, so the recorder reads its value, but this type id has no
    // create function registered.
    static constexpr std::int32_t TYPE_ID = 0x7E10;
    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGIntEvent::IsA(typeId); }
};

class TGTimerTest : public ::testing::Test {
protected:
    // The handler has no receiver and accepts any object, so RecordFired sees every kTimerEvent
    // event the queue delivers.
    void SetUp() override {
        RegisterEventClasses();
        ASSERT_TRUE(RegisterHandlerFunction(&RecordFired, "TGTimerTest::RecordFired"));
        ASSERT_TRUE(events_.GetHandlerMap().AddHandler(kTimerEvent, nullptr, "TGTimerTest::RecordFired", false,
                                                       TGHandlerEntry::AnyObject()));
        g_fired.clear();
        liveObjects_ = TGObject::GetLiveObjectCount();
    }
    void TearDown() override {
        // Timers and queued events are freed before the count, or leftover queued copies would be
        // reported as objects left behind.
        timers_.Clear();
        events_.EmptyQueue();
        events_.EmptyTypeMap();
        EXPECT_EQ(TGObject::GetLiveObjectCount(), liveObjects_) << "objects left behind";
    }

    // A timer carrying a TGIntEvent (event id kTimerEvent) with the value.
    static TGTimer* MakeTimer(float due, float interval, float start, float run, std::int32_t value,
                              TGIntEvent* event = nullptr) {
        // The timer takes one use of its event through SetEvent, so a fresh event starts with a
        // use count of 1.
        auto* timer = new TGTimer();
        timer->SetDueTime(due);
        timer->SetInterval(interval);
        timer->SetStartTime(start);
        timer->SetRunLength(run);
        // A caller-made event, such as UncopyableEvent, gets the same event id and value as a
        // fresh one.
        if (event == nullptr) {
            event = new TGIntEvent();
        }
        event->SetEventId(kTimerEvent);
        event->SetValue(value);
        timer->SetEvent(event);
        return timer;
    }

    std::vector<Fired> Drain() {
        // Delivery runs the handlers inside this call, so g_fired is complete once it returns.
        events_.ProcessEvents();
        std::vector<Fired> fired;
        fired.swap(g_fired);
        return fired;
    }

    // The times alone, so a whole firing sequence compares in one expectation.
    static std::vector<float> Times(const std::vector<Fired>& fired) {
        std::vector<float> times;
        for (const Fired& f : fired) {
            times.push_back(f.time);
        }
        return times;
    }

    // The queue is the shared singleton, while each test gets a timer manager of its own.
    TGEventManager& events_ = TGEventManager::Instance();
    TGTimerManager timers_;
    std::uint32_t liveObjects_ = 0;
};

// At 1.0 the three timers due by then fire and the one due at 2.0 stays. Value 3 (due 0.5) comes
// first, then 2 before 1, as the later-added of two equal due times goes first.
TEST_F(TGTimerTest, TimersDueTogetherFireInTheReverseOrderOfTheirAdding) {
    ASSERT_TRUE(timers_.AddTimer(MakeTimer(1.0f, 0.0f, 0.0f, 0.0f, 1)));
    ASSERT_TRUE(timers_.AddTimer(MakeTimer(1.0f, 0.0f, 0.0f, 0.0f, 2)));
    ASSERT_TRUE(timers_.AddTimer(MakeTimer(0.5f, 0.0f, 0.0f, 0.0f, 3)));
    ASSERT_TRUE(timers_.AddTimer(MakeTimer(2.0f, 0.0f, 0.0f, 0.0f, 4)));
    EXPECT_EQ(timers_.GetCount(), 4u);
    EXPECT_TRUE(timers_.ProcessTimers(1.0f));
    const std::vector<Fired> fired = Drain();
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].value, 3);
    EXPECT_EQ(fired[1].value, 2);
    EXPECT_EQ(fired[2].value, 1);
    EXPECT_EQ(timers_.GetCount(), 1u);
}

// A one-shot timer posts its own event, not a copy, and leaves the manager and FindTimerById as it
// fires.
TEST_F(TGTimerTest, AOneShotTimerFiresOnceWithItsOwnEventAndIsDeleted) {
    TGTimer* timer = MakeTimer(3.0f, 0.0f, 0.0f, 0.0f, 7);
    const std::uint32_t timerId = timer->GetObjectId();
    const std::uint32_t eventId = timer->GetEvent()->GetObjectId();
    EXPECT_EQ(timer->GetEvent()->GetUseCount(), 1);
    timers_.AddTimer(timer);
    EXPECT_EQ(TGTimer::FindTimerById(timerId), timer);
    timers_.ProcessTimers(3.5f);
    EXPECT_EQ(TGTimer::FindTimerById(timerId), nullptr);
    const std::vector<Fired> fired = Drain();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].objectId, eventId);
    // The recorded time is the due time 3.0, not the 3.5 passed in.
    EXPECT_FLOAT_EQ(fired[0].time, 3.0f);
    // Once delivered, the event is gone, so the timer's single use was its only hold.
    EXPECT_EQ(TGEvent::FindEventById(eventId), nullptr);
    timers_.ProcessTimers(10.0f);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(TGTimerTest, ARepeatingTimerCatchesUpWithCopiesOfItsEvent) {
    // Due 8, interval 0.5, no run limit. One call at 10.0 catches up on every firing from 8
    // through 10.
    TGTimer* timer = MakeTimer(8.0f, 0.5f, TGTimer::REPEAT_FOREVER, 0.0f, 9);
    const std::uint32_t heldId = timer->GetEvent()->GetObjectId();
    timers_.AddTimer(timer);
    EXPECT_TRUE(timers_.ProcessTimers(10.0f));
    const std::vector<Fired> fired = Drain();
    EXPECT_EQ(Times(fired), (std::vector<float>{8.0f, 8.5f, 9.0f, 9.5f, 10.0f}));
    // Each firing is a copy with its own object id and the held event's value.
    for (const Fired& f : fired) {
        EXPECT_NE(f.objectId, heldId);
        EXPECT_EQ(f.value, 9);
    }
    // The due time ends one interval past the last firing, 10.0 + 0.5.
    EXPECT_FLOAT_EQ(timer->GetDueTime(), 10.5f);
    EXPECT_FLOAT_EQ(timers_.GetLastTime(), 10.0f);
    // Delivered copies ended, and they leave the held event's use count at the timer's single use.
    EXPECT_EQ(timer->GetEvent()->GetUseCount(), 1);
}

TEST_F(TGTimerTest, ARepeatingTimerFiresFiveTimesAfterTheClockJumpsTwoSeconds) {
    platform::SteppableClock clock(1'000'000);
    // Converts the platform time to float seconds, the unit ProcessTimers takes.
    const auto now = [] {
        const TGTimeValue time = TGPlatform::Instance().GetTime();
        return static_cast<float>(time.seconds) + static_cast<float>(time.microseconds) * 0.000001f;
    };
    timers_.AddTimer(MakeTimer(now() + 0.5f, 0.5f, TGTimer::REPEAT_FOREVER, 0.0f, 1));
    // The first call comes before the due time, so nothing fires.
    timers_.ProcessTimers(now());
    EXPECT_TRUE(Drain().empty());
    // 2.5 s at 0.5 s steps is five firings, delivered at their own due times.
    clock.AdvanceMicroseconds(2'500'000);
    timers_.ProcessTimers(now());
    EXPECT_EQ(Times(Drain()), (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f, 2.5f}));
}

TEST_F(TGTimerTest, TheRepetitionFollowsStartTimeAndRunLength) {
    const struct {
        const char* what;
        float start;
        float run;
        float interval;
        std::vector<float> calls;
        std::size_t firings;
    } cases[] = {
        {"interval 0 repeats once per call", TGTimer::REPEAT_FOREVER, 0.0f, 0.0f, {1.0f, 1.0f, 2.0f}, 3},
        {"bounded by start + run length", 0.0f, 3.0f, 1.0f, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}, 4},
        {"a run that ended fires once", 0.0f, 0.0f, 1.0f, {0.0f, 1.0f}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        timers_.AddTimer(MakeTimer(0.0f, c.interval, c.start, c.run, 5));
        std::size_t firings = 0;
        for (const float now : c.calls) {
            timers_.ProcessTimers(now);
            firings += Drain().size();
        }
        EXPECT_EQ(firings, c.firings);
        // Clearing between cases keeps one case's timer from firing in the next.
        timers_.Clear();
    }
}

TEST_F(TGTimerTest, ACallBeforeEveryDueTimeOnlyStoresTheTime) {
    timers_.AddTimer(MakeTimer(5.0f, 0.0f, 0.0f, 0.0f, 1));
    // A call before the due time still returns true and stores the time as the last time.
    EXPECT_TRUE(timers_.ProcessTimers(4.0f));
    EXPECT_EQ(events_.GetQueueCount(), 0u);
    EXPECT_FLOAT_EQ(timers_.GetLastTime(), 4.0f);
    timers_.ResetTime();
    EXPECT_FLOAT_EQ(timers_.GetLastTime(), 0.0f);
}

TEST_F(TGTimerTest, ARepeatingTimerNeverQueuesItsOwnEventTwice) {
    // Start time 0.0 posts the timer's own event, which is still queued at the next firing.
    TGTimer* timer = MakeTimer(0.0f, 1.0f, 0.0f, 10.0f, 3);
    const std::uint32_t heldId = timer->GetEvent()->GetObjectId();
    timers_.AddTimer(timer);
    EXPECT_TRUE(timers_.ProcessTimers(0.0f));
    EXPECT_TRUE(timers_.ProcessTimers(1.0f));
    EXPECT_TRUE(timers_.ProcessTimers(2.0f));
    // One own event plus two copies are waiting.
    EXPECT_EQ(events_.GetQueueCount(), 3u);
    const std::vector<Fired> fired = Drain();
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].objectId, heldId);
    EXPECT_NE(fired[1].objectId, heldId);
    EXPECT_NE(fired[2].objectId, fired[1].objectId);
    // They are delivered in posting order, own event first, each at its due time.
    EXPECT_EQ(Times(fired), (std::vector<float>{0.0f, 1.0f, 2.0f}));
    // Once delivered, the own event goes out again.
    timers_.ProcessTimers(3.0f);
    const std::vector<Fired> again = Drain();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].objectId, heldId);
}

// Each interval leaves the due time where it was, so a repeated call at the same time fires once
// again rather than catching up indefinitely.
TEST_F(TGTimerTest, IntervalsThatDoNotMoveTheDueTimeFireOncePerCall) {
    const struct {
        const char* what;
        float due;
        float interval;
    } cases[] = {
        {"negative interval", 0.0f, -1.0f},
        {"interval below the due time's resolution", 1000.0f, 1e-6f},
        {"not a number", 0.0f, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TGTimer* timer = MakeTimer(c.due, c.interval, TGTimer::REPEAT_FOREVER, 0.0f, 1);
        timers_.AddTimer(timer);
        timers_.ProcessTimers(2000.0f);
        EXPECT_EQ(Drain().size(), 1u);
        timers_.ProcessTimers(2000.0f);
        EXPECT_EQ(Drain().size(), 1u);
        // The due time is unchanged after both calls.
        EXPECT_FLOAT_EQ(timer->GetDueTime(), c.due);
        timers_.Clear();
    }
}

TEST_F(TGTimerTest, AFiringWhoseEventCannotBeCopiedIsSkipped) {
    // Firings due at 1 and 2 need a copy, and none can be made for this type.
    TGTimer* timer = MakeTimer(1.0f, 1.0f, TGTimer::REPEAT_FOREVER, 0.0f, 1, new UncopyableEvent());
    timers_.AddTimer(timer);
    EXPECT_TRUE(timers_.ProcessTimers(2.0f));
    // Both firings are dropped, yet the timer stays and its due time moves past them to 3.
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(timers_.GetCount(), 1u);
    EXPECT_FLOAT_EQ(timer->GetDueTime(), 3.0f);
}

TEST_F(TGTimerTest, TheQueueOwnsItsTimers) {
    TGTimer* a = MakeTimer(1.0f, 0.0f, 0.0f, 0.0f, 1);
    TGTimer* b = MakeTimer(2.0f, 0.0f, 0.0f, 0.0f, 2);
    ASSERT_TRUE(timers_.AddTimer(a));
    ASSERT_TRUE(timers_.AddTimer(b));
    // A timer already held, or null, is refused.
    EXPECT_FALSE(timers_.AddTimer(a));
    EXPECT_FALSE(timers_.AddTimer(nullptr));
    // RemoveTimer hands the timer back and the caller then owns it; a second remove finds nothing.
    EXPECT_EQ(timers_.RemoveTimer(b->GetObjectId()), b);
    EXPECT_EQ(timers_.RemoveTimer(b->GetObjectId()), nullptr);
    EXPECT_EQ(timers_.GetCount(), 1u);
    const std::uint32_t heldId = b->GetEvent()->GetObjectId();
    // Deleting the timer releases its event's only use, which ends the event.
    delete b;
    EXPECT_EQ(TGEvent::FindEventById(heldId), nullptr);
    // Clear deletes the remaining timer, which the live count check in TearDown relies on.
    timers_.Clear();
    EXPECT_EQ(timers_.GetCount(), 0u);
    EXPECT_EQ(timers_.GetFirst(), nullptr);
}

TEST_F(TGTimerTest, SetEventTakesAUseOfTheNewEventAndReleasesTheOld) {
    TGTimer timer;
    auto* first = new TGIntEvent();
    auto* second = new TGIntEvent();
    const std::uint32_t firstId = first->GetObjectId();
    timer.SetEvent(first);
    // Setting the same event again takes no extra use.
    timer.SetEvent(first);
    EXPECT_EQ(first->GetUseCount(), 1);
    // Replacing the event releases the old one's only use, so it ends.
    timer.SetEvent(second);
    EXPECT_EQ(TGEvent::FindEventById(firstId), nullptr);
    EXPECT_EQ(second->GetUseCount(), 1);
}

TEST_F(TGTimerTest, TheStreamFormFollowsTheFieldTable) {
    TGTimer* first = MakeTimer(2.0f, 0.5f, TGTimer::REPEAT_FOREVER, 0.0f, 1);
    TGTimer* transient = MakeTimer(3.0f, 0.0f, 0.0f, 0.0f, 2);
    transient->GetEvent()->SetFlag(TGEvent::FLAG_TRANSIENT, true);
    TGTimer* last = MakeTimer(4.0f, 0.25f, 1.0f, 6.0f, 3);
    timers_.AddTimer(first);
    timers_.AddTimer(transient);
    timers_.AddTimer(last);
    // Field order: type id 259, object id, interval, start time, due time, run length, event id,
    // next timer id. REPEAT_FOREVER is written as -1.0. The timer whose event has FLAG_TRANSIENT
    // is left out of the chain, so first names last as its next timer.
    const std::vector<std::uint8_t> expected = Bytes()
                                                   .I32(259)
                                                   .U32(first->GetObjectId())
                                                   .F32(0.5f)
                                                   .F32(-1.0f)
                                                   .F32(2.0f)
                                                   .F32(0.0f)
                                                   .U32(first->GetEvent()->GetObjectId())
                                                   .U32(last->GetObjectId());
    EXPECT_EQ(Written([&](TGStream& s) { return first->SaveToStream(s); }), expected);
    // The last timer in the queue writes 0 as its next id.
    EXPECT_EQ(Written([&](TGStream& s) { return last->SaveToStream(s); }), Bytes()
                                                                               .I32(259)
                                                                               .U32(last->GetObjectId())
                                                                               .F32(0.25f)
                                                                               .F32(1.0f)
                                                                               .F32(4.0f)
                                                                               .F32(6.0f)
                                                                               .U32(last->GetEvent()->GetObjectId())
                                                                               .U32(0)
                                                                               .Data());

    // Read back under a fresh id: the ids resolve to the live event and timer.
    std::vector<std::uint8_t> bytes = expected;
    // Bytes 4 to 7 are the object id after the 4-byte type id. Zeroing them keeps the read from
    // reusing the id of first, which is live.
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0;
    ReadStream in(bytes);
    std::unique_ptr<TGObject> object(TGObjectFactory::ReadObject(in.Stream()));
    auto* loaded = TGObjectCast<TGTimer>(object.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->GetInterval(), 0.5f);
    EXPECT_FLOAT_EQ(loaded->GetStartTime(), -1.0f);
    EXPECT_FLOAT_EQ(loaded->GetDueTime(), 2.0f);
    EXPECT_FLOAT_EQ(loaded->GetRunLength(), 0.0f);
    // Both stored ids name live objects, so they can be resolved.
    EXPECT_TRUE(loaded->CanResolveReferences());
    loaded->ResolveReferences();
    EXPECT_EQ(loaded->GetEvent(), first->GetEvent());
    // Resolving takes a use of the shared event, so it now has two holders.
    EXPECT_EQ(first->GetEvent()->GetUseCount(), 2);
    // The resolved object is not linked to another timer.
    EXPECT_EQ(loaded->GetNext(), nullptr);
    // Outside a queue it names the stored next timer while that lives.
    const std::vector<std::uint8_t> again = Written([&](TGStream& s) { return loaded->SaveToStream(s); });
    // The last four bytes are the next timer id, which still names last.
    EXPECT_EQ(std::vector<std::uint8_t>(again.end() - 4, again.end()), Bytes().U32(last->GetObjectId()).Data());

    // Short data and unknown ids.
    ReadStream shortData(Bytes().F32(1.0f).F32(2.0f));
    TGTimer reader;
    // Eight bytes cannot hold the six fields, so the load fails.
    EXPECT_FALSE(reader.LoadFromStream(shortData.Stream()));
    // Event id counter + 50 names no object yet, so the load succeeds but resolution cannot.
    ReadStream unknown(Bytes().F32(0).F32(0).F32(0).F32(0).U32(TGObject::GetNextObjectId() + 50).U32(0));
    ASSERT_TRUE(reader.LoadFromStream(unknown.Stream()));
    EXPECT_FALSE(reader.CanResolveReferences());
}

}  // namespace

}  // namespace tg_timer_test
