// SDL's events as the main window's messages: keys with their virtual-key codes and the control
// characters they type, text, focus, closing, the wait between frames, and the cursor's display
// counter.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "platform/EventPump.h"
#include "platform/QuitSignal.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "platform/dinput/ScanCodes.h"
#include "platform/dinput/SyntheticInput.h"
#include "platform/sdl/WindowEventSource.h"

namespace window_messages_test {

namespace {

using namespace platform;

class WindowMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = CreateWindow("messages", 64, 48);
        ASSERT_NE(window_, nullptr);
        WindowMessageQueue::Instance().Clear();
        WindowMessageQueue::Instance().Attach(window_.get());
    }
    void TearDown() override {
        WindowMessageQueue::Instance().Attach(nullptr);
        WindowMessageQueue::Instance().Clear();
    }

    // Every message waiting after the pump took what the system holds, as (message, first
    // parameter).
    static std::vector<std::pair<std::uint32_t, std::uint64_t>> Drain() {
        EventPump::Instance().Pump();
        std::vector<std::pair<std::uint32_t, std::uint64_t>> messages;
        WindowMessage message;
        while (WindowMessageQueue::Instance().PeekMessage(&message)) {
            if (message.message != WM_PAINT && message.message != WM_SIZE && message.message != WM_MOVE) {
                messages.emplace_back(message.message, message.wParam);
            }
        }
        return messages;
    }

    UniqueWindow window_;
};

TEST_F(WindowMessagesTest, KeysTypeTheirControlCharacters) {
    ASSERT_TRUE(dinput::PushKey(dinput::DIK_RETURN, true));
    ASSERT_TRUE(dinput::PushKey(dinput::DIK_RETURN, false));
    ASSERT_TRUE(dinput::PushKey(dinput::DIK_ESCAPE, true));
    ASSERT_TRUE(dinput::PushKey(dinput::DIK_A, true));
    ASSERT_TRUE(dinput::PushKey(dinput::DIK_F10, true));
    ASSERT_TRUE(PushTextInput("a\xF0\x9F\x98\x80"));
    const std::vector<std::pair<std::uint32_t, std::uint64_t>> expected = {
        {WM_KEYDOWN, 13},  {WM_CHAR, 13},        {WM_KEYUP, 13}, {WM_KEYDOWN, 27},  {WM_CHAR, 27},
        {WM_KEYDOWN, 'A'}, {WM_SYSKEYDOWN, 121}, {WM_CHAR, 'a'}, {WM_CHAR, 0xD83D}, {WM_CHAR, 0xDE00},
    };
    EXPECT_EQ(Drain(), expected);
}

TEST_F(WindowMessagesTest, MalformedTextTypesAReplacementCharacterPerBadByte) {
    // An overlong '/' is not a slash: each of its bytes stands for one unreadable character.
    ASSERT_TRUE(
        PushTextInput("\xC0\xAF"
                      "b"));
    const std::vector<std::pair<std::uint32_t, std::uint64_t>> expected = {
        {WM_CHAR, 0xFFFD}, {WM_CHAR, 0xFFFD}, {WM_CHAR, 'b'}};
    EXPECT_EQ(Drain(), expected);
}

TEST_F(WindowMessagesTest, FocusAndCloseBecomeActivateAndClose) {
    ASSERT_TRUE(dinput::PushFocusChange(window_.get(), false));
    ASSERT_TRUE(dinput::PushFocusChange(window_.get(), true));
    ASSERT_TRUE(PushWindowClose(window_.get()));
    const std::vector<std::pair<std::uint32_t, std::uint64_t>> expected = {
        {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATE, WA_ACTIVE}, {WM_CLOSE, 0}};
    EXPECT_EQ(Drain(), expected);

    WindowMessageQueue::Instance().PostQuitMessage(3);
    WindowMessage message;
    EXPECT_FALSE(WindowMessageQueue::Instance().GetMessage(&message));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
}

