/*
 * Takes an exclusive, non-blocking advisory lock on a file, held for as long as the FileLock keeps
 * the file's descriptor open. TryLock splits the path, opens the folder and creates or opens the
 * file through OpenBelowAt, then tries flock. When that fails, DescribeFailure turns the errors
 * into a message for a person. Unlock, the destructor and move assignment release the lock by
 * closing the descriptor, and a moved-from lock holds -1, so it releases nothing.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/OpenBelow.h"

namespace platform {

namespace {

// Why the lock file at `name` in the folder `folderFd` could not be opened, for a person.
std::string DescribeFailure(int folderFd, const std::string& folder, const std::string& name, const std::string& path,
                            int error) {
    // Examines the entry itself without following a link, so a link at the lock path is reported
    // as a link rather than by its target.
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            return "the lock file \"" + path + "\" is a symbolic link";
        }
        if (S_ISDIR(st.st_mode)) {
            return "the lock file \"" + path + "\" is a folder";
        }
        if (!S_ISREG(st.st_mode)) {
            return "the lock file \"" + path + "\" is not a regular file";
        }
        return "the lock file \"" + path + "\" cannot be opened: " + std::strerror(error);
    }
    // Here errno comes from the failed fstatat. A missing entry together with a permission or
    // read-only error from the open means the file could not be created in the folder.
    if (errno == ENOENT && (error == EACCES || error == EPERM || error == EROFS)) {
        return "the installation folder \"" + folder + "\" cannot be written: " + std::strerror(error);
    }
    return "the lock file \"" + path + "\" cannot be made: " + std::strerror(error);
}

}  // namespace

FileLock::~FileLock() { Unlock(); }

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Unlock();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FileLock::TryLock(const char* path, std::string* problem) {
    // Holding the lock already counts as success, and path is not looked at again.
    if (fd_ >= 0) {
        return true;
    }
    std::string reason;
    if (path == nullptr || *path == '\0') {
        reason = "no lock file named";
        if (problem != nullptr) {
            *problem = reason;
        }
        return false;
    }
    const std::string full(path);
    const std::size_t slash = full.find_last_of('/');
    // For example, "run/app.lock" gives folder "run" and name "app.lock", "app.lock" gives "." and
    // "/app.lock" gives "/". A trailing slash leaves an empty name, which OpenBelowAt refuses.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
    const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int fd = -1;
    if (folderFd < 0) {
        reason = "the folder \"" + folder + "\" of the lock file cannot be opened: " + std::strerror(errno);
    } else {
        // Read access is enough for the lock, and keeps a hard link to the file harmless.
        fd = OpenBelowAt(folderFd, name, BELOW_READ | BELOW_CREATE);
        if (fd < 0) {
            reason = DescribeFailure(folderFd, folder, name, full, errno);
        }
        ::close(folderFd);
    }
    if (fd < 0) {
        if (problem != nullptr) {
            *problem = reason;
        }
        return false;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (problem != nullptr) {
            problem->clear();
            // A lock held elsewhere (EWOULDBLOCK) leaves problem empty, so a caller can tell a
            // busy lock from a real error.
            if (error != EWOULDBLOCK) {
                *problem = "the lock file \"" + full + "\" cannot be locked: " + std::strerror(error);
            }
        }
        return false;
    }
    fd_ = fd;
    return true;
}

void FileLock::Unlock() {
    if (fd_ >= 0) {
        // Closing the only descriptor of the open description releases the lock.
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace platform
