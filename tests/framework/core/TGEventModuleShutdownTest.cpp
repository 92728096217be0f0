// The event module's shut-down is for good, so it runs in a program of its own rather than after
// the other module tests.
#include <gtest/gtest.h>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"
#include "framework/core/TGTimer.h"
#include "framework/core/TGTimerManager.h"

namespace tg_event_module_shutdown_test {

namespace {

TEST(TGEventModuleShutdownTest, ShutdownEmptiesTablesRegistryAndTheEventAndTimerMaps) {
    TGEventModule module;
    module.Create(0);
    TGEventManager& manager = TGEventManager::Instance();
    auto* timer = new TGTimer();
    timer->SetDueTime(1.0f);
    timer->SetEvent(new TGIntEvent());
    TGTimerManager::Instance(0).AddTimer(timer);
    manager.PostEvent(new TGIntEvent());
    ASSERT_EQ(TGEvent::GetLiveEventCount(), 2u);
    module.Shutdown();
    EXPECT_EQ(TGTimerManager::Instance(0).GetCount(), 0u);
    EXPECT_TRUE(manager.IsQueueEmpty());
    EXPECT_EQ(TGEventHandlerObject::ClassHandlerTable().GetCount(), 0u);
    EXPECT_EQ(TGHandlerFunctionRegistry::GetCount(), 0u);
    EXPECT_FALSE(TGEvent::HasLiveEventMap());
    EXPECT_FALSE(TGTimer::HasTimerMap());
}

}  // namespace

}  // namespace tg_event_module_shutdown_test
