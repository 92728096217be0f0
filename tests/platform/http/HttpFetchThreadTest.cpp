// Transfers that keep their body, against the local HTTP server: what counts as a whole body,
// the cap, and an abort while the server stalls; and the library loaded by the first of them.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/Http.h"
#include "tests/support/LocalHttpServer.h"

namespace http_fetch_thread_test {

namespace {

using halvorn::test::LocalHttpServer;

// Each test starts the HTTP layer in SetUp and stops it in TearDown. Fetch sends to the fixture's
// own local server with 5 s connect and stall timeouts, and points the request at abort_ so
// another thread can cancel it.
class HttpFetchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::http::StartHttp()); }
    void TearDown() override { platform::http::StopHttp(); }

    // cap is the largest body in bytes that may be kept; body is the output and comes back empty
    // whenever the result is not complete.
    platform::http::BodyResult Fetch(const std::string& path, std::size_t cap, std::vector<std::uint8_t>& body,
                                     platform::http::Progress* progress = nullptr) {
        platform::http::Request request;
        request.url = server_.Url(path);
        request.connectTimeoutMs = 5000;
        request.stallTimeoutMs = 5000;
        // The request holds the address of abort_, so the fixture must outlive any transfer; the
        // abort test joins its worker before TearDown runs.
        request.abort = &abort_;
        request.progress = progress;
        return platform::http::Fetch(platform::http::Session{"test", true}, request, cap, body);
    }

    LocalHttpServer server_;
    std::atomic<bool> abort_{false};
};

// RTLD_NOLOAD only finds a library that is already loaded and never loads one; the dlclose drops
// the reference this dlopen added.
bool CurlLoaded() {
    void* const handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        ::dlclose(handle);
    }
    return handle != nullptr;
}

// A program that starts the library and fetches nothing (the client on its title screen) does not
// load it: the first transfer does.
TEST(HttpStart, TheLibraryLoadsWithTheFirstTransferNotWithItsStart) {
    // A loaded library stays in the process, so the check can only be made before any transfer in
    // this process has run.
    if (CurlLoaded()) {
        GTEST_SKIP() << "an earlier test of this process loaded the library";
    }
    LocalHttpServer server;
    server.AddFile("/f", "body");
    ASSERT_TRUE(platform::http::StartHttp());
    EXPECT_FALSE(CurlLoaded());
    platform::http::Request request;
    request.url = server.Url("/f");
    request.connectTimeoutMs = 5000;
    std::vector<std::uint8_t> body;
    EXPECT_TRUE(platform::http::Fetch(platform::http::Session{"test", true}, request, 100, body).complete);
    EXPECT_TRUE(CurlLoaded());
    platform::http::StopHttp();
}

TEST_F(HttpFetchTest, KeepsTheBodyOfA200AnswerAndReportsItsProgress) {
    const std::string bytes(100000, 'b');
    server_.AddFile("/f", bytes);
    std::vector<std::uint8_t> body;
    platform::http::Progress progress;
    const platform::http::BodyResult result = Fetch("/f", 100000, body, &progress);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(std::string(body.begin(), body.end()), bytes);
    EXPECT_EQ(progress.received.load(), 100000);
    EXPECT_EQ(progress.announced.load(), 100000);
    // The cap is exact.
    EXPECT_FALSE(Fetch("/f", 99999, body).complete);
    EXPECT_TRUE(body.empty());
}

TEST_F(HttpFetchTest, OnlyA200AnswerIsABody) {
    for (const int status : {404, 500, 204, 301}) {
        SCOPED_TRACE(status);
        server_.SetStatus("/e", status, "<html>an error page</html>");
        // The body starts non-empty so the test shows that a non-200 answer clears it.
        std::vector<std::uint8_t> body{1};
        const platform::http::BodyResult result = Fetch("/e", 1 << 20, body);
        EXPECT_FALSE(result.complete);
        EXPECT_EQ(result.status, status);
        EXPECT_TRUE(body.empty());
    }
}

TEST_F(HttpFetchTest, AnswersBeyondTheCapOrShortOfTheirLengthAreRefused) {
    struct Case {
        const char* what;
        std::string response;
        bool complete;
        bool tooLarge;
    };
    // Against the 65536-byte cap: a terabyte Content-Length is refused as too large; 300000 bytes
    // without a length run past the cap; 1000 bytes fit; 50 of 100 announced bytes is incomplete
    // but not too large.
    const Case cases[] = {
        {"a terabyte announced", "HTTP/1.1 200 OK\r\nContent-Length: 1099511627776\r\n\r\n" + std::string(1000, 'x'),
         false, true},
        {"no length, past the cap", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(300000, 'x'), false,
         true},
        {"no length, within the cap", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(1000, 'x'), true,
         false},
        {"shorter than announced", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(50, 'x'), false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.AddRaw("/r", c.response);
        std::vector<std::uint8_t> body;
        const platform::http::BodyResult result = Fetch("/r", 65536, body);
        EXPECT_EQ(result.complete, c.complete);
        EXPECT_EQ(result.tooLarge, c.tooLarge);
        EXPECT_EQ(body.size(), c.complete ? 1000u : 0u);
        // Memory followed the bytes that came, never the announced length.
        EXPECT_LE(body.capacity(), 65536u);
    }
}

TEST_F(HttpFetchTest, AnAbortEndsAStalledTransferWithinASecond) {
    server_.SetStall(true);
    std::vector<std::uint8_t> body;
    platform::http::BodyResult result;
    std::thread worker([&] { result = Fetch("/s", 1 << 20, body); });
    // Waiting for the server to hold the request makes the abort land while the transfer is
    // stalled, not before it has started.
    ASSERT_TRUE(server_.WaitForRequests(1, std::chrono::seconds(10)));
    const auto start = std::chrono::steady_clock::now();
    abort_.store(true);
    worker.join();
    // Timed from the abort, not from the start, so the time spent connecting does not count.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.complete);
}

}  // namespace

}  // namespace http_fetch_thread_test
