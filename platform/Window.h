#pragma once
// The program's main window as the framework sees it: an opaque handle and the focus query.

namespace platform {

// Defined by the window layer; everything above the platform layer only passes the handle on.
class Window;
using WindowHandle = Window*;

// True when `window` or one of its own dialogs has the keyboard focus; false for a null handle.
bool WindowHasFocus(WindowHandle window);

}  // namespace platform
