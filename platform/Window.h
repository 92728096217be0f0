#pragma once
// The program's main window as the framework sees it: an opaque handle, the focus query, the
// cursor placement, and creating the window itself.

#include <memory>

namespace platform {

// Defined by the window layer; everything above the platform layer only passes the handle on.
class Window;
using WindowHandle = Window*;

// True when `window` or one of its own dialogs has the keyboard focus; false for a null handle.
// The answer follows the focus changes that the event pump has delivered so far.
bool WindowHasFocus(WindowHandle window);

struct WindowDeleter {
    void operator()(Window* window) const;
};
using UniqueWindow = std::unique_ptr<Window, WindowDeleter>;

// Opens a shown top-level window whose client area is width x height pixels. Null when no video
// driver can run or the size is not positive. With `openGL` the window can carry an OpenGL 2.1
// context with a 24-bit depth and 8-bit stencil buffer (what the device layer draws through).
// With `shown` false the window is never shown (a window that is shown takes the keyboard focus
// where no window manager hands it out, and hiding it again leaves the focus nowhere).
UniqueWindow CreateWindow(const char* title, int width, int height, bool openGL = false, bool shown = true);

// The client area's size in pixels; false (outputs untouched) for a null handle.
bool GetClientSize(WindowHandle window, int* width, int* height);

// Puts the system cursor at (x, y) of the window's client area. The cursor motion that this
// causes is not movement of the mouse: the mouse device does not report it.
void WarpCursor(WindowHandle window, int x, int y);

// Where the system cursor is, in the window's client area; false (outputs untouched) for a null
// handle.
bool GetCursorPosition(WindowHandle window, int* x, int* y);

// Test aid: gives the window's client area another size as someone other than the program would
// (a hand on the frame where no window manager keeps to its fixed size). The window puts its own
// size back once the event pump delivers the change. False for a null handle.
bool ResizeWindowFromOutside(WindowHandle window, int width, int height);

}  // namespace platform
