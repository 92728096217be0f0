#include "platform/Window.h"

#include <gtest/gtest.h>

#include "platform/EventPump.h"
#include "platform/dinput/SyntheticInput.h"
#include "platform/sdl/SdlWindow.h"

namespace window_test {

namespace {

using platform::EventPump;
using platform::WindowHasFocus;

TEST(Window, OpensWithTheRequestedClientSizeAndRefusesEmptySizes) {
    platform::UniqueWindow window = platform::CreateWindow("Halvorn", 320, 200);
    ASSERT_NE(window, nullptr);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(platform::GetClientSize(window.get(), &width, &height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_NE(platform::GetSdlWindowId(window.get()), 0u);

    EXPECT_EQ(platform::CreateWindow("Halvorn", 0, 200), nullptr);
    EXPECT_EQ(platform::CreateWindow("Halvorn", 320, -1), nullptr);
    EXPECT_FALSE(platform::GetClientSize(nullptr, &width, &height));
}

TEST(Window, FocusFollowsTheFocusEventsThePumpDelivers) {
    platform::UniqueWindow window = platform::CreateWindow("Halvorn", 64, 48);
    platform::UniqueWindow other = platform::CreateWindow("Other", 64, 48);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(WindowHasFocus(nullptr));
    // Without a display no window starts with the focus.
    EXPECT_FALSE(WindowHasFocus(window.get()));

    ASSERT_TRUE(platform::dinput::PushFocusChange(window.get(), true));
    EXPECT_FALSE(WindowHasFocus(window.get())) << "a change counts once the pump has delivered it";
    EventPump::Instance().Pump();
    EXPECT_TRUE(WindowHasFocus(window.get()));
    EXPECT_TRUE(platform::SdlWindowHasFocus(platform::GetSdlWindowId(window.get())));
    EXPECT_FALSE(WindowHasFocus(other.get())) << "the event names one window";

    ASSERT_TRUE(platform::dinput::PushFocusChange(window.get(), false));
    EventPump::Instance().Pump();
    EXPECT_FALSE(WindowHasFocus(window.get()));

    const std::uint32_t id = platform::GetSdlWindowId(window.get());
    ASSERT_TRUE(platform::dinput::PushFocusChange(window.get(), true));
    EventPump::Instance().Pump();
    window.reset();
    EXPECT_FALSE(platform::SdlWindowHasFocus(id)) << "a closed window has no focus";
}

TEST(Window, MotionAfterAWarpIsItsEchoOrTheFirstSinceIt) {
    using platform::WarpMotion;
    platform::UniqueWindow window = platform::CreateWindow("Halvorn", 64, 48);
    platform::UniqueWindow other = platform::CreateWindow("Other", 64, 48);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(other, nullptr);
    const std::uint32_t id = platform::GetSdlWindowId(window.get());
    const std::uint32_t otherId = platform::GetSdlWindowId(other.get());

    EXPECT_EQ(platform::ClassifyWarpMotion(id, 0, 0), WarpMotion::kNone) << "no warp yet";
    platform::WarpCursor(window.get(), 32, 24);
    EXPECT_EQ(platform::ClassifyWarpMotion(otherId, 32, 24), WarpMotion::kNone) << "another window's";
    EXPECT_EQ(platform::ClassifyWarpMotion(id, 35, 24), WarpMotion::kFirstAfterWarp) << "the mouse's, before the echo";
    EXPECT_EQ(platform::ClassifyWarpMotion(id, 31, 24), WarpMotion::kNone);
    EXPECT_EQ(platform::ClassifyWarpMotion(id, 32, 24), WarpMotion::kEcho);
    EXPECT_EQ(platform::ClassifyWarpMotion(id, 32, 24), WarpMotion::kNone) << "used up";

    platform::WarpCursor(window.get(), 32, 24);
    EXPECT_EQ(platform::ClassifyWarpMotion(id, 32, 24), WarpMotion::kEcho) << "the echo first";
    EXPECT_EQ(platform::ClassifyWarpMotion(id, 34, 24), WarpMotion::kNone) << "SDL knows the position again";

    platform::WarpCursor(window.get(), 5, 6);
    EXPECT_EQ(platform::ClassifyWarpMotion(0, 5, 6), WarpMotion::kEcho) << "reported without a window";
    platform::WarpCursor(nullptr, 1, 1);
    EXPECT_EQ(platform::ClassifyWarpMotion(0, 1, 1), WarpMotion::kNone);
    EventPump::Instance().Pump();
}

}  // namespace

}  // namespace window_test
