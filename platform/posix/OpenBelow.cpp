/*
 * Opens files and folders beneath a folder descriptor without following any link, and reports the
 * outcome through SetLastError codes. Each relative path is split into plain elements by
 * SplitElements. OpenFolders then reaches the parent either with one openat2 call that is confined
 * beneath the root and refuses links, or by walking one element at a time with O_NOFOLLOW. The
 * walk is needed when folders must be created, when openat2 is unavailable, or when the testing
 * switch forces it. OpenFile accepts only regular files and, for writing, only those with a single
 * link, and truncates only after these checks. Renames and deletes reuse the same parent lookup.
 */
#include "platform/OpenBelow.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace platform {

namespace {

// When set by ForceElementWalkForTesting, OpenFolders skips openat2 and always walks.
std::atomic<bool> g_walkOnly{false};

// Owns one descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    // Hands the descriptor to the caller, so the destructor no longer closes it.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

// Sets the last error and returns -1, so a failure path can end with a single return.
int Fail(std::uint32_t code) {
    SetLastError(code);
    return -1;
}

// The last error for an errno met while resolving or opening below a folder.
std::uint32_t ErrorOf(int error) {
    switch (error) {
        case ELOOP:
        case EXDEV:  // openat2: the path would leave the folder
            return ERROR_INVALID_NAME;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case ENXIO:  // a fifo without a reader, opened for writing
            return ERROR_BAD_FILE_TYPE;
        default:
            return ErrorFromErrno(error);
    }
}

// Splits `relative` into its elements; false for a name OpenBelow refuses.
bool SplitElements(std::string_view relative, std::vector<std::string>& elements) {
    elements.clear();
    if (relative.empty() || relative.front() == '/') {
        return false;
    }
    std::size_t start = 0;
    // After the last element, start becomes size + 1, which ends the loop.
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) {
            end = relative.size();
        }
        const std::string_view element = relative.substr(start, end - start);
        if (element.empty() || element == "." || element == ".." || element.find('\0') != std::string_view::npos) {
            return false;
        }
        elements.emplace_back(element);
        start = end + 1;
    }
    return true;
}

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// One folder element below `parent`, created first when asked and missing.
int OpenFolderElement(int parent, const std::string& element, bool make) {
    int fd = ::openat(parent, element.c_str(), kFolderOpenFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && make) {
        // EEXIST is accepted because another process may have made the folder in between. The
        // reopen below still uses O_NOFOLLOW, so a link put there instead is refused.
        if (::mkdirat(parent, element.c_str(), 0755) != 0 && errno != EEXIST) {
            return -1;
        }
        fd = ::openat(parent, element.c_str(), kFolderOpenFlags | O_NOFOLLOW);
    }
    struct stat st {};
    if (fd < 0 && errno == ENOTDIR && ::fstatat(parent, element.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
        // A link where a folder is needed reads as a link, as openat2 reports it.
        errno = ELOOP;
    }
    return fd;
}

// The folder `elements[0..count)` below `root`, one element at a time, never through a link.
int WalkFolders(int root, const std::vector<std::string>& elements, std::size_t count, bool make) {
    // Starts from a fresh descriptor of the root, so the result is always independent of root, and
    // count 0 returns a copy of it.
    Descriptor current(::openat(root, ".", kFolderOpenFlags));
    // A failed element leaves -1 and stops the walk, with errno from that element's open.
    for (std::size_t i = 0; i < count && current.Get() >= 0; ++i) {
        current.Reset(OpenFolderElement(current.Get(), elements[i], make));
    }
    return current.Release();
}

// The same in one call where the kernel resolves beneath a folder without links; -1 with errno
// ENOSYS when it cannot (an older kernel, or a filter that refuses the call).
int ResolveFolders(int root, const std::vector<std::string>& elements, std::size_t count) {
    // The elements joined with trailing slashes, for example "a/b/". No elements gives ".".
    std::string path(count == 0 ? "." : "");
    for (std::size_t i = 0; i < count; ++i) {
        path.append(elements[i]).push_back('/');
    }
    open_how how{};
    how.flags = kFolderOpenFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
    // EPERM is treated as unavailable so that the element walk takes over.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
        errno = ENOSYS;
    }
    return static_cast<int>(fd);
}

int OpenFolders(int root, const std::vector<std::string>& elements, std::size_t count, bool make) {
    // openat2 cannot create folders, so a request to make them always walks.
    if (!make && !g_walkOnly.load(std::memory_order_relaxed)) {
        const int fd = ResolveFolders(root, elements, count);
        if (fd >= 0 || errno != ENOSYS) {
            return fd;
        }
    }
    return WalkFolders(root, elements, count, make);
}

