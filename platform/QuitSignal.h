#pragma once
// The requests to end that come as signals (SIGTERM from a desktop's log-out or a service manager,
// SIGINT from a terminal's Ctrl+C). The handler only notes the request; the event pump hands it
// out as a quit event between two bounded steps of its work, so a flood of input that keeps the
// system's queue full cannot hold it back or crowd it out.

namespace platform {

// Installs the handlers (once; later calls do nothing). Until it is called the signals keep what
// the process had (the window system library's own handler, which queues its quit event behind
// the input, or the default).
void CatchQuitSignals();

// True once for each time a request came since the last call (requests in between count once).
bool TakeQuitSignal();

}  // namespace platform
