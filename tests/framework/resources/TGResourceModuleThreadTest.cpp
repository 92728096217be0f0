/*
 * Checks the resource module: which Create argument mounts the archives listed in Archives.txt,
 * that Shutdown unmounts them and Stop drops loaded string tables, that Lock keeps other threads
 * out until Unlock, and that separate XML importers parse correctly on parallel threads. The tests
 * that touch files first make a temporary directory the working directory and write their archive,
 * list or table there.
 */
#include "framework/resources/TGResourceModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/data/TGStringTableRegistry.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipBuilder.h"

namespace tg_resource_module_thread_test {

namespace {

using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;

TEST(TGResourceModuleThreadTest, CreateMountsAndShutdownUnmounts) {
    TempDir dir;
    ScopedWorkingDir work(dir.Path());
    ASSERT_TRUE(halvorn::test::WriteZip(dir.File("a.zip"), {{"x.txt", "x"}}));
    dir.Write("Archives.txt", "a.zip\n");
    TGResourceModule module;
    module.Create(1);  // only 0 mounts
    EXPECT_EQ(TGArchiveManager::Instance().GetArchive(0), nullptr);
    module.Create(0);
    // After Create(0), slots 0 and 1 are both expected to be filled, although Archives.txt names
    // only a.zip.
    EXPECT_NE(TGArchiveManager::Instance().GetArchive(0), nullptr);
    EXPECT_NE(TGArchiveManager::Instance().GetArchive(1), nullptr);
    module.Start();
    EXPECT_FALSE(module.IsStarted());  // never marked started
    module.Shutdown();
    EXPECT_EQ(TGArchiveManager::Instance().GetArchive(0), nullptr);
}

TEST(TGResourceModuleThreadTest, TheMutexExcludesOtherThreads) {
    TGResourceModule module;
    ASSERT_TRUE(module.Lock(-1));
    std::atomic<bool> taken{true};
    // The attempt runs on a second thread, so the test covers exclusion between threads rather
    // than re-entry by the owner; the result travels through an atomic because the worker writes
    // it and the main thread reads it.
    std::thread other([&] { taken = module.Lock(20); });
    other.join();
    EXPECT_FALSE(taken);
    module.Unlock();
    std::thread again([&] {
        // The lock is released on success so the module is not destroyed while held.
        taken = module.Lock(1000);
        if (taken) {
            module.Unlock();
        }
    });
    again.join();
    EXPECT_TRUE(taken);
}

// Documents parsed on several threads at once each come out whole.
TEST(TGResourceModuleThreadTest, ParsingFromSeveralThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &good] {
            for (int i = 0; i < 50; ++i) {
                // Each document carries a value unique to its thread and iteration, for example
                // 3049 for t = 3 and i = 49, so a document mixed up with another thread's fails
                // the comparison.
                std::string xml = "<R><V>" + std::to_string(t * 1000 + i) + "</V></R>";
                // The stream reads straight from xml's bytes, which stay alive until the end of
                // the iteration.
                TGBufferStream stream(static_cast<std::int32_t>(xml.size()), xml.data(), TGBufferStream::DIRECTION_READ,
                                      false);
                TGXMLImporter importer;
                importer.SetConversion(TGXMLImporter::Conversion::OFF);
                std::int32_t v = -1;
                if (importer.OpenStream(stream, nullptr) && importer.EnterElement("R") && importer.ReadInt("V", v) &&
                    v == t * 1000 + i) {
                    ++good;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 4 threads times 50 documents each.
    EXPECT_EQ(good, 200);
}

TEST(TGResourceModuleThreadTest, StopReleasesTheTextTables) {
    TempDir dir;
    ScopedWorkingDir work(dir.Path());
    // Magic, version, format 0, no entries, and three empty blocks.
    dir.Write("empty.tbl", halvorn::test::ByteBuilder().U32(0x1701).U32(1).U32(0).U32(0).U32(0).U32(0).U32(0).Chars());
    TGResourceModule module;
    module.Create(0);
    ASSERT_NE(TGStringTableRegistry::Acquire(
                  (std::string(TGPlatform::Instance().GetBaseDirectory()) + "empty.tbl").c_str(), true),
              nullptr);
    EXPECT_EQ(TGStringTableRegistry::GetCount(), 1u);
    // The test never releases its acquisition, so the count can reach zero only because Stop
    // releases the table.
    module.Stop();
    EXPECT_EQ(TGStringTableRegistry::GetCount(), 0u);
    module.Shutdown();
}

}  // namespace

}  // namespace tg_resource_module_thread_test
