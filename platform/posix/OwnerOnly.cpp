/*
 * Restricts a regular file to owner read and write (0600), without following a final link.
 */
#include "platform/OwnerOnly.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool MakeOwnerOnly(const char* path) {
    if (path == nullptr || *path == '\0') {
        return false;
    }
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    // The type is checked on the opened descriptor itself, so fchmod affects that same file.
    const bool changed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return changed;
}

}  // namespace platform
