/*
 * Checks that OpenBelow, RenameBelow and DeleteBelow act only on files inside a base folder,
 * reached by a relative name, and report each refusal through GetLastError. The fixture makes two
 * temporary folders: install_ is the base, and outside_ holds the files that links point at, so a
 * test can show those files stay unchanged. Every test runs twice, once with each resolution mode,
 * and each refused case clears the last error first so that only the call under test can set the
 * expected code.
 */
#include "platform/OpenBelow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace open_below_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;
using namespace platform;

// Write, create if missing and cut to zero length: the first test opens over "an old and longer
// log" and finds only "new" afterwards, with no tail of the old text left.
constexpr std::uint32_t kReplace = BELOW_WRITE | BELOW_CREATE | BELOW_TRUNCATE;

// Reads in 64-byte pieces until ReadFile fails or returns zero bytes, which marks the end of the
// file, so longer files take several rounds.
std::string ReadAll(HANDLE handle) {
    std::string data;
    char buffer[64];
    std::uint32_t read = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        data.append(buffer, read);
    }
    return data;
}

// A short write counts as failure, so true means the call succeeded and every byte of the text
// went out.
bool WriteText(HANDLE handle, const std::string& text) {
    std::uint32_t written = 0;
    return WriteFile(handle, text.data(), static_cast<std::uint32_t>(text.size()), &written, nullptr) &&
           written == text.size();
}

// Every case runs once with the kernel's resolution and once walking element by element.
class OpenBelowTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { ForceElementWalkForTesting(GetParam()); }
    // Setting it back to false keeps the walk mode from carrying into tests that run after this
    // suite.
    void TearDown() override { ForceElementWalkForTesting(false); }

    HANDLE Open(const char* relative, std::uint32_t flags) const {
        return OpenBelow(install_.Path().c_str(), relative, flags);
    }

    TempDir install_;
    // Link targets live here, so the checks can show that nothing outside the base is read
    // through, written, made or removed.
    TempDir outside_;
};

