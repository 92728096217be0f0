/*
 * Wraps one platform file handle with open, read, write, line, seek and flush calls, and records
 * each failure as a code plus its name from the error table. Failing calls go through RecordError,
 * which takes the thread's last error and clears it, so a recorded code belongs to the call that
 * just failed; calls that expect a harmless leftover code clear it themselves. Free functions read
 * a file's last-write time, test for a name or pattern, and delete a folder tree entry by entry
 * through the platform's search calls.
 */
#include "framework/files/TGFile.h"

#include <cstring>
#include <string>

#include "framework/memory/TGMemory.h"
#include "framework/platform/TGPlatform.h"
#include "platform/Directory.h"
#include "platform/OpenBelow.h"

namespace {

struct ErrorNameEntry {
    uint32_t code;
    const char* name;
};

// Searched in order by ErrorName; a code not listed gives "Unknown error".
constexpr ErrorNameEntry kErrorNames[] = {
    {1, "Incorrect Function"},
    {2, "File Not Found"},
    {3, "Path Not Found"},
    {4, "Too Many Open Files"},
    {5, "Access Denied"},
    {6, "Invalid Handle"},
    {15, "Invalid Drive"},
    {22, "Bad Command"},
    {23, "Data Error"},
    {24, "Bad Length"},
    {25, "Error Seek"},
    {29, "Write Fault"},
    {30, "Read Fault"},
    {32, "Sharing Violation"},
    {33, "Lock Violation"},
    {36, "Sharing Buffer Exceeded"},
    {38, "Handle EOF"},
    {39, "Handle Disk Full"},
    {80, "File Exists"},
    {82, "Cannot Make"},
    {110, "Open Failed"},
    {111, "Buffer Overflow"},
    {112, "Disk Full"},
    {113, "No More Search Handles"},
    {114, "Invalid Target Handle"},
    {123, "Invalid Name"},
    {131, "Error Negative Seek"},
    {183, "Already Exists"},
};

// Returns null when the allocation fails, which then leaves the stored name null; text must not be
// null.
char* CopyText(const char* text) {
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(TGMalloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

// Search listings include these two names; following them would recurse into the folder itself or
// its parent.
bool IsDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

}  // namespace

TGFile::TGFile() = default;

TGFile::~TGFile() {
    // Not through the virtual slot: a derived part is already gone here. Close frees the name.
    TGFile::Close();
}

const char* TGFile::ErrorName(uint32_t code) {
    for (const ErrorNameEntry& entry : kErrorNames) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return "Unknown error";
}

void TGFile::RecordError() {
    errorCode_ = platform::GetLastError();
    platform::SetLastError(0);
    errorName_ = ErrorName(errorCode_);
}

void TGFile::ResetError() {
    errorCode_ = 0;
    errorName_ = "None";
    platform::SetLastError(0);
}

bool TGFile::Open(const char* name, uint32_t mode, uint32_t flags) {
    // An open file is closed, and its name freed, before the mode is even checked.
    if (handle_ != 0) {
        Close();
    }
    uint32_t access = 0;
    uint32_t disposition = 0;
    switch (mode) {
        case MODE_READ:
            access = platform::GENERIC_READ;
            disposition = platform::OPEN_EXISTING;
            break;
        case MODE_WRITE:
            access = platform::GENERIC_WRITE;
            disposition = platform::CREATE_ALWAYS;
            break;
        case MODE_APPEND:
            access = platform::GENERIC_WRITE;
            disposition = platform::OPEN_ALWAYS;
            break;
        default:
            return false;
    }
    if (name != nullptr) {
        TGFree(name_);
        name_ = CopyText(name);
    }
    uint32_t attributes = platform::FILE_ATTRIBUTE_NORMAL;
    if ((flags & FLAG_WRITE_THROUGH) != 0) {
        attributes |= platform::FILE_FLAG_WRITE_THROUGH;
    }
    // Either flag asks the system to open a reparse point itself rather than the object it points
    // to.
    if ((flags & (FLAG_NO_LINK | FLAG_NEW)) != 0) {
        attributes |= platform::FILE_FLAG_OPEN_REPARSE_POINT;
    }
    if (mode == MODE_WRITE && (flags & FLAG_NEW) != 0) {
        disposition = platform::CREATE_NEW;
    }
    const platform::HANDLE handle =
        platform::CreateFileA(name, access, platform::FILE_SHARE_READ, nullptr, disposition, attributes, 0);
    if (handle == platform::INVALID_HANDLE_VALUE) {
        RecordError();
        return false;
    }
    handle_ = handle;
    // Create-always and open-always succeed with this code set when the file already existed; left
    // in place, a later RecordError after a short read at the end of the file would report it.
    if (platform::GetLastError() == platform::ERROR_ALREADY_EXISTS) {
        // Replacing or appending to an existing file is what these modes are for.
        platform::SetLastError(0);
    }
    // A failed move to the end only clears the last error; the open still succeeds.
    if (mode == MODE_APPEND &&
        platform::SetFilePointer(handle_, 0, nullptr, platform::FILE_END) == platform::INVALID_SET_FILE_POINTER) {
        platform::SetLastError(0);
    }
    return true;
}

bool TGFile::OpenBelow(const char* folder, const char* relative, uint32_t mode, uint32_t flags) {
    if (handle_ != 0) {
        Close();
    }
    uint32_t below = 0;
    switch (mode) {
        case MODE_READ:
            below = platform::BELOW_READ;
            break;
        case MODE_WRITE:
            // Without FLAG_NEW an existing file is truncated; with it the open must create the
            // file. MODE_APPEND creates without truncating.
            below = platform::BELOW_WRITE | platform::BELOW_CREATE |
                    ((flags & FLAG_NEW) != 0 ? platform::BELOW_EXCLUSIVE : platform::BELOW_TRUNCATE);
            break;
        case MODE_APPEND:
            below = platform::BELOW_WRITE | platform::BELOW_CREATE;
            break;
        default:
            return false;
    }
    if ((flags & FLAG_WRITE_THROUGH) != 0) {
        below |= platform::BELOW_WRITE_THROUGH;
    }
    if (folder != nullptr && relative != nullptr) {
        std::string name(folder);
        // Example: folder "data" and relative "a.txt" give "data/a.txt"; "data/" gives the same,
        // and an empty folder gives "a.txt".
        if (!name.empty() && name.back() != '/') {
            name += '/';
        }
        name += relative;
        TGFree(name_);
        name_ = CopyText(name.c_str());
    }
    const platform::HANDLE handle = platform::OpenBelow(folder, relative, below);
    if (handle == platform::INVALID_HANDLE_VALUE) {
        RecordError();
        return false;
    }
    handle_ = handle;
    if (mode == MODE_APPEND &&
        platform::SetFilePointer(handle_, 0, nullptr, platform::FILE_END) == platform::INVALID_SET_FILE_POINTER) {
        platform::SetLastError(0);
    }
    return true;
}

bool TGFile::Close() {
    bool closed = false;
    // Both 0 and the invalid handle mean nothing is open; closed stays false for them.
    if (handle_ != 0 && handle_ != platform::INVALID_HANDLE_VALUE) {
        closed = platform::CloseHandle(handle_);
        if (!closed) {
            RecordError();
        }
    }
    // Handle and name are reset even when CloseHandle fails.
    handle_ = 0;
    TGFree(name_);
    name_ = nullptr;
    return closed;
}

int32_t TGFile::Read(void* buffer, int32_t count) {
    if (count < 0) {
        return 0;
    }
    uint32_t read = 0;
    if (!platform::ReadFile(handle_, buffer, static_cast<uint32_t>(count), &read, nullptr)) {
        RecordError();
        return 0;
    }
    if (read != static_cast<uint32_t>(count)) {
        RecordError();
    }
    return static_cast<int32_t>(read);
}

int32_t TGFile::Write(const void* buffer, int32_t count) {
    if (count < 0) {
        return 0;
    }
    uint32_t written = 0;
    if (!platform::WriteFile(handle_, buffer, static_cast<uint32_t>(count), &written, nullptr)) {
        RecordError();
        return 0;
    }
    if (written != static_cast<uint32_t>(count)) {
        RecordError();
    }
    return static_cast<int32_t>(written);
}

char* TGFile::ReadLine(char* buffer, int32_t capacity) {
    if (buffer == nullptr || capacity < 1) {
        return nullptr;
    }
    int32_t stored = 0;
    bool readAny = false;
    // One byte is kept for the terminator. Example: capacity 4 and "abcdef\n" give "abc"; the next
    // call returns "def", consuming the line feed.
    while (stored < capacity - 1) {
        char byte = 0;
        if (Read(&byte, 1) != 1) {
            break;
        }
        readAny = true;
        if (byte == '\n') {
            break;
        }
        buffer[stored++] = byte;
    }
    buffer[stored] = '\0';
    // A last line without a line feed still counts; only a read that found nothing at all is the end.
    if (!readAny && capacity > 1) {
        return nullptr;
    }
    return buffer;
}

bool TGFile::WriteLine(const char* text) {
    if (text == nullptr) {
        return false;
    }
    const char* lineFeed = std::strchr(text, '\n');
    // Example: "ab\ncd" writes the 3 bytes "ab\n"; "ab" writes 2.
    const size_t length = lineFeed != nullptr ? static_cast<size_t>(lineFeed - text) + 1 : std::strlen(text);
    // Longer text would not fit the int32 count that Write takes.
    if (length > static_cast<size_t>(INT32_MAX)) {
        return false;
    }
    return Write(text, static_cast<int32_t>(length)) == static_cast<int32_t>(length);
}

bool TGFile::IsAtEnd() {
    char byte = 0;
    uint32_t read = 0;
    if (!platform::ReadFile(handle_, &byte, 1, &read, nullptr)) {
        RecordError();
        return true;
    }
    if (read == 0) {
        return true;
    }
    // Steps back over the probe byte so the position is as before.
    platform::SetFilePointer(handle_, -1, nullptr, platform::FILE_CURRENT);
    return false;
}

uint32_t TGFile::GetSize() {
    // A null high part keeps only the low 32 bits of the size.
    const uint32_t size = platform::GetFileSize(handle_, nullptr);
    if (size == platform::INVALID_FILE_SIZE) {
        RecordError();
    }
    return size;
}

int32_t TGFile::Tell() {
    // The invalid-position value can also be a real position, so failure is that value together
    // with a nonzero last error, which is cleared beforehand.
    platform::SetLastError(0);
    const uint32_t position = platform::SetFilePointer(handle_, 0, nullptr, platform::FILE_CURRENT);
    const bool failed = position == platform::INVALID_SET_FILE_POINTER && platform::GetLastError() != 0;
    // Positions above INT32_MAX cannot be returned as int32 and count as failure.
    if (failed || position > static_cast<uint32_t>(INT32_MAX)) {
        RecordError();
        return -1;
    }
    return static_cast<int32_t>(position);
}

bool TGFile::Seek(int32_t offset, int32_t origin) {
    uint32_t method = 0;
    switch (origin) {
        case ORIGIN_BEGIN:
            method = platform::FILE_BEGIN;
            break;
        case ORIGIN_CURRENT:
            method = platform::FILE_CURRENT;
            break;
        case ORIGIN_END:
            method = platform::FILE_END;
            break;
        default:
            return false;
    }
    // Same test as Tell: the invalid value alone is not a failure.
    platform::SetLastError(0);
    if (platform::SetFilePointer(handle_, offset, nullptr, method) != platform::INVALID_SET_FILE_POINTER ||
        platform::GetLastError() == 0) {
        return true;
    }
    RecordError();
    return false;
}

bool TGFile::Flush() {
    if (!platform::FlushFileBuffers(handle_)) {
        RecordError();
        return false;
    }
    return true;
}

bool GetFileTime(const char* name, TGFileTime* out) {
    if (name == nullptr || out == nullptr) {
        return false;
    }
    const char* base = TGPlatform::Instance().GetBaseDirectory();
    const size_t baseLength = std::strlen(base);
    // Example: with base "base/", "base/data/x.cfg" is first tried as "data/x.cfg", then as given.
    if (baseLength > 0 && std::strncmp(name, base, baseLength) == 0 && GetFileTime(name + baseLength, out)) {
        return true;
    }
    const platform::HANDLE handle = platform::CreateFileA(name, platform::GENERIC_READ, platform::FILE_SHARE_READ,
                                                          nullptr, platform::OPEN_EXISTING, 0, 0);
    if (handle == platform::INVALID_HANDLE_VALUE) {
        // Clears the open failure's code so it is not taken up by a later RecordError elsewhere.
        platform::SetLastError(0);
        return false;
    }
    platform::FILETIME written{};
    platform::SYSTEMTIME utc{};
    const bool ok =
        platform::GetFileTime(handle, nullptr, nullptr, &written) && platform::FileTimeToSystemTime(&written, &utc);
    // Closed before the result is checked, so the handle is released on both paths.
    platform::CloseHandle(handle);
    if (!ok) {
        return false;
    }
    out->year = utc.wYear;
    out->month = utc.wMonth;
    out->day = utc.wDay;
    out->hour = utc.wHour;
    out->minute = utc.wMinute;
    out->second = utc.wSecond;
    out->milliseconds = utc.wMilliseconds;
    out->lowDateTime = written.dwLowDateTime;
    out->highDateTime = written.dwHighDateTime;
    return true;
}

bool IsEarlierThan(const TGFileTime& first, const TGFileTime& second) {
    // Comparing the high words first and the low words only on a tie orders the full 64-bit time.
    if (first.highDateTime != second.highDateTime) {
        return first.highDateTime < second.highDateTime;
    }
    return first.lowDateTime < second.lowDateTime;
}

bool FileExists(const char* pattern) {
    platform::WIN32_FIND_DATAA found;
    const platform::HANDLE search = platform::FindFirstFileA(pattern, &found);
    if (search == platform::INVALID_HANDLE_VALUE) {
        return false;
    }
    // Only whether a first match exists matters; the search is closed at once.
    platform::FindClose(search);
    return true;
}

namespace {

// Deletes one entry found in a folder being emptied; folders recursively.
bool DeleteEntry(const std::string& folder, const char* name, uint32_t attributes) {
    if (std::strchr(name, '\\') != nullptr) {
        // Names given to the file calls read a backslash as a folder separator, so this entry
        // would address some other path, perhaps outside the tree: it is left, and the tree with it.
        return false;
    }
    // Joined with a forward slash, which the file calls accept as a separator.
    const std::string path = folder + "/" + name;
    // A read-only file cannot be deleted until the attribute is cleared.
    if ((attributes & platform::FILE_ATTRIBUTE_READONLY) != 0) {
        platform::MakeWritable(path.c_str());
    }
    if ((attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return DeleteDirectoryTree(path.c_str());
    }
    // Files and symbolic links alike: a link is removed, never followed.
    return platform::DeleteFileA(path.c_str());
}

}  // namespace

bool DeleteDirectoryTree(const char* directory) {
    if (directory == nullptr) {
        return false;
    }
    std::string folder(directory);
    // Trailing separators are dropped, but one character is kept so a root like "/" is not
    // emptied.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
        folder.pop_back();
    }
    const uint32_t attributes = platform::GetFileAttributesA(folder.c_str());
    if (attributes == platform::INVALID_FILE_ATTRIBUTES || (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // Missing, a file, or a link to a folder somewhere else: nothing of ours to delete.
        return false;
    }
    if ((attributes & platform::FILE_ATTRIBUTE_READONLY) != 0) {
        // Entries can only leave a folder that may be written.
        platform::MakeWritable(folder.c_str());
    }
    platform::WIN32_FIND_DATAA found;
    const platform::HANDLE search = platform::FindFirstFileA((folder + "/*").c_str(), &found);
    if (search == platform::INVALID_HANDLE_VALUE) {
        return false;
    }
    bool more = true;
    while (more) {
        // The first entry that cannot be deleted ends the walk; the search is closed and what is
        // already gone stays gone.
        if (!IsDotEntry(found.cFileName) && !DeleteEntry(folder, found.cFileName, found.dwFileAttributes)) {
            platform::FindClose(search);
            return false;
        }
        more = platform::FindNextFileA(search, &found);
    }
    // FindNextFileA stops with this code only when the listing is complete; any other stop leaves
    // the folder in place.
    const bool finished = platform::GetLastError() == platform::ERROR_NO_MORE_FILES;
    platform::FindClose(search);
    // RemoveDirectoryA succeeds only on an empty folder, so it runs last.
    return finished && platform::RemoveDirectoryA(folder.c_str());
}
