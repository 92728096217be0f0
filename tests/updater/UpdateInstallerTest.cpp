/*
 * Tests for UpdateInstaller::Install, which copies a tree read by ScanUpdateFolder from the
 * installation's "Update" folder over the installation. The helper scans the tree, builds an
 * installer on the installation root and passes a cancel flag and a callback that records each
 * destination as its copy begins. The tests check the copy order, the bytes and sizes written, the
 * case of names and the permissions a replaced file ends with. They also check that any failure or
 * cancel leaves the installation exactly as it was, and that no staged file is left behind.
 */
#include "updater/UpdateInstaller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/UpdateInstallation.h"

namespace update_installer_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::CountStagedFiles;
using halvorn::test::FilesBelow;
using halvorn::test::PatternBytes;

// The installation with a run of the installer over its "Update" tree.
struct Installation : halvorn::test::UpdateInstallation {
    // Returns false with `error` set when the scan fails, and the installer's result otherwise. A
    // true `cancelled` sets the flag before the run starts, so the cancel is already seen before
    // the first file.
    bool Install(std::vector<std::string>* started, std::string* error, bool cancelled = false) const {
        UpdateFolder tree;
        // A failed scan returns before any installer exists, so `started` stays empty.
        if (!ScanUpdateFolder((root / "Update").string(), &tree, error)) {
            return false;
        }
        UpdateInstaller installer(root.string());
        std::atomic<bool> cancel{cancelled};
        return installer.Install(
            tree, cancel, [started](const std::string& destination) { started->push_back(destination); }, error);
    }
};

