/*
 * Tests the window layer. A window opens with the client size asked for, and no window opens for a
 * size that is zero or negative. Focus changes only once the event pump delivers them. A pointer
 * motion right after a warp is sorted into the warp's echo, the first real motion since the warp,
 * or neither. A client size the program set is kept against resizes from outside, first on the
 * default video driver and then on a private Xvfb server through the x11 driver. Every test makes
 * its own windows and drives the shared EventPump singleton.
 */
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include "platform/EventPump.h"
#include "platform/dinput/SyntheticInput.h"
#include "platform/sdl/SdlWindow.h"
#include "tests/support/XvfbDisplay.h"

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

    // A width of zero and a height of -1 are each refused with a null handle, and a null handle
    // has no client size to report.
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
    // PushFocusChange only queues an event; WindowHasFocus keeps its old answer until Pump hands
    // that event to the window.
    EXPECT_FALSE(WindowHasFocus(window.get())) << "a change counts once the pump has delivered it";
    EventPump::Instance().Pump();
    EXPECT_TRUE(WindowHasFocus(window.get()));
    EXPECT_TRUE(platform::SdlWindowHasFocus(platform::GetSdlWindowId(window.get())));
    EXPECT_FALSE(WindowHasFocus(other.get())) << "the event names one window";

    ASSERT_TRUE(platform::dinput::PushFocusChange(window.get(), false));
    EventPump::Instance().Pump();
    EXPECT_FALSE(WindowHasFocus(window.get()));

    // The id is read while the window is still open, so the check after reset asks by id about a
    // window that no longer exists.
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

    // Before any warp, no motion counts as an echo. After a warp to (32,24), a motion at (35,24)
    // is the first one since the warp, (31,24) is nothing special, and (32,24) is the echo, which
    // uses up the warp. When the echo comes first, the warp is used up at once, so the following
    // motion is kNone.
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
    // Window id 0 still matches the warp's echo. A warp with a null window records nothing, so the
    // motion that follows it is kNone.
    EXPECT_EQ(platform::ClassifyWarpMotion(0, 5, 6), WarpMotion::kEcho) << "reported without a window";
    platform::WarpCursor(nullptr, 1, 1);
    EXPECT_EQ(platform::ClassifyWarpMotion(0, 1, 1), WarpMotion::kNone);
    EventPump::Instance().Pump();
}

// The result of the query is ignored: a failed query answers whatever it left in the
// zero-initialised pair.
std::pair<int, int> ClientSize(platform::WindowHandle window) {
    int width = 0;
    int height = 0;
    platform::GetClientSize(window, &width, &height);
    return {width, height};
}

// Pumps until the window has the size wanted (at most a few seconds: an X server answers a resize
// when it gets to it); answers the size it has then.
std::pair<int, int> PumpUntilSize(platform::WindowHandle window, std::pair<int, int> wanted) {
    // Each round waits up to 10 ms in WaitAndPump, and the loop stops at the deadline even if the
    // size never arrives, so the caller's check then reports the size that was reached.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ClientSize(window) != wanted && std::chrono::steady_clock::now() < deadline) {
        EventPump::Instance().WaitAndPump(0.01);
    }
    return ClientSize(window);
}

// The window's size is the program's: a resize from outside (a hand on the frame where no window
// manager keeps to its fixed size) is put back, a change by the program itself is kept.
void ExpectTheProgramsSizeKept() {
    platform::UniqueWindow window = platform::CreateWindow("Halvorn", 320, 200);
    ASSERT_NE(window, nullptr);
    // This pump takes the events of opening the window before the outside resize is made.
    EventPump::Instance().Pump();

    ASSERT_TRUE(platform::ResizeWindowFromOutside(window.get(), 160, 100));
    EXPECT_EQ(PumpUntilSize(window.get(), {320, 200}), std::make_pair(320, 200)) << "the picture would be cropped";

    platform::SetSdlWindowSize(platform::GetSdlWindow(window.get()), 200, 150);  // the device's back buffer
    EXPECT_EQ(PumpUntilSize(window.get(), {200, 150}), std::make_pair(200, 150));
    // A further 50 ms of pumping shows that no later event puts the program's size back to the
    // creation size.
    EventPump::Instance().WaitAndPump(0.05);
    EXPECT_EQ(ClientSize(window.get()), std::make_pair(200, 150)) << "the program's own size is kept";

    ASSERT_TRUE(platform::ResizeWindowFromOutside(window.get(), 640, 400));
    // A resize from outside is undone to 200x150, the size the program chose last, not to the
    // 320x200 it opened with.
    EXPECT_EQ(PumpUntilSize(window.get(), {200, 150}), std::make_pair(200, 150));
}

TEST(Window, KeepsTheSizeTheProgramChose) { ExpectTheProgramsSizeKept(); }

TEST(Window, KeepsTheSizeTheProgramChoseOnAnXServerWithoutWindowManager) {
    halvorn::test::XvfbDisplay display(800, 600);
    if (!display.Started()) {
        GTEST_SKIP() << "no virtual X display could be started";
    }
    // These are declared after display, so they are destroyed before it: the environment is
    // restored while the server is still running.
    const halvorn::test::ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
    const halvorn::test::ScopedEnvironment name("DISPLAY", display.Name());
    ExpectTheProgramsSizeKept();
}

}  // namespace

}  // namespace window_test
