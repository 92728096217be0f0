#include "platform/QuitSignal.h"

#include <signal.h>

#include <atomic>

namespace platform {

namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> g_quitRequested{false};
std::atomic<bool> g_installed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void NoteQuit(int) { g_quitRequested.store(true, std::memory_order_relaxed); }

}  // namespace

void CatchQuitSignals() {
    if (g_installed.exchange(true)) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = &NoteQuit;
    sigemptyset(&action.sa_mask);
    // A wait in progress goes on; the pump never waits longer than a short slice.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool TakeQuitSignal() { return g_quitRequested.exchange(false, std::memory_order_relaxed); }

}  // namespace platform
