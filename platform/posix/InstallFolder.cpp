/*
 * Writes files into an installation tree so that a target is replaced only as a whole, and never
 * through a link. InstallFolder opens the root once and caches a descriptor for each subfolder it
 * enters, keyed by its relative path. Stage creates a temporary file with kTemporaryPrefix beside
 * the target. The caller then uses StagedFile's Write, Finish (fsync and close) and Commit (rename
 * over the target), and SyncFolders afterwards flushes the folder entries. Folder descriptors are
 * shared between the cache and staged files, so either may outlive the other. RemoveLeftovers
 * deletes temporary files left behind by earlier runs.
 */
#include "platform/InstallFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>

#include "platform/OpenBelow.h"
#include "platform/PlainName.h"

namespace platform {

// Owns one folder descriptor, closed when the last shared_ptr to it goes away. It is not copyable,
// so a descriptor is never closed twice.
struct OpenFolder {
    explicit OpenFolder(int descriptor) : fd(descriptor) {}
    ~OpenFolder() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int fd;
};

namespace {

// Any type other than a regular file, folder or link (device, fifo, socket) maps to kOther.
EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::kFile;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::kFolder;
    }
    if (S_ISLNK(mode)) {
        return EntryKind::kLink;
    }
    return EntryKind::kOther;
}

std::string ErrnoText(const char* what, const std::string& name, int error) {
    return std::string(what) + " \"" + name + "\": " + std::strerror(error);
}

// Gives 8 hex digits from random_device followed by the low 16 bits of a process-wide counter as 4
// hex digits, 12 characters in all. The counter still varies the name within one process when the
// random part repeats.
std::string RandomSuffix() {
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    char text[32];
    std::snprintf(text, sizeof text, "%08x%04x", device(), counter.fetch_add(1) & 0xFFFFu);
    return text;
}

}  // namespace

// entries is cleared first and may hold a partial listing when false is returned.
bool ListFolder(const std::string& path, std::vector<FolderEntry>* entries) {
    entries->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // On success fdopendir takes over fd, and closedir closes it. Only the failure path closes fd
    // directly.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on error, and only errno tells them apart, so
        // it is reset before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        const std::string name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        // The mode keeps the permission bits together with the setuid, setgid and sticky bits
        // (07777).
        entries->push_back(FolderEntry{name, KindOf(st.st_mode), static_cast<std::uint32_t>(st.st_mode & 07777),
                                       static_cast<std::uint64_t>(st.st_size)});
    }
    ::closedir(dir);
    return ok;
}

bool GetEntryKind(const std::string& path, EntryKind* kind) {
    struct stat st {};
    // A relative path resolves from the working directory. Because links are not followed, a link
    // reports kLink.
    if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    *kind = KindOf(st.st_mode);
    return true;
}

InputFile::~InputFile() { Close(); }

bool InputFile::OpenBelow(const std::string& folder, const std::string& relative) {
    Close();
    const int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        return false;
    }
    // OpenBelowAt returns its own descriptor, so the root can be closed at once.
    fd_ = OpenBelowAt(root, relative, BELOW_READ);
    ::close(root);
    return fd_ >= 0;
}

bool InputFile::Open(const std::string& path) {
    Close();
    // O_NOFOLLOW refuses a link only as the last element. Links in the folders before it are still
    // followed.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return fd_ >= 0;
}

