#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// How far above normal "above normal" is: a quarter of the way from 0 to the highest priority,
// enough to be served before ordinary programs without starving the system's own work.
constexpr int kAboveNormalStep = 5;
constexpr int kHighestNice = -20;

ThreadPriorityHandler& InstalledPriorityHandler() {
    static ThreadPriorityHandler handler;
    return handler;
}

ThreadPriorityResult Refused(int error) {
    ThreadPriorityResult result;
    result.refusal = std::strerror(error);
    return result;
}

}  // namespace

ThreadPriorityResult RaiseCurrentThreadPriority() {
    if (const ThreadPriorityHandler& handler = InstalledPriorityHandler()) {
        return handler();
    }
    // On Linux a nice value belongs to a thread: the calling thread's id names it alone.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (now == -1 && errno != 0) {
        return Refused(errno);
    }
    const int wanted = std::max(now - kAboveNormalStep, kHighestNice);
    if (::setpriority(PRIO_PROCESS, thread, wanted) != 0) {
        return Refused(errno);
    }
    ThreadPriorityResult result;
    result.granted = true;
    return result;
}

ThreadPriorityHandler SetThreadPriorityHandler(ThreadPriorityHandler handler) {
    return std::exchange(InstalledPriorityHandler(), std::move(handler));
}

}  // namespace platform
