/*
 * Ties the resource module to the archive manager and the background file reader, and lends out
 * the archive manager's parse mutex as a lock that can give up after a time. Lock and Unlock act
 * on that one mutex, so each successful Lock needs a matching Unlock. Stop releases the text
 * tables before the base module's own stop.
 */
#include "framework/resources/TGResourceModule.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "framework/data/TGStringTableRegistry.h"
#include "framework/files/TGAsyncFileManager.h"
#include "framework/resources/TGArchiveManager.h"

TGResourceModule& TGResourceModule::Instance() {
    // A function-local static, built on the first call.
    static TGResourceModule instance;
    return instance;
}

bool TGResourceModule::Lock(std::int32_t timeoutMs) {
    std::mutex& mutex = TGArchiveManager::Instance().GetParseMutex();
    // Any negative timeout waits without limit, not only -1.
    if (timeoutMs < 0) {
        mutex.lock();
        return true;
    }
    // A plain mutex tried until the time is up: parses are short, and every tool that checks
    // threads understands a plain mutex.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // With timeoutMs 0 the lock is tried once: the failed try finds the deadline already passed,
    // so the result is false.
    while (!mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void TGResourceModule::Unlock() { TGArchiveManager::Instance().GetParseMutex().unlock(); }

void TGResourceModule::Create(std::int32_t argument) {
    if (argument == 0) {
        TGArchiveManager::Instance().MountArchives();
    }
}

void TGResourceModule::OnIdle() {
    TGAsyncFileManager::Instance().Step();
    TGArchiveManager::Instance().StepAsync();
}

void TGResourceModule::Stop() {
    TGStringTableRegistry::ReleaseAll();
    TGModule::Stop();
}

void TGResourceModule::Shutdown() { TGArchiveManager::Instance().Shutdown(); }
