#pragma once
// The one way the programs open a file they create or replace inside a folder tree they own (the
// installation): every element of the path is resolved below the folder without following a
// symbolic link (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it, else
// one element at a time with O_NOFOLLOW), so a link planted on the way cannot send a write outside.
// Only regular files are opened, without waiting on a fifo, and a file that has other hard links is
// never written, since writing it would change the file outside as well.

#include <cstdint>
#include <string_view>

#include "platform/File.h"

namespace platform {

// What OpenBelow opens, and how.
enum BelowFlags : std::uint32_t {
    BELOW_READ = 0x1,
    BELOW_WRITE = 0x2,
    // Creates the file when it is missing (mode 0666 less the umask).
    BELOW_CREATE = 0x4,
    // With BELOW_CREATE: the file must not exist yet, not even as a link.
    BELOW_EXCLUSIVE = 0x8,
    // Empties the file once it is known to be a regular file with one link.
    BELOW_TRUNCATE = 0x10,
    // Every write goes to the end of the file.
    BELOW_APPEND = 0x20,
    // Every write reaches the disk before it returns.
    BELOW_WRITE_THROUGH = 0x40,
    // Missing folders on the way are created (mode 0755), each inside the one before.
    BELOW_MAKE_FOLDERS = 0x80,
};

// Opens `relative` below the folder `folder`. `folder` is taken as given (links in its own path are
// followed: whoever names it trusts it); `relative` is a '/'-separated path whose elements are
// neither empty, ".", ".." nor hold a zero byte, and must not start with '/'. Every folder on the
// way must be a real folder and the last element a regular file: a link anywhere, a fifo, a device
// or a socket refuses the open without waiting on it. With BELOW_WRITE an existing file that has
// more than one hard link is refused. Returns a handle for ReadFile, WriteFile, SetFilePointer and
// CloseHandle, last error 0; failure gives INVALID_HANDLE_VALUE with the last error:
// ERROR_INVALID_NAME (a refused name, or a link on the way or at the end), ERROR_PATH_NOT_FOUND (a
// folder on the way is missing or not a folder), ERROR_FILE_NOT_FOUND, ERROR_FILE_EXISTS
// (BELOW_EXCLUSIVE), ERROR_BAD_FILE_TYPE (not a regular file), ERROR_ACCESS_DENIED (a folder, or
// no permission), ERROR_TOO_MANY_LINKS (other hard links, when writing).
HANDLE OpenBelow(const char* folder, const char* relative, std::uint32_t flags);

// Renames the entry `from` to `to`, both resolved below `folder` as OpenBelow resolves them (the
// last elements are renamed themselves, never followed). Replaces an existing `to` that is not a
// folder. False with the last error as OpenBelow's.
bool RenameBelow(const char* folder, const char* from, const char* to);

// Deletes `relative` below `folder` when it is a regular file; a link, folder or anything else
// there is left alone and gives ERROR_ACCESS_DENIED. False with the last error as OpenBelow's.
bool DeleteBelow(const char* folder, const char* relative);

// The descriptor forms for platform code that holds an open folder: `folderDescriptor` stands for
// `folder`, and the result is a descriptor (or -1 with the last error set as above).
int OpenBelowAt(int folderDescriptor, std::string_view relative, std::uint32_t flags);
// Opens (with BELOW_MAKE_FOLDERS: creates missing elements of) the folder `relative` below the
// folder `folderDescriptor`; an empty `relative` opens the folder itself again. A descriptor or -1
// with the last error.
int OpenFolderBelowAt(int folderDescriptor, std::string_view relative, std::uint32_t flags);

// For tests: true makes every resolution walk element by element, as on a kernel without openat2.
void ForceElementWalkForTesting(bool on);

}  // namespace platform
