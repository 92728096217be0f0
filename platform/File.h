#pragma once
// Win32-shaped file calls over POSIX: handles, reads and writes, the file pointer, sizes, times and
// a per-thread last-error code with the Win32 numbers the framework records and names.

#include <cstdint>
#include <cstdio>

namespace platform {

// A file handle: 0 is "no handle", INVALID_HANDLE_VALUE is what a failed CreateFileA returns.
using HANDLE = std::intptr_t;
inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;

// Access rights.
inline constexpr uint32_t GENERIC_READ = 0x80000000u;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000u;

// Share modes. Other processes are not restricted on this system; the value is accepted as given.
inline constexpr uint32_t FILE_SHARE_READ = 0x00000001u;
inline constexpr uint32_t FILE_SHARE_WRITE = 0x00000002u;

// Creation dispositions.
inline constexpr uint32_t CREATE_NEW = 1;
inline constexpr uint32_t CREATE_ALWAYS = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t OPEN_ALWAYS = 4;
inline constexpr uint32_t TRUNCATE_EXISTING = 5;

// Attributes and flags.
inline constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x00000001u;
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x00000010u;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x00000080u;
inline constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400u;  // a symbolic link
inline constexpr uint32_t FILE_FLAG_WRITE_THROUGH = 0x80000000u;
// A symbolic link at the name itself is never followed: opening or creating through one fails
// with ERROR_INVALID_NAME and leaves what it points to untouched.
inline constexpr uint32_t FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000u;
inline constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// File pointer origins.
inline constexpr uint32_t FILE_BEGIN = 0;
inline constexpr uint32_t FILE_CURRENT = 1;
inline constexpr uint32_t FILE_END = 2;

inline constexpr uint32_t INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr uint32_t INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

// Last-error codes.
inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_INVALID_FUNCTION = 1;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr uint32_t ERROR_INVALID_DRIVE = 15;
inline constexpr uint32_t ERROR_NO_MORE_FILES = 18;
inline constexpr uint32_t ERROR_BAD_COMMAND = 22;
inline constexpr uint32_t ERROR_CRC = 23;
inline constexpr uint32_t ERROR_BAD_LENGTH = 24;
inline constexpr uint32_t ERROR_SEEK = 25;
inline constexpr uint32_t ERROR_WRITE_FAULT = 29;
inline constexpr uint32_t ERROR_READ_FAULT = 30;
inline constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr uint32_t ERROR_LOCK_VIOLATION = 33;
inline constexpr uint32_t ERROR_HANDLE_EOF = 38;
inline constexpr uint32_t ERROR_HANDLE_DISK_FULL = 39;
inline constexpr uint32_t ERROR_FILE_EXISTS = 80;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_DISK_FULL = 112;
inline constexpr uint32_t ERROR_INVALID_NAME = 123;
inline constexpr uint32_t ERROR_NEGATIVE_SEEK = 131;
inline constexpr uint32_t ERROR_DIR_NOT_EMPTY = 145;
inline constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
// Not a regular file: a fifo, device or socket stands at the name.
inline constexpr uint32_t ERROR_BAD_FILE_TYPE = 222;
// The file has other hard links, so writing it would change it elsewhere too.
inline constexpr uint32_t ERROR_TOO_MANY_LINKS = 1142;

// The calling thread's last error.
uint32_t GetLastError();
void SetLastError(uint32_t code);
// The last-error code for a POSIX errno value; `writing` picks the write-fault code for EIO.
uint32_t ErrorFromErrno(int errnoValue, bool writing = false);

// 100-nanosecond intervals since 1601-01-01 UTC, split in two 32-bit halves.
struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

// A broken-down UTC time.
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;  // 0 = Sunday
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// Opens or creates a file. Backslashes in the name count as folder separators, and a name that is
// not found as written is looked up again ignoring the case of each element (FindPathIgnoringCase).
// Only a regular file opens: a fifo, device or socket fails with ERROR_BAD_FILE_TYPE without the
// open waiting on it, a folder with ERROR_ACCESS_DENIED. Files the programs write inside their
// installation are opened through OpenBelow (platform/OpenBelow.h) instead; this call is for paths
// given as they stand (a tool's command line).
// CREATE_NEW fails with ERROR_FILE_EXISTS when anything, a link included, has the name.
// CREATE_ALWAYS and OPEN_ALWAYS on a file that existed succeed with last error ERROR_ALREADY_EXISTS;
// other successes leave last error 0. FILE_FLAG_WRITE_THROUGH makes every write reach the disk
// before WriteFile returns. Failure: INVALID_HANDLE_VALUE and the last error.
HANDLE CreateFileA(const char* name, uint32_t access, uint32_t shareMode, void* security, uint32_t disposition,
                   uint32_t flagsAndAttributes, HANDLE templateFile);
// The handle of a descriptor platform code opened itself; it is closed through CloseHandle.
inline HANDLE HandleOfDescriptor(int descriptor) { return descriptor < 0 ? INVALID_HANDLE_VALUE : descriptor + 1; }
// A C stream reading the file at `path` ("rb") when it is a regular file; null for a fifo, device,
// socket or folder (refused without waiting on it) and when it cannot be opened.
std::FILE* OpenRegularFileForReading(const char* path);
// Closes a handle; false (ERROR_INVALID_HANDLE) for 0, INVALID_HANDLE_VALUE or a closed handle.
bool CloseHandle(HANDLE handle);
// Reads up to `count` bytes; at the end of the file true with fewer (or 0) in *read. Success leaves
// last error 0.
bool ReadFile(HANDLE handle, void* buffer, uint32_t count, uint32_t* read, void* overlapped);
// Writes `count` bytes; *written tells how many went out. Success leaves last error 0.
bool WriteFile(HANDLE handle, const void* buffer, uint32_t count, uint32_t* written, void* overlapped);
// Moves the file pointer by a signed 32-bit distance, or by a 64-bit one when `distanceHigh` is given
// (which then receives the high half of the result). Returns the low 32 bits of the new position
// and sets last error 0; failure returns INVALID_SET_FILE_POINTER with the error (ERROR_NEGATIVE_SEEK
// before the start; the pointer is unchanged).
uint32_t SetFilePointer(HANDLE handle, int32_t distance, int32_t* distanceHigh, uint32_t origin);
// The low 32 bits of the size (the high ones into *sizeHigh when given), last error 0; failure
// INVALID_FILE_SIZE with the error.
uint32_t GetFileSize(HANDLE handle, uint32_t* sizeHigh);
// Writes what the system holds for the file to the disk.
bool FlushFileBuffers(HANDLE handle);
// Creation, last-access and last-write times of an open file (any pointer may be null). The
// creation time is the time of the last status change, the nearest this system keeps.
bool GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// Converts a file time to UTC; false for times past the year 30827.
bool FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);

}  // namespace platform
