#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"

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
    EXPECT_FALSE(nowhere.TryLock(dir.File("missing/client.lock").c_str()));
    EXPECT_FALSE(nowhere.TryLock(nullptr));
}

}  // namespace
