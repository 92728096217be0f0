#pragma once
// The client's lock of the update hand-over (TGUpdateHandOver): the running client holds an
// advisory lock on its lock file in the installation folder for its whole life, and the updater
// waits for that lock to come free before it touches the installation. The lock goes with the
// client's process however it ends, so a crashed client never blocks an update.

#include <cstdint>
#include <string>

#include "framework/platform/TGUpdateHandOver.h"
#include "platform/FileLock.h"

class TGClientLock {
public:
    // Path of the lock file (TGUpdateHandOver::kLockFile) in `installationFolder` (the base
    // directory when null); a '/' is put between folder and name when the folder does not end in one.
    static std::string LockPath(const char* installationFolder);

    // Takes the lock without waiting (the client, once at start-up). True when this object holds it,
    // false when another process (or another TGClientLock) does, `problem` then left empty, or when
    // the lock file cannot be opened or made, `problem` then saying why (a link or a folder at its
    // name, an installation folder that cannot be written), since no other client is to blame.
    bool Acquire(const char* installationFolder = nullptr, std::string* problem = nullptr);
    // Tries to take the lock every `pollMs` milliseconds, sleeping in between, for at most
    // `timeoutMs` (the updater). True once held; false when still held by another after the time,
    // and false at once, with `problem` set as Acquire sets it, when the lock file cannot be used.
    bool WaitAndAcquire(const char* installationFolder, std::uint32_t timeoutMs, std::uint32_t pollMs = 100,
                        std::string* problem = nullptr);
    // Gives the lock up (also done when the object ends). The file stays, empty: removing it would
    // let two holders lock different files of the same name.
    void Release() { lock_.Unlock(); }
    bool IsHeld() const { return lock_.IsHeld(); }

private:
    platform::FileLock lock_;
};
