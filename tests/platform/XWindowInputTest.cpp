// The main window's input on a real X server (Xvfb), made with XTest while the program does not read
// it, as when it stands still for a slow load or a busy machine: a backlog of thousands of pointer
// motions with keys among them. Every key comes through in its place (such a backlog once killed
// the program), the motions between two keys merge into one, and the pointer ends where it is.
// What the game reads through its mouse and keyboard devices stays whole too: the motions around
// the pointer's warp back to the centre (as in flight, every frame) all count, and a release made
// during a flood of keys is kept when its press was.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/EventPump.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "platform/XTestInput.h"
#include "platform/dinput/DirectInput.h"
#include "platform/dinput/ScanCodes.h"
#include "tests/support/DirectInputPtr.h"
#include "tests/support/XvfbDisplay.h"

namespace x_window_input_test {

namespace {

using namespace platform;
using namespace platform::dinput;

using halvorn::test::DevicePtr;
using halvorn::test::InputPtr;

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

    // A device set up as the input module sets it up, acquired; null when it cannot be.
    DevicePtr Acquired(const GUID& guid, const DIDATAFORMAT& format) {
        if (directInput_ == nullptr) {
            IDirectInput7* made = nullptr;
            if (DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, &made) != DI_OK) {
                return nullptr;
            }
            directInput_.reset(made);
        }
        IDirectInputDevice7* made = nullptr;
        if (directInput_->CreateDeviceEx(guid, &made) != DI_OK) {
            return nullptr;
        }
        DevicePtr device(made);
        DIPROPDWORD size{};
        size.diph = {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE};
        size.dwData = 512;
        if (device->SetDataFormat(&format) != DI_OK ||
            device->SetCooperativeLevel(window_.get(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND) != DI_OK ||
            device->SetProperty(DIPROP_BUFFERSIZE, &size.diph) != DI_OK || device->Acquire() != DI_OK) {
            return nullptr;
        }
        return device;
    }
    static DIMOUSESTATE MouseState(IDirectInputDevice7* mouse) {
        DIMOUSESTATE state{};
        EXPECT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
        return state;
    }
    static std::array<std::uint8_t, 256> Keys(IDirectInputDevice7* keyboard) {
        std::array<std::uint8_t, 256> keys{};
        EXPECT_EQ(keyboard->GetDeviceState(static_cast<std::uint32_t>(keys.size()), keys.data()), DI_OK);
        return keys;
    }

    halvorn::test::ScopedEnvironment driver_{"SDL_VIDEODRIVER", "x11"};
    halvorn::test::XvfbDisplay display_{640, 480};
    halvorn::test::ScopedEnvironment name_{"DISPLAY", display_.Name()};
    std::unique_ptr<XTestInput> input_;
    UniqueWindow window_;
    XWindowId found_ = 0;
    ScreenRect rect_;
    InputPtr directInput_;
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

// In flight the game reads the mouse in its pump, works and draws, then warps the pointer back to
// the window's centre. The warp waits for the display, so the motions made since the pump are read
// then, the warp's echo behind them, and the motions made after the warp behind that: all of them
// wait together for the next pump. Every one must count, none twice, and the echo not at all.
TEST_F(XWindowInputTest, MotionsOnEitherSideOfAWarpsEchoAllReachTheMouse) {
    DevicePtr mouse = Acquired(GUID_SysMouse, c_dfDIMouse);
    ASSERT_NE(mouse, nullptr);
    const int centreX = kWidth / 2;
    const int centreY = kHeight / 2;
    WarpCursor(window_.get(), centreX, centreY);
    Collect();
    MouseState(mouse.get());

    struct Frame {
        int steps;  // motions of each kind in the frame
        int beforePumpX, beforePumpY;
        int beforeWarpX, beforeWarpY;
        int afterWarpX, afterWarpY;
    };
    const Frame frames[] = {
        {5, 3, -2, 2, 1, -1, 2}, {1, 0, 0, 7, 0, 0, 0},  {8, 1, 1, -2, -1, 2, -1},
        {1, 0, 0, 0, 0, 9, 4},   {3, 2, 0, 0, 0, -3, 1}, {6, 0, 0, 1, 1, 1, 1},
    };
    int sentX = 0;
    int sentY = 0;
    const auto move = [&](int steps, int dx, int dy) {
        for (int i = 0; i < steps && (dx != 0 || dy != 0); ++i) {
            input_->MoveBy(dx, dy);
            sentX += dx;
            sentY += dy;
        }
        input_->Sync();
    };
    for (const Frame& frame : frames) {
        move(frame.steps, frame.beforePumpX, frame.beforePumpY);
        EventPump::Instance().Pump();
        move(frame.steps, frame.beforeWarpX, frame.beforeWarpY);
        WarpCursor(window_.get(), centreX, centreY);
        move(frame.steps, frame.afterWarpX, frame.afterWarpY);
    }
    Collect();
    const DIMOUSESTATE state = MouseState(mouse.get());
    EXPECT_EQ(state.lX, sentX);
    EXPECT_EQ(state.lY, sentY);
}

// A flood of keys from another program past what one step of the pump keeps: the fire button and a
// key held before it and let go in its middle must not stay held.
TEST_F(XWindowInputTest, AReleaseInAFloodOfKeysIsKeptWhenItsPressWas) {
    DevicePtr mouse = Acquired(GUID_SysMouse, c_dfDIMouse);
    DevicePtr keyboard = Acquired(GUID_SysKeyboard, c_dfDIKeyboard);
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(keyboard, nullptr);
    input_->Button(1, true);
    ASSERT_TRUE(input_->Key("Shift_L", true));
    input_->Sync();
    Collect();
    ASSERT_EQ(MouseState(mouse.get()).rgbButtons[0], 0x80);
    ASSERT_EQ(Keys(keyboard.get())[DIK_LSHIFT], 0x80);

    constexpr int kPairs = 3000;
    for (int i = 0; i < kPairs; ++i) {
        if (i == kPairs / 2) {
            input_->Button(1, false);
            input_->Key("Shift_L", false);
        }
        input_->Key("x", true);
        input_->Key("x", false);
    }
    input_->Sync();
    const Seen seen = Collect();
    EXPECT_GT(seen.typed.size(), 0u);
    EXPECT_LT(seen.typed.size(), static_cast<std::size_t>(kPairs)) << "the flood went past the bound";
    EXPECT_EQ(MouseState(mouse.get()).rgbButtons[0], 0) << "the fire button stays held";
    const std::array<std::uint8_t, 256> keys = Keys(keyboard.get());
    EXPECT_EQ(keys[DIK_LSHIFT], 0) << "the shift key stays held";
    EXPECT_EQ(keys[DIK_X], 0);
}

}  // namespace

}  // namespace x_window_input_test
