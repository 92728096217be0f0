#pragma once
// TGFile: one open file handle with the last error it met, kept as a Win32 error code and a short
// English name of that code.

#include <cstdint>

#include "platform/File.h"

// A file's last-write time as UTC calendar fields plus the 64-bit file time (100 ns units since
// 1601-01-01) for ordering.
struct TGFileTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
    uint32_t lowDateTime = 0;
    uint32_t highDateTime = 0;
};

class TGFile {
public:
    // Open modes.
    enum : uint32_t { MODE_READ = 1, MODE_WRITE = 2, MODE_APPEND = 3 };
    // Open flags.
    // FLAG_NO_LINK: a symbolic link at the name is never followed; the open fails instead.
    // FLAG_NEW (with MODE_WRITE): the file is created and must not exist yet, not even as a link.
    enum : uint32_t { FLAG_WRITE_THROUGH = 0x1, FLAG_NO_LINK = 0x2, FLAG_NEW = 0x4 };
    // Seek origins.
    enum : int32_t { ORIGIN_BEGIN = 0, ORIGIN_CURRENT = 1, ORIGIN_END = 2 };

    TGFile();
    TGFile(const TGFile&) = delete;
    TGFile& operator=(const TGFile&) = delete;
    // Closes the file.
    ~TGFile();

    // Opens `name` for reading (MODE_READ, the file must exist), writing (MODE_WRITE, created or
    // emptied) or appending (MODE_APPEND, created when missing, positioned at its end); other
    // people may read it meanwhile. FLAG_WRITE_THROUGH makes each write reach the disk. A file
    // already open is closed first. Any other mode fails at once and leaves the object closed;
    // a failed open records the error.
    bool Open(const char* name, uint32_t mode, uint32_t flags);
    // Opens `relative` below the folder `folder` as Open does (modes and FLAG_WRITE_THROUGH; FLAG_NEW
    // with MODE_WRITE), through platform::OpenBelow: no link on the way or at the end is followed,
    // only a regular file opens, and a file with other hard links is not opened for writing. The
    // way every file a program writes in its installation is opened; GetName gives folder/relative.
    bool OpenBelow(const char* folder, const char* relative, uint32_t mode, uint32_t flags);
    // Closes the handle and forgets the name. True only when a handle was open and closed cleanly.
    bool Close();
    // Reads up to `count` bytes; returns the number read (0 on failure, with the error recorded).
    // A short read records the error too: at the end of the file that is code 0, "Unknown error".
    int32_t Read(void* buffer, int32_t count);
    // Writes `count` bytes; returns the number written (0 on failure). Short writes record the error.
    int32_t Write(const void* buffer, int32_t count);
    // Reads one line: bytes up to a line feed (consumed, not stored) or until capacity - 1 bytes
    // are stored, then a terminator. A last line without a line feed is returned as it stands;
    // null only when the file ends (or fails) before any byte of the line. Carriage returns are
    // kept. Capacity 1 gives the empty string; capacity below 1 or a null buffer gives null.
    char* ReadLine(char* buffer, int32_t capacity);
    // Writes the text up to and including its first line feed (all of it when it has none, no line
    // feed added, no terminator). True when all those bytes were written; null gives false.
    bool WriteLine(const char* text);
    // True at the end of the file or when a read fails; the position does not move.
    bool IsAtEnd();
    // The size's low 32 bits; 0xFFFFFFFF with the error recorded on failure.
    uint32_t GetSize();
    // The position; -1 (error recorded) on failure or past 2 GB.
    int32_t Tell();
    // Moves the position relative to ORIGIN_BEGIN, ORIGIN_CURRENT or ORIGIN_END; any other
    // origin gives false without touching the file.
    bool Seek(int32_t offset, int32_t origin);

    // Writes what the system buffers for the file to the disk; false with the error recorded.
    bool Flush();
    // Error code 0, name "None", and the thread's last error cleared.
    void ResetError();

    bool IsOpen() const { return handle_ != 0 && handle_ != platform::INVALID_HANDLE_VALUE; }
    // The name given to Open; null when closed.
    const char* GetName() const { return name_; }
    uint32_t GetErrorCode() const { return errorCode_; }
    // Null until an error is recorded or ResetError runs.
    const char* GetErrorName() const { return errorName_; }

    // The stored name of a Win32 error code; "Unknown error" for codes without one (0 included).
    static const char* ErrorName(uint32_t code);

private:
    // Takes the thread's last error as this file's error, then clears the thread's.
    void RecordError();

    platform::HANDLE handle_ = 0;
    char* name_ = nullptr;
    const char* errorName_ = nullptr;
    uint32_t errorCode_ = 0;
};

// Fills `out` with the last-write time of the file. A name that starts with the base directory is
// first tried relative to it. False when the file cannot be opened or its time not read.
bool GetFileTime(const char* name, TGFileTime* out);
// True when the first time is strictly earlier than the second.
bool IsEarlierThan(const TGFileTime& first, const TGFileTime& second);
// True when the name, or a wildcard pattern ('*', '?'), finds anything.
bool FileExists(const char* pattern);
// Deletes everything below `directory`, then the directory itself. Symbolic links met inside are
// removed, never followed; a `directory` that is itself a link is refused. Read-only files and
// folders are made writable first. An entry whose name holds a backslash is left alone (it
// could not be named without meaning another path). False when anything could not be deleted or
// the directory does not exist.
bool DeleteDirectoryTree(const char* directory);
