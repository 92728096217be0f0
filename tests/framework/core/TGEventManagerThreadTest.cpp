/*
 * Drives TGEventManager from several threads: workers post and build events while only the main
 * thread calls ProcessEvents, so every handler runs on the main thread. Each test then checks the
 * delivery order or the event and object registries. SetUp binds Recorder::OnClass to kEvent in
 * Recorder's class table, so an event to a Recorder logs a class line first. TearDown drains,
 * empties the type map and requires the live object count recorded in SetUp.
 */
#include "framework/core/TGEventManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"
#include "tests/framework/core/TestHandlers.h"

namespace tg_event_manager_thread_test {

namespace {

using halvorn::test::DeliveryLog;
using halvorn::test::Recorder;
using Lines = std::vector<std::string>;

constexpr std::int32_t kEvent = 0x100;

class TGEventManagerThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        TGEventModule module;
        module.Create(0);
        Recorder::RegisterHandlers();
        Recorder::ClassTable().Empty();
        Recorder::ClassTable().AddHandlerByName(kEvent, "Recorder::OnClass");
        liveObjects_ = TGObject::GetLiveObjectCount();
    }
    void TearDown() override {
        manager_.ProcessEvents();
        manager_.EmptyTypeMap();
        EXPECT_EQ(TGObject::GetLiveObjectCount(), liveObjects_) << "objects left behind";
    }

    // The event starts with no use taken; PostEvent gives the queue its only use.
    static TGIntEvent* MakeEvent(std::int32_t value, TGEventHandlerObject* destination) {
        auto* event = new TGIntEvent();
        event->SetEventId(kEvent);
        event->SetValue(value);
        event->SetDestination(destination);
        return event;
    }

    TGEventManager& manager_ = TGEventManager::Instance();
    DeliveryLog log_;
    std::uint32_t liveObjects_ = 0;
};

// A worker posts a batch of events in every frame while the main loop drains once per frame;
// the handlers bound by name see each event in the delivery order, and a binding and a removal
// made during deliveries take effect from the next event on.
TEST_F(TGEventManagerThreadTest, AHundredFramesOfEventsFromAWorkerArriveInDeliveryOrder) {
    // Values run from 0 to 1999. Even values go to A and odd ones to B, so F, filtered on A, hears
    // only the even ones.
    constexpr int kFrames = 100;
    constexpr int kPerFrame = 20;
    constexpr int kBindAt = 500;
    constexpr int kRemoveAt = 1500;
    Recorder a("A", log_);
    Recorder b("B", log_);
    Recorder watcher("W", log_);
    Recorder filtered("F", log_);
    Recorder late("L", log_);
    TGEventTypeHandlerMap& map = manager_.GetHandlerMap();
    ASSERT_TRUE(map.AddHandler(kEvent, &filtered, "Recorder::OnList", true, &a));
    ASSERT_TRUE(map.AddHandler(kEvent, &watcher, "Recorder::OnAct", true, TGHandlerEntry::AnyObject()));
    watcher.action = [&](TGEvent* event) {
        const std::int32_t value = static_cast<TGIntEvent*>(event)->GetValue();
        // The binding made while value 500 is delivered first reaches 501, and the removal during
        // 1500 stops L before 1500 itself.
        if (value == kBindAt) {
            EXPECT_TRUE(map.AddHandler(kEvent, &late, "Recorder::OnList", true, TGHandlerEntry::AnyObject()));
        } else if (value == kRemoveAt) {
            map.RemoveHandlersOf(&late);
        }
    };

    // The worker waits until frame reaches its batch number, so batch k is posted no earlier than
    // frame k begins. The sleep only gives the worker time to post before the drain. Events that
    // miss one drain arrive in a later one or in the final drain after join, and only their order
    // is compared.
    std::atomic<int> frame{-1};
    std::thread worker([&] {
        for (int k = 0; k < kFrames; ++k) {
            while (frame.load(std::memory_order_acquire) < k) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kPerFrame; ++i) {
                const int value = k * kPerFrame + i;
                manager_.PostEvent(MakeEvent(value, value % 2 == 0 ? &a : &b));
            }
        }
    });
    for (int k = 0; k < kFrames; ++k) {
        frame.store(k, std::memory_order_release);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        manager_.ProcessEvents();
    }
    worker.join();
    manager_.ProcessEvents();

    // Worked lines for 500 are A:class:500, W:act:500, F:list:500. For 501 they are B:class:501,
    // W:act:501, L:list:501, with no F line since 501 goes to B.
    Lines expected;
    for (int value = 0; value < kFrames * kPerFrame; ++value) {
        const std::string v = std::to_string(value);
        const bool toA = value % 2 == 0;
        std::string classLine = toA ? "A:class:" : "B:class:";
        classLine += v;
        expected.push_back(classLine);
        expected.push_back("W:act:" + v);
        if (value > kBindAt && value < kRemoveAt) {
            expected.push_back("L:list:" + v);
        }
        if (toA) {
            expected.push_back("F:list:" + v);
        }
    }
    const Lines delivered = log_.Take();
    // Checking the size first stops the test before the long comparison when events were lost or
    // doubled.
    ASSERT_EQ(delivered.size(), expected.size());
    EXPECT_EQ(delivered, expected);
}

