// The main window's input on a real X server (Xvfb), made with XTest while the program does not read
// it, as when it stands still for a slow load or a busy machine: a backlog of thousands of pointer
// motions with keys among them. Every key comes through in its place (such a backlog once killed
// the program), the motions between two keys merge into one, and the pointer ends where it is.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/EventPump.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "platform/XTestInput.h"
#include "tests/support/XvfbDisplay.h"

namespace x_window_input_test {

namespace {

using namespace platform;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Seen {
    std::string typed;
    int motions = 0;
    int lastX = -1;
    int lastY = -1;
};

class XWindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_.Started()) {
            GTEST_SKIP() << "no virtual X display could be started";
        }
        input_ = std::make_unique<XTestInput>(display_.Name());
        ASSERT_TRUE(input_->IsOpen());
        window_ = CreateWindow("backlog window", kWidth, kHeight);
        ASSERT_NE(window_, nullptr);
        WindowMessageQueue::Instance().Clear();
        WindowMessageQueue::Instance().Attach(window_.get());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((found_ = input_->FindWindow("backlog window")) == 0 && std::chrono::steady_clock::now() < giveUp) {
            EventPump::Instance().Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(found_, 0u);
        ASSERT_TRUE(input_->WindowRect(found_, rect_));
        ASSERT_TRUE(input_->Focus(found_));
        input_->MoveTo(rect_.x + kWidth / 2, rect_.y + kHeight / 2);
        input_->Sync();
        Collect();
    }
    void TearDown() override {
        WindowMessageQueue::Instance().Attach(nullptr);
        WindowMessageQueue::Instance().Clear();
    }

    // Pumps until nothing has come for a while; what came, as messages.
    Seen Collect() {
        Seen seen;
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(300)) {
            if (EventPump::Instance().Pump() > 0) {
                quietSince = std::chrono::steady_clock::now();
            }
            WindowMessage message;
            while (WindowMessageQueue::Instance().PeekMessage(&message)) {
                if (message.message == WM_CHAR) {
                    seen.typed += static_cast<char>(message.wParam);
                } else if (message.message == WM_MOUSEMOVE) {
                    ++seen.motions;
                    seen.lastX = static_cast<int>(message.lParam & 0xFFFF);
                    seen.lastY = static_cast<int>((message.lParam >> 16) & 0xFFFF);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return seen;
    }

    halvorn::test::ScopedEnvironment driver_{"SDL_VIDEODRIVER", "x11"};
    halvorn::test::XvfbDisplay display_{640, 480};
    halvorn::test::ScopedEnvironment name_{"DISPLAY", display_.Name()};
    std::unique_ptr<XTestInput> input_;
    UniqueWindow window_;
    XWindowId found_ = 0;
    ScreenRect rect_;
};

TEST_F(XWindowInputTest, KeysBehindThousandsOfUnreadMotionsAllComeAndTheMotionsMerge) {
    const std::string word = "backlog";
    constexpr int kMotionsBeforeEachKey = 3000;
    for (const char letter : word) {
        for (int i = 0; i < kMotionsBeforeEachKey; ++i) {
            input_->MoveBy((i % 2) == 0 ? 7 : -7, (i % 4) < 2 ? 5 : -5);
        }
        const char name[2] = {letter, '\0'};
        ASSERT_TRUE(input_->Key(name, true));
        ASSERT_TRUE(input_->Key(name, false));
        input_->Sync();
    }
    // The last motion goes elsewhere: the pointer must end there, not where the backlog left it.
    input_->MoveBy(-40, 30);
    input_->Sync();

    const Seen seen = Collect();
    EXPECT_EQ(seen.typed, word);
    // At most one motion before each key and one after the last, where each read of the display
    // brings its own.
    EXPECT_GT(seen.motions, 0);
    EXPECT_LT(seen.motions, static_cast<int>(word.size()) * kMotionsBeforeEachKey / 10);
    EXPECT_EQ(seen.lastX, kWidth / 2 - 40);
    EXPECT_EQ(seen.lastY, kHeight / 2 + 30);
}

}  // namespace

}  // namespace x_window_input_test