// A flood of input fills SDL's queue: one step of the pump still takes a bounded number of events
// and then hands out the window's close request and a SIGTERM, which a full queue would have
// refused or which would have waited behind the whole flood.
TEST_F(WindowMessagesTest, UnderAFullQueueAStepIsBoundedAndTheRequestsToEndStillCome) {
    int pushed = 0;
    while (dinput::PushKey(dinput::DIK_A, pushed % 2 == 0)) {
        ASSERT_LT(++pushed, 1 << 20) << "SDL's queue never fills";
    }
    ASSERT_TRUE(PushWindowClose(window_.get())) << "the close request is refused by the full queue";
    CatchQuitSignals();
    std::raise(SIGTERM);

    const int handed = EventPump::Instance().Pump();
    EXPECT_EQ(handed, EventPump::kStepEvents + 2);
    std::vector<std::uint32_t> messages;
    WindowMessage message;
    while (WindowMessageQueue::Instance().PeekMessage(&message)) {
        messages.push_back(message.message);
    }
    ASSERT_GE(messages.size(), 2u);
    // The close request, then the signal's quit: both close the window.
    EXPECT_EQ(messages[messages.size() - 2], WM_CLOSE);
    EXPECT_EQ(messages.back(), WM_CLOSE);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_KEYDOWN), EventPump::kStepEvents / 2);

    // The rest of the flood comes in later steps, and no request to end comes twice.
    int rest = 0;
    for (int step = 0; step < 100; ++step) {
        rest += EventPump::Instance().Pump();
    }
    EXPECT_EQ(handed + rest, pushed + 2);
    while (WindowMessageQueue::Instance().PeekMessage(&message)) {
        EXPECT_NE(message.message, WM_CLOSE);
    }
}

TEST_F(WindowMessagesTest, EventsBecomeMessagesOnlyInThePump) {
    ASSERT_TRUE(PushWindowClose(window_.get()));
    WindowMessage message;
    EXPECT_FALSE(WindowMessageQueue::Instance().PeekMessage(&message)) << "a peek never drains the system's queue";
    const std::vector<std::pair<std::uint32_t, std::uint64_t>> expected = {{WM_CLOSE, 0}};
    EXPECT_EQ(Drain(), expected);
}

TEST_F(WindowMessagesTest, TheWaitBetweenFramesEndsWithTheMessageOfAnArrivingEvent) {
    WindowMessageQueue& queue = WindowMessageQueue::Instance();
    ASSERT_TRUE(PushWindowClose(window_.get()));
    EXPECT_FALSE(queue.WaitMessage(0.0)) << "no time to wait: nothing is pumped";
    // The event waits already: the wait ends at once, with its message (and every other event
    // taken in the same pump).
    ASSERT_TRUE(queue.WaitMessage(5.0));
    std::vector<std::uint32_t> messages;
    WindowMessage message;
    while (queue.PeekMessage(&message)) {
        messages.push_back(message.message);
    }
    EXPECT_NE(std::find(messages.begin(), messages.end(), WM_CLOSE), messages.end());

    queue.PostMessage(WM_KEYDOWN, 'A');
    EXPECT_TRUE(queue.WaitMessage(5.0)) << "a queued message needs no wait";
    EXPECT_TRUE(queue.PeekMessage(&message));
    EXPECT_EQ(message.message, WM_KEYDOWN);
}

TEST_F(WindowMessagesTest, VirtualKeysOfSdlKeys) {
    const struct {
        std::int32_t sdl;
        std::uint32_t vk;
    } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'0', '0'}, {'.', 190}, {'`', 192}, {27, 27}, {0x4000003A, 112}, {-5, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(WindowEventSource::VirtualKeyFromSdlKey(c.sdl), c.vk) << c.sdl;
    }
}

TEST_F(WindowMessagesTest, TheCursorIsHiddenWhileTheCounterIsBelowZero) {
    EXPECT_TRUE(IsCursorShown());
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_FALSE(IsCursorShown());
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_TRUE(IsCursorShown());
}

}  // namespace

}  // namespace window_messages_test
