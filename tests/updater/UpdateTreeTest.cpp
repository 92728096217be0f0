/*
 * Tests ScanUpdateFolder, which reads a directory into an UpdateFolder tree of its path, its files
 * by name and its subfolders, each with a name and a full path, and counts files through
 * CountFiles. The first test checks the listing order, the kept letter case, the trimming of the
 * path and that a second scan starts from empty lists. The second builds one bad tree per case and
 * expects the whole scan to fail with a non-empty error.
 */
#include "updater/UpdateTree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"

namespace update_tree_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;

// Names of the folder's direct files only, in the order the scan listed them.
std::vector<std::string> FileNames(const UpdateFolder& folder) {
    std::vector<std::string> names;
    for (const UpdateFile& file : folder.files) {
        names.push_back(file.name);
    }
    return names;
}

TEST(UpdateTree, ListsEveryEntryInByteOrderWithCaseKept) {
    TempDir dir;
    dir.Write("Update/b.txt", "b");
    // Two files whose names differ only by case; both must be listed.
    dir.Write("Update/B.txt", "B");
    dir.Write("Update/halvorn", "no dot");
    dir.Write("Update/UpdateChecksum.xml", "x");
    dir.Write("Update/a.dat", "a");
    dir.Write("Update/zeta/inner/deep.bin", "d");
    dir.Write("Update/Maps/one.map", "1");
    // A folder with no files is still listed as a subfolder.
    fs::create_directories(dir.Path() / "Update/empty");

    UpdateFolder root;
    std::string error;
    // A trailing separator and line end are cut, as the folder scan always did.
    ASSERT_TRUE(ScanUpdateFolder(dir.File("Update") + "/\n", &root, &error)) << error;
    EXPECT_EQ(root.path, dir.File("Update"));
    // Byte order puts upper-case letters first: 'B' and 'U' sort below 'a', 'b' and 'h'.
    EXPECT_EQ(FileNames(root), (std::vector<std::string>{"B.txt", "UpdateChecksum.xml", "a.dat", "b.txt", "halvorn"}));
    // "Maps", "empty" and "zeta" in byte order: 'M' sorts below 'e', and 'e' below 'z'.
    ASSERT_EQ(root.subfolders.size(), 3u);
    EXPECT_EQ(root.subfolders[0].name, "Maps");
    EXPECT_EQ(root.subfolders[1].name, "empty");
    EXPECT_EQ(root.subfolders[2].name, "zeta");
    EXPECT_EQ(root.subfolders[2].subfolders.at(0).path, dir.File("Update/zeta/inner"));
    EXPECT_EQ(FileNames(root.subfolders[2].subfolders[0]), std::vector<std::string>{"deep.bin"});
    // Counted through every level: five files in the root, "one.map" and "deep.bin" give 7, and
    // "empty" adds none.
    EXPECT_EQ(root.CountFiles(), 7u);

    // Scanning again starts from empty lists.
    fs::remove(dir.Path() / "Update/a.dat");
    ASSERT_TRUE(ScanUpdateFolder(dir.File("Update"), &root, &error)) << error;
    // Six and not thirteen, so a rescan into the same object clears what the first scan listed.
    EXPECT_EQ(root.CountFiles(), 6u);
}

TEST(UpdateTree, RefusesWholeTreesHoldingLinksStrangeEntriesOrBadNames) {
    struct Case {
        const char* what;
        void (*make)(const TempDir& dir);
    };
    // The backslash case is a plain file name here, but it would climb out of the tree where
    // backslashes separate names.
    const Case cases[] = {
        {"no Update folder", [](const TempDir&) {}},
        {"a link to a file outside",
         [](const TempDir& dir) {
             dir.Write("secret", "s");
             dir.Write("Update/ok.txt", "ok");
             // The link lies one level down in "sub", so the check must reach every level, not
             // only the top.
             fs::create_symlink(dir.Path() / "secret", dir.Path() / "Update/sub/link.txt");
         }},
        {"a link to a folder outside",
         [](const TempDir& dir) {
             dir.Write("Update/ok.txt", "ok");
             // A folder link reaching a folder outside the tree, beside an ordinary file that
             // would be fine alone.
             fs::create_directory_symlink("/tmp", dir.Path() / "Update/tmp");
         }},
        {"a dangling link", [](const TempDir& dir) { fs::create_symlink("/nowhere", dir.Path() / "Update/dangling"); }},
        {"a name that climbs out where backslashes separate",
         [](const TempDir& dir) { dir.Write("Update/..\\..\\evil.txt", "e"); }},
        {"a control character", [](const TempDir& dir) { dir.Write("Update/line\nbreak", "e"); }},
        {"the update folder itself a link to a folder outside",
         [](const TempDir& dir) {
             dir.Write("elsewhere/ok.txt", "ok");
             fs::remove_all(dir.Path() / "Update");
             // The update folder itself is a link whose target holds an acceptable file.
             fs::create_directory_symlink(dir.Path() / "elsewhere", dir.Path() / "Update");
         }},
        {"the update folder a file",
         [](const TempDir& dir) {
             fs::remove_all(dir.Path() / "Update");
             dir.Write("Update", "not a folder");
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Every case starts from "Update/sub". The "no Update folder" case is found by its
        // description and its folder removed, since its `make` does nothing.
        fs::create_directories(dir.Path() / "Update/sub");
        if (std::string(c.what) == "no Update folder") {
            fs::remove_all(dir.Path() / "Update");
        }
        c.make(dir);
        UpdateFolder root;
        std::string error;
        // Each tree must be refused as a whole, with a reason given.
        EXPECT_FALSE(ScanUpdateFolder(dir.File("Update"), &root, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace

}  // namespace update_tree_test
