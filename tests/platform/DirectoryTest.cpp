/*
 * Tests the Win32-style directory calls against a temporary tree built in SetUp. These are the
 * wildcard search through FindFirstFileA, FindNextFileA and FindClose, plus GetFileAttributesA,
 * DeleteFileA, RemoveDirectoryA, CreateDirectoryA, MakeWritable and FindPathIgnoringCase. Search
 * drains one search into Found records and checks that it ended cleanly, so each test compares
 * plain lists. Failures are checked through GetLastError straight after the failing call.
 */
#include "platform/Directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace directory_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;
using namespace platform;

// One search result: the name, the attribute bits and the low 32 bits of the size.
struct Found {
    std::string name;
    uint32_t attributes;
    uint32_t size;
};

// Every entry a search for `pattern` finds, in order; empty when the search fails.
std::vector<Found> Search(const std::string& pattern, uint32_t* firstError = nullptr) {
    std::vector<Found> found;
    WIN32_FIND_DATAA data;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (firstError != nullptr) {
        *firstError = GetLastError();
    }
    if (search == INVALID_HANDLE_VALUE) {
        return found;
    }
    do {
        found.push_back({data.cFileName, data.dwFileAttributes, data.nFileSizeLow});
    } while (FindNextFileA(search, &data));
    // The loop must have ended because the entries ran out, not because of some other failure.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return found;
}

std::vector<std::string> Names(const std::vector<Found>& found) {
    std::vector<std::string> names;
    for (const Found& f : found) {
        names.push_back(f.name);
    }
    return names;
}

class PlatformDirectory : public testing::Test {
protected:
    // a.txt holds 5 bytes for the size check, and B.TXT is upper case to test case folding and
    // name order.
    void SetUp() override {
        temp_.Write("a.txt", "12345");
        temp_.Write("B.TXT", "");
        temp_.Write("c.dat", "");
        temp_.Write("ab.dat", "");
        temp_.Write("sub/inner.txt", "");
        root_ = temp_.Path().string();
    }
    TempDir temp_;
    std::string root_;
};