// Delivery runs with the queue unlocked, so a handler may wait for a thread that posts; the
// posted event still comes in the same drain.
TEST_F(TGEventManagerThreadTest, AHandlerMayWaitForAThreadThatPosts) {
    Recorder d("D", log_);
    Recorder::ClassTable().AddHandlerByName(0x101, "Recorder::OnAct");
    d.action = [&](TGEvent* event) {
        // Only event 1 starts a poster; without this check, event 2's handler would post again.
        if (static_cast<TGIntEvent*>(event)->GetValue() != 1) {
            return;
        }
        std::thread poster([&] {
            TGIntEvent* next = MakeEvent(2, &d);
            next->SetEventId(0x101);
            manager_.PostEvent(next);
        });
        // join blocks inside the handler until the post is done, and the same drain still delivers
        // event 2 afterwards.
        poster.join();
    };
    TGIntEvent* first = MakeEvent(1, &d);
    first->SetEventId(0x101);
    manager_.PostEvent(first);
    EXPECT_TRUE(manager_.ProcessEvents());
    EXPECT_EQ(log_.Take(), (Lines{"D:act:1", "D:act:2"}));
}

// These globals are written only by CountValue, which runs inside ProcessEvents on the main
// thread, so g_values is filled from that one thread.
std::atomic<int> g_received{0};
std::vector<std::int32_t> g_values;

void CountValue(TGEventHandlerObject* /*receiver*/, TGEvent* event) {
    g_values.push_back(static_cast<TGIntEvent*>(event)->GetValue());
    g_received.fetch_add(1, std::memory_order_relaxed);
}

// Posts from many threads at once, while the main thread drains, lose and reorder nothing.
TEST_F(TGEventManagerThreadTest, ConcurrentPostersLoseNothing) {
    constexpr int kThreads = 8;
    constexpr int kEach = 2000;
    // CountValue is a plain function, so it is bound with false and no receiver, to answer 0x102
    // for any object.
    ASSERT_TRUE(RegisterHandlerFunction(&CountValue, "ThreadTest::CountValue"));
    ASSERT_TRUE(manager_.GetHandlerMap().AddHandler(0x102, nullptr, "ThreadTest::CountValue", false,
                                                    TGHandlerEntry::AnyObject()));
    g_values.clear();
    g_received = 0;
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // The value t * 100000 + i packs the thread and the index, since i stays below
                // 2000. Thread 3's fifth event is 300004, read back as thread 3, index 4.
                TGIntEvent* event = MakeEvent(t * 100000 + i, nullptr);
                event->SetEventId(0x102);
                manager_.PostEvent(event);
            }
            finished.fetch_add(1);
        });
    }
    // Draining while the posters run makes delivery overlap posting; the final drain after join
    // takes the rest.
    while (finished.load() < kThreads) {
        manager_.ProcessEvents();
    }
    for (std::thread& poster : posters) {
        poster.join();
    }
    manager_.ProcessEvents();
    ASSERT_EQ(g_received.load(), kThreads * kEach);
    std::vector<std::int32_t> last(kThreads, -1);
    for (const std::int32_t value : g_values) {
        const int thread = value / 100000;
        // Each thread's indices must rise strictly, so its events arrive in posting order and none
        // arrives twice.
        EXPECT_GT(value % 100000, last[static_cast<std::size_t>(thread)]);
        last[static_cast<std::size_t>(thread)] = value % 100000;
    }
}

// Workers build events (object ids, the live-event map, back-references) while the main thread
// makes and destroys objects that events name; the registries stay consistent.
TEST_F(TGEventManagerThreadTest, WorkersBuildEventsWhileTheMainThreadMakesAndDestroysObjects) {
    constexpr int kWorkers = 4;
    constexpr int kEach = 1000;
    Recorder target("T", log_);
    const std::uint32_t liveEvents = TGEvent::GetLiveEventCount();
    std::atomic<int> finished{0};
    std::atomic<int> found{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                auto* event = new TGIntEvent();
                event->SetEventId(0x103);
                event->SetDestination(&target);
                // The new event must be findable at once in both the event registry and the object
                // registry while other threads register theirs.
                if (TGEvent::FindEventById(event->GetObjectId()) == event &&
                    FindObjectById(event->GetObjectId()) == event) {
                    found.fetch_add(1, std::memory_order_relaxed);
                }
                manager_.PostEvent(event);
            }
            finished.fetch_add(1);
        });
    }
    while (finished.load() < kWorkers) {
        // Objects that events name come and go on the main thread.
        auto passing = std::make_unique<Recorder>("P", log_);
        auto* pending = new TGIntEvent();
        // Destroying passing while the pending event names it as source and destination marks the
        // event discarded.
        pending->SetSource(passing.get());
        pending->SetDestination(passing.get());
        passing.reset();
        EXPECT_TRUE(pending->IsDiscarded());
        pending->Release();
        // A plain object made and destroyed each round adds object registry traffic on the main
        // thread while the workers register events.
        TGObject plain;
        manager_.ProcessEvents();
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    manager_.ProcessEvents();
    log_.Take();
    EXPECT_EQ(found.load(), kWorkers * kEach);
    // Every posted event, none of which has a handler for 0x103, is released after delivery, and
    // none of them still refers to target.
    EXPECT_EQ(TGEvent::GetLiveEventCount(), liveEvents);
    EXPECT_EQ(TGEvent::GetReferenceCount(&target), 0);
}

}  // namespace

}  // namespace tg_event_manager_thread_test
