// Floating scores and score flights: the payload with its length rule, the 32 slots, boxes kept
// inside the screen, the rise, and flights that end at their target and are announced.

#include "game/screens/hud/FloatingScores.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace floating_scores_test {

namespace {

std::vector<std::uint8_t> Payload(float x, float y, float z, std::int32_t score) {
    std::vector<std::uint8_t> bytes(16);
    std::memcpy(bytes.data(), &x, 4);
    std::memcpy(bytes.data() + 4, &y, 4);
    std::memcpy(bytes.data() + 8, &z, 4);
    std::memcpy(bytes.data() + 12, &score, 4);
    return bytes;
}

TEST(FloatingScoresTest, PayloadNeedsSixteenBytesAndFiniteCoordinates) {
    // 1.0f is 00 00 80 3F; -250 is 06 FF FF FF.
    const std::vector<std::uint8_t> bytes = {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0, 0x06, 0xFF, 0xFF, 0xFF};
    const auto payload = FloatingScores::ReadPayload(bytes);
    ASSERT_TRUE(payload);
    EXPECT_FLOAT_EQ(payload->x, 1.0f);
    EXPECT_FLOAT_EQ(payload->y, 2.0f);
    EXPECT_EQ(payload->score, -250);
    EXPECT_FALSE(FloatingScores::ReadPayload(std::span(bytes).first(15)));
    EXPECT_FALSE(FloatingScores::ReadPayload({}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(FloatingScores::ReadPayload(Payload(nan, 0, 0, 1)));
}

TEST(FloatingScoresTest, BusySlotsDropNewScores) {
    FloatingScores scores;
    for (std::size_t i = 0; i < FloatingScores::kSlots; ++i) {
        EXPECT_TRUE(scores.Add(static_cast<std::int32_t>(i), 320, 240, 40, 20, 640, 480));
    }
    EXPECT_FALSE(scores.Add(999, 320, 240, 40, 20, 640, 480));
    for (const FloatingScore& s : scores.GetSlots()) {
        EXPECT_NE(s.value, 999);
    }
    // Once a score has run out its slot takes the next one.
    scores.Update(1.2f);
    EXPECT_TRUE(scores.Add(999, 320, 240, 40, 20, 640, 480));
}

TEST(FloatingScoresTest, BoxesStayInsideTheScreenAndRise) {
    struct Case {
        float x, y, left, top;
    };
    // Box 40 x 20 on 640 x 480: the top-left corner lies in [0, 600] x [0, 460].
    const Case cases[] = {
        {320, 240, 300, 230}, {0, 0, 0, 0}, {-50, 500, 0, 460}, {639, 5, 600, 0}, {700, 479, 600, 460},
    };
    for (const Case& c : cases) {
        FloatingScores scores;
        ASSERT_TRUE(scores.Add(10, c.x, c.y, 40, 20, 640, 480));
        const FloatingScore& s = scores.GetSlots()[0];
        EXPECT_FLOAT_EQ(s.x, c.left) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(s.y, c.top) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(s.timeLeft, 1.1f);
        scores.Update(0.25f);
        EXPECT_FLOAT_EQ(scores.GetSlots()[0].y, c.top - 25.0f);
        EXPECT_FLOAT_EQ(FloatingScores::Alpha(scores.GetSlots()[0]), 0.85f);
    }
}

TEST(FloatingScoresTest, FlightsEndAtOrPastTheirTargetAndAnnounceTheirValue) {
    FloatingScores scores;
    // From (300, 200) to the panel at (5, 10): step (-295, -190), three steps a second.
    ASSERT_TRUE(scores.StartFlight(300, 200, 500, 5, 10));
    // Starting left of the panel: it flies right to the panel and ends there too.
    ASSERT_TRUE(scores.StartFlight(0, 200, 70, 5, 10));
    // Starting on the target: nothing to travel, ends on the first frame.
    ASSERT_TRUE(scores.StartFlight(5, 10, 30, 5, 10));
    std::vector<std::int32_t> arrived;
    scores.UpdateFlights(0.1f, arrived);
    EXPECT_EQ(arrived, std::vector<std::int32_t>{30});
    ASSERT_EQ(scores.GetFlights().size(), 2u);
    EXPECT_FLOAT_EQ(scores.GetFlights()[0].x, 300 - 295 * 0.3f);
    EXPECT_FLOAT_EQ(scores.GetFlights()[1].x, 1.5f);
    EXPECT_FLOAT_EQ(scores.GetFlights()[0].alpha, 1.0f - 0.198f);
    // After three frames 0.9 of the way is covered; the fourth passes the target.
    scores.UpdateFlights(0.1f, arrived);
    scores.UpdateFlights(0.1f, arrived);
    EXPECT_EQ(arrived.size(), 1u);
    scores.UpdateFlights(0.1f, arrived);
    EXPECT_EQ(arrived, (std::vector<std::int32_t>{30, 500, 70}));
    EXPECT_TRUE(scores.GetFlights().empty());
}

TEST(FloatingScoresTest, FlightsThatCannotStartAreRefused) {
    FloatingScores scores;
    EXPECT_FALSE(scores.StartFlight(std::numeric_limits<float>::infinity(), 0, 1, 5, 5));
    for (std::size_t i = 0; i < FloatingScores::kMaxFlights; ++i) {
        EXPECT_TRUE(scores.StartFlight(100, 100, 1, 5, 5));
    }
    EXPECT_FALSE(scores.StartFlight(100, 100, 1, 5, 5));
}

}  // namespace

}  // namespace floating_scores_test
