// The buddy row: its state pictures at the right end, centred in height, following moves, hides
// and size changes; the current picture's index held to the four pictures.

#include "game/screens/online/UIBuddyButton.h"

#include <gtest/gtest.h>

#include "ui/UISprite.h"

namespace ui_buddy_button_test {

namespace {

UISprite* Picture(int width, int height) {
    auto* sprite = new UISprite;
    sprite->SetSize(width, height);
    return sprite;
}

TEST(UIBuddyButton, PicturesSitAtTheRightEndCentredInHeight) {
    UIBuddyButton row;
    row.SetSize(200, 27);
    row.SetPosition(10, 40);
    row.SetStateIcons({Picture(16, 16), Picture(16, 10), Picture(20, 20), nullptr});
    // x = 10 + 200 - width; y = 40 + (27 - height) / 2 in whole pixels.
    EXPECT_EQ(row.GetStateIcon(0)->GetX(), 194);
    EXPECT_EQ(row.GetStateIcon(0)->GetY(), 45);
    EXPECT_EQ(row.GetStateIcon(1)->GetY(), 48);
    EXPECT_EQ(row.GetStateIcon(2)->GetX(), 190);
    EXPECT_EQ(row.GetStateIcon(2)->GetY(), 43);
    EXPECT_EQ(row.GetStateIcon(3), nullptr);

    row.SetPosition(0, 0);
    EXPECT_EQ(row.GetStateIcon(0)->GetX(), 184);
    EXPECT_EQ(row.GetStateIcon(0)->GetY(), 5);
    row.SetHidden(true);
    EXPECT_TRUE(row.GetStateIcon(1)->IsHidden());
    row.SetHidden(false);
    EXPECT_FALSE(row.GetStateIcon(1)->IsHidden());
}

TEST(UIBuddyButton, AnIndexOutsideTheFourPicturesDrawsTheFirst) {
    UIBuddyButton row;
    const struct {
        int index;
        int expected;
    } cases[] = {{2, 2}, {3, 3}, {4, 0}, {-1, 0}, {200, 0}};
    for (const auto& c : cases) {
        row.SetCurrentIcon(c.index);
        EXPECT_EQ(row.GetCurrentIcon(), c.expected) << c.index;
    }
}

}  // namespace

}  // namespace ui_buddy_button_test
