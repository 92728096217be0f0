/*
 * Checks that eight threads can read the shared TGPlatform instance at once and that GetTime never
 * goes backwards within any thread over 1000 readings.
 */
#include "framework/platform/TGPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tg_platform_thread_test {

namespace {

constexpr int kThreads = 8;

TEST(TGPlatformThreads, ThePlatformClockAndInstanceServeEveryThread) {
    std::vector<std::thread> threads;
    // Shared by all threads, so it is counted atomically.
    std::atomic<int> backwards{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&backwards] {
            TGTimeValue previous = TGPlatform::Instance().GetTime();
            for (int i = 0; i < 1'000; ++i) {
                const TGTimeValue now = TGPlatform::Instance().GetTime();
                // Times are compared by seconds first, and by microseconds only when seconds are
                // equal.
                if (now.seconds < previous.seconds ||
                    (now.seconds == previous.seconds && now.microseconds < previous.microseconds)) {
                    backwards.fetch_add(1);
                }
                previous = now;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(backwards.load(), 0);
}

}  // namespace

}  // namespace tg_platform_thread_test