// The target is given a read-only file, an executable file and a file the update does not name, so
// a copy that takes the update's own permissions or clears the folder would be caught.
TEST(UpdateInstaller, CopiesTheTreeOverTheInstallationInOrder) {
    Installation in;
    in.Write("data/readonly.cfg", "old settings");
    fs::permissions(in.root / "data/readonly.cfg", fs::perms::owner_read | fs::perms::group_read);
    in.Write("halvorn", "old client");
    fs::permissions(in.root / "halvorn", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    in.Write("untouched.txt", "stays");

    // One block exactly, then two whole blocks plus one byte, so the copy meets a block boundary
    // and a one-byte tail; for a block size B, `longer` holds 2B+1 bytes.
    const std::string block = PatternBytes(UpdateInstaller::kBlockSize, 3);
    const std::string longer = PatternBytes(UpdateInstaller::kBlockSize * 2 + 1, 5);
    in.Write("Update/data/readonly.cfg", "new settings");
    in.Write("Update/halvorn", "new client");  // downloaded without the execute bits
    in.Write("Update/UpdateChecksum.xml", "<list/>");
    in.Write("Update/block.bin", block);
    // An empty source must still give an existing target of size zero.
    in.Write("Update/empty.bin", "");
    in.Write("Update/Maps/Deep/Level1.MAP", longer);

    std::vector<std::string> started;
    std::string error;
    ASSERT_TRUE(in.Install(&started, &error)) << error;

    const std::string prefix = in.root.string() + "/";
    // A folder's files come first in byte order, then its subfolders in byte order.
    // "UpdateChecksum.xml" leads because 'U' sorts below 'b', and "Maps" comes before "data" for
    // the same reason.
    EXPECT_EQ(started, (std::vector<std::string>{prefix + "UpdateChecksum.xml", prefix + "block.bin",
                                                 prefix + "empty.bin", prefix + "halvorn",
                                                 prefix + "Maps/Deep/Level1.MAP", prefix + "data/readonly.cfg"}));
    EXPECT_EQ(in.Read("data/readonly.cfg"), "new settings");
    EXPECT_EQ(in.Read("halvorn"), "new client");
    EXPECT_EQ(in.Read("UpdateChecksum.xml"), "<list/>") << "the letter case of names is kept";
    // A second, lower-case name would mean the copy changed the case of the name.
    EXPECT_FALSE(fs::exists(in.root / "updatechecksum.xml"));
    EXPECT_EQ(fs::file_size(in.root / "block.bin"), UpdateInstaller::kBlockSize);
    EXPECT_EQ(in.Read("block.bin"), block);
    EXPECT_TRUE(fs::exists(in.root / "empty.bin"));
    EXPECT_EQ(fs::file_size(in.root / "empty.bin"), 0u);
    EXPECT_EQ(in.Read("Maps/Deep/Level1.MAP"), longer);
    EXPECT_EQ(in.Read("untouched.txt"), "stays");
    // Staging files made during the copy are all renamed or removed by the time Install returns.
    EXPECT_EQ(CountStagedFiles(in.root), 0u);

    // A replaced file keeps what its target allowed, and the owner may write it.
    const fs::perms client = fs::status(in.root / "halvorn").permissions();
    // The update's "halvorn" had no execute bits, yet the result has the old target's owner and
    // group execute bits.
    EXPECT_NE(client & fs::perms::owner_exec, fs::perms::none);
    EXPECT_NE(client & fs::perms::group_exec, fs::perms::none);
    // The target allowed only reading, yet the replaced file can be written by its owner.
    EXPECT_NE(fs::status(in.root / "data/readonly.cfg").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST(UpdateInstaller, AFailureOrACancelInstallsNothing) {
    struct Case {
        const char* what;
        void (*spoil)(const Installation& in);
        bool cancel;
    };
    // Each spoil puts one obstacle in the installation; the last case spoils nothing and cancels
    // instead.
    const Case cases[] = {
        // "b.txt" comes after "a.txt": the first file is written before the failure is met.
        {"a target name held by a folder", [](const Installation& in) { in.Write("b.txt/inside", "folder content"); },
         false},
        {"a folder name held by a file", [](const Installation& in) { in.Write("sub", "a file"); }, false},
        {"a folder on the way that links out of the installation",
         [](const Installation& in) { fs::create_directory_symlink(in.outside, in.root / "sub"); }, false},
        {"a cancel before the first file", [](const Installation&) {}, true},
    };
    for (const Case& c : cases) {
        Installation in;
        in.Write("a.txt", "old a");
        // A neighbour whose name starts with "b.txt", part of the snapshot, so it must come
        // through untouched.
        in.Write("b.txt.keep", "old b");
        in.Write("Update/a.txt", "new a");
        in.Write("Update/b.txt", "new b");
        in.Write("Update/sub/c.txt", "new c");
        c.spoil(in);
        // Taken after the spoil, so the obstacle itself is part of what must stay unchanged.
        auto before = FilesBelow(in.root);
        // For the link case, nothing may be written through "sub" into the folder it points at.
        const auto outsideBefore = FilesBelow(in.outside);

        std::vector<std::string> started;
        std::string error;
        EXPECT_FALSE(in.Install(&started, &error, c.cancel)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // "a.txt" is written before "b.txt" fails, yet the installation is unchanged, so no target
        // is replaced until every file is written.
        EXPECT_EQ(FilesBelow(in.root), before) << c.what;
        EXPECT_EQ(FilesBelow(in.outside), outsideBefore) << c.what;
        EXPECT_EQ(CountStagedFiles(in.root), 0u) << c.what;
    }
}

// A cancel set from inside the callback stands for the window being closed in the middle of the
// copy.
TEST(UpdateInstaller, AWindowClosedDuringTheCopyIsAFailureAndInstallsNothing) {
    Installation in;
    in.Write("a.txt", "old a");
    in.Write("c.txt", "old c");
    in.Write("Update/a.txt", "new a");
    in.Write("Update/b.txt", "new b");
    in.Write("Update/c.txt", "new c");
    const auto before = FilesBelow(in.root);

    UpdateFolder tree;
    std::string error;
    ASSERT_TRUE(ScanUpdateFolder((in.root / "Update").string(), &tree, &error)) << error;
    UpdateInstaller installer(in.root.string());
    std::atomic<bool> cancel{false};
    std::vector<std::string> started;
    // The cancel arrives while the second file is copied; the third is never begun.
    EXPECT_FALSE(installer.Install(
        tree, cancel,
        [&](const std::string& destination) {
            started.push_back(destination);
            // Stores false after the first start and true after the second, so the cancel is first
            // raised while "b.txt" is being copied.
            cancel.store(started.size() == 2);
        },
        &error));
    EXPECT_EQ(started.size(), 2u);
    // Even "a.txt", whose copy finished before the cancel, still holds its old bytes.
    EXPECT_EQ(FilesBelow(in.root), before);
    EXPECT_EQ(CountStagedFiles(in.root), 0u);
}

TEST(UpdateInstaller, AnUnwritableFolderFailsAndKeepsTheOriginals) {
    Installation in;
    in.Write("locked/settings.cfg", "original");
    in.Write("a.txt", "old a");
    in.Write("Update/a.txt", "new a");
    in.Write("Update/locked/settings.cfg", "replacement");
    // Read and enter only, so nothing new can be created inside "locked".
    fs::permissions(in.root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    {
        // A user whom folder permissions do not restrict could create the probe, and then the
        // failure cannot be shown, so the test is skipped.
        std::ofstream probe(in.root / "locked/probe");
        if (probe.is_open()) {
            fs::remove(in.root / "locked/probe");
            GTEST_SKIP() << "this user may write into read-only folders";
        }
    }
    const auto before = FilesBelow(in.root);
    std::vector<std::string> started;
    std::string error;
    // Install fails, and "a.txt", copied before "locked", keeps its old bytes.
    EXPECT_FALSE(in.Install(&started, &error));
    EXPECT_EQ(FilesBelow(in.root), before);
    EXPECT_EQ(CountStagedFiles(in.root), 0u);
}

TEST(UpdateInstaller, AnEmptyUpdateSucceedsAtOnce) {
    Installation in;
    in.Write("a.txt", "a");
    fs::create_directories(in.root / "Update");
    std::vector<std::string> started;
    std::string error;
    EXPECT_TRUE(in.Install(&started, &error)) << error;
    // No file means no callback.
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(in.Read("a.txt"), "a");
}

}  // namespace

}  // namespace update_installer_test
