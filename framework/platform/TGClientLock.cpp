#include "framework/platform/TGClientLock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "framework/platform/TGPlatform.h"

std::string TGClientLock::LockPath(const char* installationFolder) {
    std::string path = installationFolder != nullptr ? installationFolder : TGPlatform::Instance().GetBaseDirectory();
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + TGUpdateHandOver::kLockFile;
}

bool TGClientLock::Acquire(const char* installationFolder) {
    return lock_.TryLock(LockPath(installationFolder).c_str());
}

bool TGClientLock::WaitAndAcquire(const char* installationFolder, std::uint32_t timeoutMs, std::uint32_t pollMs) {
    const std::string path = LockPath(installationFolder);
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (lock_.TryLock(path.c_str())) {
            return true;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= limit) {
            return false;
        }
        const auto pause =
            std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(pollMs), limit - waited);
        std::this_thread::sleep_for(pause);
    }
}
