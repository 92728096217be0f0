/*
 * Tests ghosting on top of the event layer. Hand-built ghost sections, read into a connection with
 * no peer, create and kill ghosts. Malformed sections, or ghosting RPCs on a connection that
 * ghosts in neither direction, end it with "Invalid packet.", and a ghosting round opens only for
 * the answer carrying its own sequence. Loopback tests ghost a player object under loss, latency
 * and the diagnostics flag, follow its changes and remove it at reset, cap ghosting at sixteen
 * records until one frees, and kill the ghost of a destroyed object. Listeners decide scope on the
 * sending side and see arrivals on the receiving side.
 */
#include "net/GhostConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "net/BitStream.h"
#include "net/game/NetPlayerObject.h"
#include "tests/support/NetEventFixtures.h"
#include "tests/support/NetLoopback.h"

namespace ghost_connection_test {

namespace {

using halvorn::test::BitWriter;
using halvorn::test::HandConnection;
using halvorn::test::NetLoopbackPair;
using halvorn::test::ReadHandPacket;
using halvorn::test::TestEventConnection;
using HNet::RefPtr;

// No events; the ghost section opened with an index width of `indexBits`.
BitWriter GhostSection(std::uint32_t indexBits) {
    BitWriter w;
    // Two clear flags say no unordered and no ordered events, a set flag opens the ghost section,
    // and the index width goes out less three in three bits, so widths 3 to 10 fit; width 5 is
    // sent as 2.
    w.Flag(false).Flag(false).Flag(true).Bits(indexBits - 3, 3);
    return w;
}

// A new player-object ghost at `index`: its class id (one bit, 0) and an empty update at time 0.
BitWriter& NewPlayerGhost(BitWriter& w, std::uint32_t index, std::uint32_t indexBits) {
    // A set flag for one more ghost, its index, a clear flag meaning not a kill, then class id 0
    // in one bit for the player object; no closing flag follows, so callers add Flag(false) to end
    // the list.
    w.Flag(true).Bits(index, indexBits).Flag(false).Bits(0, 1);
    return w.Bits(0, 16).Flag(false).Flag(false).Flag(false).Flag(false);
}

// Puts every object of its list in scope when asked; ghosts that arrive are not its business.
struct Scope : NetPlayerObjectListener {
    std::vector<RefPtr<NetPlayerObject>> objects;
    void OnPlayerGhostAdded(HNet::GhostConnection&, NetPlayerObject&) override {}
    // Every scope query puts the current list in scope, so removing an object from the list takes
    // it out of scope at the next query.
    void OnPlayerScopeQuery(HNet::GhostConnection& connection, NetPlayerObject&) override {
        for (const auto& object : objects) {
            connection.objectInScope(object.get());
        }
    }
};

// Keeps every player ghost that arrives; puts nothing in scope.
struct Arrivals : NetPlayerObjectListener {
    std::vector<RefPtr<NetPlayerObject>> ghosts;
    // Holding a RefPtr keeps each ghost alive after the connection lets it go, which lets a test
    // still read a ghost after reset.
    void OnPlayerGhostAdded(HNet::GhostConnection&, NetPlayerObject& object) override { ghosts.emplace_back(&object); }
    void OnPlayerScopeQuery(HNet::GhostConnection&, NetPlayerObject&) override {}
};

// Notes (without holding them) the player ghosts that arrive.
struct Sightings : NetPlayerObjectListener {
    // Raw pointers only: nothing here keeps a ghost alive.
    std::vector<NetPlayerObject*> added;
    void OnPlayerGhostAdded(HNet::GhostConnection&, NetPlayerObject& object) override { added.push_back(&object); }
    void OnPlayerScopeQuery(HNet::GhostConnection&, NetPlayerObject&) override {}
};

TEST(GhostPackets, ANewGhostIsMadeFromItsClassIdAndAKillRemovesIt) {
    RefPtr<TestEventConnection> connection = HandConnection();
    Sightings sightings;
    std::vector<NetPlayerObject*>& added = sightings.added;
    connection->setPlayerObjectListener(&sightings);
    BitWriter create = GhostSection(4);
    // Ghost 9 in four-bit indices, then a clear flag ends the ghost list.
    NewPlayerGhost(create, 9, 4).Flag(false);
    EXPECT_EQ(ReadHandPacket(*connection, create), "");
    ASSERT_EQ(added.size(), 1u);
    // The new ghost is filed under the index it arrived with.
    EXPECT_EQ(connection->getLocalGhost(9), added[0]);
    EXPECT_TRUE(added[0]->isGhost());

    BitWriter kill = GhostSection(4);
    // Set flag, index 9, set flag for a kill, clear flag to end the list.
    kill.Flag(true).Bits(9, 4).Flag(true).Flag(false);
    EXPECT_EQ(ReadHandPacket(*connection, kill), "");
    EXPECT_EQ(connection->getLocalGhostCount(), 0u);
}

TEST(GhostPackets, MalformedGhostSectionsEndTheConnectionWithInvalidPacket) {
    struct Case {
        const char* name;
        std::function<BitWriter()> bits;
    };
    // Index 16 is refused in five-bit indices and 1000 in ten-bit ones. A kill or an update naming
    // an empty slot is refused, and the update case uses class bit 1, which names no class. The
    // last two cases stop inside a ghost's 16-bit time field and before the list's closing flag.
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
    TestEventConnection::registerClasses();
    RefPtr<TestEventConnection> neither = new TestEventConnection();
    // A fresh connection ghosts in neither direction, so each of the three ghosting RPCs is
    // refused; clearing the error text between calls checks each one on its own.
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
    // Activating twice makes the first round stale, so sequence - 1 answers an earlier round and
    // must not open the current one.
    connection->enableGhostFrom(true);
    connection->activateGhosting();
    connection->activateGhosting();
    const std::uint32_t sequence = connection->getGhostingSequence();
    connection->rpcReadyForNormalGhostsReceived(sequence - 1);
    EXPECT_FALSE(connection->isReadyForNormalGhosts());
    connection->rpcReadyForNormalGhostsReceived(sequence);
    EXPECT_TRUE(connection->isReadyForNormalGhosts());
    // Reset closes the round and moves the sequence on by one.
    connection->resetGhosting();
    EXPECT_FALSE(connection->isReadyForNormalGhosts());
    EXPECT_EQ(connection->getGhostingSequence(), sequence + 1);
}

struct Conditions {
    float loss;
    std::uint32_t latency;
    bool diagnostics;  // the connection's diagnostics flag: size marks in every section
};

// Printed field by field for the test's listed name (raw bytes would show the padding).
void PrintTo(const Conditions& conditions, std::ostream* out) {
    *out << "loss " << conditions.loss << " latency " << conditions.latency
         << (conditions.diagnostics ? " with diagnostics" : " without diagnostics");
}

class PlayerGhosting : public ::testing::TestWithParam<Conditions> {};

TEST_P(PlayerGhosting, APlayerObjectInScopeAppearsFollowsItsChangesAndGoesAtReset) {
    TestEventConnection::registerClasses();
    NetLoopbackPair pair;
    RefPtr<TestEventConnection> client = pair.Connect<TestEventConnection>();
    // Set on the client before the handshake; the server-side check below shows the flag arrived
    // with the connection.
    client->getConnectionParameters().debugObjectSizes = GetParam().diagnostics;
    ASSERT_TRUE(pair.PumpUntil([&] { return client->isEstablished() && pair.server->getConnectionCount() == 1; }));
    RefPtr<TestEventConnection> server =
        dynamic_cast<TestEventConnection*>(pair.server->findConnection(pair.clientAddress()));
    ASSERT_TRUE(server);
    ASSERT_EQ(server->getConnectionParameters().debugObjectSizes, GetParam().diagnostics);
    // Loss and latency are set only after establishment, so the handshake runs without them.
    halvorn::test::SimulateConditions(*client, *server, GetParam().loss, GetParam().latency);

    Arrivals arrivals;
    server->setPlayerObjectListener(&arrivals);
    Scope nothing;  // only what is always in scope is ghosted
    client->setPlayerObjectListener(&nothing);

    RefPtr<NetPlayerObject> player = new NetPlayerObject();
    player->setGameTime(100.0f);
    player->setDifficulty(1);
    // The player is both the scope object and always in scope, so it is ghosted although Scope
    // puts nothing in.
    client->setScopeObject(player.get());
    client->setScopeAlways(player.get());
    ASSERT_TRUE(pair.PumpUntil([&] { return !arrivals.ghosts.empty(); }, 5000));
    ASSERT_EQ(arrivals.ghosts.size(), 1u);
    NetPlayerObject* ghost = arrivals.ghosts[0].get();
    EXPECT_EQ(ghost->getDifficulty(), 1);
    EXPECT_NEAR(ghost->getGameTime(), 100.0f, 0.01f);

    // Four fields change at once; the pump waits until the ghost shows them, then the axes and
    // time are checked closely.
    player->setGameTime(200.0f);
    player->setInputAxes(0.25f, -0.75f);
    player->setFirstSwitch(true);
    player->setDifficulty(3);
    ASSERT_TRUE(pair.PumpUntil(
        [&] { return ghost->getDifficulty() == 3 && ghost->getFirstSwitch() && ghost->getAxisX() > 0.2f; }, 5000));
    EXPECT_NEAR(ghost->getAxisX(), 0.25f, 1e-4f);
    EXPECT_NEAR(ghost->getAxisY(), -0.75f, 1e-4f);
    EXPECT_NEAR(ghost->getGameTime(), 200.0f, 0.01f);
    // A second change, with a switch turned off, must also reach the ghost.
    player->setSecondSwitch(true);
    player->setFirstSwitch(false);
    ASSERT_TRUE(pair.PumpUntil([&] { return ghost->getSecondSwitch() && !ghost->getFirstSwitch(); }, 5000));

    // Reset must kill every ghost on the server and free every ghost record on the client.
    client->resetGhosting();
    ASSERT_TRUE(pair.PumpUntil([&] { return server->getLocalGhostCount() == 0; }, 5000));
    EXPECT_EQ(ghost->getRefCount(), 1u) << "only the test still holds the ghost";
    EXPECT_EQ(client->getGhostRecordsInUse(), 0u);
    EXPECT_TRUE(client->isEstablished() && server->isEstablished());

    // Events still go both ways in the same packets.
    ASSERT_TRUE(client->sendBytes(HNet::NetEvent::GuaranteedOrdered, std::vector<std::uint8_t>{7}, 1));
    ASSERT_TRUE(server->sendBytes(HNet::NetEvent::Guaranteed, std::vector<std::uint8_t>{8}, 2));
    ASSERT_TRUE(pair.PumpUntil([&] { return !server->received[0].empty() && !client->received[1].empty(); }, 5000));
}

// Each pair of loss and latency runs with the diagnostics flag both off and on.
INSTANTIATE_TEST_SUITE_P(Conditions, PlayerGhosting,
                         ::testing::Values(Conditions{0.0f, 0, false}, Conditions{0.3f, 100, false},
                                           Conditions{0.0f, 0, true}, Conditions{0.3f, 100, true}));

TEST(GhostScope, SixteenObjectsAreGhostedAndASeventeenthWaitsForAFreeRecord) {
    TestEventConnection::registerClasses();
    NetLoopbackPair pair;
    RefPtr<TestEventConnection> client;
    RefPtr<TestEventConnection> server;
    ASSERT_TRUE(pair.ConnectAndEstablish(&client, &server));
    Arrivals arrivals;
    server->setPlayerObjectListener(&arrivals);
    Scope scope;
    // Seventeen objects with difficulty i % 4; the viewer, set as scope object below, is not in
    // the list.
    for (int i = 0; i < 17; ++i) {
        scope.objects.emplace_back(new NetPlayerObject());
        scope.objects.back()->setDifficulty(i % 4);
    }
    client->setPlayerObjectListener(&scope);
    RefPtr<NetPlayerObject> viewer = new NetPlayerObject();
    client->setScopeObject(viewer.get());
    ASSERT_TRUE(pair.PumpUntil([&] { return server->getLocalGhostCount() == 16; }, 5000));
    // Pumping 50 more rounds shows that no seventeenth ghost appears while all sixteen records are
    // held.
    pair.PumpUntil([] { return false; }, 50);
    EXPECT_EQ(server->getLocalGhostCount(), 16u);
    EXPECT_EQ(client->getGhostRecordsInUse(), 16u);
    EXPECT_EQ(client->findGhostInfo(scope.objects[16].get()), nullptr);

    // The first object leaves scope: its ghost is killed and the seventeenth takes the record.
    scope.objects.erase(scope.objects.begin());
    ASSERT_TRUE(pair.PumpUntil([&] { return client->findGhostInfo(scope.objects[15].get()) != nullptr; }, 5000));
    // The server has then seen 17 ghosts in all but holds only 16.
    ASSERT_TRUE(
        pair.PumpUntil([&] { return arrivals.ghosts.size() == 17 && server->getLocalGhostCount() == 16; }, 5000));
    EXPECT_TRUE(client->isEstablished() && server->isEstablished());
}

TEST(GhostScope, AnObjectDestroyedWhileGhostedIsKilledOnThePeer) {
    TestEventConnection::registerClasses();
    NetLoopbackPair pair;
    RefPtr<TestEventConnection> client;
    RefPtr<TestEventConnection> server;
    ASSERT_TRUE(pair.ConnectAndEstablish(&client, &server));
    Scope nothing;
    client->setPlayerObjectListener(&nothing);
    RefPtr<NetPlayerObject> viewer = new NetPlayerObject();
    RefPtr<NetPlayerObject> other = new NetPlayerObject();
    client->setScopeObject(viewer.get());
    // Only other is always in scope; the viewer is the scope object and Scope adds nothing.
    client->setScopeAlways(other.get());
    ASSERT_TRUE(pair.PumpUntil([&] { return server->getLocalGhostCount() == 1; }, 5000));
    // Dropping the test's reference is expected to destroy the object, which must kill its ghost
    // on the server.
    other = nullptr;
    ASSERT_TRUE(pair.PumpUntil([&] { return server->getLocalGhostCount() == 0; }, 5000));
    // The record is free once the kill is known to have arrived.
    ASSERT_TRUE(pair.PumpUntil([&] { return client->getGhostRecordsInUse() == 0; }, 5000));
    EXPECT_TRUE(client->isEstablished() && server->isEstablished());
}

TEST(GhostDelivery, AMalformedGhostSectionFromThePeerEndsTheConnection) {
    TestEventConnection::registerClasses();
    NetLoopbackPair pair;
    RefPtr<TestEventConnection> client;
    RefPtr<TestEventConnection> server;
    ASSERT_TRUE(pair.ConnectAndEstablish(&client, &server));
    pair.PumpUntil([] { return false; }, 30);  // the ghosting round is open both ways
    // The payload kills ghost index 20 in five-bit indices. The hand test already refuses index 16
    // at that width, and the slot holds no ghost, so the client must refuse the packet.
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
    // A guaranteed event makes sure a packet with the replaced payload goes out.
    ASSERT_TRUE(server->sendBytes(HNet::NetEvent::Guaranteed, std::vector<std::uint8_t>{1}, 1));
    ASSERT_TRUE(pair.PumpUntil([&] { return client->connectionEnded; }));
    EXPECT_EQ(client->endReason, HNet::NetConnection::ReasonError);
    EXPECT_EQ(client->endText, "Invalid packet.");
}

}  // namespace

}  // namespace ghost_connection_test
