#pragma once
// Modal message boxes owned by no window, with standard error as the fallback without a display.

#include <cstdio>
#include <functional>
#include <string_view>

namespace platform {

// Receives a message box instead of the screen (tests capture message boxes with one).
using MessageBoxHandler = std::function<void(std::string_view text, std::string_view caption)>;

// Shows `text` under `caption` with an OK button and returns when the user closes it. With an
// installed handler the handler gets it instead. Without a display (no X11 or Wayland display,
// or a video driver without one, such as "offscreen" or "dummy"), or when the box cannot be shown, the
// message goes to standard error as "caption: text".
void ShowMessageBox(std::string_view text, std::string_view caption);

// Installs `handler` (an empty one restores the default behaviour) and returns the one installed
// before. Not guarded: message boxes are shown from the main thread.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// True when message boxes can appear on a screen rather than on standard error.
bool HasMessageBoxDisplay();

// Writes the text form of a message box, "caption: text" and a line feed, to `out`.
void WriteMessageBoxText(std::FILE* out, std::string_view text, std::string_view caption);

}  // namespace platform
