/*
 * Builds the lock file's path and takes the platform file lock on it, either once or by polling
 * until a deadline. TryLock's reason string tells the failures apart: empty means another holder
 * has the lock, while text means the file cannot be used, which ends a wait at once.
 */
#include "framework/platform/TGClientLock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "framework/platform/TGPlatform.h"

std::string TGClientLock::LockPath(const char* installationFolder) {
    std::string path = installationFolder != nullptr ? installationFolder : TGPlatform::Instance().GetBaseDirectory();
    // An empty folder gets no separator, so the lock file becomes a bare name relative to the
    // working directory.
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + TGUpdateHandOver::kLockFile;
}

bool TGClientLock::Acquire(const char* installationFolder, std::string* problem) {
    std::string reason;
    const bool held = lock_.TryLock(LockPath(installationFolder).c_str(), &reason);
    if (problem != nullptr) {
        *problem = reason;
    }
    return held;
}

bool TGClientLock::WaitAndAcquire(const char* installationFolder, std::uint32_t timeoutMs, std::uint32_t pollMs,
                                  std::string* problem) {
    const std::string path = LockPath(installationFolder);
    // The steady clock is used so that changes to the wall clock neither shorten nor stretch the
    // wait.
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::string reason;
        if (lock_.TryLock(path.c_str(), &reason)) {
            return true;
        }
        if (!reason.empty()) {
            // Waiting cannot mend a lock file that is not one.
            if (problem != nullptr) {
                *problem = reason;
            }
            return false;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        // A timeoutMs of 0 gives exactly one attempt.
        if (waited >= limit) {
            return false;
        }
        // The sleep is cut to the time left. With timeoutMs 250 and pollMs 100, after 200 ms it
        // sleeps only 50, then makes one last try at the deadline.
        const auto pause =
            std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(pollMs), limit - waited);
        std::this_thread::sleep_for(pause);
    }
}
