#pragma once
// The scheduling priority of the calling thread. The client asks for its main thread to run above
// the normal priority; a system that refuses (an unprivileged process) leaves it where it was.

#include <functional>
#include <string>

namespace platform {

// What the system answered to a priority request.
struct ThreadPriorityResult {
    bool granted = false;
    // The system's reason when it refused ("Permission denied"); empty when granted.
    std::string refusal;
};

// Asks for the calling thread to run one step above normal: its nice value 5 below what it has
// now (at most down to -20), so it wins the processor over the process's other threads and over
// ordinary programs. Lowering a nice value needs privilege on Linux; without it nothing changes
// and the refusal comes back.
ThreadPriorityResult RaiseCurrentThreadPriority();

// Answers RaiseCurrentThreadPriority instead of the system while installed (tests play a
// refusing or granting system with one).
using ThreadPriorityHandler = std::function<ThreadPriorityResult()>;

// Installs `handler` (an empty one restores the system) and returns the one installed before.
// Not guarded: priorities are asked for on the main thread.
ThreadPriorityHandler SetThreadPriorityHandler(ThreadPriorityHandler handler);

}  // namespace platform
