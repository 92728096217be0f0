#include "net/GhostConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "net/BitStream.h"
#include "net/game/NetPlayerObject.h"
#include "tests/support/NetEventFixtures.h"
#include "tests/support/NetLoopback.h"

namespace {

using halvorn::test::BitWriter;
using halvorn::test::NetLoopbackPair;
using halvorn::test::TestEventConnection;
using HNet::RefPtr;

// A connection outside any interface that shares every event class and ghosts both ways.
RefPtr<TestEventConnection> HandConnection() {
    TestEventConnection::Register();
    RefPtr<TestEventConnection> connection = new TestEventConnection();
    BitWriter accept;
    accept.Bits(HNet::NetClassRep::getNetClassCount(0, HNet::NetClassTypeEvent), 32);
    std::vector<std::uint8_t> bytes = accept.bytes();
    HNet::BitStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::string error;
    EXPECT_TRUE(connection->readAcceptData(stream, &error));
    connection->enableGhostTo(true);
    return connection;
}

std::string ReadHandPacket(TestEventConnection& connection, const BitWriter& bits) {
    std::vector<std::uint8_t> bytes = bits.bytes();
    HNet::BitStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    stream.setMaxSizes(bits.bitCount(), 0);
    connection.setErrorText("");
    connection.readPayload(stream);
    return connection.getErrorText();
}

// No events; the ghost section opened with an index width of `indexBits`.
BitWriter GhostSection(std::uint32_t indexBits) {
    BitWriter w;
    w.Flag(false).Flag(false).Flag(true).Bits(indexBits - 3, 3);
    return w;
}

// A new player-object ghost at `index`: its class id (one bit, 0) and an empty update at time 0.
BitWriter& NewPlayerGhost(BitWriter& w, std::uint32_t index, std::uint32_t indexBits) {
    w.Flag(true).Bits(index, indexBits).Flag(false).Bits(0, 1);
    return w.Bits(0, 16).Flag(false).Flag(false).Flag(false).Flag(false);
}

TEST(GhostPackets, ANewGhostIsMadeFromItsClassIdAndAKillRemovesIt) {
    RefPtr<TestEventConnection> connection = HandConnection();
    std::vector<NetPlayerObject*> added;
    connection->playerObjectCallbacks().ghostAdded = [](HNet::GhostConnection*, NetPlayerObject* object,
                                                        void* context) {
        static_cast<std::vector<NetPlayerObject*>*>(context)->push_back(object);
    };
    connection->playerObjectCallbacks().ghostAddedContext = &added;
    BitWriter create = GhostSection(4);
    NewPlayerGhost(create, 9, 4).Flag(false);
    EXPECT_EQ(ReadHandPacket(*connection, create), "");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(connection->getLocalGhost(9), added[0]);
    EXPECT_TRUE(added[0]->isGhost());

    BitWriter kill = GhostSection(4);
    kill.Flag(true).Bits(9, 4).Flag(true).Flag(false);
    EXPECT_EQ(ReadHandPacket(*connection, kill), "");
    EXPECT_EQ(connection->getLocalGhostCount(), 0u);
}

TEST(GhostPackets, MalformedGhostSectionsEndTheConnectionWithInvalidPacket) {
    struct Case {
        const char* name;
        std::function<BitWriter()> bits;
    };
    const Case cases[] = {
        {"ghost index 16",
         [] {
             BitWriter w = GhostSection(5);
             return NewPlayerGhost(w, 16, 5).Flag(false);
         }},
        {"ghost index 1000 in the widest index",
         [] {
             BitWriter w = GhostSection(10);
             return NewPlayerGhost(w, 1000, 10).Flag(false);
         }},
        {"kill of an empty slot",
         [] {
             BitWriter w = GhostSection(3);
             return w.Flag(true).Bits(2, 3).Flag(true).Flag(false);
         }},
        {"update of an absent ghost (no such class)",
         [] {
             BitWriter w = GhostSection(3);
             return w.Flag(true).Bits(2, 3).Flag(false).Bits(1, 1).Bits(0, 20).Flag(false);
         }},
        {"packet ends inside a ghost",
         [] {
             BitWriter w = GhostSection(3);
             return w.Flag(true).Bits(2, 3).Flag(false).Bits(0, 1).Bits(0, 7);
         }},
        {"packet ends before the list ends",
         [] {
             BitWriter w = GhostSection(3);
             return NewPlayerGhost(w, 1, 3);
         }},
    };
    for (const Case& c : cases) {
        RefPtr<TestEventConnection> connection = HandConnection();
        EXPECT_EQ(ReadHandPacket(*connection, c.bits()), "Invalid packet.") << c.name;
    }
}

TEST(GhostPackets, GhostingRPCsOfTheWrongDirectionEndTheConnection) {
    TestEventConnection::Register();
    RefPtr<TestEventConnection> neither = new TestEventConnection();
    neither->rpcStartGhostingReceived(1);
    EXPECT_EQ(neither->getErrorText(), "Invalid packet.");
    neither->setErrorText("");
    neither->rpcEndGhostingReceived();
    EXPECT_EQ(neither->getErrorText(), "Invalid packet.");
    neither->setErrorText("");
    neither->rpcReadyForNormalGhostsReceived(1);
    EXPECT_EQ(neither->getErrorText(), "Invalid packet.");
}

TEST(GhostRounds, OnlyTheAnswerToTheCurrentRoundOpensIt) {
    RefPtr<TestEventConnection> connection = HandConnection();
    connection->enableGhostFrom(true);
    connection->activateGhosting();
    connection->activateGhosting();
    const std::uint32_t sequence = connection->getGhostingSequence();
    connection->rpcReadyForNormalGhostsReceived(sequence - 1);
    EXPECT_FALSE(connection->isReadyForNormalGhosts());
    connection->rpcReadyForNormalGhostsReceived(sequence);
    EXPECT_TRUE(connection->isReadyForNormalGhosts());
    connection->resetGhosting();
    EXPECT_FALSE(connection->isReadyForNormalGhosts());
    EXPECT_EQ(connection->getGhostingSequence(), sequence + 1);
}

// Puts every object of its list in scope.
struct Scope {
    std::vector<RefPtr<NetPlayerObject>> objects;
    static void Query(HNet::GhostConnection* connection, NetPlayerObject*, void* context) {
        for (const auto& object : static_cast<Scope*>(context)->objects) {
            connection->objectInScope(object.get());
        }
    }
};

struct Arrivals {
    std::vector<RefPtr<NetPlayerObject>> ghosts;
    static void Added(HNet::GhostConnection*, NetPlayerObject* object, void* context) {
        static_cast<Arrivals*>(context)->ghosts.emplace_back(object);
    }
};

struct Conditions {
    float loss;
    std::uint32_t latency;
    bool diagnostics;  // the connection's diagnostics flag: size marks in every section
};

class PlayerGhosting : public ::testing::TestWithParam<Conditions> {};

TEST_P(PlayerGhosting, APlayerObjectInScopeAppearsFollowsItsChangesAndGoesAtReset) {
    TestEventConnection::Register();
    NetLoopbackPair pair;
    RefPtr<TestEventConnection> client = pair.Connect<TestEventConnection>();
    client->getConnectionParameters().debugObjectSizes = GetParam().diagnostics;
    ASSERT_TRUE(pair.PumpUntil([&] { return client->isEstablished() && pair.server->getConnectionCount() == 1; }));
    RefPtr<TestEventConnection> server =
        dynamic_cast<TestEventConnection*>(pair.server->findConnection(pair.clientAddress()));
    ASSERT_TRUE(server);
    ASSERT_EQ(server->getConnectionParameters().debugObjectSizes, GetParam().diagnostics);
    halvorn::test::SimulateConditions(*client, *server, GetParam().loss, GetParam().latency);

    Arrivals arrivals;
    server->playerObjectCallbacks().ghostAdded = &Arrivals::Added;
    server->playerObjectCallbacks().ghostAddedContext = &arrivals;
    Scope nothing;  // only what is always in scope is ghosted
    client->playerObjectCallbacks().scopeQuery = &Scope::Query;
    client->playerObjectCallbacks().scopeQueryContext = &nothing;

    RefPtr<NetPlayerObject> player = new NetPlayerObject();
    player->SetGameTime(100.0f);
    player->SetDifficulty(1);
    client->setScopeObject(player.get());
    client->setScopeAlways(player.get());
    ASSERT_TRUE(pair.PumpUntil([&] { return !arrivals.ghosts.empty(); }, 5000));
    ASSERT_EQ(arrivals.ghosts.size(), 1u);
    NetPlayerObject* ghost = arrivals.ghosts[0].get();
    EXPECT_EQ(ghost->GetDifficulty(), 1);
    EXPECT_NEAR(ghost->GetGameTime(), 100.0f, 0.01f);

    player->SetGameTime(200.0f);
    player->SetInputAxes(0.25f, -0.75f);
    player->SetFirstSwitch(true);
    player->SetDifficulty(3);
    ASSERT_TRUE(pair.PumpUntil(
        [&] { return ghost->GetDifficulty() == 3 && ghost->GetFirstSwitch() && ghost->GetAxisX() > 0.2f; }, 5000));
    EXPECT_NEAR(ghost->GetAxisX(), 0.25f, 1e-4f);
    EXPECT_NEAR(ghost->GetAxisY(), -0.75f, 1e-4f);
    EXPECT_NEAR(ghost->GetGameTime(), 200.0f, 0.01f);
    player->SetSecondSwitch(true);
    player->SetFirstSwitch(false);
    ASSERT_TRUE(pair.PumpUntil([&] { return ghost->GetSecondSwitch() && !ghost->GetFirstSwitch(); }, 5000));

    client->resetGhosting();
    ASSERT_TRUE(pair.PumpUntil([&] { return server->getLocalGhostCount() == 0; }, 5000));
    EXPECT_EQ(ghost->getRefCount(), 1u) << "only the test still holds the ghost";
    EXPECT_EQ(client->getGhostRecordsInUse(), 0u);
    EXPECT_TRUE(client->isEstablished() && server->isEstablished());

    // Events still go both ways in the same packets.
    ASSERT_TRUE(client->SendBytes(HNet::NetEvent::GuaranteedOrdered, std::vector<std::uint8_t>{7}, 1));
    ASSERT_TRUE(server->SendBytes(HNet::NetEvent::Guaranteed, std::vector<std::uint8_t>{8}, 2));
    ASSERT_TRUE(pair.PumpUntil([&] { return !server->received[0].empty() && !client->received[1].empty(); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Conditions, PlayerGhosting,
                         ::testing::Values(Conditions{0.0f, 0, false}, Conditions{0.3f, 100, false},
                                           Conditions{0.0f, 0, true}, Conditions{0.3f, 100, true}));

TEST(GhostScope, SixteenObjectsAreGhostedAndASeventeenthWaitsForAFreeRecord) {
    TestEventConnection::Register();
    NetLoopbackPair pair;
    RefPtr<TestEventConnection> client;
    RefPtr<TestEventConnection> server;
    ASSERT_TRUE(pair.ConnectAndEstablish(&client, &server));
    Arrivals arrivals;
    server->playerObjectCallbacks().ghostAdded = &Arrivals::Added;
    server->playerObjectCallbacks().ghostAddedContext = &arrivals;
    Scope scope;
    for (int i = 0; i < 17; ++i) {
        scope.objects.emplace_back(new NetPlayerObject());
        scope.objects.back()->SetDifficulty(i % 4);
    }
    client->playerObjectCallbacks().scopeQuery = &Scope::Query;
    client->playerObjectCallbacks().scopeQueryContext = &scope;
    RefPtr<NetPlayerObject> viewer = new NetPlayerObject();
    client->setScopeObject(viewer.get());
    ASSERT_TRUE(pair.PumpUntil([&] { return server->getLocalGhostCount() == 16; }, 5000));
    pair.PumpUntil([] { return false; }, 50);
    EXPECT_EQ(server->getLocalGhostCount(), 16u);
    EXPECT_EQ(client->getGhostRecordsInUse(), 16u);
    EXPECT_EQ(client->findGhostInfo(scope.objects[16].get()), nullptr);

    // The first object leaves scope: its ghost is killed and the seventeenth takes the record.
    scope.objects.erase(scope.objects.begin());
    ASSERT_TRUE(pair.PumpUntil([&] { return client->findGhostInfo(scope.objects[15].get()) != nullptr; }, 5000));
    ASSERT_TRUE(
        pair.PumpUntil([&] { return arrivals.ghosts.size() == 17 && server->getLocalGhostCount() == 16; }, 5000));
    EXPECT_TRUE(client->isEstablished() && server->isEstablished());
}

TEST(GhostScope, AnObjectDestroyedWhileGhostedIsKilledOnThePeer) {
    TestEventConnection::Register();
    NetLoopbackPair pair;
    RefPtr<TestEventConnection> client;
    RefPtr<TestEventConnection> server;
    ASSERT_TRUE(pair.ConnectAndEstablish(&client, &server));
    Scope nothing;
    client->playerObjectCallbacks().scopeQuery = &Scope::Query;
    client->playerObjectCallbacks().scopeQueryContext = &nothing;
    RefPtr<NetPlayerObject> viewer = new NetPlayerObject();
    RefPtr<NetPlayerObject> other = new NetPlayerObject();
    client->setScopeObject(viewer.get());
    client->setScopeAlways(other.get());
    ASSERT_TRUE(pair.PumpUntil([&] { return server->getLocalGhostCount() == 1; }, 5000));
    other = nullptr;
    ASSERT_TRUE(pair.PumpUntil([&] { return server->getLocalGhostCount() == 0; }, 5000));
    // The record is free once the kill is known to have arrived.
    ASSERT_TRUE(pair.PumpUntil([&] { return client->getGhostRecordsInUse() == 0; }, 5000));
    EXPECT_TRUE(client->isEstablished() && server->isEstablished());
}

TEST(GhostDelivery, AMalformedGhostSectionFromThePeerEndsTheConnection) {
    TestEventConnection::Register();
    NetLoopbackPair pair;
    RefPtr<TestEventConnection> client;
    RefPtr<TestEventConnection> server;
    ASSERT_TRUE(pair.ConnectAndEstablish(&client, &server));
    pair.PumpUntil([] { return false; }, 30);  // the ghosting round is open both ways
    server->replacePayload = [](HNet::BitStream& stream) {
        stream.putFlag(false);
        stream.putFlag(false);
        stream.putFlag(true);
        stream.putInt(2, 3);  // five-bit indices
        stream.putFlag(true);
        stream.putInt(20, 5);  // ghost index 20
        stream.putFlag(true);  // a kill
        stream.putFlag(false);
    };
    ASSERT_TRUE(server->SendBytes(HNet::NetEvent::Guaranteed, std::vector<std::uint8_t>{1}, 1));
    ASSERT_TRUE(pair.PumpUntil([&] { return client->connectionEnded; }));
    EXPECT_EQ(client->endReason, HNet::NetConnection::ReasonError);
    EXPECT_EQ(client->endText, "Invalid packet.");
}

}  // namespace
