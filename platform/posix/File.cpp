/*
 * Gives Windows-style file handles, last-error codes and file times on top of POSIX descriptors.
 * CreateFileA turns access, flags and disposition into open flags, resolves the name through
 * FindPathIgnoringCase, refuses anything but a regular file and returns the descriptor plus one;
 * the other handle calls turn it back with DescriptorOf. Failures store a Windows code in a
 * thread-local last error, errno going through ErrorFromErrno, and successful reads, writes, seeks
 * and size queries reset it to ERROR_SUCCESS. FileTimeToSystemTime turns a 100 ns count from 1601
 * into calendar fields.
 */
#include "platform/File.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Directory.h"

namespace platform {

namespace {

// Per thread, so a failure on one thread never overwrites the code another thread is about to
// read.
thread_local uint32_t t_lastError = 0;

// File times count from 1601; the system's from 1970.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kUnixEpochTicks = 116'444'736'000'000'000;
constexpr int64_t kDaysFrom1601To1970 = 134'774;

bool FailFile(uint32_t code) {
    t_lastError = code;
    return false;
}

bool FailErrno(bool writing = false) { return FailFile(ErrorFromErrno(errno, writing)); }

// Handles are descriptors plus one, so that 0 stays "no handle".
int DescriptorOf(HANDLE handle) {
    // Handle 4 is descriptor 3; zero, negatives and anything above INT_MAX give -1.
    if (handle <= 0 || handle > static_cast<HANDLE>(INT_MAX)) {
        return -1;
    }
    return static_cast<int>(handle - 1);
}

bool ParentFolderExists(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // A bare name lives in the current folder, which is taken to exist; a slash at 0 means the
    // root.
    if (slash == std::string::npos) {
        return true;
    }
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat st {};
    // stat follows links, so a link to a folder counts as one.
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens without creating; on a missing file creates exclusively, so that "existed before" is
// known without a race between two openers.
int OpenOrCreate(const std::string& path, int flags, bool truncate, bool create, bool* existed) {
    // Retried because another opener can create the file between the failed open and the exclusive
    // create, and remove it again before the retry; after four rounds the last errno stands.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Truncation happens only on this path, to a file that already existed; a newly created
        // one is empty anyway.
        int fd = ::open(path.c_str(), flags | (truncate ? O_TRUNC : 0));
        if (fd >= 0) {
            *existed = true;
            return fd;
        }
        if (errno != ENOENT || !create) {
            return -1;
        }
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            *existed = false;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

FILETIME FileTimeOf(const struct timespec& time) {
    int64_t ticks = static_cast<int64_t>(time.tv_sec) * kTicksPerSecond + time.tv_nsec / 100 + kUnixEpochTicks;
    // Times before 1601 clamp to 0.
    if (ticks < 0) {
        ticks = 0;
    }
    const auto value = static_cast<uint64_t>(ticks);
    return FILETIME{static_cast<uint32_t>(value & 0xFFFFFFFFu), static_cast<uint32_t>(value >> 32)};
}

}  // namespace

uint32_t GetLastError() { return t_lastError; }

void SetLastError(uint32_t code) { t_lastError = code; }

// writing only decides whether EIO becomes a read or a write fault.
uint32_t ErrorFromErrno(int errnoValue, bool writing) {
    switch (errnoValue) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
        case ELOOP:
            return ERROR_INVALID_NAME;
        case EIO:
            return writing ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
        case EBUSY:
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        case ESPIPE:
            return ERROR_SEEK;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        default:
            return 31;  // a general failure without a more precise code
    }
}

HANDLE CreateFileA(const char* name, uint32_t access, uint32_t shareMode, void* security, uint32_t disposition,
                   uint32_t flagsAndAttributes, HANDLE templateFile) {
    if (name == nullptr || name[0] == '\0') {
        FailFile(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool canRead = (access & GENERIC_READ) != 0;
    const bool canWrite = (access & GENERIC_WRITE) != 0;
    // Non-blocking while opening, so that a fifo at the name cannot hold the program in open().
    int flags = O_CLOEXEC | O_NONBLOCK | (canWrite ? (canRead ? O_RDWR : O_WRONLY) : O_RDONLY);
    // Write-through becomes O_DSYNC, so each write waits for its data to reach storage.
    if ((flagsAndAttributes & FILE_FLAG_WRITE_THROUGH) != 0) {
        flags |= O_DSYNC;
    }
    if ((flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0) {
        // O_NOFOLLOW makes open fail on a link instead of opening its target.
        flags |= O_NOFOLLOW;
    }
    bool truncate = false;
    bool create = false;
    // CREATE_NEW needs the name absent, CREATE_ALWAYS creates or truncates, OPEN_ALWAYS creates
    // only if missing, TRUNCATE_EXISTING truncates only an existing file; other values fail with
    // ERROR_INVALID_PARAMETER.
    switch (disposition) {
        case CREATE_NEW:
            create = true;
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            create = true;
            truncate = true;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            create = true;
            break;
        case TRUNCATE_EXISTING:
            truncate = true;
            break;
        default:
            FailFile(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    // For a name not on disk yet, the resolved spelling keeps the missing part as written.
    const std::string path = FindPathIgnoringCase(name);
    bool existed = false;
    int fd = -1;
    // CREATE_NEW opens once with O_EXCL, so an existing name fails with EEXIST, mapped to
    // ERROR_FILE_EXISTS.
    if (disposition == CREATE_NEW) {
        fd = ::open(path.c_str(), flags, 0666);
    } else {
        fd = OpenOrCreate(path, flags, truncate, create, &existed);
    }
    if (fd < 0) {
        const int error = errno;
        // A missing file in an existing folder gives ERROR_FILE_NOT_FOUND; a missing folder gives
        // ERROR_PATH_NOT_FOUND.
        if (error == ENOENT && !ParentFolderExists(path)) {
            FailFile(ERROR_PATH_NOT_FOUND);
        } else if (error == ENXIO) {
            // A fifo without a reader, opened for writing.
            FailFile(ERROR_BAD_FILE_TYPE);
        } else {
            FailFile(ErrorFromErrno(error));
        }
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    // If fstat itself fails, st stays zeroed, so the handle is refused with ERROR_BAD_FILE_TYPE.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A folder is not a file that can be read or written; a fifo, device or socket is no file
        // the programs read or write either.
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        FailFile(folder ? ERROR_ACCESS_DENIED : ERROR_BAD_FILE_TYPE);
        return INVALID_HANDLE_VALUE;
    }
    // Reads and writes of a regular file wait as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A valid handle comes back with ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found
    // the file there; existed stays false for CREATE_NEW.
    const bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    t_lastError = reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
    return static_cast<HANDLE>(fd) + 1;
}

std::FILE* OpenRegularFileForReading(const char* path) {
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    // Opens the path as given, with no case-insensitive lookup, and refuses non-regular files the
    // same way CreateFileA does.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the FILE owns the descriptor and fclose closes it; on failure it is closed here.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

bool CloseHandle(HANDLE handle) {
    const int fd = DescriptorOf(handle);
    if (fd < 0) {
        return FailFile(ERROR_INVALID_HANDLE);
    }
    // The descriptor is gone even when close reports an error, so it is never closed twice.
    if (::close(fd) != 0 && errno != EINTR) {
        return FailErrno(true);
    }
    return true;
}

// Loops until count bytes are read or end of file, so a short count means end of file, not a
// partial read.
bool ReadFile(HANDLE handle, void* buffer, uint32_t count, uint32_t* read, void* overlapped) {
    uint32_t done = 0;
    if (read != nullptr) {
        *read = 0;
    }
    const int fd = DescriptorOf(handle);
    if (fd < 0) {
        return FailFile(ERROR_INVALID_HANDLE);
    }
    // A null buffer is accepted only with count 0.
    if (buffer == nullptr && count > 0) {
        return FailFile(ERROR_INVALID_PARAMETER);
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (done < count) {
        const ssize_t got = ::read(fd, bytes + done, count - done);
        if (got < 0) {
            // A signal that interrupts the read retries instead of failing.
            if (errno == EINTR) {
                continue;
            }
            // Bytes already read are still reported when a later read fails.
            if (read != nullptr) {
                *read = done;
            }
            return FailErrno();
        }
        // End of file ends the loop with success; reading at the end gives 0 bytes and true.
        if (got == 0) {
            break;
        }
        done += static_cast<uint32_t>(got);
    }
    if (read != nullptr) {
        *read = done;
    }
    t_lastError = ERROR_SUCCESS;
    return true;
}

bool WriteFile(HANDLE handle, const void* buffer, uint32_t count, uint32_t* written, void* overlapped) {
    uint32_t done = 0;
    if (written != nullptr) {
        *written = 0;
    }
    const int fd = DescriptorOf(handle);
    if (fd < 0) {
        return FailFile(ERROR_INVALID_HANDLE);
    }
    if (buffer == nullptr && count > 0) {
        return FailFile(ERROR_INVALID_PARAMETER);
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (done < count) {
        const ssize_t put = ::write(fd, bytes + done, count - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (written != nullptr) {
                *written = done;
            }
            return FailErrno(true);
        }
        // A write that accepts nothing is taken as a full disk, which also keeps the loop from
        // spinning.
        if (put == 0) {
            if (written != nullptr) {
                *written = done;
            }
            return FailFile(ERROR_DISK_FULL);
        }
        done += static_cast<uint32_t>(put);
    }
    if (written != nullptr) {
        *written = done;
    }
    t_lastError = ERROR_SUCCESS;
    return true;
}

uint32_t SetFilePointer(HANDLE handle, int32_t distance, int32_t* distanceHigh, uint32_t origin) {
    const int fd = DescriptorOf(handle);
    if (fd < 0) {
        FailFile(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t move = distance;
    // With a high half the distance is high << 32 | low: high 1 and low 0 move 4,294,967,296
    // bytes; without one the 32-bit distance is sign-extended.
    if (distanceHigh != nullptr) {
        move = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                    static_cast<uint32_t>(distance));
    }
    off_t base = 0;
    // FILE_CURRENT reads the current offset without moving; FILE_END uses the size from fstat.
    if (origin == FILE_CURRENT) {
        base = ::lseek(fd, 0, SEEK_CUR);
    } else if (origin == FILE_END) {
        struct stat st {};
        base = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    } else if (origin != FILE_BEGIN) {
        FailFile(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        FailErrno();
        return INVALID_SET_FILE_POINTER;
    }
    // Checked before adding, so no overflow occurs, and before any lseek, so a refused move leaves
    // the position unchanged.
    if ((move < 0 && static_cast<int64_t>(base) + move < 0) ||
        (move > 0 && static_cast<int64_t>(base) > INT64_MAX - move)) {
        FailFile(move < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    const int64_t target = static_cast<int64_t>(base) + move;
    // Without a high half the caller can only take a 32-bit position.
    if (distanceHigh == nullptr && target > static_cast<int64_t>(UINT32_MAX)) {
        FailFile(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        FailErrno();
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh != nullptr) {
        *distanceHigh = static_cast<int32_t>(static_cast<uint64_t>(target) >> 32);
    }
    t_lastError = ERROR_SUCCESS;
    // A position whose low half equals INVALID_SET_FILE_POINTER is told from failure only by
    // GetLastError returning ERROR_SUCCESS.
    return static_cast<uint32_t>(static_cast<uint64_t>(target) & 0xFFFFFFFFu);
}

uint32_t GetFileSize(HANDLE handle, uint32_t* sizeHigh) {
    const int fd = DescriptorOf(handle);
    struct stat st {};
    if (fd < 0) {
        FailFile(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (::fstat(fd, &st) != 0) {
        FailErrno();
        return INVALID_FILE_SIZE;
    }
    // The size splits into halves: 5,000,000,000 bytes gives high 1 and low 705,032,704.
    const auto size = static_cast<uint64_t>(st.st_size);
    if (sizeHigh != nullptr) {
        *sizeHigh = static_cast<uint32_t>(size >> 32);
    }
    t_lastError = ERROR_SUCCESS;
    return static_cast<uint32_t>(size & 0xFFFFFFFFu);
}

bool FlushFileBuffers(HANDLE handle) {
    const int fd = DescriptorOf(handle);
    if (fd < 0) {
        return FailFile(ERROR_INVALID_HANDLE);
    }
    // fsync waits for data and metadata to reach storage.
    if (::fsync(fd) != 0) {
        return FailErrno(true);
    }
    return true;
}

bool GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    const int fd = DescriptorOf(handle);
    struct stat st {};
    if (fd < 0) {
        return FailFile(ERROR_INVALID_HANDLE);
    }
    if (::fstat(fd, &st) != 0) {
        return FailErrno();
    }
    // Creation time is filled from st_ctim, the last status change.
    if (creation != nullptr) {
        *creation = FileTimeOf(st.st_ctim);
    }
    if (lastAccess != nullptr) {
        *lastAccess = FileTimeOf(st.st_atim);
    }
    if (lastWrite != nullptr) {
        *lastWrite = FileTimeOf(st.st_mtim);
    }
    return true;
}

bool FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
    if (fileTime == nullptr || systemTime == nullptr) {
        return FailFile(ERROR_INVALID_PARAMETER);
    }
    const uint64_t ticks = (static_cast<uint64_t>(fileTime->dwHighDateTime) << 32) | fileTime->dwLowDateTime;
    // Counts with the top bit set are refused.
    if (ticks >= 0x8000000000000000ull) {
        return FailFile(ERROR_INVALID_PARAMETER);
    }
    // Whole seconds split into days and second of day; the sub-second part is taken from ticks
    // again below.
    const auto totalSeconds = static_cast<int64_t>(ticks / kTicksPerSecond);
    const int64_t days1601 = totalSeconds / 86400;
    const int64_t secondOfDay = totalSeconds % 86400;

    // Civil date from a day count since 1970-01-01 (proleptic Gregorian calendar, eras of 400 years).
    const int64_t z = days1601 - kDaysFrom1601To1970 + 719468;
    // For negative z the era rounds down instead of toward zero.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month index 0 is March and 10 and 11 are January and February, which count toward the next
    // year; for 1970-01-01, days1601 134,774 gives era 4, yearOfEra 369, dayOfYear 306, month 1,
    // day 1, year 1970.
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    systemTime->wYear = static_cast<uint16_t>(year);
    systemTime->wMonth = static_cast<uint16_t>(month);
    systemTime->wDay = static_cast<uint16_t>(day);
    systemTime->wDayOfWeek = static_cast<uint16_t>((days1601 + 1) % 7);  // 1601-01-01 was a Monday
    systemTime->wHour = static_cast<uint16_t>(secondOfDay / 3600);
    systemTime->wMinute = static_cast<uint16_t>(secondOfDay / 60 % 60);
    systemTime->wSecond = static_cast<uint16_t>(secondOfDay % 60);
    // Milliseconds come from the 100 ns ticks: 10,000 ticks each, modulo 1,000.
    systemTime->wMilliseconds = static_cast<uint16_t>(ticks / 10000 % 1000);
    return true;
}

}  // namespace platform
