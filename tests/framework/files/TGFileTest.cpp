/*
 * Tests TGFile, a wrapper around a platform file handle, together with the free helpers
 * GetFileTime, IsEarlierThan, FileExists and DeleteDirectoryTree. A TGFile records the platform
 * error of its last failure. GetErrorCode returns it as a code, and GetErrorName or the static
 * ErrorName table return it as text. Open accepts only the read, write and append modes and closes
 * any file that is already open. A TGFile with nothing open answers every query with a failure
 * value. The directory tests build trees in a TempDir with links, read-only entries and names that
 * contain backslashes, then check that deletion removes the tree and nothing outside it.
 */
#include "framework/files/TGFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/platform/TGPlatform.h"
#include "platform/File.h"
#include "tests/support/TempDir.h"

namespace tg_file_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;

TEST(TGFile, OnlyTheThreeModesOpen) {
    const TempDir temp;
    const std::string name = temp.Write("f.txt", "data");
    // None of these values is one of the three modes, so Open fails without recording an error,
    // and the file's contents stay "data".
    for (const uint32_t mode : {0u, 4u, 99u}) {
        SCOPED_TRACE(mode);
        TGFile file;
        EXPECT_FALSE(file.Open(name.c_str(), mode, 0));
        EXPECT_FALSE(file.IsOpen());
        // A null name means no error was ever recorded. This differs from "None", which appears
        // after ResetError, and from "Unknown error", which appears when code 0 was recorded.
        EXPECT_EQ(file.GetErrorName(), nullptr);
    }
    EXPECT_EQ(TempDir::Read(name), "data");
}

TEST(TGFile, ModesReadWriteAndAppend) {
    const TempDir temp;
    const std::string name = temp.Write("f.txt", "old");
    {
        TGFile file;
        ASSERT_TRUE(file.Open(name.c_str(), TGFile::MODE_APPEND, 0));
        // Append opens the file positioned at its end, so Tell equals the 3 bytes of "old".
        EXPECT_EQ(file.Tell(), 3);
        EXPECT_EQ(file.Write("+new", 4), 4);
        // Appending to an existing file is no error.
        EXPECT_EQ(file.GetErrorCode(), 0u);
        EXPECT_EQ(file.GetErrorName(), nullptr);
        EXPECT_STREQ(file.GetName(), name.c_str());
    }
    EXPECT_EQ(TempDir::Read(name), "old+new");
    {
        TGFile file;
        ASSERT_TRUE(file.Open(name.c_str(), TGFile::MODE_READ, 0));
        char buffer[16] = {};
        EXPECT_EQ(file.Read(buffer, 7), 7);
        EXPECT_STREQ(buffer, "old+new");
        // Reading only: writes fail and record why.
        EXPECT_EQ(file.Write("x", 1), 0);
        // A write through a read-only handle returns 0 and records some non-zero platform code.
        // Only the fact that it is non-zero is checked.
        EXPECT_NE(file.GetErrorCode(), 0u);
    }
    {
        TGFile file;
        ASSERT_TRUE(file.Open(name.c_str(), TGFile::MODE_WRITE, TGFile::FLAG_WRITE_THROUGH));
        EXPECT_EQ(file.GetErrorCode(), 0u);
        // Write mode truncates, so the 7-byte "old+new" file has size 0 right after opening.
        EXPECT_EQ(file.GetSize(), 0u);
        EXPECT_EQ(file.Write("fresh", 5), 5);
    }
    EXPECT_EQ(TempDir::Read(name), "fresh");
    // Append creates a missing file.
    TGFile file;
    ASSERT_TRUE(file.Open(temp.File("created.txt").c_str(), TGFile::MODE_APPEND, 0));
    EXPECT_EQ(file.GetErrorCode(), 0u);
}

TEST(TGFile, MissingFileRecordsFileNotFound) {
    const TempDir temp;
    TGFile file;
    EXPECT_FALSE(file.Open(temp.File("missing.txt").c_str(), TGFile::MODE_READ, 0));
    EXPECT_FALSE(file.IsOpen());
    // Code 2 is the table's "File Not Found", the same code TGFileStream exposes through GetFile.
    EXPECT_EQ(file.GetErrorCode(), 2u);
    EXPECT_STREQ(file.GetErrorName(), "File Not Found");
    // Recording takes the error off the thread.
    EXPECT_EQ(platform::GetLastError(), 0u);
    // After ResetError the code is 0 and the name becomes "None" rather than null.
    file.ResetError();
    EXPECT_EQ(file.GetErrorCode(), 0u);
    EXPECT_STREQ(file.GetErrorName(), "None");
}

