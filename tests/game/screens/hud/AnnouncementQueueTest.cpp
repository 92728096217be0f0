// The special-target announcements: one at a time, aliens ahead of the waiting counts, and a
// value with nothing to show completing at once so the next one shows.

#include "game/screens/hud/AnnouncementQueue.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace announcement_queue_test {

namespace {

struct Shown {
    std::vector<std::int32_t> values;
    std::set<std::int32_t> missing;
    AnnouncementQueue::Show Function() {
        return [this](std::int32_t v) {
            values.push_back(v);
            return missing.count(v) == 0;
        };
    }
};

TEST(AnnouncementQueueTest, AliensReleasedShowBeforeQueuedCounts) {
    Shown shown;
    AnnouncementQueue queue(shown.Function());
    queue.Queue(3);
    queue.Queue(2);
    queue.Queue(1);
    queue.Queue(AnnouncementQueue::kAliensReleased);
    EXPECT_EQ(shown.values, std::vector<std::int32_t>{3});
    for (int i = 0; i < 3; ++i) {
        queue.Complete();
    }
    EXPECT_EQ(shown.values, (std::vector<std::int32_t>{3, -1, 2, 1}));
    EXPECT_TRUE(queue.IsShowing());
    queue.Complete();
    EXPECT_FALSE(queue.IsShowing());
    queue.Queue(0);
    EXPECT_EQ(shown.values.back(), 0);
}

TEST(AnnouncementQueueTest, MissingTextCompletesAtOnceAndShowsTheNext) {
    Shown shown;
    shown.missing = {7, 8};
    AnnouncementQueue queue(shown.Function());
    queue.Queue(7);
    EXPECT_FALSE(queue.IsShowing());
    queue.Queue(2);
    queue.Queue(8);
    queue.Queue(1);
    EXPECT_EQ(shown.values, (std::vector<std::int32_t>{7, 2}));
    queue.Complete();
    // 8 has no text: 1 follows without waiting.
    EXPECT_EQ(shown.values, (std::vector<std::int32_t>{7, 2, 8, 1}));
    EXPECT_TRUE(queue.IsShowing());
    EXPECT_TRUE(queue.GetWaiting().empty());
}

TEST(AnnouncementQueueTest, WaitingValuesAreBounded) {
    Shown shown;
    AnnouncementQueue queue(shown.Function());
    for (int i = 0; i < 1000; ++i) {
        queue.Queue(5);
    }
    EXPECT_EQ(queue.GetWaiting().size(), AnnouncementQueue::kMaxWaiting);
}

}  // namespace

}  // namespace announcement_queue_test