TEST_P(OpenBelowTest, WritesAndReadsFilesOfTheFolder) {
    install_.Write("logs/app.log", "an old and longer log");
    HANDLE handle = Open("logs/app.log", kReplace);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
    // A successful open also leaves the last error at ERROR_SUCCESS, not at some earlier code.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(WriteText(handle, "new"));
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_EQ(TempDir::Read(install_.Path() / "logs/app.log"), "new");

    // Append keeps the existing "new" and writes after it, so the file reads "new+more".
    handle = Open("logs/app.log", BELOW_WRITE | BELOW_APPEND);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteText(handle, "+more"));
    CloseHandle(handle);
    handle = Open("logs/app.log", BELOW_READ);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(handle), "new+more");
    CloseHandle(handle);

    // Missing folders are made only when asked.
    EXPECT_EQ(Open("new/deeper/f.bin", kReplace), INVALID_HANDLE_VALUE);
    // Without BELOW_MAKE_FOLDERS a missing folder on the way is ERROR_PATH_NOT_FOUND; with it,
    // both "new" and "deeper" are made.
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    handle = Open("new/deeper/f.bin", kReplace | BELOW_MAKE_FOLDERS);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    EXPECT_TRUE(fs::is_regular_file(install_.Path() / "new/deeper/f.bin"));

    EXPECT_EQ(Open("missing.txt", BELOW_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A folder cannot be opened as a file, even for reading.
    EXPECT_EQ(Open("logs", BELOW_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    install_.Write("taken.bin", "x");
    // BELOW_EXCLUSIVE turns create-or-replace into create-only, so an existing name gives
    // ERROR_FILE_EXISTS.
    EXPECT_EQ(Open("taken.bin", kReplace | BELOW_EXCLUSIVE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST_P(OpenBelowTest, NamesThatCouldLeaveTheFolderAreRefused) {
    // Empty, absolute, any ".." or "." element, an empty element from "//" and a trailing slash
    // are all refused as ERROR_INVALID_NAME, even when folders may be made.
    for (const char* name : {"", "/etc/passwd", "../x", "a/../x", "a//x", "./x", "a/.", "x/"}) {
        SetLastError(0);
        EXPECT_EQ(Open(name, kReplace | BELOW_MAKE_FOLDERS), INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << name;
    }
    // A base folder that does not exist gives ERROR_PATH_NOT_FOUND rather than an invalid name.
    EXPECT_EQ(OpenBelow(install_.File("none").c_str(), "x", kReplace), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_P(OpenBelowTest, LinksOnTheWayOrAtTheEndAreNeverFollowed) {
    const std::string victim = outside_.Write("app.log", "precious");
    // "logs" leads into outside_, "linked.log" points at the victim, and "dangling.log" points at
    // a file that does not exist yet, so creating through it would make made.log outside.
    fs::create_directory_symlink(outside_.Path(), install_.Path() / "logs");
    fs::create_symlink(victim, install_.Path() / "linked.log");
    fs::create_symlink(outside_.File("made.log"), install_.Path() / "dangling.log");
    struct Case {
        const char* name;
        std::uint32_t flags;
    };
    for (const Case& c : {Case{"logs/app.log", kReplace}, Case{"logs/app.log", BELOW_READ},
                          Case{"logs/new.log", kReplace | BELOW_MAKE_FOLDERS},
                          Case{"logs/sub/x.log", kReplace | BELOW_MAKE_FOLDERS}, Case{"linked.log", kReplace},
                          Case{"linked.log", BELOW_WRITE | BELOW_APPEND}, Case{"dangling.log", kReplace}}) {
        SetLastError(0);
        EXPECT_EQ(Open(c.name, c.flags), INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << c.name;
    }
    // The dangling link itself takes up the name, so create-only reports the name as taken.
    EXPECT_EQ(Open("dangling.log", kReplace | BELOW_EXCLUSIVE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(TempDir::Read(victim), "precious");
    EXPECT_FALSE(fs::exists(outside_.Path() / "made.log"));
    EXPECT_FALSE(fs::exists(outside_.Path() / "new.log"));
    EXPECT_FALSE(fs::exists(outside_.Path() / "sub"));
}

TEST_P(OpenBelowTest, AFileWithOtherHardLinksIsReadButNeverWritten) {
    const std::string victim = outside_.Write("victim.txt", "precious");
    // The hard link shares the victim's content, so any write through the base folder would change
    // the outside file.
    fs::create_hard_link(victim, install_.Path() / "app.log");
    for (const std::uint32_t flags :
         {kReplace, std::uint32_t{BELOW_WRITE | BELOW_APPEND}, std::uint32_t{BELOW_WRITE}}) {
        SetLastError(0);
        EXPECT_EQ(Open("app.log", flags), INVALID_HANDLE_VALUE) << flags;
        EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_LINKS) << flags;
    }
    const HANDLE handle = Open("app.log", BELOW_READ);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(handle), "precious");
    CloseHandle(handle);
    EXPECT_EQ(TempDir::Read(victim), "precious");
}

TEST_P(OpenBelowTest, AFifoIsRefusedWithoutWaitingOnIt) {
    // An ordinary open of a FIFO waits for the other end; the test finishing shows the refusal
    // comes first, with ERROR_BAD_FILE_TYPE for reading and writing alike.
    install_.MakeFifo("data/globals.xml");
    for (const std::uint32_t flags : {std::uint32_t{BELOW_READ}, kReplace, std::uint32_t{BELOW_WRITE}}) {
        SetLastError(0);
        EXPECT_EQ(Open("data/globals.xml", flags), INVALID_HANDLE_VALUE) << flags;
        EXPECT_EQ(GetLastError(), ERROR_BAD_FILE_TYPE) << flags;
    }
}

TEST_P(OpenBelowTest, RenameAndDeleteStayBelowTheFolder) {
    install_.Write("cfg/config.cfg.tmp", "new");
    install_.Write("cfg/config.cfg", "old");
    // The rename replaces the existing config.cfg and leaves no .tmp behind.
    ASSERT_TRUE(RenameBelow(install_.Path().c_str(), "cfg/config.cfg.tmp", "cfg/config.cfg"));
    EXPECT_EQ(TempDir::Read(install_.Path() / "cfg/config.cfg"), "new");
    EXPECT_FALSE(fs::exists(install_.Path() / "cfg/config.cfg.tmp"));

    const std::string victim = outside_.Write("victim.txt", "precious");
    fs::create_directory_symlink(outside_.Path(), install_.Path() / "out");
    EXPECT_FALSE(RenameBelow(install_.Path().c_str(), "cfg/config.cfg", "out/victim.txt"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_FALSE(DeleteBelow(install_.Path().c_str(), "out/victim.txt"));
    EXPECT_EQ(TempDir::Read(victim), "precious");

    // A link is not a file to delete; a plain file is.
    fs::create_symlink(victim, install_.Path() / "cfg/link.tmp");
    // The link is left in place and its target untouched; only the plain file below is deleted.
    EXPECT_FALSE(DeleteBelow(install_.Path().c_str(), "cfg/link.tmp"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_symlink(install_.Path() / "cfg/link.tmp"));
    EXPECT_TRUE(DeleteBelow(install_.Path().c_str(), "cfg/config.cfg"));
    EXPECT_FALSE(fs::exists(install_.Path() / "cfg/config.cfg"));
    // Deleting again reports the file as missing.
    EXPECT_FALSE(DeleteBelow(install_.Path().c_str(), "cfg/config.cfg"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The name generator turns the false and true runs into "Kernel" and "Walk" suffixes in the test
// names.
INSTANTIATE_TEST_SUITE_P(Resolution, OpenBelowTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Walk" : "Kernel"; });

}  // namespace

}  // namespace open_below_test