TEST(TGFile, OpeningAgainClosesTheFirstFile) {
    const TempDir temp;
    const std::string first = temp.File("first.txt");
    const std::string second = temp.File("second.txt");
    TGFile file;
    ASSERT_TRUE(file.Open(first.c_str(), TGFile::MODE_WRITE, 0));
    // The second Open closes first.txt before opening second.txt. first.txt stays as write mode
    // created it, empty.
    ASSERT_TRUE(file.Open(second.c_str(), TGFile::MODE_WRITE, 0));
    EXPECT_EQ(file.Write("two", 3), 3);
    EXPECT_STREQ(file.GetName(), second.c_str());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(TempDir::Read(first), "");
    EXPECT_EQ(TempDir::Read(second), "two");
    // Nothing open: nothing closed.
    EXPECT_FALSE(file.Close());
    // With nothing open, GetName returns null. TGFileStream gives "" in the same situation.
    EXPECT_EQ(file.GetName(), nullptr);
}

TEST(TGFile, ShortReadAtTheEndRecordsCodeZero) {
    const TempDir temp;
    TGFile file;
    ASSERT_TRUE(file.Open(temp.Write("f.bin", "abc").c_str(), TGFile::MODE_READ, 0));
    char buffer[8];
    // Only 3 of the 8 requested bytes exist. The short read records code 0, which ErrorName
    // reports as "Unknown error" and not as the null of no error at all.
    EXPECT_EQ(file.Read(buffer, 8), 3);
    EXPECT_EQ(file.GetErrorCode(), 0u);
    EXPECT_STREQ(file.GetErrorName(), "Unknown error");
    // A negative count reads nothing and returns 0.
    EXPECT_EQ(file.Read(buffer, -1), 0);
}

