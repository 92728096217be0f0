/*
 * Tests TGTimeValue arithmetic on pairs written as {microseconds, seconds}: Add carries surplus
 * microseconds into seconds, Elapsed borrows a second when the later microseconds are smaller, and
 * FromNanoseconds drops any partial microsecond.
 */
#include "framework/memory/TGTimeValue.h"

#include <gtest/gtest.h>

namespace tg_time_value_test {

namespace {

struct AddCase {
    TGTimeValue total;
    TGTimeValue duration;
    TGTimeValue expected;
};

TEST(TGTimeValue, AddCarriesWholeSecondsOutOfTheMicroseconds) {
    // First case traced: 999,999 us + 2 us = 1,000,001 us, so one second carries and 1 us is left,
    // giving {1, 1}; the third gives 1,999,998 us, so 999,998 us and 7 + 1 + 1 = 9 s.
    const AddCase cases[] = {
        {{999'999, 0}, {2, 0}, {1, 1}},
        {{500'000, 3}, {500'000, 4}, {0, 8}},  // exactly one second of microseconds carries too
        {{999'999, 7}, {999'999, 1}, {999'998, 9}},
        {{123, 4}, {0, 0}, {123, 4}},
        {{0, 0}, {999'999, 2}, {999'999, 2}},
    };
    for (const AddCase& c : cases) {
        TGTimeValue total = c.total;
        total.Add(c.duration);
        EXPECT_EQ(total, c.expected) << c.total.microseconds << " us + " << c.duration.microseconds << " us";
    }
}

struct ElapsedCase {
    TGTimeValue earlier;
    TGTimeValue later;
    TGTimeValue expected;
};

TEST(TGTimeValue, ElapsedBorrowsASecondWhenMicrosecondsGoBack) {
    // First case traced: 100,000 - 900,000 would go negative, so a second is borrowed: 1,100,000 -
    // 900,000 = 200,000 us and 7 - 5 - 1 = 1 s.
    const ElapsedCase cases[] = {
        {{900'000, 5}, {100'000, 7}, {200'000, 1}},
        {{0, 5}, {999'999, 5}, {999'999, 0}},
        {{250, 3}, {250, 3}, {0, 0}},
        {{999'999, 0}, {0, 1}, {1, 0}},
    };
    for (const ElapsedCase& c : cases) {
        EXPECT_EQ(TGTimeValue::Elapsed(c.earlier, c.later), c.expected)
            << c.earlier.seconds << "." << c.earlier.microseconds << " -> " << c.later.seconds << "."
            << c.later.microseconds;
    }
}

TEST(TGTimeValue, FromNanosecondsDropsPartialMicroseconds) {
    EXPECT_EQ(TGTimeValue::FromNanoseconds(0), (TGTimeValue{0, 0}));
    EXPECT_EQ(TGTimeValue::FromNanoseconds(999), (TGTimeValue{0, 0}));
    // 1,500,000,999 ns holds 1,500,000 whole microseconds once the 999 ns are dropped, which is 1
    // s and 500,000 us.
    EXPECT_EQ(TGTimeValue::FromNanoseconds(1'500'000'999), (TGTimeValue{500'000, 1}));
    EXPECT_EQ(TGTimeValue::FromNanoseconds(86'400'000'001'000), (TGTimeValue{1, 86'400}));
}

}  // namespace

}  // namespace tg_time_value_test
