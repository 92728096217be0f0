#pragma once
// The X events of the pointer crossing a window's edge. SDL answers each entry and exit with
// requests it waits on (grabs given up, the keyboard's state read again from the key map the
// server sends after every entry), so another program that moves the pointer to and fro across
// the edge faster than those answers come keeps SDL's reading of events busy for good: the frame
// never runs again, a quit is never seen, and the events that keep coming pile up in memory.

struct SDL_Window;

namespace platform {

// On an X display, takes the pointer's entries, exits and the key maps after them out of the
// window's X events. The pointer's position still comes with every motion inside the window, and
// SDL takes its entry from the first of them. Does nothing under other video drivers.
void QuietPointerCrossings(SDL_Window* window);

// Throws away the input events (keys, buttons, motions, crossings) read from the display but not
// yet handled, keeping the others in their order. For the time after a request to end: SDL
// searches everything read for each key release it handles, so under a flood of keys its work
// grows with what is read, it falls behind for good and the end is never reached. Main thread,
// between SDL's handling of two events; does nothing before a window was made on an X display.
void DropInputBacklog();

}  // namespace platform
