/*
 * Runs pairs of game connections over a loopback network pair and checks what their receivers are
 * given. The fixture attaches a recording receiver to each end: to the client directly, and to the
 * server through a remote-connection hook that runs when the server accepts. Establish connects
 * the client and pumps the pair until both ends report the connection; tests then send events with
 * a delivery class and pump until the server's receiver has them. Other tests cover lossy links,
 * the size limit on one event, malformed raw bytes, a missing or deleted receiver, and a failed
 * handshake.
 */
#include "net/game/GameConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGIntEvent.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/GameEventIds.h"
#include "tests/support/NetLoopback.h"

namespace game_connection_test {

namespace {

using halvorn::test::NetLoopbackPair;
using HNet::RefPtr;

// What one delivered event looked like when it reached its receiver.
struct Seen {
    // Stays Peer unless the receiver is told the event came from the connection itself.
    GameEventOrigin origin = GameEventOrigin::Peer;
    std::int32_t eventId = 0;
    std::int32_t typeId = 0;
    // Set only for game connection events; framework events leave it null.
    HNet::Object* connection = nullptr;
    // Holds "(null)" when a string event carried a null text.
    std::string text;
    std::int32_t value = 0;
    std::vector<std::uint8_t> bytes;
};

// A receiver that records every event handed to it.
class RecordingReceiver final : public GameEventReceiver {
public:
    bool OnGameEvent(GameConnection&, TGEvent& eventRef, GameEventOrigin origin) override {
        TGEvent* event = &eventRef;
        Seen seen;
        seen.origin = origin;
        seen.eventId = event->GetEventId();
        seen.typeId = event->GetTypeId();
        // Each IsA check stands alone, so an event fills every field its kind and its ancestors
        // provide. The game int kind and the framework int kind both write value.
        if (event->IsA(GameConnectionEvent::TYPE_ID)) {
            seen.connection = static_cast<GameConnectionEvent*>(event)->GetConnection();
        }
        if (event->IsA(GameConnectionStringEvent::TYPE_ID)) {
            const char* text = static_cast<GameConnectionStringEvent*>(event)->GetString();
            seen.text = text != nullptr ? text : "(null)";
        }
        if (event->IsA(GameConnectionIntEvent::TYPE_ID)) {
            seen.value = static_cast<GameConnectionIntEvent*>(event)->GetValue();
        }
        if (event->IsA(TGIntEvent::TYPE_ID)) {
            seen.value = static_cast<TGIntEvent*>(event)->GetValue();
        }
        if (event->IsA(GameConnectionBufferEvent::TYPE_ID)) {
            auto* buffer = static_cast<GameConnectionBufferEvent*>(event);
            seen.bytes.assign(buffer->GetBuffer(), buffer->GetBuffer() + buffer->GetSize());
        }
        seen_.push_back(seen);
        // Every event is reported as handled.
        return true;
    }
    // Filters the records by event id and keeps arrival order, which the ordering test relies on.
    std::vector<Seen> Received(std::int32_t eventId) const {
        std::vector<Seen> out;
        for (const Seen& s : seen_) {
            if (s.eventId == eventId) {
                out.push_back(s);
            }
        }
        return out;
    }
    std::vector<Seen> seen_;
};

// A loopback pair whose two ends are game connections, each with a recording receiver (the server
// side gets its receiver through the interface's hook, before it reads the connect request).
class GameConnectionTest : public ::testing::Test, private HNet::RemoteConnectionHook {
protected:
    void SetUp() override {
        RegisterEventClasses();
        RegisterGameEventClasses();
        GameConnection::registerClasses();
        // The event classes and the connection class are registered before the hook is installed
        // and before any test connects.
        pair_.server->setRemoteConnectionHook(this);
    }
    void onRemoteConnection(HNet::NetConnection& connection) override {
        // A connection of any other class gets no receiver.
        if (auto* game = dynamic_cast<GameConnection*>(&connection); game != nullptr) {
            game->setReceiver(serverHandler_.get());
        }
    }
    void TearDown() override {
        // Both connection references are dropped before the pending events are cleared.
        client_ = nullptr;
        server_ = nullptr;
        TGEventManager::Instance().EmptyQueue();
    }

