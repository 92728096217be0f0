#pragma once
// An advisory, exclusive lock on a whole file, shared by cooperating processes: the running client
// holds one on its lock file, and the updater waits for it to go.

#include <string>

namespace platform {

// Holds the lock through its own open description of the file (flock), so a second FileLock on the
// same file conflicts even inside one process. The lock ends with the object or with the process
// (however it ends), and programs the process starts do not inherit it.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens `path` (creating it empty when missing; its folder is taken as given, the entry itself is
    // opened through OpenBelowAt, so a link there is not followed) and takes the lock without
    // waiting. True when this object holds it afterwards, also when it did already. False when
    // another holder has it (`problem` left empty) or the lock file cannot be opened or made; then
    // `problem` (when given) says why in a sentence naming the path: the entry is a link, a folder
    // or some other kind of entry, or the folder cannot be written, or the open's own error.
    bool TryLock(const char* path, std::string* problem = nullptr);
    // Gives the lock up; the file stays. Nothing happens when nothing is held.
    void Unlock();
    bool IsHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform
