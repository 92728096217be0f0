#include "engine/core/object/SgElapsedSeconds.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace sg_elapsed_seconds_test {

namespace {

// The clock latches on its first call in the process, so this file holds a single test.
TEST(SgElapsedSecondsTest, FirstCallIsZeroThenSecondsOfTheCounter) {
    {
        platform::SteppableClock clock(1000, 5000);
        EXPECT_EQ(SgElapsedSeconds(), 0.0);
        clock.Advance(1500);
        EXPECT_EQ(SgElapsedSeconds(), 1.5);
        EXPECT_EQ(SgElapsedSeconds(), 1.5);
        clock.Advance(1);
        EXPECT_EQ(SgElapsedSeconds(), 1.501);
    }
    {
        platform::SteppableClock noCounter(0, 0);
        EXPECT_EQ(SgElapsedSeconds(), 0.0) << "no performance counter";
    }
    double last = SgElapsedSeconds();
    for (int i = 0; i < 1000; ++i) {
        const double now = SgElapsedSeconds();
        EXPECT_GE(now, last);
        last = now;
    }
}

}  // namespace

}  // namespace sg_elapsed_seconds_test
