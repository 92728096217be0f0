// The clean-up of the live-event map is for good, so it runs in a program of its own rather than
// after the other event tests.
#include <gtest/gtest.h>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventModule.h"

namespace tg_event_clean_up_test {

namespace {

TEST(TGEventCleanUpTest, AfterItsCleanUpTheLiveEventMapGoesWithItsLastEvent) {
    RegisterEventClasses();
    ASSERT_EQ(TGEvent::GetLiveEventCount(), 0u);
    auto* event = new TGEvent();
    TGEvent::ReleaseLiveEventMap();
    EXPECT_TRUE(TGEvent::HasLiveEventMap());
    event->Release();
    EXPECT_FALSE(TGEvent::HasLiveEventMap());
    TGEvent next;
    EXPECT_EQ(TGEvent::FindEventById(next.GetObjectId()), &next);
}

}  // namespace

}  // namespace tg_event_clean_up_test
