// The main thread's priority request: the system grants it or says why not, and an installed
// handler answers in its place until it is taken away again.

#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

namespace thread_priority_test {

namespace {

TEST(ThreadPriorityTest, TheSystemGrantsOrNamesItsRefusal) {
    const platform::ThreadPriorityResult result = platform::RaiseCurrentThreadPriority();
    if (result.granted) {
        EXPECT_TRUE(result.refusal.empty());
    } else {
        EXPECT_FALSE(result.refusal.empty());
    }
}

TEST(ThreadPriorityTest, AnInstalledHandlerAnswersUntilItIsRemoved) {
    int asked = 0;
    const platform::ThreadPriorityHandler before = platform::SetThreadPriorityHandler([&asked] {
        ++asked;
        return platform::ThreadPriorityResult{false, "refused by the test"};
    });
    EXPECT_FALSE(before);
    const platform::ThreadPriorityResult refused = platform::RaiseCurrentThreadPriority();
    EXPECT_FALSE(refused.granted);
    EXPECT_EQ(refused.refusal, "refused by the test");
    EXPECT_EQ(asked, 1);

    EXPECT_TRUE(platform::SetThreadPriorityHandler({}));
    EXPECT_NE(platform::RaiseCurrentThreadPriority().refusal, "refused by the test");
    EXPECT_EQ(asked, 1);
}

}  // namespace

}  // namespace thread_priority_test
