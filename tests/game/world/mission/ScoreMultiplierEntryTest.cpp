// Score awards that grow as they repeat: the linear and geometric methods, a multiplier of 0, the
// cap, the 32-bit limit and the cut to significant digits, with values worked out by hand.

#include "game/world/mission/ScoreMultiplierEntry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace score_multiplier_entry_test {

namespace {

TEST(ScoreMultiplierEntryTest, AwardsGrowByTheirMethodAndAreCutToSignificantDigits) {
    struct Case {
        const char* name;
        std::int32_t method;
        float multiplier;
        std::int32_t cap;
        std::int32_t base;
        std::vector<std::int32_t> awards;
    } cases[] = {
        // 100 x 1.25^n: 100, 125, 156.25, 195.3 -> 100, 120, 150, 190.
        {"geometric 1.25", ScoreMultiplierEntry::GEOMETRIC, 1.25f, 0, 100, {100, 120, 150, 190}},
        // A multiplier of 0 counts as 1 for the linear method: 30 x n.
        {"linear with 0", ScoreMultiplierEntry::LINEAR, 0.0f, 0, 30, {30, 60, 90, 120, 150}},
        // A multiplier of 0 counts as 2 for the geometric one: 7 x 2^n, one digit below 100.
        {"geometric with 0", ScoreMultiplierEntry::GEOMETRIC, 0.0f, 0, 7, {7, 10, 20, 50, 110}},
        {"capped", ScoreMultiplierEntry::LINEAR, 3.0f, 10000, 4000, {10000, 10000}},
        // Another method gives the base, cut: 1234 -> 1200.
        {"unknown method", 7, 5.0f, 0, 1234, {1200, 1200}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreMultiplierEntry entry = ScoreMultiplierEntry::Make(c.method, false, c.multiplier, c.cap);
        for (std::int32_t expected : c.awards) {
            EXPECT_EQ(entry.Award(0, c.base), expected);
        }
    }
}

TEST(ScoreMultiplierEntryTest, TheHundredthUncappedGeometricAwardStopsAtTheThirtyTwoBitLimit) {
    ScoreMultiplierEntry entry = ScoreMultiplierEntry::Make(ScoreMultiplierEntry::GEOMETRIC, false, 1.25f, -1);
    std::int32_t last = 0;
    for (int n = 0; n < 100; ++n) {
        last = entry.Award(0, 100);
    }
    // 1.25^99 x 100 is far beyond 2^31 - 1 = 2147483647, which keeps two digits.
    EXPECT_EQ(last, 2100000000);
    EXPECT_EQ(entry.counts[0], 100);
    EXPECT_EQ(ScoreMultiplierEntry::Make(ScoreMultiplierEntry::GEOMETRIC, false, 3.0f, 0).Award(0, -100000), -100000);
}

TEST(ScoreMultiplierEntryTest, EachPlayerCountsApartOnItsOwnCounter) {
    ScoreMultiplierEntry entry = ScoreMultiplierEntry::Make(ScoreMultiplierEntry::LINEAR, true, 1.0f, 0);
    EXPECT_EQ(entry.Award(0, 10), 10);
    EXPECT_EQ(entry.Award(0, 10), 20);
    EXPECT_EQ(entry.Award(1, 10), 10);
    EXPECT_EQ(entry.Award(5, 10), 30);
}

TEST(ScoreMultiplierEntryTest, CuttingKeepsOneDigitBelowAHundredAndTwoFromAHundredOn) {
    const std::int32_t cases[][2] = {{0, 0},
                                     {7, 7},
                                     {47, 40},
                                     {99, 90},
                                     {100, 100},
                                     {125, 120},
                                     {999, 990},
                                     {1234, 1200},
                                     {-47, -40},
                                     {-1234, -1200},
                                     {INT32_MAX, 2100000000},
                                     {INT32_MIN, -2100000000}};
    for (const auto& c : cases) {
        EXPECT_EQ(CutToSignificantDigits(c[0]), c[1]) << c[0];
    }
}

}  // namespace

}  // namespace score_multiplier_entry_test
