/*
 * Runs the hit counter against a local HTTP server from a temporary installation folder. The
 * fixture writes data/hitcounter.xml with five named URLs on that server and one entry without a
 * URL, then mounts the archives. Each test initializes a HitCounter, pings moment names and reads
 * back what the server received. A ping returns 1 when a fetch is queued and 0 when nothing will
 * be sent. Shutdown comes before the server's requests are inspected, and it stays bounded even
 * while a fetch is stalled.
 */
#include "net/game/HitCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/resources/TGArchiveManager.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"

namespace hit_counter_thread_test {

namespace {

using halvorn::test::LocalHttpServer;
using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;
using namespace std::chrono_literals;

// An installation folder whose "data/hitcounter.xml" points every moment at the local server.
class HitCounterThreadTest : public ::testing::Test {
protected:
    // work_ is built from dir_'s path, so dir_ must stay declared before work_. Destruction runs
    // in reverse, so the working folder is restored before the temporary folder goes.
    HitCounterThreadTest() : work_(dir_.Path()) {}
    void SetUp() override {
        // A port of 0 would leave every URL written below without a listener.
        ASSERT_NE(server_.Port(), 0);
        std::string xml = "<HitCounterURLs>\n";
        for (const char* name : {"EnterGame", "FinishGame", "QuitGame", "EnterLine", "WinAwardCert"}) {
            // For example, EnterGame gets the URL server_.Url("/hit/EnterGame"), which is the path
            // the first test expects the server to see.
            xml += std::string("  <HitCounter Name=\"") + name + "\" URL=\"" +
                   server_.Url(std::string("/hit/") + name) + "\"/>\n";
        }
        xml += "  <HitCounter Name=\"NoUrl\"/>\n</HitCounterURLs>\n";
        dir_.Write("data/hitcounter.xml", xml);
        // Mounted only after the file is written, and shut down in TearDown, so each test mounts
        // the data of its own folder.
        TGArchiveManager::Instance().MountArchives();
    }
    void TearDown() override { TGArchiveManager::Instance().Shutdown(); }

    LocalHttpServer server_;
    TempDir dir_;
    ScopedWorkingDir work_;
};

TEST_F(HitCounterThreadTest, FivePingsFetchFiveFreshAnswersAndUnknownNamesNone) {
    HitCounter counter;
    counter.Initialize(true);
    EXPECT_EQ(counter.GetUrlCount(), 5u);  // the entry without a URL is skipped
    EXPECT_EQ(counter.Ping("Unknown"), 0);
    EXPECT_EQ(counter.Ping("NoUrl"), 0);
    EXPECT_EQ(counter.Ping(nullptr), 0);
    // The same moment twice is fetched twice.
    const std::vector<std::string> moments = {"EnterGame", "FinishGame", "EnterGame", "QuitGame", "EnterLine"};
    for (const std::string& moment : moments) {
        EXPECT_EQ(counter.Ping(moment.c_str()), 1);
    }
    // Pings only queue fetches, so the test waits for all five to reach the server before stopping
    // the counter.
    ASSERT_TRUE(server_.WaitForRequests(5, 10s));
    counter.Shutdown();

    const std::vector<LocalHttpServer::Request> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 5u);
    // The server saw the requests in the order of the pings, including the repeated EnterGame at
    // index 2.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_EQ(requests[i].path, "/hit/" + moments[i]);
        EXPECT_EQ(requests[i].headers.at("cache-control"), "no-cache");
        EXPECT_EQ(requests[i].headers.at("user-agent"), "Halvorn");
    }
}

TEST_F(HitCounterThreadTest, ShutdownDuringAStalledFetchReturnsWithinItsBound) {
    server_.SetStall(true);
    HitCounter counter;
    counter.Initialize(true);
    ASSERT_EQ(counter.Ping("EnterGame"), 1);
    ASSERT_EQ(counter.Ping("FinishGame"), 1);  // still queued when the stop comes
    // The first fetch is now hanging on the stalled server, so Shutdown starts while it is in
    // progress.
    ASSERT_TRUE(server_.WaitForRequests(1, 10s));
    const auto start = std::chrono::steady_clock::now();
    counter.Shutdown();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(HitCounter::kStopWaitMs));
    EXPECT_FALSE(counter.IsRunning());
    EXPECT_EQ(counter.GetUrlCount(), 0u);
    EXPECT_EQ(counter.Ping("EnterGame"), 0);
    // The still-queued FinishGame was dropped by the stop, so the server saw only one request.
    EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(HitCounterThreadTest, AMissingFileLeavesEveryPingIdleAndShutdownIsAlwaysSafe) {
    HitCounter never;
    never.Shutdown();  // never initialised
    never.Shutdown();

    HitCounter counter;
    // A file that does not exist still leaves the counter running, but with no URLs, so every ping
    // returns 0.
    counter.Initialize(true, "data/missing.xml");
    EXPECT_TRUE(counter.IsRunning());
    EXPECT_EQ(counter.GetUrlCount(), 0u);
    EXPECT_EQ(counter.Ping("EnterGame"), 0);
    counter.Shutdown();
    EXPECT_TRUE(server_.Requests().empty());
}

}  // namespace

}  // namespace hit_counter_thread_test