TEST(TGFile, ReadLineKeepsTheLastLineWithoutLineFeed) {
    struct Case {
        const char* label;
        std::string content;
        int32_t capacity;
        std::vector<std::string> lines;  // every non-null result, in order
    };
    // The line feed is consumed but not stored, while carriage returns are kept. A line longer
    // than capacity - 1 comes back in pieces of that size: "abcdefg\n" with capacity 4 gives
    // "abc", "def", then "g". An empty file yields null at once.
    const Case cases[] = {
        {"plain lines", "one\ntwo\n", 64, {"one", "two"}},
        {"last line without line feed", "one\ntwo", 64, {"one", "two"}},
        {"carriage returns are kept", "a\r\nb\r\n", 64, {"a\r", "b\r"}},
        {"empty lines", "\n\nx", 64, {"", "", "x"}},
        {"long line split at capacity - 1", "abcdefg\n", 4, {"abc", "def", "g"}},
        {"empty file", "", 64, {}},
        {"single byte", "z", 64, {"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TempDir temp;
        TGFile file;
        ASSERT_TRUE(file.Open(temp.Write("lines.txt", c.content).c_str(), TGFile::MODE_READ, 0));
        std::vector<std::string> lines;
        std::vector<char> buffer(static_cast<size_t>(c.capacity));
        // ReadLine returns the caller's own buffer on success and null once nothing is left, which
        // ends the loop. The size guard below stops a loop that never ends.
        while (const char* line = file.ReadLine(buffer.data(), c.capacity)) {
            ASSERT_EQ(line, buffer.data());
            lines.emplace_back(line);
            ASSERT_LT(lines.size(), 100u);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(TGFile, ReadLineWithTinyCapacities) {
    const TempDir temp;
    TGFile file;
    ASSERT_TRUE(file.Open(temp.Write("f.txt", "abc\n").c_str(), TGFile::MODE_READ, 0));
    char buffer[2] = {'#', '#'};
    // Capacity 1 leaves room only for the terminator, so the call succeeds with "" and leaves
    // buffer[1] alone.
    EXPECT_EQ(file.ReadLine(buffer, 1), buffer);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '#');
    // Zero capacity, or a null buffer with room, is refused with null.
    EXPECT_EQ(file.ReadLine(buffer, 0), nullptr);
    EXPECT_EQ(file.ReadLine(nullptr, 10), nullptr);
    // Nothing was consumed by those calls.
    EXPECT_EQ(file.Tell(), 0);
}

// WriteLine writes the text up to and including its first line feed, or all of it when there is
// none. An empty text writes nothing and still succeeds.
TEST(TGFile, WriteLineWritesUpToTheFirstLineFeed) {
    struct Case {
        const char* text;
        std::string written;
    };
    const Case cases[] = {
        {"one\ntwo\n", "one\n"},
        {"no line feed", "no line feed"},
        {"\n", "\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TempDir temp;
        const std::string name = temp.File("out.txt");
        {
            TGFile file;
            ASSERT_TRUE(file.Open(name.c_str(), TGFile::MODE_WRITE, 0));
            EXPECT_TRUE(file.WriteLine(c.text));
        }
        EXPECT_EQ(TempDir::Read(name), c.written);
    }
    TGFile closed;
    // With nothing open, WriteLine fails for a null text and for a real line alike.
    EXPECT_FALSE(closed.WriteLine(nullptr));
    EXPECT_FALSE(closed.WriteLine("x\n"));
}

TEST(TGFile, IsAtEndLeavesThePositionAlone) {
    const TempDir temp;
    TGFile empty;
    ASSERT_TRUE(empty.Open(temp.Write("empty", "").c_str(), TGFile::MODE_READ, 0));
    EXPECT_TRUE(empty.IsAtEnd());
    EXPECT_EQ(empty.Tell(), 0);

    TGFile data;
    ASSERT_TRUE(data.Open(temp.Write("data", "xy").c_str(), TGFile::MODE_READ, 0));
    EXPECT_FALSE(data.IsAtEnd());
    EXPECT_EQ(data.Tell(), 0);
    ASSERT_TRUE(data.Seek(1, TGFile::ORIGIN_BEGIN));
    EXPECT_FALSE(data.IsAtEnd());
    EXPECT_EQ(data.Tell(), 1);
    ASSERT_TRUE(data.Seek(0, TGFile::ORIGIN_END));
    EXPECT_TRUE(data.IsAtEnd());

    TGFile closed;
    // A TGFile with nothing open counts as at its end and records ERROR_INVALID_HANDLE.
    EXPECT_TRUE(closed.IsAtEnd());
    EXPECT_EQ(closed.GetErrorCode(), platform::ERROR_INVALID_HANDLE);
}

TEST(TGFile, SizeTellAndSeek) {
    const TempDir temp;
    TGFile file;
    ASSERT_TRUE(file.Open(temp.Write("f.bin", "0123456789").c_str(), TGFile::MODE_READ, 0));
    EXPECT_EQ(file.GetSize(), 10u);
    struct Step {
        int32_t offset;
        int32_t origin;
        bool ok;
        int32_t position;
    };
    // Each step starts where the one before left off. 4 from the beginning gives 4, then +3 gives
    // 7, and -2 from the end of the 10 bytes gives 8. Origin 3 is not a valid origin, so the
    // position stays at 8. -9 from 8 would be -1, so it fails and stays at 8. Finally 0 from the
    // beginning gives 0.
    const Step steps[] = {
        {4, TGFile::ORIGIN_BEGIN, true, 4},     {3, TGFile::ORIGIN_CURRENT, true, 7},
        {-2, TGFile::ORIGIN_END, true, 8},      {3, 3, false, 8},
        {-9, TGFile::ORIGIN_CURRENT, false, 8}, {0, TGFile::ORIGIN_BEGIN, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.offset << " from " << s.origin);
        EXPECT_EQ(file.Seek(s.offset, s.origin), s.ok);
        EXPECT_EQ(file.Tell(), s.position);
    }
    // The failed negative seek above was recorded.
    EXPECT_EQ(file.GetErrorCode(), 131u);
    EXPECT_STREQ(file.GetErrorName(), "Error Negative Seek");

    TGFile closed;
    // With nothing open, GetSize returns 0xFFFFFFFF, Tell returns -1, and Seek and Flush both
    // fail, each recording the invalid handle.
    EXPECT_EQ(closed.GetSize(), 0xFFFFFFFFu);
    EXPECT_EQ(closed.Tell(), -1);
    EXPECT_FALSE(closed.Seek(0, TGFile::ORIGIN_BEGIN));
    EXPECT_FALSE(closed.Flush());
    EXPECT_STREQ(closed.GetErrorName(), "Invalid Handle");
}

TEST(TGFile, ErrorNamesOfTheTable) {
    struct Case {
        uint32_t code;
        const char* name;
    };
    // Any code missing from the table gives "Unknown error", including 0 and the neighbours 7 and
    // 184 of listed codes.
    const Case cases[] = {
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
        {0, "Unknown error"},
        {7, "Unknown error"},
        {184, "Unknown error"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(TGFile::ErrorName(c.code), c.name) << c.code;
    }
}

TEST(TGFile, FileTimeOfALastWrite) {
    const TempDir temp;
    const std::string name = temp.Write("stamped.txt", "x");
    // 1999-12-31 23:59:59.999 UTC.
    const auto stamp = std::chrono::sys_time<std::chrono::milliseconds>{std::chrono::milliseconds{946684799999}};
    // The stamp is set in UTC, and the fields checked below are the same UTC values, down to the
    // millisecond.
    fs::last_write_time(name, std::chrono::file_clock::from_sys(stamp));

    TGFileTime time;
    ASSERT_TRUE(GetFileTime(name.c_str(), &time));
    EXPECT_EQ(time.year, 1999);
    EXPECT_EQ(time.month, 12);
    EXPECT_EQ(time.day, 31);
    EXPECT_EQ(time.hour, 23);
    EXPECT_EQ(time.minute, 59);
    EXPECT_EQ(time.second, 59);
    EXPECT_EQ(time.milliseconds, 999);
    // (946684799.999 s + 11644473600 s from 1601) in 100 ns units = 0x01BF53EB256D18F0.
    EXPECT_EQ(time.highDateTime, 0x01BF53EBu);
    EXPECT_EQ(time.lowDateTime, 0x256D18F0u);

    // A thread error is set beforehand so that the call can be seen to leave the last error at 0
    // when it fails.
    platform::SetLastError(5);
    TGFileTime untouched;
    EXPECT_FALSE(GetFileTime(temp.File("missing").c_str(), &untouched));
    EXPECT_EQ(platform::GetLastError(), 0u);
    // On failure the output is left as it was, so year keeps the 0 that a fresh TGFileTime holds
    // here.
    EXPECT_EQ(untouched.year, 0);
}

TEST(TGFile, FileTimeOfANameBelowTheBaseDirectory) {
    const TempDir temp;
    temp.Write("data/x.txt", "x");
    TGPlatform& platform = TGPlatform::Instance();
    {
        // The base directory follows the working directory once RefreshBaseDirectory runs.
        // Entering the temp folder therefore lets the full name and the relative name refer to the
        // same file.
        const halvorn::test::ScopedWorkingDir cwd(temp.Path());
        platform.RefreshBaseDirectory();
        const std::string full = std::string(platform.GetBaseDirectory()) + "data/x.txt";
        TGFileTime viaBase;
        TGFileTime relative;
        EXPECT_TRUE(GetFileTime(full.c_str(), &viaBase));
        EXPECT_TRUE(GetFileTime("data/x.txt", &relative));
        EXPECT_EQ(viaBase.lowDateTime, relative.lowDateTime);
        EXPECT_EQ(viaBase.highDateTime, relative.highDateTime);
    }
    // Refreshing again after the old working directory is restored gives later tests their usual
    // base directory.
    platform.RefreshBaseDirectory();
}

TEST(TGFile, IsEarlierThanComparesHighWordsFirst) {
    struct Case {
        uint32_t firstHigh, firstLow, secondHigh, secondLow;
        bool earlier;
    };
    // The high words decide first. 1:0xFFFFFFFF is earlier than 2:0 even though its low word is
    // larger. Equal times are not earlier.
    const Case cases[] = {
        {1, 0xFFFFFFFFu, 2, 0, true}, {2, 0, 1, 0xFFFFFFFFu, false}, {1, 5, 1, 6, true},
        {1, 6, 1, 5, false},          {1, 5, 1, 5, false},
    };
    for (const Case& c : cases) {
        TGFileTime first;
        TGFileTime second;
        first.highDateTime = c.firstHigh;
        first.lowDateTime = c.firstLow;
        second.highDateTime = c.secondHigh;
        second.lowDateTime = c.secondLow;
        EXPECT_EQ(IsEarlierThan(first, second), c.earlier);
    }
}

TEST(TGFile, FileExistsTakesNamesAndPatterns) {
    const TempDir temp;
    temp.Write("data/Level.xml", "");
    const std::string root = temp.Path().string();
    EXPECT_TRUE(FileExists((root + "/data/Level.xml").c_str()));
    EXPECT_TRUE(FileExists((root + "/data/*.xml").c_str()));
    // Names match without regard to case, a folder counts as existing, and a wildcard pattern
    // finds at least one match.
    EXPECT_TRUE(FileExists((root + "/DATA/level.XML").c_str()));
    EXPECT_TRUE(FileExists((root + "/data").c_str()));
    EXPECT_FALSE(FileExists((root + "/data/*.mix").c_str()));
    EXPECT_FALSE(FileExists((root + "/none/*").c_str()));
    EXPECT_FALSE(FileExists(nullptr));
}

TEST(TGFile, DeleteDirectoryTreeRemovesEverythingBelow) {
    const TempDir temp;
    // "!first" sorts before "." and "..", so it is the very first entry of the search.
    temp.Write("tree/!first.txt", "1");
    temp.Write("tree/readonly.txt", "2");
    temp.Write("tree/a/b/c/deep.txt", "3");
    temp.Write("tree/a/readonly-dir/inside.txt", "4");
    // One write permission is removed from a file and one from a folder. DeleteDirectoryTree must
    // still remove both, as the checks below require.
    fs::permissions(temp.Path() / "tree/readonly.txt", fs::perms::owner_write, fs::perm_options::remove);
    fs::permissions(temp.Path() / "tree/a/readonly-dir", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_TRUE(DeleteDirectoryTree(temp.File("tree").c_str()));
    EXPECT_FALSE(fs::exists(temp.Path() / "tree"));
    EXPECT_TRUE(fs::exists(temp.Path()));
}

TEST(TGFile, DeleteDirectoryTreeWithOnlyOneFile) {
    const TempDir temp;
    temp.Write("solo/!only", "x");
    // A trailing separator on the tree name is accepted. The lone entry whose name sorts before
    // "." and ".." is removed along with its folder.
    EXPECT_TRUE(DeleteDirectoryTree((temp.File("solo") + "/").c_str()));
    EXPECT_FALSE(fs::exists(temp.Path() / "solo"));
}

// Links inside the tree are removed as links, and the files and folders they point to survive.
TEST(TGFile, DeleteDirectoryTreeNeverFollowsLinks) {
    const TempDir outside;
    outside.Write("precious.txt", "keep");
    outside.Write("folder/also.txt", "keep");
    const TempDir temp;
    temp.Write("tree/own.txt", "x");
    fs::create_symlink(outside.Path() / "folder", temp.Path() / "tree" / "dirlink");
    fs::create_symlink(outside.Path() / "precious.txt", temp.Path() / "tree" / "filelink");
    fs::create_symlink(outside.Path(), temp.Path() / "rootlink");

    // A link given as the tree itself is refused outright.
    EXPECT_FALSE(DeleteDirectoryTree(temp.File("rootlink").c_str()));
    EXPECT_FALSE(DeleteDirectoryTree((temp.File("rootlink") + "/").c_str()));
    // The tree that holds both links is deleted, while the files outside that the links point to
    // stay in place.
    EXPECT_TRUE(DeleteDirectoryTree(temp.File("tree").c_str()));
    EXPECT_FALSE(fs::exists(temp.Path() / "tree"));
    EXPECT_EQ(TempDir::Read(outside.Path() / "precious.txt"), "keep");
    EXPECT_EQ(TempDir::Read(outside.Path() / "folder" / "also.txt"), "keep");
}

TEST(TGFile, DeleteDirectoryTreeNeverReadsAnEntrysBackslashAsAPath) {
    // Names with a backslash are legal here; read as a separator, these would reach the files
    // beside the tree.
    const TempDir temp;
    temp.Write("keep.txt", "keep");
    temp.Write("keepdir/inside.txt", "keep");
    temp.Write("tree/..\\keep.txt", "x");
    temp.Write("tree/..\\keepdir/x.txt", "x");
    // The call reports failure because the backslash entries are not removed through a misread
    // path. Both neighbours and the entry itself survive.
    EXPECT_FALSE(DeleteDirectoryTree(temp.File("tree").c_str()));
    EXPECT_EQ(TempDir::Read(temp.Path() / "keep.txt"), "keep");
    EXPECT_EQ(TempDir::Read(temp.Path() / "keepdir" / "inside.txt"), "keep");
    EXPECT_TRUE(fs::exists(temp.Path() / "tree" / "..\\keep.txt"));
}

TEST(TGFile, DeleteDirectoryTreeRefusesWhatIsNoFolder) {
    const TempDir temp;
    const std::string file = temp.Write("plain.txt", "x");
    // A missing path, a plain file and a null name all fail, and the plain file is kept.
    EXPECT_FALSE(DeleteDirectoryTree(temp.File("missing").c_str()));
    EXPECT_FALSE(DeleteDirectoryTree(file.c_str()));
    EXPECT_FALSE(DeleteDirectoryTree(nullptr));
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace

}  // namespace tg_file_test
