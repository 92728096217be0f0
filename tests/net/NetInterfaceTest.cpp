/*
 * Tests the connectionless handshake and the datagram handling of NetInterface. Some tests connect
 * both ends through a NetLoopbackPair. Others play one end by hand with a RawPeer, writing and
 * reading each datagram bit by bit with BitWriter and BitReader. These pin down the wire layout of
 * the challenge request and response, the connect request, the accept and the reject. HandServer
 * aims a client connection at the raw peer so a test can act as the server, step by step. The
 * remaining tests cover puzzle retries and refusals, timeouts, server-key pinning, the
 * remote-connection hook, stray and malformed packets, disconnect notices, loading a server key
 * from a file, and the cap on datagrams read per receive pass.
 */
#include "net/NetInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/BitStream.h"
#include "net/ClientPuzzleManager.h"
#include "tests/support/NetLoopback.h"
#include "tests/support/TempDir.h"

namespace net_interface_test {

namespace {

using halvorn::test::BitReader;
using halvorn::test::BitWriter;
using halvorn::test::LoopbackConnection;
using halvorn::test::NetLoopbackPair;
using halvorn::test::RawPeer;
using HNet::NetConnection;
using HNet::RefPtr;
using HNet::SocketAddress;

// Eight consecutive byte values from first, so 0x10 gives 0x10 to 0x17; each test picks its own
// start to keep its nonces distinct.
std::vector<std::uint8_t> Nonce8(std::uint8_t first) {
    std::vector<std::uint8_t> n(8);
    for (std::uint8_t i = 0; i < 8; ++i) {
        n[i] = static_cast<std::uint8_t>(first + i);
    }
    return n;
}

// Pumps the pair until the raw peer has a datagram (or gives up after `passes`).
std::vector<std::uint8_t> PumpForDatagram(NetLoopbackPair& pair, RawPeer& peer, std::uint32_t passes = 50) {
    // Returns the first non-empty datagram the peer sees; an empty result means nothing arrived
    // within passes pumps.
    for (std::uint32_t i = 0; i < passes; ++i) {
        pair.Pump();
        std::vector<std::uint8_t> got = peer.Receive();
        if (!got.empty()) {
            return got;
        }
    }
    return {};
}

// The client's side of a handshake played against a server laid out by hand.
struct HandServer {
    NetLoopbackPair pair;
    RawPeer peer;
    RefPtr<LoopbackConnection> connection;