TEST_F(PlatformDirectory, WildcardsMatchIgnoringCaseInNameOrder) {
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    // Results come in byte order of their names, so upper-case B.TXT sorts before a.txt. Both "*"
    // and "*.*" list "." and "..", and "*.*" also matches names without a dot such as sub.
    const Case cases[] = {
        {"*.txt", {"B.TXT", "a.txt"}},
        {"*.TXT", {"B.TXT", "a.txt"}},
        {"?.dat", {"c.dat"}},
        {"a*", {"a.txt", "ab.dat"}},
        {"*b*", {"B.TXT", "ab.dat", "sub"}},
        {"*", {".", "..", "B.TXT", "a.txt", "ab.dat", "c.dat", "sub"}},
        {"*.*", {".", "..", "B.TXT", "a.txt", "ab.dat", "c.dat", "sub"}},
        {"A.TXT", {"a.txt"}},
        {"sub", {"sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Names(Search(root_ + "/" + c.pattern)), c.names);
    }
    // Backslashes separate folders too, and the folder part is matched ignoring case.
    EXPECT_EQ(Names(Search(root_ + "\\SUB\\*.txt")), std::vector<std::string>{"inner.txt"});
}

TEST_F(PlatformDirectory, EntriesCarryAttributesAndSizes) {
    // Removing every write bit makes the file report read-only.
    fs::permissions(temp_.Path() / "c.dat", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_symlink(temp_.Path() / "sub", temp_.Path() / "link");
    struct Case {
        const char* name;
        uint32_t attributes;
        uint32_t size;
    };
    const Case cases[] = {
        {"a.txt", FILE_ATTRIBUTE_NORMAL, 5},
        {"c.dat", FILE_ATTRIBUTE_READONLY, 0},
        {"sub", FILE_ATTRIBUTE_DIRECTORY, 0},
        // A link to a folder is not a folder: nothing that walks folders follows it.
        {"link", FILE_ATTRIBUTE_REPARSE_POINT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Found> found = Search(root_ + "/" + c.name);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].attributes, c.attributes);
        // A link's size is not checked.
        if ((c.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            EXPECT_EQ(found[0].size, c.size);
        }
        // GetFileAttributesA must agree with what the search reported.
        EXPECT_EQ(GetFileAttributesA((root_ + "/" + c.name).c_str()), c.attributes);
    }
}

TEST_F(PlatformDirectory, FailedSearchesTellWhatWasMissing) {
    uint32_t error = 0;
    EXPECT_TRUE(Search(root_ + "/*.none", &error).empty());
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Search(root_ + "/nofolder/*", &error).empty());
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    // A file used as a folder counts as a missing path, not a missing file.
    EXPECT_TRUE(Search(root_ + "/a.txt/*", &error).empty());
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);

    WIN32_FIND_DATAA data;
    // A handle that no search returned is refused.
    EXPECT_FALSE(FindNextFileA(12345, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    const HANDLE search = FindFirstFileA((root_ + "/*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(search));
    // A second close fails, because the first one already ended the handle.
    EXPECT_FALSE(FindClose(search));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(PlatformDirectory, DeletingFilesFoldersAndLinks) {
    const TempDir outside;
    outside.Write("keep.txt", "keep");
    fs::create_symlink(outside.Path(), temp_.Path() / "folderlink");
    fs::create_symlink(outside.Path() / "keep.txt", temp_.Path() / "filelink");

    // DeleteFileA refuses a folder, and RemoveDirectoryA refuses one that is not empty.
    EXPECT_FALSE(DeleteFileA((root_ + "/sub").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(RemoveDirectoryA((root_ + "/sub").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(DeleteFileA((root_ + "/missing").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Links go, what they point to stays.
    EXPECT_FALSE(RemoveDirectoryA((root_ + "/folderlink").c_str()));
    // A link to a folder is removed with DeleteFileA, like a file.
    EXPECT_TRUE(DeleteFileA((root_ + "/folderlink").c_str()));
    EXPECT_TRUE(DeleteFileA((root_ + "/filelink").c_str()));
    EXPECT_EQ(TempDir::Read(outside.Path() / "keep.txt"), "keep");

    // The upper-case path still finds sub/inner.txt, and once that is gone the folder is empty and
    // can be removed.
    EXPECT_TRUE(DeleteFileA((root_ + "/SUB/INNER.TXT").c_str()));
    EXPECT_TRUE(RemoveDirectoryA((root_ + "/sub").c_str()));
    EXPECT_FALSE(fs::exists(temp_.Path() / "sub"));
}

TEST_F(PlatformDirectory, CreatingFoldersAndMakingFilesWritable) {
    EXPECT_TRUE(CreateDirectoryA((root_ + "/new").c_str(), nullptr));
    EXPECT_TRUE(fs::is_directory(temp_.Path() / "new"));
    // Creating an existing folder fails, and so does creating one whose parent is missing.
    EXPECT_FALSE(CreateDirectoryA((root_ + "/new").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryA((root_ + "/no/such").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    const std::string file = root_ + "/a.txt";
    // Removing only the owner's write bit is enough to make the file report read-only.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_READONLY);
    // MakeWritable brings the attributes back to normal, and on a missing file it fails.
    EXPECT_TRUE(MakeWritable(file.c_str()));
    EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(MakeWritable((root_ + "/missing").c_str()));
    EXPECT_EQ(GetFileAttributesA((root_ + "/missing").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PlatformDirectory, PathsResolveElementByElementIgnoringCase) {
    temp_.Write("Data/Maps/Level1.XML", "");
    struct Case {
        std::string written;
        std::string resolved;
    };
    const Case cases[] = {
        {root_ + "/Data/Maps/Level1.XML", root_ + "/Data/Maps/Level1.XML"},
        {root_ + "/data/maps/level1.xml", root_ + "/Data/Maps/Level1.XML"},
        {root_ + "\\DATA\\maps\\LEVEL1.xml", root_ + "/Data/Maps/Level1.XML"},
        // From the first element that cannot be matched, the rest stays as written.
        {root_ + "/data/Missing/x.xml", root_ + "/Data/Missing/x.xml"},
        {root_ + "/data/maps/new.xml", root_ + "/Data/Maps/new.xml"},
        {root_ + "/data/maps/", root_ + "/Data/Maps/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(FindPathIgnoringCase(c.written.c_str()), c.resolved);
    }
    // A relative path resolves against the working directory and stays relative.
    const halvorn::test::ScopedWorkingDir cwd(temp_.Path());
    EXPECT_EQ(FindPathIgnoringCase("DATA/maps"), "Data/Maps");
}

}  // namespace

}  // namespace directory_test
