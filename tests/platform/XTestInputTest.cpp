// Real input and screen pictures through an X server's XTest extension, on a virtual display
// (Xvfb): the pointer goes where it is sent, keys are found by their names, a window is found by a
// part of its title, measured and given the focus, the screen is read back in the size asked for;
// without a display every call fails harmlessly. And the virtual display itself ends cleanly.

#include "platform/XTestInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Window.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/XvfbDisplay.h"

namespace xtest_input_test {

namespace {

using platform::ScreenPicture;
using platform::ScreenRect;
using platform::XTestInput;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

class XTestInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_.Started()) {
            GTEST_SKIP() << "no virtual X display could be started";
        }
        input_ = std::make_unique<XTestInput>(display_.Name());
        ASSERT_TRUE(input_->IsOpen());
    }

    halvorn::test::XvfbDisplay display_{kScreenWidth, kScreenHeight};
    std::unique_ptr<XTestInput> input_;
};

TEST_F(XTestInputTest, ThePointerGoesWhereItIsSentAndStaysOnTheScreen) {
    EXPECT_EQ(input_->ScreenWidth(), kScreenWidth);
    EXPECT_EQ(input_->ScreenHeight(), kScreenHeight);
    input_->MoveTo(100, 200);
    input_->Sync();
    int x = 0;
    int y = 0;
    ASSERT_TRUE(input_->PointerAt(x, y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    // Small motions add up as a mouse's reports do.
    for (int i = 0; i < 10; ++i) {
        input_->MoveBy(3, -2);
    }
    input_->Sync();
    ASSERT_TRUE(input_->PointerAt(x, y));
    EXPECT_EQ(x, 130);
    EXPECT_EQ(y, 180);
    // The server keeps it on the screen.
    input_->MoveBy(-1000, 1000);
    input_->Sync();
    ASSERT_TRUE(input_->PointerAt(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, kScreenHeight - 1);
    input_->Button(1, true);
    input_->Button(1, false);
    input_->Button(9, true);  // no such button: nothing is sent
    input_->Sync();
}

TEST_F(XTestInputTest, KeysAreFoundByTheirNames) {
    for (const char* name : {"q", "Escape", "Down", "Return"}) {
        EXPECT_TRUE(input_->Key(name, true)) << name;
        EXPECT_TRUE(input_->Key(name, false)) << name;
    }
    EXPECT_FALSE(input_->Key("NoSuchKeyName", true));
    EXPECT_FALSE(input_->Key(nullptr, true));
    input_->Sync();
}

TEST_F(XTestInputTest, AWindowIsFoundByItsTitleMeasuredAndGivenTheFocus) {
    EXPECT_EQ(input_->FindWindow("XTest window"), 0u);
    const halvorn::test::ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
    const halvorn::test::ScopedEnvironment name("DISPLAY", display_.Name());
    platform::UniqueWindow window = platform::CreateWindow("XTest window", 200, 100);
    ASSERT_NE(window, nullptr);
    platform::XWindowId found = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((found = input_->FindWindow("XTest window")) == 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(found, 0u);
    EXPECT_EQ(input_->FindWindow("window"), found);
    EXPECT_EQ(input_->FindWindow("XTest windows"), 0u);
    ScreenRect rect;
    ASSERT_TRUE(input_->WindowRect(found, rect));
    EXPECT_EQ(rect.width, 200);
    EXPECT_EQ(rect.height, 100);
    EXPECT_GE(rect.x, 0);
    EXPECT_GE(rect.y, 0);
    ASSERT_TRUE(input_->Focus(found));
    EXPECT_EQ(input_->FocusedWindow(), found);
    ASSERT_TRUE(input_->Focus(0));
    EXPECT_EQ(input_->FocusedWindow(), 0u);
    ASSERT_TRUE(input_->Focus(found));
    EXPECT_EQ(input_->FocusedWindow(), found);

    // A window that is gone fails the calls without ending the program.
    window.reset();
    input_->Sync();
    EXPECT_FALSE(input_->WindowRect(found, rect));
    EXPECT_FALSE(input_->Focus(found));
    EXPECT_EQ(input_->FindWindow("XTest window"), 0u);
}

TEST_F(XTestInputTest, PicturesOfTheScreenHaveTheSizeAskedForAndStayInsideIt) {
    ScreenPicture picture;
    ASSERT_TRUE(input_->Capture(ScreenRect{10, 20, 64, 48}, picture));
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 48);
    EXPECT_EQ(picture.bgrx.size(), 64u * 48u * 4u);
    ASSERT_TRUE(input_->Capture(ScreenRect{0, 0, kScreenWidth, kScreenHeight}, picture));
    EXPECT_EQ(picture.bgrx.size(), static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 4u);
    for (const ScreenRect& outside : {ScreenRect{-1, 0, 10, 10}, ScreenRect{0, 0, kScreenWidth + 1, 10},
                                      ScreenRect{600, 470, 64, 48}, ScreenRect{0, 0, 0, 10}}) {
        EXPECT_FALSE(input_->Capture(outside, picture)) << outside.x << " " << outside.y;
    }
}

// A display that ends takes its lock and socket with it, so its number is free for the next test
// (a killed server leaves both behind).
TEST(XvfbDisplayEnd, LeavesNoLockOrSocketBehind) {
    std::string number;
    {
        halvorn::test::XvfbDisplay display(64, 48);
        if (!display.Started()) {
            GTEST_SKIP() << "no virtual X display could be started";
        }
        number = display.Name().substr(1);
        ASSERT_TRUE(std::filesystem::exists("/tmp/.X" + number + "-lock"));
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/.X" + number + "-lock"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X" + number));
}

TEST(XTestInputWithoutDisplay, EveryCallFailsHarmlessly) {
    XTestInput input(":9999");
    EXPECT_FALSE(input.IsOpen());
    EXPECT_EQ(input.ScreenWidth(), 0);
    EXPECT_EQ(input.FindWindow("Halvorn"), 0u);
    ScreenRect rect;
    EXPECT_FALSE(input.WindowRect(1, rect));
    EXPECT_FALSE(input.Focus(1));
    EXPECT_EQ(input.FocusedWindow(), 0u);
    input.MoveTo(1, 1);
    input.MoveBy(1, 1);
    input.Button(1, true);
    EXPECT_FALSE(input.Key("q", true));
    input.Sync();
    int x = 0;
    int y = 0;
    EXPECT_FALSE(input.PointerAt(x, y));
    ScreenPicture picture;
    EXPECT_FALSE(input.Capture(ScreenRect{0, 0, 1, 1}, picture));
}

}  // namespace

}  // namespace xtest_input_test
