/*
 * Tests the Win32-style file calls: CreateFileA under each creation disposition, name lookup that
 * ignores case, and ReadFile and WriteFile. It also covers SetFilePointer with and without the
 * high half, handle validity, the per-thread last error, the errno to Win32 code mapping, FILETIME
 * to SYSTEMTIME conversion, and the refusal of files that are not regular. Handles come from Open,
 * which shares read access, and ScopedHandle closes them. Most checks read GetLastError straight
 * after the call.
 */
#include "platform/File.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"

namespace file_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;
using namespace platform;

// Closes a handle at the end of a test.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
    ~ScopedHandle() {
        // 0 and INVALID_HANDLE_VALUE both mean nothing was opened, so neither is closed.
        if (handle_ != INVALID_HANDLE_VALUE && handle_ != 0) {
            CloseHandle(handle_);
        }
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

HANDLE Open(const std::string& name, uint32_t access, uint32_t disposition, uint32_t flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileA(name.c_str(), access, FILE_SHARE_READ, nullptr, disposition, flags, 0);
}

std::string ReadAll(HANDLE handle) {
    std::string data;
    char buffer[64];
    uint32_t read = 0;
    // Stops at the first read that fails or returns no bytes; at the end of the file a read
    // succeeds with 0 bytes.
    while (ReadFile(handle, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        data.append(buffer, read);
    }
    return data;
}

TEST(PlatformFile, DispositionsCreateTruncateAndReportExistingFiles) {
    struct Case {
        const char* label;
        uint32_t disposition;
        bool fileExists;
        bool succeeds;
        uint32_t lastError;
        const char* contentAfter;  // null: no file afterwards
    };
    // CREATE_ALWAYS and OPEN_ALWAYS both succeed on an existing file but report
    // ERROR_ALREADY_EXISTS. Only CREATE_ALWAYS and TRUNCATE_EXISTING empty the file, and failed
    // opens leave it as it was.
    const Case cases[] = {
        {"create always, new", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"create always, existing", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"open always, new", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"open always, existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {"open existing, missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"open existing, existing", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {"create new, existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {"create new, new", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {"truncate existing", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {"unknown disposition", 9, true, false, ERROR_INVALID_PARAMETER, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TempDir temp;
        const std::string name = temp.File("f.bin");
        if (c.fileExists) {
            temp.Write("f.bin", "old");
        }
        // A non-zero preset shows that a successful open also overwrites the last error, with
        // ERROR_SUCCESS.
        SetLastError(12345);
        const ScopedHandle handle(Open(name, GENERIC_READ | GENERIC_WRITE, c.disposition));
        EXPECT_EQ(handle.get() != INVALID_HANDLE_VALUE, c.succeeds);
        EXPECT_EQ(GetLastError(), c.lastError);
        if (c.contentAfter == nullptr) {
            EXPECT_FALSE(fs::exists(name));
        } else {
            EXPECT_EQ(TempDir::Read(name), c.contentAfter);
        }
    }
}

TEST(PlatformFile, OpenFailuresNameTheMissingPartAndRefuseFolders) {
    const TempDir temp;
    fs::create_directory(temp.Path() / "folder");
    struct Case {
        std::string name;
        uint32_t disposition;
        uint32_t lastError;
    };
    // A missing file in an existing folder gives ERROR_FILE_NOT_FOUND. A missing folder gives
    // ERROR_PATH_NOT_FOUND, even when creating, and an empty name counts as a missing path.
    const Case cases[] = {
        {temp.File("missing.txt"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {temp.File("nowhere/missing.txt"), OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {temp.File("nowhere/new.txt"), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {temp.File("folder"), OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Open(c.name, GENERIC_READ, c.disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.lastError);
    }
    // A null name fails as well; its last error is not checked.
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0), INVALID_HANDLE_VALUE);
}

TEST(PlatformFile, NamesMatchIgnoringCaseAndAcceptBackslashes) {
    const TempDir temp;
    temp.Write("Data/Sub/Mixed.TXT", "found");
    const std::string root = temp.Path().string();
    for (const std::string& name :
         {root + "/Data/Sub/Mixed.TXT", root + "/data/sub/mixed.txt", root + "/DATA\\SUB\\MIXED.txt"}) {
        SCOPED_TRACE(name);
        const ScopedHandle handle(Open(name, GENERIC_READ, OPEN_EXISTING));
        ASSERT_NE(handle.get(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(ReadAll(handle.get()), "found");
    }
    // A new file goes into the folder that exists, under the name as written.
    const ScopedHandle created(Open(root + "/data/SUB/new.txt", GENERIC_WRITE, CREATE_ALWAYS));
    ASSERT_NE(created.get(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs::exists(temp.Path() / "Data" / "Sub" / "new.txt"));
}

TEST(PlatformFile, ReadsWritesAndMovesThePointer) {
    const TempDir temp;
    const ScopedHandle handle(Open(temp.File("data.bin"), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS));
    ASSERT_NE(handle.get(), INVALID_HANDLE_VALUE);
    uint32_t written = 0;
    ASSERT_TRUE(WriteFile(handle.get(), "0123456789", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);
    EXPECT_EQ(GetFileSize(handle.get(), nullptr), 10u);

    struct Step {
        int32_t distance;
        uint32_t origin;
        uint32_t result;
        uint32_t lastError;
    };
    // Traced: 10 after the write, then 3, then 3 + 2 = 5, then 10 - 1 = 9. The step 9 - 10 would
    // go negative, so it fails and keeps 9. Then 10 + 5 = 15, and origin 3 is none of the known
    // origins.
    const Step steps[] = {
        {0, FILE_CURRENT, 10, ERROR_SUCCESS},
        {3, FILE_BEGIN, 3, ERROR_SUCCESS},
        {2, FILE_CURRENT, 5, ERROR_SUCCESS},
        {-1, FILE_END, 9, ERROR_SUCCESS},
        {-10, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},  // the pointer stays at 9
        {0, FILE_CURRENT, 9, ERROR_SUCCESS},
        {5, FILE_END, 15, ERROR_SUCCESS},  // past the end is allowed
        {0, 3, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.distance << " from " << s.origin);
        EXPECT_EQ(SetFilePointer(handle.get(), s.distance, nullptr, s.origin), s.result);
        EXPECT_EQ(GetLastError(), s.lastError);
    }

    // Reading from 4 returns the 6 bytes up to the end, so seeking to 15 earlier did not make the
    // file longer.
    ASSERT_EQ(SetFilePointer(handle.get(), 4, nullptr, FILE_BEGIN), 4u);
    // Zeroed so that the 6 bytes read form a terminated string.
    char buffer[16] = {};
    uint32_t read = 0;
    ASSERT_TRUE(ReadFile(handle.get(), buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 6u);
    EXPECT_STREQ(buffer, "456789");
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(handle.get(), buffer, 4, &read, nullptr));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(FlushFileBuffers(handle.get()));
}

TEST(PlatformFile, SixtyFourBitPointerMovesUseTheHighHalf) {
    const TempDir temp;
    const ScopedHandle handle(Open(temp.File("big.bin"), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS));
    ASSERT_NE(handle.get(), INVALID_HANDLE_VALUE);
    // high = 1 with low = 16 gives 2^32 + 16, and the call writes the high half of the new
    // position back into high.
    int32_t high = 1;
    // 4 GB + 16: only reachable with the high half; the file stays sparse.
    EXPECT_EQ(SetFilePointer(handle.get(), 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    // Without the high half the same position does not fit the result.
    EXPECT_EQ(SetFilePointer(handle.get(), 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(PlatformFile, ClosedAndBogusHandlesAreInvalid) {
    const TempDir temp;
    const HANDLE handle = Open(temp.File("x"), GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(handle));
    char byte = 0;
    uint32_t count = 0;
    // A zero handle, INVALID_HANDLE_VALUE and a handle that is already closed.
    for (const HANDLE bad : {HANDLE{0}, INVALID_HANDLE_VALUE, handle}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(ReadFile(bad, &byte, 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(WriteFile(bad, &byte, 1, &count, nullptr));
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_FALSE(FlushFileBuffers(bad));
    }
}

TEST(PlatformFile, LastErrorBelongsToTheThread) {
    SetLastError(ERROR_DISK_FULL);
    uint32_t other = 1;
    // A new thread starts with 0 and does not see this thread's value.
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
}

TEST(PlatformFile, ErrnoValuesMapToTheirWin32Codes) {
    struct Case {
        int errnoValue;
        bool writing;
        uint32_t code;
    };
    // EIO maps by direction: a read fault when reading, a write fault when writing.
    const Case cases[] = {
        {0, false, ERROR_SUCCESS},
        {ENOENT, false, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, false, ERROR_PATH_NOT_FOUND},
        {EMFILE, false, ERROR_TOO_MANY_OPEN_FILES},
        {EACCES, false, ERROR_ACCESS_DENIED},
        {EPERM, false, ERROR_ACCESS_DENIED},
        {EROFS, true, ERROR_ACCESS_DENIED},
        {EBADF, false, ERROR_INVALID_HANDLE},
        {EEXIST, false, ERROR_FILE_EXISTS},
        {ENOSPC, true, ERROR_DISK_FULL},
        {ENAMETOOLONG, false, ERROR_INVALID_NAME},
        {EIO, false, ERROR_READ_FAULT},
        {EIO, true, ERROR_WRITE_FAULT},
        {ENOTEMPTY, false, ERROR_DIR_NOT_EMPTY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.errnoValue));
        EXPECT_EQ(ErrorFromErrno(c.errnoValue, c.writing), c.code);
    }
}

TEST(PlatformFile, FileTimesConvertToUtcCalendarFields) {
    struct Case {
        uint32_t low;
        uint32_t high;
        // Written in SYSTEMTIME field order: year, month, day of week, day, hour, minute, second,
        // milliseconds.
        SYSTEMTIME expected;
    };
    // 100 ns units since 1601-01-01 (a Monday).
    const Case cases[] = {
        {0, 0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {3577643008u, 27111902u, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {1657404496u, 29328049u, {2000, 2, 2, 29, 12, 34, 56, 789}},
        {627906800u, 29316075u, {1999, 12, 5, 31, 23, 59, 59, 999}},
        {3577643008u, 32111902u, {2038, 1, 2, 19, 3, 14, 8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.wYear);
        const FILETIME time{c.low, c.high};
        SYSTEMTIME out{};
        ASSERT_TRUE(FileTimeToSystemTime(&time, &out));
        EXPECT_EQ(out.wYear, c.expected.wYear);
        EXPECT_EQ(out.wMonth, c.expected.wMonth);
        EXPECT_EQ(out.wDayOfWeek, c.expected.wDayOfWeek);
        EXPECT_EQ(out.wDay, c.expected.wDay);
        EXPECT_EQ(out.wHour, c.expected.wHour);
        EXPECT_EQ(out.wMinute, c.expected.wMinute);
        EXPECT_EQ(out.wSecond, c.expected.wSecond);
        EXPECT_EQ(out.wMilliseconds, c.expected.wMilliseconds);
    }
    // A high half with its top bit set lies beyond what the conversion accepts.
    const FILETIME tooLate{0, 0x80000000u};
    SYSTEMTIME out{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &out));
}

TEST(PlatformFile, LastWriteTimeOfAnOpenFile) {
    const TempDir temp;
    const std::string name = temp.Write("stamped.txt", "x");
    // 2000-02-29 12:34:56 UTC.
    const std::chrono::sys_seconds stamp{std::chrono::seconds{951827696}};
    // from_sys turns the UTC stamp into a time on the file clock.
    fs::last_write_time(name, std::chrono::file_clock::from_sys(stamp));
    const ScopedHandle handle(Open(name, GENERIC_READ, OPEN_EXISTING));
    ASSERT_NE(handle.get(), INVALID_HANDLE_VALUE);
    FILETIME written{};
    ASSERT_TRUE(GetFileTime(handle.get(), nullptr, nullptr, &written));
    // 951827696 s after 1970 plus the 11644473600 s from 1601, in 100 ns units.
    const uint64_t expected = (951827696ull + 11644473600ull) * 10000000ull;
    // The 64-bit count is split into FILETIME's low and high 32-bit halves.
    EXPECT_EQ(written.dwLowDateTime, static_cast<uint32_t>(expected & 0xFFFFFFFFu));
    EXPECT_EQ(written.dwHighDateTime, static_cast<uint32_t>(expected >> 32));
}

TEST(PlatformFile, WriteThroughFilesKeepEveryWrite) {
    const TempDir temp;
    const std::string name = temp.File("through.log");
    const ScopedHandle handle(
        Open(name, GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH));
    ASSERT_NE(handle.get(), INVALID_HANDLE_VALUE);
    uint32_t written = 0;
    ASSERT_TRUE(WriteFile(handle.get(), "line\n", 5, &written, nullptr));
    // The data can already be read from the file while the handle is still open.
    EXPECT_EQ(TempDir::Read(name), "line\n");
}

// A fifo at a start file's name would hold a blocking open() until something writes to it.
TEST(PlatformFile, OnlyRegularFilesOpenAndAFifoIsRefusedAtOnce) {
    const TempDir temp;
    const std::string fifo = temp.MakeFifo("config.cfg");
    // Every combination of access and disposition is refused with ERROR_BAD_FILE_TYPE,
    // CREATE_ALWAYS included.
    for (const uint32_t access : {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE}) {
        for (const uint32_t disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS}) {
            // Cleared so that the code checked must come from this open.
            SetLastError(0);
            EXPECT_EQ(Open(fifo, access, disposition), INVALID_HANDLE_VALUE) << access << " " << disposition;
            EXPECT_EQ(GetLastError(), ERROR_BAD_FILE_TYPE) << access << " " << disposition;
        }
    }
    // A device node such as /dev/null is not a regular file either.
    EXPECT_EQ(Open("/dev/null", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_BAD_FILE_TYPE);
}

}  // namespace

}  // namespace file_test