    HandServer() {
        connection = new LoopbackConnection();
        // The client interface connects to the raw peer's address, so everything the client sends
        // lands in peer and the test answers for the server.
        connection->connect(pair.client.get(), peer.address(), false, false);
    }
    // Reads a challenge request and answers it with a challenge response without a key.
    std::vector<std::uint8_t> AnswerChallenge(std::uint32_t difficulty, const std::vector<std::uint8_t>& serverNonce,
                                              std::uint32_t identity) {
        // The client sends its challenge request on its own once the pair is pumped.
        const std::vector<std::uint8_t> request = PumpForDatagram(pair, peer);
        BitReader r(request);
        EXPECT_EQ(r.Bits(8), HNet::NetInterface::ConnectChallengeRequest);
        std::vector<std::uint8_t> nonce = r.Bytes(8);
        EXPECT_FALSE(r.Flag());  // key exchange not asked for
        EXPECT_FALSE(r.Flag());  // no certificate
        // 10 bytes: the 8-bit type, the 8-byte nonce, and two flag bits padded out to a byte.
        EXPECT_EQ(request.size(), 10u);
        BitWriter w;
        // The response echoes the client nonce, then gives the identity token and the server
        // nonce. The difficulty follows, then a clear flag, so no server key is offered.
        w.Bits(HNet::NetInterface::ConnectChallengeResponse, 8).Bytes(nonce).Bits(identity, 32).Bytes(serverNonce);
        w.Bits(difficulty, 32).Flag(false);
        peer.Send(pair.clientAddress(), w.bytes());
        // The client nonce is returned so that later packets can echo it.
        return nonce;
    }
    void Reject(const std::vector<std::uint8_t>& nonce, const std::vector<std::uint8_t>& serverNonce,
                const std::string& reason) {
        BitWriter w;
        // A reject echoes both nonces before the reason string; the client's reason text comes
        // from this string.
        w.Bits(HNet::NetInterface::ConnectReject, 8).Bytes(nonce).Bytes(serverNonce).PlainString(reason);
        peer.Send(pair.clientAddress(), w.bytes());
    }
};

TEST(Handshake, PuzzleOfDifficultySeventeenThenKeyExchangeReachesConnectedOnBothSides) {
    // The server sets puzzle difficulty 17, and the client must solve the puzzle before it sends a
    // connect request.
    NetLoopbackPair pair({.puzzleDifficulty = 17});
    RefPtr<LoopbackConnection> clientSide;
    RefPtr<LoopbackConnection> serverSide;
    ASSERT_TRUE(pair.ConnectAndEstablish(&clientSide, &serverSide));
    EXPECT_EQ(clientSide->getConnectionState(), NetConnection::Connected);
    EXPECT_EQ(serverSide->getConnectionState(), NetConnection::Connected);
    EXPECT_TRUE(clientSide->established && serverSide->established);
    EXPECT_EQ(clientSide->getConnectionParameters().puzzleDifficulty, 17u);
    // The solution the client kept must check out against the same nonces, difficulty and identity
    // token.
    EXPECT_TRUE(HNet::ClientPuzzleManager::checkOneSolution(
        clientSide->getConnectionParameters().puzzleSolution, clientSide->getConnectionParameters().nonce,
        clientSide->getConnectionParameters().serverNonce, 17, clientSide->getConnectionParameters().clientIdentity));
    EXPECT_TRUE(clientSide->hasCipher() && serverSide->hasCipher());
    EXPECT_EQ(clientSide->getTypeFlags() & NetConnection::ConnectionToServer, NetConnection::ConnectionToServer);
    EXPECT_EQ(serverSide->getTypeFlags() & NetConnection::ConnectionToClient, NetConnection::ConnectionToClient);
    // Sequences agree: each side receives from where the other sends.
    EXPECT_EQ(serverSide->getLastReceivedSequence(), clientSide->getInitialSendSequence());
    EXPECT_EQ(clientSide->getLastReceivedSequence(), serverSide->getInitialSendSequence());
    // Both derived the same secret, and the session key crossed intact.
    EXPECT_EQ(*clientSide->getConnectionParameters().sharedSecret, *serverSide->getConnectionParameters().sharedSecret);
    // The symmetric key and the init vector are compared as 8 bytes each.
    EXPECT_EQ(0, std::memcmp(clientSide->getConnectionParameters().symmetricKey,
                             serverSide->getConnectionParameters().symmetricKey, 8));
    EXPECT_EQ(0, std::memcmp(clientSide->getConnectionParameters().initVector,
                             serverSide->getConnectionParameters().initVector, 8));
}

TEST(Handshake, HandBuiltChallengeRequestAndConnectRequestAreAnsweredAsLaidOut) {
    NetLoopbackPair pair;
    RawPeer peer;
    const std::vector<std::uint8_t> nonce = Nonce8(0x10);

    BitWriter challenge;
    // The first flag asks for key exchange and the second says no certificate, so the response
    // must carry the server's public key.
    challenge.Bits(HNet::NetInterface::ConnectChallengeRequest, 8).Bytes(nonce).Flag(true).Flag(false);
    peer.Send(pair.serverAddress(), challenge.bytes());
    const std::vector<std::uint8_t> response = PumpForDatagram(pair, peer);
    ASSERT_FALSE(response.empty());
    BitReader r(response);
    EXPECT_EQ(r.Bits(8), HNet::NetInterface::ConnectChallengeResponse);
    EXPECT_EQ(r.Bytes(8), nonce);
    const auto identity = static_cast<std::uint32_t>(r.Bits(32));
    const std::vector<std::uint8_t> serverNonce = r.Bytes(8);
    // The default pair sets no puzzle.
    EXPECT_EQ(r.Bits(32), 0u);  // difficulty
    EXPECT_TRUE(r.Flag());      // key exchange
    EXPECT_FALSE(r.Flag());     // no certificate
    // A 10-bit length gives the number of key bytes, and those bytes must equal the test server's
    // public key.
    const auto keySize = static_cast<std::uint32_t>(r.Bits(10));
    const std::vector<std::uint8_t> key = r.Bytes(keySize);
    const auto expectedKey = halvorn::test::TestServerKey()->getPublicKey().bytes();
    EXPECT_EQ(key, std::vector<std::uint8_t>(expectedKey.begin(), expectedKey.end()));
    EXPECT_FALSE(r.overrun);
    // The response ends at the last field read: its size is the bits read rounded up to whole
    // bytes.
    EXPECT_EQ(response.size(), (r.position() + 7) / 8);

    BitWriter request;
    request.Bits(HNet::NetInterface::ConnectRequest, 8).Bytes(nonce).Bytes(serverNonce).Bits(identity, 32);
    // Solution 12345 is written without solving anything, since the server asked for difficulty 0.
    request.Bits(0, 32).Bits(12345, 32).Flag(false);  // difficulty, solution, no crypto
    // The next flag is clear. Then come the client's initial send sequence 0x01020304, the
    // connection class name, a class group of 0 and a checksum of 0xFFFFFFFF.
    request.Flag(false).Bits(0x01020304, 32).PlainString(LoopbackConnection::kClassName);
    request.Bits(0, 32).Bits(0xFFFFFFFFu, 32);  // class group and its checksum
    peer.Send(pair.serverAddress(), request.bytes());
    const std::vector<std::uint8_t> accept = PumpForDatagram(pair, peer);
    ASSERT_EQ(pair.server->getConnectionCount(), 1u);
    NetConnection* made = pair.server->findConnection(peer.address());
    ASSERT_NE(made, nullptr);
    // The server takes the request's sequence as the last one it received, so its first packets
    // are measured from there.
    EXPECT_EQ(made->getLastReceivedSequence(), 0x01020304u);
    EXPECT_FALSE(made->hasCipher());

    ASSERT_EQ(accept.size(), 21u);  // type, two nonces, initial send sequence
    BitReader a(accept);
    EXPECT_EQ(a.Bits(8), HNet::NetInterface::ConnectAccept);
    EXPECT_EQ(a.Bytes(8), nonce);
    EXPECT_EQ(a.Bytes(8), serverNonce);
    EXPECT_EQ(a.Bits(32), made->getInitialSendSequence());
}

TEST(Handshake, HandBuiltChallengeResponseAndAcceptAreReadByTheClient) {
    HandServer hand;
    const std::vector<std::uint8_t> serverNonce = Nonce8(0xA0);
    const std::vector<std::uint8_t> nonce = hand.AnswerChallenge(0, serverNonce, 0x12345678);

    const std::vector<std::uint8_t> request = PumpForDatagram(hand.pair, hand.peer);
    ASSERT_FALSE(request.empty());
    BitReader r(request);
    EXPECT_EQ(r.Bits(8), HNet::NetInterface::ConnectRequest);
    EXPECT_EQ(r.Bytes(8), nonce);
    EXPECT_EQ(r.Bytes(8), serverNonce);
    EXPECT_EQ(r.Bits(32), 0x12345678u);
    EXPECT_EQ(r.Bits(32), 0u);  // difficulty
    r.Bits(32);                 // any solution does at difficulty 0
    EXPECT_FALSE(r.Flag());     // no crypto
    EXPECT_FALSE(r.Flag());     // no diagnostics
    // The client sends its own initial send sequence, so the server can take it as the last
    // received.
    EXPECT_EQ(r.Bits(32), hand.connection->getInitialSendSequence());
    // The class name is the stream's string form (tested on its own); read it with the stream.
    std::vector<std::uint8_t> copy = request;
    // The bytes are copied so that the stream reads from its own buffer.
    HNet::BitStream names(copy.data(), static_cast<std::uint32_t>(copy.size()));
    // getString picks up where the hand reader stopped, and the tail reader goes on from where the
    // stream ended.
    names.setBitPosition(r.position());
    char name[256] = {};
    ASSERT_TRUE(names.getString(name));
    EXPECT_STREQ(name, LoopbackConnection::kClassName);
    BitReader tail(request);
    tail.Skip(names.getBitPosition());
    EXPECT_EQ(tail.Bits(32), 0u);           // class group
    EXPECT_EQ(tail.Bits(32), 0xFFFFFFFFu);  // its checksum
    EXPECT_EQ(request.size(), (tail.position() + 7) / 8);
    EXPECT_FALSE(tail.overrun);

    BitWriter accept;
    // After 136 bits the writer is already on a byte boundary, so Align adds no padding and the
    // accept is 21 bytes, like the server's.
    accept.Bits(HNet::NetInterface::ConnectAccept, 8).Bytes(nonce).Bytes(serverNonce).Align().Bits(0xABCDEF01u, 32);
    hand.peer.Send(hand.pair.clientAddress(), accept.bytes());
    // On the accept, the client establishes and takes 0xABCDEF01 as the sequence it last received.
    ASSERT_TRUE(hand.pair.PumpUntil([&] { return hand.connection->isEstablished(); }, 20));
    EXPECT_EQ(hand.connection->getLastReceivedSequence(), 0xABCDEF01u);
    EXPECT_EQ(hand.pair.client->getConnectionCount(), 1u);
}

TEST(Handshake, FirstPuzzleRejectRetriesWithANewNonceAndASecondEndsTheHandshake) {
    HandServer hand;
    const std::vector<std::uint8_t> serverNonce = Nonce8(0x30);
    const std::vector<std::uint8_t> first = hand.AnswerChallenge(0, serverNonce, 7);
    ASSERT_FALSE(PumpForDatagram(hand.pair, hand.peer).empty());  // connect request
    // The reject echoes the first attempt's nonce, so the client matches it to this handshake.
    hand.Reject(first, serverNonce, "Puzzle");

    const std::vector<std::uint8_t> second = hand.AnswerChallenge(0, serverNonce, 7);
    // After one puzzle reject the client starts over with a fresh challenge request and a new
    // nonce.
    EXPECT_NE(first, second);
    EXPECT_FALSE(hand.connection->handshakeEnded);
    ASSERT_FALSE(PumpForDatagram(hand.pair, hand.peer).empty());
    hand.Reject(second, serverNonce, "Puzzle");
    // A second puzzle reject ends the handshake, and the connection leaves the pending list.
    ASSERT_TRUE(hand.pair.PumpUntil([&] { return hand.connection->handshakeEnded; }, 20));
    EXPECT_EQ(hand.connection->endReason, NetConnection::ReasonRemoteHostRejectedConnection);
    EXPECT_EQ(hand.connection->endText, "Puzzle");
    EXPECT_EQ(hand.connection->getConnectionState(), NetConnection::ConnectRejected);
    EXPECT_EQ(hand.pair.client->getPendingConnectionCount(), 0u);
}

TEST(Handshake, ChallengeAskingForDifficultyTwentySevenIsIgnored) {
    HandServer hand;
    const std::vector<std::uint8_t> serverNonce = Nonce8(0x40);
    // Difficulty 27 is asked for, and the client must neither answer nor change state.
    const std::vector<std::uint8_t> nonce = hand.AnswerChallenge(27, serverNonce, 9);
    for (int i = 0; i < 20; ++i) {
        hand.pair.Pump();
    }
    EXPECT_TRUE(hand.peer.Receive().empty());
    EXPECT_EQ(hand.connection->getConnectionState(), NetConnection::AwaitingChallengeResponse);

    // The same answer asking for less work goes on to the connect request.
    BitWriter w;
    // Same client nonce, identity and server nonce as before; only the difficulty drops to 0.
    w.Bits(HNet::NetInterface::ConnectChallengeResponse, 8).Bytes(nonce).Bits(9, 32).Bytes(serverNonce);
    w.Bits(0, 32).Flag(false);
    hand.peer.Send(hand.pair.clientAddress(), w.bytes());
    EXPECT_FALSE(PumpForDatagram(hand.pair, hand.peer).empty());
    EXPECT_EQ(hand.connection->getConnectionState(), NetConnection::AwaitingConnectResponse);
}

TEST(Handshake, ServerThatNeverAnswersGetsFiveChallengesThenTimeout) {
    HandServer hand;
    int challenges = 0;
    for (int pass = 0; pass < 2000 && !hand.connection->handshakeEnded; ++pass) {
        hand.pair.Pump(50);
        // Every datagram that arrived is drained each pass; with no answers they can only be
        // repeated challenge requests.
        while (!hand.peer.Receive().empty()) {
            ++challenges;
        }
    }
    // Exactly five challenge requests go out before the connection ends in ConnectTimedOut.
    EXPECT_EQ(challenges, 5);
    EXPECT_TRUE(hand.connection->handshakeEnded);
    EXPECT_EQ(hand.connection->endReason, NetConnection::ReasonTimedOut);
    EXPECT_EQ(hand.connection->endText, "Timeout");
    EXPECT_EQ(hand.connection->getConnectionState(), NetConnection::ConnectTimedOut);
}

TEST(Handshake, ServerKeyOtherThanThePinnedOneEndsTheHandshake) {
    struct Case {
        bool pin;
        const char* text;
    };
    // With a different key pinned the handshake ends with ServerKeyMismatch; with nothing pinned
    // and pinServerKey off it ends with ServerKeyNotPinned.
    for (const Case& c : {Case{true, "ServerKeyMismatch"}, Case{false, "ServerKeyNotPinned"}}) {
        NetLoopbackPair pair({.pinServerKey = false});
        // A freshly made key that the server does not hold.
        const RefPtr<HNet::AsymmetricKey> other = new HNet::AsymmetricKey(32);
        if (c.pin) {
            pair.client->setPinnedServerKey(other->getPublicKey().bytes());
        }
        RefPtr<LoopbackConnection> connection = pair.Connect();
        ASSERT_TRUE(pair.PumpUntil([&] { return connection->handshakeEnded; }, 50)) << c.text;
        EXPECT_EQ(connection->endReason, NetConnection::ReasonError) << c.text;
        EXPECT_EQ(connection->endText, c.text);
        EXPECT_FALSE(connection->hasCipher());
        // A refused server key leaves no connection on either interface.
        EXPECT_EQ(pair.server->getConnectionCount(), 0u);
        EXPECT_EQ(pair.client->getPendingConnectionCount(), 0u);
    }
}

TEST(Handshake, ServerOfferingNoKeyToAClientThatAskedForOneIsRefused) {
    NetLoopbackPair pair;
    // With no private key the server offers none, although the client asked for key exchange.
    pair.server->setPrivateKey(nullptr);
    RefPtr<LoopbackConnection> connection = pair.Connect();
    ASSERT_TRUE(pair.PumpUntil([&] { return connection->handshakeEnded; }, 50));
    EXPECT_EQ(connection->endText, "ServerKeyMismatch");
}

TEST(Handshake, RemoteConnectionHookRunsBeforeTheRequestDataIsRead) {
    NetLoopbackPair pair;
    struct Hook : HNet::RemoteConnectionHook {
        int calls = 0;
        // The field starts at Connected, so a hook that never ran would fail the NotConnected
        // check.
        NetConnection::State stateAtHook = NetConnection::Connected;
        void onRemoteConnection(NetConnection& made) override {
            ++calls;
            stateAtHook = made.getConnectionState();
            // The made connection is already of the class named in the request.
            EXPECT_NE(dynamic_cast<LoopbackConnection*>(&made), nullptr);
        }
    } hook;
    pair.server->setRemoteConnectionHook(&hook);
    RefPtr<LoopbackConnection> clientSide;
    RefPtr<LoopbackConnection> serverSide;
    ASSERT_TRUE(pair.ConnectAndEstablish(&clientSide, &serverSide));
    EXPECT_EQ(hook.calls, 1);
    EXPECT_EQ(hook.stateAtHook, NetConnection::NotConnected);
}

TEST(Handshake, ClientRefusesChallengesAndUnknownOrMalformedPacketsChangeNothing) {
    NetLoopbackPair pair;
    RefPtr<LoopbackConnection> clientSide;
    RefPtr<LoopbackConnection> serverSide;
    ASSERT_TRUE(pair.ConnectAndEstablish(&clientSide, &serverSide));
    RawPeer stranger;
    // Each packet is malformed, comes from an unknown address, or is a request the client must
    // refuse.
    const std::vector<std::vector<std::uint8_t>> junk = {
        {0x80, 1, 2, 3, 4, 5, 6, 7},  // a connection packet from an unknown address
        {0},                          // a challenge request cut short
        BitWriter().Bits(0, 8).Bytes(Nonce8(1)).Flag(true).Flag(false).bytes(),         // a whole challenge request
        BitWriter().Bits(2, 8).Bytes(Nonce8(1)).Bytes(Nonce8(2)).Bits(99, 32).bytes(),  // wrong identity token
        {4, 1, 2},                                                                      // a short accept
        {5, 1, 2, 3},                                                                   // a short disconnect
        {3},                                                                            // an empty reject
        {200, 1, 2, 3},                                                                 // an info packet
    };
    for (const auto& packet : junk) {
        stranger.Send(pair.clientAddress(), packet);
    }
    for (const auto& packet : junk) {
        // Packets whose first byte is 0 go to the client only: a whole challenge request sent to
        // the server would draw a response, and the stranger must end up with nothing.
        if (packet[0] != 0) {  // the whole challenge request goes to the client only
            stranger.Send(pair.serverAddress(), packet);
        }
    }
    for (int i = 0; i < 100; ++i) {
        pair.Pump(20);
    }
    // Neither end answered any of it, and the one connection on each end is untouched.
    EXPECT_TRUE(stranger.Receive().empty());
    EXPECT_EQ(pair.server->getConnectionCount(), 1u);
    EXPECT_EQ(pair.client->getConnectionCount(), 1u);
    EXPECT_TRUE(clientSide->isEstablished() && serverSide->isEstablished());
    EXPECT_FALSE(clientSide->connectionEnded || serverSide->connectionEnded);
}

TEST(Handshake, DisconnectNoticeEndsThePeerAndShutdownNotifiesEveryConnection) {
    NetLoopbackPair pair;
    RefPtr<LoopbackConnection> clientSide;
    RefPtr<LoopbackConnection> serverSide;
    ASSERT_TRUE(pair.ConnectAndEstablish(&clientSide, &serverSide));
    // The notice text "Bye" goes to the peer; the local end records ReasonSelfDisconnect.
    clientSide->disconnect("Bye");
    EXPECT_EQ(clientSide->endReason, NetConnection::ReasonSelfDisconnect);
    ASSERT_TRUE(pair.PumpUntil([&] { return serverSide->connectionEnded; }, 20));
    EXPECT_EQ(serverSide->endReason, NetConnection::ReasonRemoteDisconnectPacket);
    EXPECT_EQ(serverSide->endText, "Bye");
    EXPECT_EQ(pair.server->getConnectionCount(), 0u);

    RefPtr<LoopbackConnection> again;
    // clientSide now refers to the new client connection, whose end the shutdown should reach.
    ASSERT_TRUE(pair.ConnectAndEstablish(&clientSide, &again));
    // Dropping the server interface sends each of its connections a disconnect notice with the
    // text "Shutdown".
    pair.server = nullptr;  // its end sends "Shutdown"
    ASSERT_TRUE(pair.PumpUntil([&] { return clientSide->connectionEnded; }, 20));
    EXPECT_EQ(clientSide->endReason, NetConnection::ReasonRemoteDisconnectPacket);
    EXPECT_EQ(clientSide->endText, "Shutdown");
}

TEST(ServerKeyFile, LoadsAPrivateBlobAndRefusesAnythingElse) {
    halvorn::test::TempDir dir;
    const auto blob = halvorn::test::TestServerKey()->getPrivateKey().bytes();
    const auto pub = halvorn::test::TestServerKey()->getPublicKey().bytes();
    const std::string good = dir.Write("server.key", std::string(blob.begin(), blob.end()));
    NetLoopbackPair pair;
    pair.server->setPrivateKey(nullptr);
    std::string error;
    // Only the private key blob loads; the server's key becomes the test server key.
    ASSERT_TRUE(pair.server->setPrivateKeyFromFile(good.c_str(), &error)) << error;
    EXPECT_EQ(pair.server->getPrivateKey()->getPublicKey(), halvorn::test::TestServerKey()->getPublicKey());

    // A file that does not exist, a public key, plain text, 5000 bytes and an empty file.
    const std::string bad[] = {
        dir.File("missing.key"),
        dir.Write("public.key", std::string(pub.begin(), pub.end())),
        dir.Write("junk.key", "not a key"),
        dir.Write("huge.key", std::string(5000, '\x01')),
        dir.Write("empty.key", ""),
    };
    for (const std::string& path : bad) {
        std::string why;
        EXPECT_FALSE(pair.server->setPrivateKeyFromFile(path.c_str(), &why)) << path;
        EXPECT_FALSE(why.empty());
        // A failed load leaves the previously loaded key in place.
        EXPECT_EQ(pair.server->getPrivateKey()->getPublicKey(), halvorn::test::TestServerKey()->getPublicKey());
    }
}

}  // namespace

namespace {

TEST(Handshake, OneReceivePassReadsAtMostItsCapOfDatagrams) {
    NetLoopbackPair pair;
    RawPeer flood;
    const std::vector<std::uint8_t> junk(10, 0x81);
    // A few more than the cap: the socket's buffer holds about seventy such datagrams.
    for (std::uint32_t i = 0; i < HNet::NetInterface::kMaxDatagramsPerPass + 4; ++i) {
        flood.Send(pair.clientAddress(), junk);
    }
    pair.client->receivePackets();
    // The first pass reads exactly the cap, kMaxDatagramsPerPass × 10 bytes.
    EXPECT_EQ(pair.client->getSocket().getBytesReceived(), HNet::NetInterface::kMaxDatagramsPerPass * junk.size());
    pair.client->receivePackets();
    // The second pass picks up the four left over, so the running count goes past the first pass's
    // bytes.
    EXPECT_GT(pair.client->getSocket().getBytesReceived(), HNet::NetInterface::kMaxDatagramsPerPass * junk.size());
}

}  // namespace

namespace {

TEST(Handshake, ServerRejectsAWrongPuzzleSolutionWithPuzzle) {
    NetLoopbackPair pair({.puzzleDifficulty = 20});
    RawPeer peer;
    const std::vector<std::uint8_t> nonce = Nonce8(0x50);
    peer.Send(
        pair.serverAddress(),
        BitWriter().Bits(HNet::NetInterface::ConnectChallengeRequest, 8).Bytes(nonce).Flag(false).Flag(false).bytes());
    const std::vector<std::uint8_t> response = PumpForDatagram(pair, peer);
    BitReader r(response);
    // Skips the 8-bit type and the 64-bit echoed nonce to reach the identity token.
    r.Skip(8 + 64);
    const auto identity = static_cast<std::uint32_t>(r.Bits(32));
    const std::vector<std::uint8_t> serverNonce = r.Bytes(8);
    ASSERT_EQ(r.Bits(32), 20u);
    HNet::Nonce client;
    HNet::Nonce server;
    std::copy(nonce.begin(), nonce.end(), client.data.begin());
    std::copy(serverNonce.begin(), serverNonce.end(), server.data.begin());
    std::uint32_t wrong = 0;
    // Counts up from 0 to the first value that does not solve the puzzle for these nonces and this
    // identity token.
    while (HNet::ClientPuzzleManager::checkOneSolution(wrong, client, server, 20, identity)) {
        ++wrong;
    }
    BitWriter request;
    request.Bits(HNet::NetInterface::ConnectRequest, 8).Bytes(nonce).Bytes(serverNonce).Bits(identity, 32);
    // Claims difficulty 20 with the wrong solution. Then come two clear flags, initial sequence 1
    // and the class name.
    request.Bits(20, 32).Bits(wrong, 32).Flag(false).Flag(false).Bits(1, 32).PlainString(
        LoopbackConnection::kClassName);
    request.Bits(0, 32).Bits(0xFFFFFFFFu, 32);
    peer.Send(pair.serverAddress(), request.bytes());
    std::vector<std::uint8_t> reject = PumpForDatagram(pair, peer);
    ASSERT_FALSE(reject.empty());
    BitReader j(reject);
    EXPECT_EQ(j.Bits(8), HNet::NetInterface::ConnectReject);
    EXPECT_EQ(j.Bytes(8), nonce);
    EXPECT_EQ(j.Bytes(8), serverNonce);
    // The reason string is read with the stream, starting at the bit after the two nonces.
    HNet::BitStream text(reject.data(), static_cast<std::uint32_t>(reject.size()));
    text.setBitPosition(j.position());
    char reason[256] = {};
    ASSERT_TRUE(text.getString(reason));
    EXPECT_STREQ(reason, "Puzzle");
    // A bad solution is rejected with "Puzzle", and the server keeps no connection.
    EXPECT_EQ(pair.server->getConnectionCount(), 0u);
}

}  // namespace

}  // namespace net_interface_test
