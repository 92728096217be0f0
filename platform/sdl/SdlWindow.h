#pragma once
// The main window's SDL side, for the platform layer's own SDL code (input devices, window
// messages, the OpenGL device): SDL's window and id behind a handle, focus by id, and the cursor
// motion that a warp caused.

#include <cstdint>

#include "platform/Window.h"

struct SDL_Window;

namespace platform {

// SDL's window; null for a null handle.
SDL_Window* GetSdlWindow(WindowHandle window);

// The program's own change of a window's client size (the device's back buffer): the window keeps
// this size from now on, and a size that someone else gives it is put back (outside full screen).
void SetSdlWindowSize(SDL_Window* window, int width, int height);

// SDL's id of the window; 0 for a null handle.
std::uint32_t GetSdlWindowId(WindowHandle window);

// WindowHasFocus for the window that SDL knows by `sdlWindowId`; false once that window is gone.
bool SdlWindowHasFocus(std::uint32_t sdlWindowId);

// What a motion event is to the last WarpCursor. SDL forgets where the cursor was when it warps,
// so the first motion it reports after a warp says it moved by nothing even when the mouse moved
// (a real mouse's motion often arrives before the warp's own): kFirstAfterWarp tells the reader to
// work that movement out from the positions. kEcho is the motion the warp itself caused (it ends
// at the warp's target point in the warped window, or in no window: drivers without a display
// report their own warps that way), reported once; it is no movement of the mouse.
enum class WarpMotion { kNone, kFirstAfterWarp, kEcho };
WarpMotion ClassifyWarpMotion(std::uint32_t sdlWindowId, int x, int y);

}  // namespace platform
