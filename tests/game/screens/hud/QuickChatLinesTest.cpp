// The three quick-chat lines: where a message goes, scrolling with the order numbers travelling,
// closing a gap at the top, and the one-second cooldown.

#include "game/screens/hud/QuickChatLines.h"

#include <gtest/gtest.h>

namespace quick_chat_lines_test {

namespace {

// Shows a message the way the screen does: takes a line and marks it in use.
std::size_t Show(QuickChatLines& lines) {
    const std::size_t place = lines.TakeLine();
    lines.SetHidden(place, false);
    return place;
}

TEST(QuickChatLinesTest, MessagesFillDownwardThenAFourthScrolls) {
    QuickChatLines lines;
    EXPECT_EQ(Show(lines), 0u);
    EXPECT_EQ(Show(lines), 1u);
    EXPECT_EQ(Show(lines), 2u);
    // The fourth: the top line object (order 0) moves to the bottom and takes the message.
    EXPECT_EQ(Show(lines), 2u);
    EXPECT_EQ(lines.GetLine(0).object, 1);
    EXPECT_EQ(lines.GetLine(1).object, 2);
    EXPECT_EQ(lines.GetLine(2).object, 0);
    EXPECT_EQ(lines.GetLine(2).order, 0);
    EXPECT_EQ(lines.GetLine(0).order, 1);
    EXPECT_FALSE(lines.GetLine(2).hidden);
}

TEST(QuickChatLinesTest, AGapAtTheTopClosesAndTheNextGoesBelowTheLowest) {
    QuickChatLines lines;
    Show(lines);
    Show(lines);
    // The top line's sequence ends and hides it.
    lines.SetHidden(0, true);
    lines.Tick(0.016f);
    EXPECT_FALSE(lines.GetLine(0).hidden);
    EXPECT_EQ(lines.GetLine(0).object, 1);
    EXPECT_TRUE(lines.GetLine(1).hidden);
    EXPECT_EQ(Show(lines), 1u);
}

TEST(QuickChatLinesTest, CooldownAllowsOneMessageASecond) {
    QuickChatLines lines;
    EXPECT_TRUE(lines.TryStartCooldown());
    lines.Tick(0.5f);
    EXPECT_FALSE(lines.TryStartCooldown());
    lines.Tick(0.5f);
    EXPECT_TRUE(lines.TryStartCooldown());
}

}  // namespace

}  // namespace quick_chat_lines_test
