// The clean-up of the object-id map at exit is for good, so it runs in a program of its own
// rather than after the other object tests.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/TGObject.h"
#include "framework/core/TGObjectModule.h"

namespace tg_object_clean_up_test {

namespace {

TEST(TGObjectCleanUpTest, AfterTheExitCleanUpTheLastObjectDeletesTheIdMap) {
    ASSERT_EQ(TGObject::GetLiveObjectCount(), 0u);
    auto last = std::make_unique<TGObject>();
    ASSERT_TRUE(TGObject::HasIdMap());
    TGObjectModule module;
    module.Shutdown();
    EXPECT_TRUE(TGObject::HasIdMap());
    last.reset();
    EXPECT_FALSE(TGObject::HasIdMap());
    // A new object makes a new map, which its end deletes again.
    {
        TGObject next;
        EXPECT_TRUE(TGObject::HasIdMap());
        EXPECT_EQ(FindObjectById(next.GetObjectId()), &next);
    }
    EXPECT_FALSE(TGObject::HasIdMap());
    // With no object live the clean-up deletes the map at once.
    TGObject::ReleaseIdMap();
    EXPECT_FALSE(TGObject::HasIdMap());
}

}  // namespace

}  // namespace tg_object_clean_up_test
