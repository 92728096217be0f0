#pragma once
// The main window's input as the X display delivers it. Left as SDL sets it up, another program on
// the display (or a stall of this one) can keep SDL's reading of X events busy for good:
// - the pointer crossing the window's edge: SDL answers each entry and exit with requests it waits
//   on (grabs given up, the keyboard's state read again from the key map sent after every entry);
// - a backlog of events read from the display but not yet handled: SDL searches all of it for each
//   key release it handles, and Xlib keeps every event it reads, so the work and the memory grow
//   with the backlog, and SDL's reading goes on for as long as events come faster than it handles
//   them;
// - XInput2's pointer events, which SDL selects on the window and the screen: Xlib queues each one
//   with data of its own that its reader cannot merge or leave out.
// Events are never taken out of Xlib's queue and put back (that loses an XInput2 event's data).

struct SDL_Window;

namespace platform {

// On an X display (does nothing under other video drivers):
// - the window takes no pointer crossings, key maps or XInput2 events; the pointer comes as the core
//   protocol's motions and buttons, its entry with the first motion inside (SDL takes it from
//   there), and touch screens act as a pointer;
// - as events are read from the display: a pointer motion that follows another one still waiting
//   in Xlib's queue is merged into it (its position replaces the older one's) only when no request
//   of this program came between them and the older one is not the first motion read since the
//   latest such request. A warp of the pointer is a request, and its echo is the first motion after
//   it, so the echo always stays a motion of its own at the warp's target, and SDL makes the same
//   relative moves from the merged positions on either side of it as from every one of them;
// - keys and buttons are kept unless more than a thousand come in one step of the pump
//   (BeginInputStep), which only a program's flood makes; the release of a key or button whose
//   press was kept is always kept, so nothing seen pressed stays held;
// - while a request to end waits (RequestToEndWaits), no input is kept but those releases.
// Called for each window the program makes; a display set up once is not set up again.
void BoundWindowInput(SDL_Window* window);

// A step of the pump begins: it may take in as many keys and buttons as the bound allows again.
void BeginInputStep();

// True while a close request, SDL's quit or a quit signal waits for the pump to hand it out (a
// quit signal is taken in by the call). Any thread; defined by the pump.
bool RequestToEndWaits();

}  // namespace platform
