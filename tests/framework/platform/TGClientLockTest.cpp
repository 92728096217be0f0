/*
 * Tests TGClientLock, which guards an installation folder with a halvorn.lock file: while a client
 * holds it, a second client is refused, and an updater's WaitAndAcquire keeps trying until its
 * time limit, then succeeds once the holder releases.
 */
#include "framework/platform/TGClientLock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/TempDir.h"

namespace tg_client_lock_test {

namespace {

using halvorn::test::TempDir;

TEST(TGClientLock, TheLockFileSitsInTheInstallationFolder) {
    // A separator is added only when the folder does not already end with one.
    EXPECT_EQ(TGClientLock::LockPath("/opt/Halvorn/"), "/opt/Halvorn/halvorn.lock");
    EXPECT_EQ(TGClientLock::LockPath("/opt/Halvorn"), "/opt/Halvorn/halvorn.lock");
}

TEST(TGClientLock, TheUpdaterWaitsWhileTheClientHoldsTheLock) {
    TempDir dir;
    const std::string folder = dir.Path().string();
    TGClientLock client;
    ASSERT_TRUE(client.Acquire(folder.c_str()));
    EXPECT_TRUE(client.IsHeld());

    TGClientLock updater;
    const auto start = std::chrono::steady_clock::now();
    // The wait fails only after at least its 250 ms limit; the 2 s bound leaves room for a slow
    // machine.
    EXPECT_FALSE(updater.WaitAndAcquire(folder.c_str(), 250, 50));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::milliseconds(2000)) << "the wait ends at its limit";
    EXPECT_FALSE(updater.IsHeld());

    TGClientLock second;
    EXPECT_FALSE(second.Acquire(folder.c_str())) << "a second client does not get the lock";

    client.Release();
    // Once the lock is released, the same updater object gets it within the limit.
    EXPECT_TRUE(updater.WaitAndAcquire(folder.c_str(), 250, 50));
    EXPECT_TRUE(updater.IsHeld());
}

}  // namespace

}  // namespace tg_client_lock_test
