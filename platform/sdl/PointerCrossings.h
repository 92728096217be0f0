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

// When more than `bound` events are read from the display but not yet handled, throws away the
// input events among them (keys, buttons, motions, crossings), keeping the others (a close
// request among them) in their order. SDL searches everything read for each key release it
// handles, so under a flood of keys its work grows with what is read, it falls behind for good and
// what comes behind the flood is never reached. With 0, for the time after a request to end, the
// whole backlog of input goes. Main thread, between SDL's handling of two events; does nothing
// before a window was made on an X display.
void DropInputBacklog(int bound);

}  // namespace platform
