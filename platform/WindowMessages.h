#pragma once
// The main window's messages in the shape the application's window procedure reads them: the
// system's window, keyboard, text and mouse events become Win32-numbered messages in one queue,
// drained by a non-blocking peek (the active window) or a blocking get (the inactive one). Events
// become messages when the event pump runs: once per frame, or in the blocking get's wait.

#include <cstdint>
#include <deque>
#include <memory>

#include "platform/Window.h"

namespace platform {

// Message numbers (the Win32 values the application's procedure switches on).
enum : std::uint32_t {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_COMMAND = 0x0111,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
};

// WM_ACTIVATE's low word.
enum : std::uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// Mouse key state of the mouse messages' first parameter.
enum : std::uint32_t { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10 };

// Virtual-key codes of keys the application names.
enum : std::uint32_t { VK_F10 = 121, VK_MENU = 18 };

// The body that translates the system's events into messages (platform/sdl/WindowEventSource.h).
class WindowEventSource;

struct WindowMessage {
    WindowHandle window = nullptr;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};

// The queue of the attached main window (main thread only). Key messages carry the virtual-key
// code in the first parameter and, in the second, bit 30 set for a repeat and bit 31 for a
// release. A key press that types a control character (Enter 13, Escape 27, Backspace 8, Tab 9,
// Control with a letter 1 to 26) is followed by its WM_CHAR, as translating the key would give;
// typed text arrives as one WM_CHAR per UTF-16 unit. While Alt is held, or for F10 and Alt
// itself, key messages are the WM_SYS forms. Mouse messages carry x | y << 16.
class WindowMessageQueue final {
public:
    static WindowMessageQueue& Instance();
    ~WindowMessageQueue();
    WindowMessageQueue(const WindowMessageQueue&) = delete;
    WindowMessageQueue& operator=(const WindowMessageQueue&) = delete;

    // Translates the events of `window` from now on (null stops translating). Messages already
    // queued stay.
    void Attach(WindowHandle window);
    WindowHandle GetWindow() const { return window_; }

    // Takes the oldest message queued; false when none waits. It never pumps: what the system
    // has not handed to the pump yet waits for the frame's pump.
    bool PeekMessage(WindowMessage* message);
    // Takes the oldest message, pumping and sleeping until one arrives. False for WM_QUIT (taken)
    // and when no event can ever arrive (no window or input device started the event source).
    bool GetMessage(WindowMessage* message);
    // Sleeps until a message is queued or `seconds` have passed, pumping the events that arrive
    // meanwhile (EventPump::WaitAndPump); takes no message. True when one is queued.
    bool WaitMessage(double seconds);
    // Appends a message (the window is the attached one when null).
    void PostMessage(std::uint32_t message, std::uint64_t wParam = 0, std::int64_t lParam = 0);
    // Appends WM_QUIT with `exitCode` as its first parameter.
    void PostQuitMessage(int exitCode);
    std::size_t GetPendingCount() const { return queue_.size(); }
    // Drops every queued message.
    void Clear() { queue_.clear(); }

private:
    WindowMessageQueue();

    WindowHandle window_ = nullptr;
    // Turns the system's events of the attached window into messages; none while detached.
    std::unique_ptr<WindowEventSource> source_;
    std::deque<WindowMessage> queue_;
};

// Test aids: typed text (UTF-8) and a click on the window's close box, put on the system's queue
// where its events arrive. False when the event source is not running.
bool PushTextInput(const char* utf8);
bool PushWindowClose(WindowHandle window);

// The system cursor's display counter, as the system keeps it: showing adds 1, hiding takes 1,
// and the cursor is visible over the program's windows while the counter is 0 or more. Returns the
// new counter.
int ShowCursor(bool show);
// True while the system cursor is visible.
bool IsCursorShown();

}  // namespace platform
