/*
 * Drives InetConnection posts against a local HTTP server through the NetworkModule, which SetUp
 * starts with direct access and TearDown stops. A test makes a connection bound to the Calls
 * listener and posts a form. Finish then registers the connection with the module and runs the
 * module's idle work until the listener hears back or ten seconds pass. The listener's lines and
 * the connection's state, last error and base URL are then checked against what the server
 * recorded. Only one post may run on a connection at a time, and a stopped module refuses any
 * post.
 */
#include "net/game/InetConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LocalHttpServer.h"

namespace inet_connection_thread_test {

namespace {

using halvorn::test::LocalHttpServer;
using TGNetwork::InetConnection;
using TGNetwork::NetworkModule;
using namespace std::chrono_literals;

// What reached the listener, as "connected <flag>" and "error <flag>" lines.
struct Calls : TGNetwork::InetConnectionListener {
    // Each callback appends one line, so the exact comparisons in the tests catch a repeated or
    // extra report as well as a missing one.
    std::vector<std::string> lines;
    void OnConnected(std::int32_t flag) override { lines.push_back("connected " + std::to_string(flag)); }
    void OnError(std::int32_t flag) override { lines.push_back("error " + std::to_string(flag)); }
};

class InetConnectionThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before Start. The HTTP session is checked at once because every Post needs it; the
        // last test shows Post refused once the module is stopped.
        NetworkModule::SetDirectAccess(true);
        NetworkModule::Instance().Start();
        ASSERT_TRUE(NetworkModule::Instance().IsHttpStarted());
        ASSERT_NE(server_.Port(), 0);
    }
    void TearDown() override { NetworkModule::Instance().Stop(); }

    // Plain host:port with no scheme, the form Post takes as its server argument.
    std::string Server() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
    // Services the connection through the module, as the frame does, until the post ended.
    void Finish(InetConnection& connection) {
        // The connection is serviced only while it is registered. It is removed again before the
        // test reads its state, so the module's list no longer names it when the unique_ptr
        // destroys it.
        NetworkModule::Instance().AddServiced(&connection);
        const auto end = std::chrono::steady_clock::now() + 10s;
        // Stops at the first listener line. A post that never ends gives up after ten seconds, and
        // the test's expectations then fail on an empty list.
        while (std::chrono::steady_clock::now() < end && calls_.lines.empty()) {
            // OnIdle is the module's per-frame work, polled here every 2 ms.
            NetworkModule::Instance().OnIdle();
            std::this_thread::sleep_for(2ms);
        }
        NetworkModule::Instance().RemoveServiced(&connection);
    }
    std::unique_ptr<InetConnection> Connection() {
        auto connection = std::make_unique<InetConnection>();
        connection->SetListener(&calls_);
        return connection;
    }

    LocalHttpServer server_;
    Calls calls_;
};

TEST_F(InetConnectionThreadTest, AnAnsweredFormPostReportsConnectedAndReady) {
    auto connection = Connection();
    const char form[] = "name=Pilot&score=42";
    // sizeof form - 1 leaves out the array's terminating NUL, so the body is exactly the 19
    // characters the server must receive.
    ASSERT_TRUE(connection->Post(Server().c_str(), "/scores/submit", form, sizeof form - 1));
    EXPECT_FALSE(connection->Post(Server().c_str(), "/again", form, 1));  // one post at a time
    Finish(*connection);
    EXPECT_EQ(calls_.lines, std::vector<std::string>({"connected 1"}));
    EXPECT_EQ(connection->GetState(), InetConnection::STATE_READY);
    EXPECT_EQ(connection->GetContentLength(), 2);
    EXPECT_EQ(connection->GetLastError(), 0);
    // With no redirect, the base URL stays empty.
    EXPECT_EQ(connection->GetBaseUrl(), "");

    const std::vector<LocalHttpServer::Request> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/scores/submit");
    EXPECT_EQ(requests[0].body, "name=Pilot&score=42");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "TGNetwork");
    // Close after a finished post returns the connection to IDLE.
    connection->Close();
    EXPECT_EQ(connection->GetState(), InetConnection::STATE_IDLE);
}

TEST_F(InetConnectionThreadTest, ARedirectSetsTheBaseUrl) {
    server_.AddRedirect("/old/form", "/new/place/form");
    auto connection = Connection();
    ASSERT_TRUE(connection->Post(Server().c_str(), "/old/form", "a=1", 3));
    Finish(*connection);
    EXPECT_EQ(calls_.lines, std::vector<std::string>({"connected 1"}));
    // The base URL is the redirect target without its last path part: /new/place/form gives
    // /new/place on the same server.
    EXPECT_EQ(connection->GetBaseUrl(), server_.Url("/new/place"));
    // Two requests: the original post and the one that followed the redirect.
    ASSERT_EQ(server_.Requests().size(), 2u);
}

TEST_F(InetConnectionThreadTest, AnUnreachableServerFailsThroughTheErrorCallbackAndStaysFailed) {
    // A server made and destroyed in this scope leaves a port on which nothing listens any more.
    std::string closed;
    {
        LocalHttpServer gone;
        closed = "127.0.0.1:" + std::to_string(gone.Port());
    }
    auto connection = Connection();
    ASSERT_TRUE(connection->Post(closed.c_str(), "form", "a=1", 3));
    Finish(*connection);
    // The failure arrives through OnError with flag 0, never through OnConnected, and the last
    // error is set.
    EXPECT_EQ(calls_.lines, std::vector<std::string>({"error 0"}));
    EXPECT_EQ(connection->GetState(), InetConnection::STATE_FAILED);
    EXPECT_NE(connection->GetLastError(), 0);
    connection->Close();
    // Close does not clear a failed connection: it stays FAILED.
    EXPECT_EQ(connection->GetState(), InetConnection::STATE_FAILED);
}

TEST_F(InetConnectionThreadTest, ClosingAStalledPostEndsItWithoutReports) {
    server_.SetStall(true);
    auto connection = Connection();
    ASSERT_TRUE(connection->Post(Server().c_str(), "/slow", "x=1", 3));
    // The post has reached the server, which holds it unanswered.
    ASSERT_TRUE(server_.WaitForRequests(1, 10s));
    connection->Close();
    // Servicing after Close must produce no late callback for the abandoned post.
    connection->Service();
    EXPECT_TRUE(calls_.lines.empty());
    EXPECT_EQ(connection->GetState(), InetConnection::STATE_IDLE);
}

TEST_F(InetConnectionThreadTest, ConnectionsAreFoundByTheirContextIds) {
    auto first = Connection();
    auto second = Connection();
    // Each connection gets its own context id when constructed, and Find maps an id back to the
    // live object.
    EXPECT_NE(first->GetContextId(), second->GetContextId());
    EXPECT_EQ(InetConnection::Find(first->GetContextId()), first.get());
    const std::uint32_t id = second->GetContextId();
    second.reset();
    // Once a connection is destroyed, Find returns null for its id.
    EXPECT_EQ(InetConnection::Find(id), nullptr);
    // Without the module's session nothing can be posted.
    NetworkModule::Instance().Stop();
    EXPECT_FALSE(first->Post(Server().c_str(), "/x", "a", 1));
    // A refused post leaves the state IDLE.
    EXPECT_EQ(first->GetState(), InetConnection::STATE_IDLE);
}

}  // namespace

}  // namespace inet_connection_thread_test
