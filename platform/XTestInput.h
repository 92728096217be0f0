#pragma once
// XTestInput: a connection to an X server that makes mouse and keyboard events inside the server
// (its XTest extension) and reads pictures of its screen. The events reach a program by the road a
// real mouse and keyboard take (the server, the toolkit's event reading, the program's pump), so a
// test that drives a program with them plays it as a person does. One thread; tests only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A rectangle of the screen, in pixels from its top left.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Pixels read from the screen: `width` x `height`, rows from the top, four bytes a pixel in the
// order blue, green, red, unused (the device layer's X8R8G8B8 in memory).
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgrx;
};

// An X window's id; 0 is none.
using XWindowId = std::uint64_t;

class XTestInput {
public:
    // Connects to the display named as in DISPLAY (":91"). IsOpen() is false when libX11 or libXtst
    // cannot be loaded, the display cannot be opened or the server has no XTest extension. Errors
    // the server reports afterwards (a window that went away) fail the call that caused them
    // instead of ending the process.
    explicit XTestInput(const std::string& display);
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    bool IsOpen() const;
    // The screen's size (0 x 0 when not open).
    int ScreenWidth() const;
    int ScreenHeight() const;

    // --- Windows ---
    // The top-most shown top-level window (a child of the root) whose name holds `text`; 0 when
    // none.
    XWindowId FindWindow(std::string_view text);
    // Where the window lies on the screen (its inside, without a frame); false when it is gone.
    bool WindowRect(XWindowId window, ScreenRect& rect);
    // Raises the window and gives it the keyboard focus, as a window manager would on a click;
    // false when it is gone or not shown. Window 0 takes the focus from every window.
    bool Focus(XWindowId window);
    // The window that has the keyboard focus (0 when none).
    XWindowId FocusedWindow();
    // The process id the window's program gave it (_NET_WM_PID); 0 when it gave none or is gone.
    int WindowProcess(XWindowId window);
    // Asks the window's program to close it, as a window manager's close box does
    // (WM_DELETE_WINDOW); false when the window is gone or does not take that request.
    bool CloseWindow(XWindowId window);

    // --- Input (queued; Sync sends it) ---
    // The pointer jumps to a point of the screen.
    void MoveTo(int x, int y);
    // The pointer moves by (dx, dy) as one report of a mouse.
    void MoveBy(int dx, int dy);
    // A pointer button goes down or up: 1 left, 2 middle, 3 right.
    void Button(int button, bool down);
    // A key goes down or up, named by its X key name ("q", "Escape", "Down", "Return"); false when
    // the server's keyboard has no such key.
    bool Key(const char* name, bool down);
    // Sends what is queued and waits until the server has handled it.
    void Sync();
    // Where the pointer is on the screen; false when not open.
    bool PointerAt(int& x, int& y);

    // --- Pictures ---
    // Reads a rectangle of the screen as it is shown (windows drawn into it included). False when
    // the rectangle does not lie inside the screen or the screen is not 24-bit true colour.
    bool Capture(const ScreenRect& rect, ScreenPicture& picture);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace platform