    // Connects a game connection with the client receiver and waits for both ends. False when
    // the handshake did not finish.
    bool Establish() {
        // Makes a new connection on every call; the RefPtr holds it.
        client_ = new GameConnection();
        client_->setReceiver(clientHandler_.get());
        client_->connect(pair_.client.get(), pair_.serverAddress(), true, false);
        const bool done =
            pair_.PumpUntil([&] { return client_->isEstablished() && pair_.server->getConnectionCount() == 1; });
        if (done) {
            // The server end is found by the client's address. A connection of another class casts
            // to null, and Establish then fails.
            server_ = dynamic_cast<GameConnection*>(pair_.server->findConnection(pair_.clientAddress()));
        }
        // True only if the handshake finished within the pump limit and the server end is a game
        // connection.
        return done && server_;
    }

    NetLoopbackPair pair_;
    std::unique_ptr<RecordingReceiver> clientHandler_ = std::make_unique<RecordingReceiver>();
    std::unique_ptr<RecordingReceiver> serverHandler_ = std::make_unique<RecordingReceiver>();
    RefPtr<GameConnection> client_;
    RefPtr<GameConnection> server_;
};

TEST_F(GameConnectionTest, EstablishedEndsTellTheirHandlersAndGhostBothWays) {
    ASSERT_TRUE(Establish());
    for (GameConnection* end : {client_.get(), server_.get()}) {
        EXPECT_TRUE(end->doesGhostTo());
        EXPECT_TRUE(end->doesGhostFrom());
        EXPECT_TRUE(end->isGhosting());
    }
    // kEstablished arrives once at each end, as a base-kind event naming that end's own
    // connection.
    const auto established = clientHandler_->Received(GameEventId::kEstablished);
    ASSERT_EQ(established.size(), 1u);
    EXPECT_EQ(established[0].typeId, GameConnectionEvent::TYPE_ID);
    EXPECT_EQ(established[0].connection, client_.get());
    EXPECT_EQ(serverHandler_->Received(GameEventId::kEstablished).size(), 1u);
    // Each end answers the other's round, so updates can flow both ways.
    EXPECT_TRUE(
        pair_.PumpUntil([&] { return client_->isReadyForNormalGhosts() && server_->isReadyForNormalGhosts(); }));
}

// Every delivery class gets a series of events across a lossy link; the guaranteed and ordered
// class (0, and any value that is not 1 or 2) must bring all of them in order.
class GameConnectionDelivery : public GameConnectionTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(GameConnectionDelivery, OrderedDeliveryBringsEveryEventInOrderAcrossLoss) {
    ASSERT_TRUE(Establish());
    // The values 0.3 and 20 set up the simulated lossy link, and the ordered class must still
    // deliver every event.
    halvorn::test::SimulateConditions(*client_, *server_, 0.3f, 20);
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) {
        GameConnectionIntEvent event;
        event.SetEventId(GameEventId::kQuickChat);
        event.SetValue(i);
        // All 40 events are queued at once, and each send must report that its event was accepted.
        ASSERT_TRUE(client_->sendGameEvent(&event, GetParam()));
    }
    ASSERT_TRUE(
        pair_.PumpUntil([&] { return serverHandler_->Received(GameEventId::kQuickChat).size() == kCount; }, 20000));
    const auto seen = serverHandler_->Received(GameEventId::kQuickChat);
    for (int i = 0; i < kCount; ++i) {
        // Ordered delivery means the i-th event to arrive carries value i, and each one names the
        // server end as its connection.
        EXPECT_EQ(seen[i].value, i);
        EXPECT_EQ(seen[i].connection, server_.get());
    }
}

// 0, 7 and -1 all take the ordered path, so values other than 1 and 2 are checked as well as 0.
INSTANTIATE_TEST_SUITE_P(OrderedClasses, GameConnectionDelivery, ::testing::Values(0, 7, -1));

TEST_F(GameConnectionTest, UnguaranteedDeliveryLosesEventsOnALossyLink) {
    ASSERT_TRUE(Establish());
    // The values 0.5 and 0 set up the simulated link for the unguaranteed run.
    halvorn::test::SimulateConditions(*client_, *server_, 0.5f, 0);
    constexpr int kCount = 60;
    for (int i = 0; i < kCount; ++i) {
        GameConnectionIntEvent event;
        event.SetEventId(GameEventId::kQuickChat);
        event.SetValue(i);
        ASSERT_TRUE(client_->sendGameEvent(&event, GameConnection::DeliveryUnguaranteed));
        pair_.Pump(100);  // one event per packet, so each packet's loss shows
    }
    // Further pumping lets any event still in flight arrive before the count is taken.
    for (int i = 0; i < 200; ++i) {
        pair_.Pump(100);
    }
    const auto seen = serverHandler_->Received(GameEventId::kQuickChat);
    EXPECT_GT(seen.size(), 0u);
    // At least one event arrives and at least one is lost.
    EXPECT_LT(seen.size(), static_cast<std::size_t>(kCount));
}

TEST_F(GameConnectionTest, AnEventOf1023BytesTravelsAndOneOf1024IsRefused) {
    ASSERT_TRUE(Establish());
    // Index byte, event id and size take 9 bytes.
    std::vector<std::uint8_t> fits(1023 - 9);
    for (std::size_t i = 0; i < fits.size(); ++i) {
        // i * 7 cut to one byte makes a changing pattern, so a shifted or shortened payload fails
        // the comparison below.
        fits[i] = static_cast<std::uint8_t>(i * 7);
    }
    GameConnectionBufferEvent big;
    big.SetEventId(GameEventId::kHighScore);
    big.SetBuffer(fits.data(), static_cast<std::int32_t>(fits.size()));
    EXPECT_TRUE(client_->sendGameEvent(&big, 0));

    std::vector<std::uint8_t> tooLong(fits.size() + 1);
    GameConnectionBufferEvent bigger;
    bigger.SetEventId(GameEventId::kScoreDeduction);
    bigger.SetBuffer(tooLong.data(), static_cast<std::int32_t>(tooLong.size()));
    // One byte more, 1024 in all, is refused when sending, and so is a null event.
    EXPECT_FALSE(client_->sendGameEvent(&bigger, 0));
    EXPECT_FALSE(client_->sendGameEvent(nullptr, 0));

    ASSERT_TRUE(pair_.PumpUntil([&] { return serverHandler_->Received(GameEventId::kHighScore).size() == 1; }));
    EXPECT_EQ(serverHandler_->Received(GameEventId::kHighScore)[0].bytes, fits);
    for (int i = 0; i < 50; ++i) {
        // More rounds give the refused event time to arrive if it had been sent, so its absence
        // below means something.
        pair_.Pump();
    }
    EXPECT_TRUE(serverHandler_->Received(GameEventId::kScoreDeduction).empty());
}

TEST_F(GameConnectionTest, AFrameworkIntEventArrivesWithoutAConnectionReference) {
    ASSERT_TRUE(Establish());
    TGIntEvent plain;
    plain.SetEventId(GameEventId::kDelayedCommand);
    plain.SetValue(3);
    ASSERT_TRUE(client_->sendGameEvent(&plain, 0));
    ASSERT_TRUE(pair_.PumpUntil([&] { return serverHandler_->Received(GameEventId::kDelayedCommand).size() == 1; }));
    const Seen seen = serverHandler_->Received(GameEventId::kDelayedCommand)[0];
    // The framework event keeps its own type and has no connection, because only game connection
    // kinds carry one.
    EXPECT_EQ(seen.typeId, TGIntEvent::TYPE_ID);
    EXPECT_EQ(seen.value, 3);
    EXPECT_EQ(seen.connection, nullptr);
}

TEST_F(GameConnectionTest, BytesThatFormNoEventAreDroppedAndTheRestReachTheReceiverAsPeerMessages) {
    ASSERT_TRUE(Establish());
    // receiveGameEvent is given raw bytes directly, as if they came from the peer.
    const std::vector<std::vector<std::uint8_t>> malformed = {
        {},
        {0x09, 0x31, 0x00, 0x80, 0x00},                                    // class index past the table
        {0x06, 0x31, 0x00},                                                // event id cut short
        {0x05, 0x2d, 0x00, 0x80, 0x00, 0xff, 0xff, 0xff, 0x7f},            // buffer size far past the data
        {0x03, 0x02, 0x00, 0x80, 0x00, 0x02, 0x00, 0x00, 0x00, 'a', 'b'},  // text without NUL: null text
    };
    const std::size_t before = serverHandler_->seen_.size();
    for (const auto& bytes : malformed) {
        // The first four give no event and are dropped without notice; the last one becomes a
        // string event with null text.
        server_->receiveGameEvent(bytes);
    }
    ASSERT_EQ(serverHandler_->seen_.size(), before + 1);
    EXPECT_EQ(serverHandler_->seen_.back().text, "(null)");
    EXPECT_EQ(serverHandler_->seen_.back().origin, GameEventOrigin::Peer);
    EXPECT_EQ(serverHandler_->seen_.back().connection, server_.get());

    // What the peer sends under the ids of the connection's news is still the peer's: telling the
    // two apart is the receiver's business.
    const std::vector<std::uint8_t> forged = {0x02, 0x03, 0x00, 0x80, 0x00};
    server_->receiveGameEvent(forged);
    const auto established = serverHandler_->Received(GameEventId::kEstablished);
    ASSERT_EQ(established.size(), 2u);
    // The first kEstablished came from the handshake with Connection as its origin; the forged one
    // is marked Peer.
    EXPECT_EQ(established[0].origin, GameEventOrigin::Connection);
    EXPECT_EQ(established[1].origin, GameEventOrigin::Peer);
}

TEST_F(GameConnectionTest, AConnectionWithoutAReceiverIsClosedWithServerError) {
    // The client has no receiver: its established notification finds no one.
    client_ = new GameConnection();
    client_->connect(pair_.client.get(), pair_.serverAddress(), true, false);
    ASSERT_TRUE(pair_.PumpUntil([&] { return !serverHandler_->Received(GameEventId::kDisconnected).empty(); }));
    // The server's receiver sees its end disconnected with the reason "ServerError", and the
    // client end is no longer Connected.
    EXPECT_EQ(serverHandler_->Received(GameEventId::kDisconnected)[0].text, "ServerError");
    EXPECT_NE(client_->getConnectionState(), HNet::NetConnection::Connected);
}

TEST_F(GameConnectionTest, AfterTheReceiverIsDeletedEventsAndLocalEventsAreDropped) {
    ASSERT_TRUE(Establish());
    // From here on the server end has no receiver.
    serverHandler_.reset();
    GameConnectionIntEvent event;
    event.SetEventId(GameEventId::kQuickChat);
    event.SetValue(1);
    ASSERT_TRUE(client_->sendGameEvent(&event, 0));
    for (int i = 0; i < 30; ++i) {
        pair_.Pump();
    }
    client_->disconnect("ServerDone");  // the server's end-of-connection event has no one to go to
    for (int i = 0; i < 30; ++i) {
        pair_.Pump();
    }
    // The server removes the connection after the client disconnects.
    EXPECT_EQ(pair_.server->getConnectionCount(), 0u);
    // The client's own receiver reports its disconnect once, with the reason that was passed to
    // disconnect.
    EXPECT_EQ(clientHandler_->Received(GameEventId::kDisconnected).size(), 1u);
    EXPECT_EQ(clientHandler_->Received(GameEventId::kDisconnected)[0].text, "ServerDone");
}

TEST_F(GameConnectionTest, AFailedAttemptReportsTheLibrarysReason) {
    // The client pins a server key that the server does not have, so it rejects the handshake.
    pair_.client->setPinnedServerKey(std::vector<std::uint8_t>{1, 2, 3});
    client_ = new GameConnection();
    client_->setReceiver(clientHandler_.get());
    client_->connect(pair_.client.get(), pair_.serverAddress(), true, false);
    ASSERT_TRUE(pair_.PumpUntil([&] { return !clientHandler_->Received(GameEventId::kConnectFailed).empty(); }));
    // The failure reason arrives as the event's text, and no kEstablished is ever delivered.
    EXPECT_EQ(clientHandler_->Received(GameEventId::kConnectFailed)[0].text, "ServerKeyMismatch");
    EXPECT_TRUE(clientHandler_->Received(GameEventId::kEstablished).empty());
}

}  // namespace

}  // namespace game_connection_test