// Returns the byte count, 0 at end of file, or -1 when closed or on error. A read interrupted by a
// signal is retried.
long long InputFile::Read(void* buffer, std::size_t size) {
    if (fd_ < 0) {
        return -1;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

void InputFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

StagedFile::~StagedFile() { Discard(); }

StagedFile::StagedFile(StagedFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      temporaryName_(std::move(other.temporaryName_)),
      targetName_(std::move(other.targetName_)),
      fd_(std::exchange(other.fd_, -1)) {
    // Clears other's folder so its Discard cannot unlink the temporary file that this object now
    // owns.
    other.folder_.reset();
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        Discard();
        folder_ = std::move(other.folder_);
        other.folder_.reset();
        temporaryName_ = std::move(other.temporaryName_);
        targetName_ = std::move(other.targetName_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// Loops over partial writes. A zero-byte write counts as failure so the loop cannot spin, and
// after Finish every non-empty write fails.
bool StagedFile::Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        if (fd_ < 0) {
            return false;
        }
        const ssize_t put = ::write(fd_, bytes, size);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (put == 0) {
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool StagedFile::Finish() {
    if (fd_ < 0) {
        return false;
    }
    // Both steps always run, and fd_ becomes -1 even on failure. Commit requires that state, so
    // Finish must come before Commit.
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return synced && closed;
}

bool StagedFile::Commit() {
    if (folder_ == nullptr || fd_ >= 0) {
        return false;
    }
    // renameat replaces an existing target in one step. On failure folder_ is kept, so Discard or
    // the destructor still removes the temporary file.
    if (::renameat(folder_->fd, temporaryName_.c_str(), folder_->fd, targetName_.c_str()) != 0) {
        return false;
    }
    // Dropping the folder marks the file as committed, so a later Discard does not unlink
    // anything.
    folder_.reset();
    return true;
}

void StagedFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (folder_ != nullptr) {
        ::unlinkat(folder_->fd, temporaryName_.c_str(), 0);
        folder_.reset();
    }
}

bool InstallFolder::Open(const std::string& root) {
    folders_.clear();
    root_.reset();
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    root_ = std::make_shared<OpenFolder>(fd);
    return true;
}

bool InstallFolder::SyncFolders() {
    // Every cached folder is fsynced even after an earlier failure, because the fsync is evaluated
    // before ok. No root means false.
    bool ok = root_ != nullptr && ::fsync(root_->fd) == 0;
    for (const auto& [path, folder] : folders_) {
        ok = ::fsync(folder->fd) == 0 && ok;
    }
    return ok;
}

void InstallFolder::RemoveLeftovers() {
    std::vector<OpenFolder*> folders;
    if (root_ != nullptr) {
        folders.push_back(root_.get());
    }
    for (const auto& [path, folder] : folders_) {
        folders.push_back(folder.get());
    }
    const std::string_view prefix(kTemporaryPrefix);
    for (OpenFolder* folder : folders) {
        // The listing needs a descriptor of its own: closedir closes the one it was given.
        const int listing = ::openat(folder->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (dir == nullptr) {
            if (listing >= 0) {
                ::close(listing);
            }
            continue;
        }
        std::vector<std::string> leftovers;
        while (const dirent* entry = ::readdir(dir)) {
            struct stat st {};
            // Only regular files with the temporary prefix count, so a link or folder with such a
            // name is left alone.
            if (std::string_view(entry->d_name).starts_with(prefix) &&
                ::fstatat(folder->fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
                leftovers.emplace_back(entry->d_name);
            }
        }
        ::closedir(dir);
        // Names are collected first and removed after the listing is closed, so the folder is not
        // changed while it is being read.
        for (const std::string& name : leftovers) {
            ::unlinkat(folder->fd, name.c_str(), 0);
        }
    }
}

// Requires root_. An empty span returns the root. The key grows one element at a time, for example
// "bin/" and then "bin/tools/", so each prefix already entered is reused from folders_.
std::shared_ptr<OpenFolder> InstallFolder::OpenPath(std::span<const std::string> folders, std::string* error) {
    std::shared_ptr<OpenFolder> current = root_;
    std::string key;
    for (const std::string& element : folders) {
        key += element;
        key += '/';
        if (const auto found = folders_.find(key); found != folders_.end()) {
            current = found->second;
            continue;
        }
        // Made when missing; a link or a file where a folder is needed refuses the path.
        const int fd = OpenFolderBelowAt(current->fd, element, BELOW_MAKE_FOLDERS);
        if (fd < 0) {
            // ELOOP and ENOTDIR: a link or a file stands where a folder is needed; else it could
            // not be made.
            *error = ErrnoText("cannot enter or create the folder", key, errno);
            return nullptr;
        }
        current = std::make_shared<OpenFolder>(fd);
        folders_.emplace(key, current);
    }
    return current;
}

bool InstallFolder::Stage(std::span<const std::string> elements, std::uint32_t sourceMode, StagedFile* staged,
                          std::string* error) {
    staged->Discard();
    if (root_ == nullptr || elements.empty()) {
        *error = "no target";
        return false;
    }
    for (const std::string& element : elements) {
        if (!IsPlainName(element)) {
            *error = "refused name element \"" + element + "\"";
            return false;
        }
    }
    // All elements except the last are folders, and they are made when missing. The last element
    // names the file.
    std::shared_ptr<OpenFolder> folder = OpenPath(elements.first(elements.size() - 1), error);
    if (folder == nullptr) {
        return false;
    }
    const std::string& name = elements.back();
    // An existing regular target keeps its own permissions. A missing target or a link takes the
    // source's, and a link is replaced by the rename, not followed.
    mode_t mode = sourceMode & 0777;
    struct stat st {};
    if (::fstatat(folder->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISREG(st.st_mode)) {
            mode = st.st_mode & 0777;
        } else if (!S_ISLNK(st.st_mode)) {
            *error = "the target \"" + name + "\" is not a file";
            return false;
        }
    } else if (errno != ENOENT) {
        *error = ErrnoText("cannot examine", name, errno);
        return false;
    }
    // Adds the source's execute bits and owner write. For example, an existing target 0644 with
    // source 0755 gives 0755, and a new target from source 0640 gives 0640.
    mode = (mode | (sourceMode & 0111) | S_IWUSR) & 0777;

    // A name that already exists (ERROR_FILE_EXISTS) gets a fresh suffix. After 16 clashes in a
    // row, Stage gives up.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temporary = std::string(kTemporaryPrefix) + RandomSuffix();
        const int fd = OpenBelowAt(folder->fd, temporary, BELOW_WRITE | BELOW_CREATE | BELOW_EXCLUSIVE);
        if (fd < 0) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            *error = ErrnoText("cannot create a temporary file beside", name, errno);
            return false;
        }
        staged->folder_ = std::move(folder);
        staged->temporaryName_ = std::move(temporary);
        staged->targetName_ = name;
        staged->fd_ = fd;
        // The creation mode passes through the umask; the final permissions are set explicitly.
        if (::fchmod(fd, mode) != 0) {
            *error = ErrnoText("cannot set the permissions of the new", name, errno);
            // The staged fields are already set here, so Discard both closes and unlinks the new
            // temporary file.
            staged->Discard();
            return false;
        }
        return true;
    }
    *error = "no free temporary name beside \"" + name + "\"";
    return false;
}

}  // namespace platform
