#pragma once
// Win32-shaped folder calls over POSIX: wildcard searches, deleting files and folders, attributes,
// and the lookup of a path ignoring the case of its elements.

#include <cstdint>
#include <string>

#include "platform/File.h"

namespace platform {

// One entry found by a search.
struct WIN32_FIND_DATAA {
    // FILE_ATTRIBUTE_DIRECTORY only for a real folder; a symbolic link is FILE_ATTRIBUTE_REPARSE_POINT
    // whatever it points to (links are never followed); FILE_ATTRIBUTE_READONLY when the owner may
    // not write; FILE_ATTRIBUTE_NORMAL when none of these applies.
    uint32_t dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    uint32_t nFileSizeHigh;
    uint32_t nFileSizeLow;
    char cFileName[260];
};

// Starts a search for `pattern`: a folder path followed by a name in which '*' stands for any run
// of characters and '?' for one character, compared ignoring case ("*.*" matches every name). The
// entries "." and ".." of a folder are found like any other. Entries come in name order. Returns a
// search handle and the first entry; INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing
// matches, ERROR_PATH_NOT_FOUND when the folder does not exist.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found);
// The next entry; false with ERROR_NO_MORE_FILES after the last one.
bool FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found);
// Ends a search; false (ERROR_INVALID_HANDLE) for anything that is not an open search handle.
bool FindClose(HANDLE search);

// Deletes a file or a symbolic link (never what the link points to).
bool DeleteFileA(const char* name);
// Deletes an empty folder.
bool RemoveDirectoryA(const char* name);
// Creates a folder; ERROR_ALREADY_EXISTS when the name exists.
bool CreateDirectoryA(const char* name, void* security);
// The attributes as a search reports them, or INVALID_FILE_ATTRIBUTES with the last error.
uint32_t GetFileAttributesA(const char* name);
// Gives the owner write permission on a file or folder (symbolic links are left alone).
bool MakeWritable(const char* name);

// `path` with backslashes turned into '/' and, when it does not exist as written, each element
// replaced by an existing entry whose name matches ignoring case. When several spellings of a
// folder exist, each is tried (as written first, then byte order) until the whole path is found.
// When no spelling reaches the end, each element takes its first match (as written, else the first
// in byte order), and elements from the first one that cannot be matched on are kept as written.
// At most 256 folders are listed per lookup.
std::string FindPathIgnoringCase(const char* path);

}  // namespace platform
