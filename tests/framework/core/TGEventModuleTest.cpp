/*
 * Drives the event module through its life cycle against the process-wide singletons. Create
 * registers the framework object types and the two delete-stage handlers. Start marks the module
 * started and rewinds both timer managers. BeforeStop drains the queue even while handlers keep
 * posting, and Stop empties timers, retained events, queue and handler map. The fixture calls
 * Create before each case and Stop after it, so each case starts from a created module and leaves
 * the shared state empty.
 */
#include "framework/core/TGEventModule.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/core/TGTimer.h"
#include "framework/core/TGTimerManager.h"
#include "tests/framework/core/TestHandlers.h"

namespace tg_event_module_test {

namespace {

using halvorn::test::DeliveryLog;
using halvorn::test::Recorder;

// Counts the entries linked from the class handler table's chain for an event id by following
// GetNext until null, giving 0 when the id has no chain.
std::uint32_t ChainLength(std::int32_t eventId) {
    std::uint32_t length = 0;
    for (const TGHandlerEntry* entry = TGEventHandlerObject::ClassHandlerTable().FindChain(eventId); entry != nullptr;
         entry = entry->GetNext()) {
        ++length;
    }
    return length;
}

// Builds a timer that is due at the given time and carries a fresh int event; the caller hands it
// to a timer manager, whose Stop must then free both the timer and its event.
TGTimer* OneShot(float due) {
    auto* timer = new TGTimer();
    timer->SetDueTime(due);
    auto* event = new TGIntEvent();
    timer->SetEvent(event);
    return timer;
}

// Create runs before each case and Stop after it, so whatever a case leaves in the shared managers
// is cleared before the next one runs.
class TGEventModuleTest : public ::testing::Test {
protected:
    void SetUp() override { module_.Create(0); }
    void TearDown() override { module_.Stop(); }

    TGEventModule module_;
    // This is the single process-wide manager, shared with every other caller of
    // TGEventManager::Instance.
    TGEventManager& manager_ = TGEventManager::Instance();
};

// Each type id from 257 to 268 must build an object that reports that same id, while the base
// TGObject id builds nothing. The second Create must leave each delete-stage chain at one entry,
// so repeated registration adds no duplicates.
TEST_F(TGEventModuleTest, CreateRegistersTheFrameworkClassesAndTheDeleteStagesOnce) {
    for (std::int32_t typeId = 257; typeId <= 268; ++typeId) {
        std::unique_ptr<TGObject> object(CreateObjectByTypeId(typeId, 0));
        ASSERT_NE(object, nullptr) << typeId;
        EXPECT_EQ(object->GetTypeId(), typeId);
    }
    EXPECT_EQ(CreateObjectByTypeId(TGObject::TYPE_ID, 0), nullptr);
    module_.Create(0);
    EXPECT_EQ(ChainLength(TGEventHandlerObject::EVENT_DELETE_STAGE_1), 1u);
    EXPECT_EQ(ChainLength(TGEventHandlerObject::EVENT_DELETE_STAGE_2), 1u);
    EXPECT_NE(TGHandlerFunctionRegistry::FindByName(TGEventHandlerObject::DELETE_STAGE_1_NAME), nullptr);
    EXPECT_TRUE(TGTimer::HasTimerMap());
    EXPECT_GE(TGEventHandlerTable::GetClassTableCount(), 1u);
}

// Advancing the two managers to 5 and 6 first leaves non-zero last times, so reading 0 after Start
// shows that Start rewound both.
TEST_F(TGEventModuleTest, StartSetsTheStartedBitAndResetsBothTimerManagers) {
    TGTimerManager::Instance(0).ProcessTimers(5.0f);
    TGTimerManager::Instance(1).ProcessTimers(6.0f);
    module_.Start();
    EXPECT_TRUE(module_.IsStarted());
    EXPECT_EQ(TGTimerManager::Instance(0).GetLastTime(), 0.0f);
    EXPECT_EQ(TGTimerManager::Instance(1).GetLastTime(), 0.0f);
}

TEST_F(TGEventModuleTest, BeforeStopDrainsWhatHandlersKeepPosting) {
    DeliveryLog log;
    Recorder::RegisterHandlers();
    // The table is emptied first so that 0x300 maps to exactly one handler, OnAct.
    Recorder::ClassTable().Empty();
    Recorder::ClassTable().AddHandlerByName(0x300, "Recorder::OnAct");
    Recorder r("R", log);
    int posted = 0;
    // Each delivery posts one more event until posted reaches 5, which is the first event plus
    // four re-posts. BeforeStop must therefore keep draining past the queue it started with.
    r.action = [&](TGEvent*) {
        if (++posted < 5) {
            auto* next = new TGIntEvent();
            next->SetEventId(0x300);
            next->SetDestination(&r);
            manager_.PostEvent(next);
        }
    };
    auto* first = new TGIntEvent();
    first->SetEventId(0x300);
    first->SetDestination(&r);
    manager_.PostEvent(first);
    module_.BeforeStop();
    EXPECT_TRUE(manager_.IsQueueEmpty());
    EXPECT_EQ(posted, 5);
}

TEST_F(TGEventModuleTest, StopClearsTimersRetainedEventsQueueAndHandlerLists) {
    module_.Start();
    // The baseline is taken after Start, so the final check shows that Stop freed both timer
    // events, the retained event and the queued one.
    const std::uint32_t liveEvents = TGEvent::GetLiveEventCount();
    TGTimerManager::Instance(0).AddTimer(OneShot(1.0f));
    TGTimerManager::Instance(1).AddTimer(OneShot(2.0f));
    auto* retained = new TGIntEvent();
    retained->SetFlag(TGEvent::FLAG_RETAIN, true);
    manager_.PostEvent(retained);
    // Processing an event that has FLAG_RETAIN set leaves it in the manager's retained set, as the
    // assert confirms.
    manager_.ProcessEvents();
    ASSERT_EQ(manager_.GetRetainedCount(), 1u);
    // Posted after processing, so it is still queued when Stop runs.
    manager_.PostEvent(new TGIntEvent());
    TGEventHandlerObject receiver;
    Recorder::RegisterHandlers();
    // Adds an entry to the manager's handler map, which Stop must then clear.
    ASSERT_TRUE(
        manager_.GetHandlerMap().AddHandler(0x301, &receiver, "Recorder::OnList", true, TGHandlerEntry::AnyObject()));
    module_.Stop();
    EXPECT_FALSE(module_.IsStarted());
    EXPECT_EQ(TGTimerManager::Instance(0).GetCount(), 0u);
    EXPECT_EQ(TGTimerManager::Instance(1).GetCount(), 0u);
    EXPECT_EQ(manager_.GetRetainedCount(), 0u);
    EXPECT_TRUE(manager_.IsQueueEmpty());
    EXPECT_EQ(manager_.GetHandlerMap().GetCount(), 0u);
    EXPECT_EQ(TGEvent::GetLiveEventCount(), liveEvents);
}

}  // namespace

}  // namespace tg_event_module_test