int OpenFile(int parent, const std::string& name, std::uint32_t flags) {
    const bool write = (flags & BELOW_WRITE) != 0;
    // Without BELOW_WRITE, read access is implied.
    const bool read = (flags & BELOW_READ) != 0 || !write;
    // O_NONBLOCK keeps the open of a fifo from hanging. It is cleared again before the descriptor
    // is returned.
    int openFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY);
    if ((flags & BELOW_CREATE) != 0) {
        openFlags |= O_CREAT | ((flags & BELOW_EXCLUSIVE) != 0 ? O_EXCL : 0);
    }
    if ((flags & BELOW_APPEND) != 0) {
        openFlags |= O_APPEND;
    }
    if ((flags & BELOW_WRITE_THROUGH) != 0) {
        openFlags |= O_DSYNC;
    }
    // The mode 0666 still passes through the umask.
    Descriptor fd(::openat(parent, name.c_str(), openFlags, 0666));
    if (fd.Get() < 0) {
        return Fail(ErrorOf(errno));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        return Fail(ErrorFromErrno(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return Fail(S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_BAD_FILE_TYPE);
    }
    // A file with more than one link is refused for writing, because the same file can be reached
    // from outside the folder.
    if (write && st.st_nlink > 1) {
        return Fail(ERROR_TOO_MANY_LINKS);
    }
    // Emptied only now that it is known to be this folder's own file.
    if ((flags & BELOW_TRUNCATE) != 0 && write && ::ftruncate(fd.Get(), 0) != 0) {
        return Fail(ErrorFromErrno(errno, true));
    }
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    SetLastError(ERROR_SUCCESS);
    return fd.Release();
}

// The parent folder of the last element of `relative` and that element's name.
int OpenParent(int root, std::string_view relative, std::uint32_t flags, std::string& name) {
    std::vector<std::string> elements;
    if (!SplitElements(relative, elements)) {
        return Fail(ERROR_INVALID_NAME);
    }
    // For example, "a/b/c.txt" opens "a/b" and names "c.txt". A single element gives count 0,
    // which is a copy of root.
    name = elements.back();
    const int parent = OpenFolders(root, elements, elements.size() - 1, (flags & BELOW_MAKE_FOLDERS) != 0);
    if (parent < 0) {
        const int error = errno;
        return Fail(error == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(error));
    }
    return parent;
}

int OpenRoot(const char* folder) {
    if (folder == nullptr || *folder == '\0') {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    const int fd = ::open(folder, kFolderOpenFlags);
    if (fd < 0) {
        // The root path itself is opened normally, so links in it are followed.
        return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    }
    return fd;
}

}  // namespace

void ForceElementWalkForTesting(bool on) { g_walkOnly.store(on, std::memory_order_relaxed); }

int OpenFolderBelowAt(int folderDescriptor, std::string_view relative, std::uint32_t flags) {
    std::vector<std::string> elements;
    // An empty relative path is allowed here and opens a copy of the folder itself.
    if (!relative.empty() && !SplitElements(relative, elements)) {
        return Fail(ERROR_INVALID_NAME);
    }
    const int fd = OpenFolders(folderDescriptor, elements, elements.size(), (flags & BELOW_MAKE_FOLDERS) != 0);
    if (fd < 0) {
        const int error = errno;
        return Fail(error == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(error));
    }
    SetLastError(ERROR_SUCCESS);
    return fd;
}

int OpenBelowAt(int folderDescriptor, std::string_view relative, std::uint32_t flags) {
    std::string name;
    const Descriptor parent(OpenParent(folderDescriptor, relative, flags, name));
    if (parent.Get() < 0) {
        return -1;
    }
    return OpenFile(parent.Get(), name, flags);
}

HANDLE OpenBelow(const char* folder, const char* relative, std::uint32_t flags) {
    const Descriptor root(OpenRoot(folder));
    if (root.Get() < 0) {
        return INVALID_HANDLE_VALUE;
    }
    // A null relative becomes an empty one, which SplitElements refuses with ERROR_INVALID_NAME.
    return HandleOfDescriptor(OpenBelowAt(root.Get(), relative != nullptr ? relative : "", flags));
}

bool RenameBelow(const char* folder, const char* from, const char* to) {
    const Descriptor root(OpenRoot(folder));
    if (root.Get() < 0) {
        return false;
    }
    std::string fromName;
    std::string toName;
    // Both parents are looked up with no flags, so neither side creates folders.
    const Descriptor fromParent(OpenParent(root.Get(), from != nullptr ? from : "", 0, fromName));
    if (fromParent.Get() < 0) {
        return false;
    }
    const Descriptor toParent(OpenParent(root.Get(), to != nullptr ? to : "", 0, toName));
    if (toParent.Get() < 0) {
        return false;
    }
    if (::renameat(fromParent.Get(), fromName.c_str(), toParent.Get(), toName.c_str()) != 0) {
        Fail(ErrorFromErrno(errno, true));
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool DeleteBelow(const char* folder, const char* relative) {
    const Descriptor root(OpenRoot(folder));
    if (root.Get() < 0) {
        return false;
    }
    std::string name;
    const Descriptor parent(OpenParent(root.Get(), relative != nullptr ? relative : "", 0, name));
    if (parent.Get() < 0) {
        return false;
    }
    struct stat st {};
    // Looks at the entry without following it, so a link or folder is refused below rather than
    // its target being removed.
    if (::fstatat(parent.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        Fail(ErrorOf(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(ERROR_ACCESS_DENIED);
        return false;
    }
    if (::unlinkat(parent.Get(), name.c_str(), 0) != 0) {
        Fail(ErrorFromErrno(errno, true));
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

}  // namespace platform
