/*
 * Tests FileLock, which lets only one holder at a time lock a file. TryLock creates the file when
 * it is missing, and the lock follows the object through moves. Unlock or move assignment releases
 * the lock, and the file stays afterwards. The second test checks how failures are described:
 * entries that are not regular files, and a folder that cannot be written, get a description in
 * the problem string, while a file that another holder has locked leaves that string empty.
 */
#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace file_lock_test {

namespace {

using halvorn::test::TempDir;
using platform::FileLock;

TEST(FileLock, OneHolderAtATimeUntilItLetsGo) {
    TempDir dir;
    const std::string path = dir.File("client.lock");
    FileLock first;
    ASSERT_TRUE(first.TryLock(path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(path)) << "the lock file is made when missing";
    EXPECT_TRUE(first.TryLock(path.c_str())) << "taking a held lock again is a no-op";

    FileLock second;
    EXPECT_FALSE(second.TryLock(path.c_str()));
    EXPECT_FALSE(second.IsHeld());

    // Moving leaves the source without a lock and gives the held lock to the target.
    FileLock moved(std::move(first));
    EXPECT_FALSE(first.IsHeld());
    EXPECT_TRUE(moved.IsHeld());
    EXPECT_FALSE(second.TryLock(path.c_str())) << "the lock moves with the object";

    moved.Unlock();
    EXPECT_TRUE(second.TryLock(path.c_str()));
    {
        FileLock third;
        second = std::move(third);  // the held lock ends with the assignment
    }
    FileLock fourth;
    EXPECT_TRUE(fourth.TryLock(path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(path)) << "the file stays after the lock goes";

    FileLock nowhere;
    // A missing folder is not created, and a null path simply fails.
    EXPECT_FALSE(nowhere.TryLock(dir.File("missing/client.lock").c_str()));
    EXPECT_FALSE(nowhere.TryLock(nullptr));
}

// Only another holder means "taken": an entry that is no lock file, or a folder where none can be
// made, is described instead, so that nobody is told a client runs when none does.
TEST(FileLock, AnEntryThatIsNoLockFileIsDescribedNotTakenForAHolder) {
    TempDir dir;
    TempDir outside;
    const std::string victim = outside.Write("victim.txt", "precious");
    // The link points at a file outside the folder, which must not be followed or written through;
    // its content is checked afterwards.
    std::filesystem::create_symlink(victim, dir.Path() / "link.lock");
    std::filesystem::create_directory(dir.Path() / "folder.lock");
    dir.MakeFifo("fifo.lock");
    struct Case {
        const char* name;
        const char* said;
    };
    for (const Case& c : {Case{"link.lock", "is a symbolic link"}, Case{"folder.lock", "is a folder"},
                          Case{"fifo.lock", "is not a regular file"}}) {
        const std::string path = dir.File(c.name);
        FileLock lock;
        std::string problem;
        EXPECT_FALSE(lock.TryLock(path.c_str(), &problem)) << c.name;
        // Each description is the path in quotes, followed by what the entry turned out to be.
        EXPECT_EQ(problem, "the lock file \"" + path + "\" " + c.said) << c.name;
    }
    EXPECT_EQ(TempDir::Read(victim), "precious");

    const std::string path = dir.File("client.lock");
    FileLock holder;
    ASSERT_TRUE(holder.TryLock(path.c_str()));
    FileLock second;
    // Preset so the test can see TryLock clear it.
    std::string problem = "stale";
    EXPECT_FALSE(second.TryLock(path.c_str(), &problem));
    EXPECT_EQ(problem, "") << "another holder is no problem of the file";

    // A folder nobody may write: only checked where this process cannot write past the mode.
    const std::filesystem::path locked = dir.Path() / "readonly";
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The probe write shows whether the folder's mode really stops this process; where it does
    // not, the check is skipped.
    const bool enforced = !std::filesystem::exists(locked) || std::ofstream((locked / "probe").string()).fail();
    if (enforced) {
        FileLock lock;
        EXPECT_FALSE(lock.TryLock((locked / "client.lock").c_str(), &problem));
        EXPECT_EQ(problem.rfind("the installation folder \"" + locked.string() + "\" cannot be written", 0), 0u)
            << problem;
    }
    // Restores write access so the temporary folder can be removed.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

}  // namespace

}  // namespace file_lock_test
