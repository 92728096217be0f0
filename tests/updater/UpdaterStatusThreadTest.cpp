/*
 * Runs UpdateInstaller on one thread and reads the shared UpdaterStatus from another, as the
 * updater program does with its copy and its window. The copy thread sets the status to each
 * destination as it begins and to "Copy complete..." at the end. The main thread keeps reading and
 * checks that every text it sees is whole, and that Revision finally counts every Set.
 */
#include "updater/UpdaterStatus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/support/TempDir.h"
#include "updater/UpdateInstaller.h"

namespace updater_status_thread_test {

namespace {

using halvorn::test::TempDir;

// The copy thread writes the status while the window thread reads it, as in the program.
TEST(UpdaterStatusThread, TheWindowReadsWholeTextsWhileTheCopyRuns) {
    TempDir dir;
    for (int i = 0; i < 20; ++i) {
        // Twenty files of 3000 bytes each, enough copies to overlap with many reads.
        dir.Write("install/Update/file" + std::to_string(i) + ".dat", std::string(3000, static_cast<char>('a' + i)));
    }
    const std::string root = (dir.Path() / "install").string();
    UpdateFolder tree;
    std::string error;
    ASSERT_TRUE(ScanUpdateFolder(root + "/Update", &tree, &error)) << error;

    UpdaterStatus status;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    bool installed = false;
    // Captures by reference. `installed` and `error` are written only on this thread and read only
    // after the join.
    std::thread copier([&] {
        UpdateInstaller installer(root);
        installed = installer.Install(
            tree, cancel, [&status](const std::string& destination) { status.Set(destination); }, &error);
        status.Set("Copy complete...");
        done.store(true);
    });
    // Reads as fast as it can until the copy thread sets `done`.
    while (!done.load()) {
        const std::string text = status.Get();
        // A text torn between two Sets would match none of the three whole forms: empty before the
        // first Set, the final text, or a destination in the root.
        EXPECT_TRUE(text.empty() || text == "Copy complete..." || text.starts_with(root + "/file")) << text;
    }
    copier.join();
    EXPECT_TRUE(installed) << error;
    EXPECT_EQ(status.Get(), "Copy complete...");
    // Twenty destinations plus the final text make 21 Sets.
    EXPECT_EQ(status.Revision(), 21u);
}

}  // namespace

}  // namespace updater_status_thread_test
