// Target brackets: corners placed around the projected centre at three screen sizes, the clamp
// and the smallest bracket, the pulse, and the sixteen-entry limit of a frame.

#include "game/screens/hud/HudBrackets.h"

#include <gtest/gtest.h>

#include <array>

namespace hud_brackets_test {

namespace {

const HudBrackets::Sizes kSizes{.cornerWidth = 8.0f, .cornerHeight = 6.0f, .labelWidth = 20.0f, .labelHeight = 10.0f};

// A target whose projected centre sits at fractions (0.5, 0.25) of the screen, with a half-extent
// of 100 by 60 pixels, at pulse phase 0: the corners sit exactly on the projected box.
TEST(HudBracketsTest, CornersSitOnTheProjectedBoxAtEachScreenSize) {
    struct Case {
        float width, height;
    };
    for (const Case c : {Case{640, 480}, Case{800, 600}, Case{1024, 768}}) {
        HudBrackets brackets;
        const float cx = 0.5f * c.width;
        const float cy = 0.25f * c.height;
        ASSERT_TRUE(brackets.AddBracket(cx, cy, 100.0f, 60.0f, false, false, kSizes, 0.0f));
        const HudBracket& b = brackets.GetEntries()[0];
        const int icx = static_cast<int>(cx);
        const int icy = static_cast<int>(cy);
        EXPECT_EQ(b.kind, HudBracket::TARGET);
        // Left edge at cx - 100; right corner's left side one corner width in from cx + 100.
        EXPECT_EQ(b.x[HudBracket::TOP_LEFT], icx - 100) << c.width;
        EXPECT_EQ(b.x[HudBracket::TOP_RIGHT], icx + 100 - 8);
        EXPECT_EQ(b.x[HudBracket::BOTTOM_LEFT], icx - 100);
        EXPECT_EQ(b.x[HudBracket::BOTTOM_RIGHT], icx + 100 - 8);
        EXPECT_EQ(b.y[HudBracket::TOP_LEFT], icy - 60);
        EXPECT_EQ(b.y[HudBracket::BOTTOM_LEFT], icy + 60 - 6);
        EXPECT_EQ(b.x[HudBracket::LABEL], icx - 10);
        EXPECT_EQ(b.y[HudBracket::LABEL], icy - 5);
    }
}

TEST(HudBracketsTest, ClampAndSmallestBracketAndPulse) {
    HudBrackets brackets;
    // Clamped: 100 x 60 capped to 16 x 16 (two corner widths).
    brackets.AddBracket(200.0f, 100.0f, 100.0f, 60.0f, true, true, kSizes, 0.0f);
    // Narrow: 5 wide grows to 16 in both directions even though 40 high.
    brackets.AddBracket(200.0f, 100.0f, 5.0f, 40.0f, false, false, kSizes, 0.0f);
    // Pulse 0.25 moves each corner in by 2 pixels (8 x 0.25); phase 0.75 the same on the way back.
    brackets.AddBracket(200.0f, 100.0f, 100.0f, 60.0f, false, false, kSizes, 0.25f);
    brackets.AddBracket(200.0f, 100.0f, 100.0f, 60.0f, false, false, kSizes, 0.75f);
    const auto e = brackets.GetEntries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].kind, HudBracket::GIANT);
    EXPECT_EQ(e[0].x[HudBracket::TOP_LEFT], 184);
    EXPECT_EQ(e[0].y[HudBracket::BOTTOM_LEFT], 100 + 16 - 6);
    EXPECT_EQ(e[1].x[HudBracket::TOP_LEFT], 184);
    EXPECT_EQ(e[1].y[HudBracket::TOP_LEFT], 84);
    for (int i : {2, 3}) {
        EXPECT_EQ(e[i].x[HudBracket::TOP_LEFT], 102);
        EXPECT_EQ(e[i].x[HudBracket::TOP_RIGHT], 200 + 100 - 8 - 2);
        EXPECT_EQ(e[i].y[HudBracket::TOP_LEFT], 42);
        EXPECT_EQ(e[i].y[HudBracket::BOTTOM_RIGHT], 100 + 60 - 6 - 2);
    }
    EXPECT_FLOAT_EQ(HudBrackets::PulseOffset(8.0f, 0.5f), 4.0f);
}

TEST(HudBracketsTest, SeventeenthEntryOfAFrameIsDropped) {
    HudBrackets brackets;
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(brackets.AddBracket(10.0f * i, 50.0f, 20.0f, 20.0f, false, false, kSizes, 0.0f));
    }
    EXPECT_TRUE(brackets.AddLabel(HudBracket::GRAB, 3.0f, 4.0f));
    EXPECT_TRUE(brackets.IsFull());
    EXPECT_FALSE(brackets.AddBracket(1.0f, 1.0f, 20.0f, 20.0f, false, false, kSizes, 0.0f));
    EXPECT_FALSE(brackets.AddLabel(HudBracket::SAVE_US, 1.0f, 1.0f));
    EXPECT_EQ(brackets.GetEntries().size(), 16u);
    EXPECT_EQ(brackets.GetEntries()[15].kind, HudBracket::GRAB);
    EXPECT_EQ(brackets.GetEntries()[15].x[HudBracket::LABEL], 3);
    brackets.Clear();
    EXPECT_TRUE(brackets.GetEntries().empty());
}

}  // namespace

}  // namespace hud_brackets_test
