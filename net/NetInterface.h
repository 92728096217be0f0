#pragma once
// Owns one UDP socket and every connection over it: reads the waiting datagrams, hands connection
// packets to their connection and runs both sides of the handshake itself (challenge, client
// puzzle, key exchange, connect request, accept or reject, disconnect notice), then the periodic
// work: delayed sends, sending on every connection, handshake resends and time-outs, and one slice
// of puzzle solving per pass. Main thread only.
//
// Packets that match no pending or established connection by address and nonces, fail a check or
// are malformed are dropped without an answer and without changing any state.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/AsymmetricKey.h"
#include "net/Certificate.h"
#include "net/ClientPuzzleManager.h"
#include "net/NetConnection.h"
#include "net/Object.h"
#include "net/Socket.h"

namespace HNet {

class BitStream;
class PacketStream;

// Told of every connection an accepting interface makes from a remote connect request.
class RemoteConnectionHook {
public:
    virtual void onRemoteConnection(NetConnection& connection) = 0;

protected:
    ~RemoteConnectionHook() = default;
};

class NetInterface : public Object {
public:
    enum PacketType : std::uint8_t {
        ConnectChallengeRequest = 0,
        ConnectChallengeResponse = 1,
        ConnectRequest = 2,
        ConnectReject = 3,
        ConnectAccept = 4,
        Disconnect = 5,
        Punch = 6,
        ArrangedConnectRequest = 7,
        FirstValidInfoPacketId = 8,
    };

    static constexpr std::uint32_t kChallengeRetryCount = 5;
    static constexpr std::uint32_t kChallengeRetryTime = 2500;
    static constexpr std::uint32_t kConnectRetryCount = 5;
    static constexpr std::uint32_t kConnectRetryTime = 2500;
    static constexpr std::uint32_t kPunchRetryCount = 7;
    static constexpr std::uint32_t kPunchRetryTime = 2500;
    static constexpr std::uint32_t kTimeoutCheckInterval = 1500;
    static constexpr std::uint32_t kPuzzleSolutionTimeout = 30000;
    // A challenge asking for this much work or more is ignored.
    static constexpr std::uint32_t kMaxAcceptedPuzzleDifficulty = 27;
    // Datagrams read in one receive pass, so that a flood cannot hold a frame.
    static constexpr std::uint32_t kMaxDatagramsPerPass = 64;

    // Opens the socket on the bind address (32768-byte buffers, broadcast, non-blocking), draws
    // the 12 identity bytes and reads the clock. Connections are allowed by default.
    explicit NetInterface(const SocketAddress& bindAddress);

    bool isValid() const { return socket_.isValid(); }
    const SocketAddress& getBoundAddress() const { return socket_.getBoundAddress(); }
    Socket& getSocket() { return socket_; }

    // --- Settings -----------------------------------------------------------------------------
    void setAllowsConnections(bool allows) { allowsConnections_ = allows; }
    bool doesAllowConnections() const { return allowsConnections_; }
    void setRequiresKeyExchange(bool required) { requiresKeyExchange_ = required; }
    void setPrivateKey(AsymmetricKey* key) { privateKey_ = key; }
    AsymmetricKey* getPrivateKey() const { return privateKey_.get(); }
    void setCertificate(Certificate* certificate) { certificate_ = certificate; }
    // Reads a private key blob written by the key tool. False with a reason when the file cannot
    // be read, is larger than a blob can be, or does not hold a valid private key; the interface's
    // key is unchanged then.
    bool setPrivateKeyFromFile(const char* path, std::string* error);
    // The private key of a key file (the checks above); null with a reason.
    static RefPtr<AsymmetricKey> readPrivateKeyFile(const char* path, std::string* error);
    // The work a connecting client must do (leading zero bits of the puzzle hash).
    void setPuzzleDifficulty(std::uint32_t difficulty) { puzzleManager_.setDifficulty(difficulty); }
    std::uint32_t getPuzzleDifficulty() const { return puzzleManager_.getDifficulty(); }
    // The public key blob of the only server this interface's outgoing connections accept. A
    // connection that asked for a key exchange ends its handshake with reason 6 and
    // "ServerKeyMismatch" when the server offers another key or none, and with
    // "ServerKeyNotPinned" when no key is pinned here.
    void setPinnedServerKey(std::span<const std::uint8_t> publicBlob) { pinnedServerKey_.setBuffer(publicBlob); }
    // Told when the accepting side has created a connection from a remote connect request,
    // before the connection reads its request data (null: nobody). The hook outlives the interface
    // or is cleared first.
    void setRemoteConnectionHook(RemoteConnectionHook* hook) { remoteConnectionHook_ = hook; }

    // --- Work ---------------------------------------------------------------------------------
    // Reads up to kMaxDatagramsPerPass waiting datagrams and dispatches each.
    void receivePackets();
    // Delayed sends, sending on every connection, handshake resends and time-outs, a puzzle slice.
    void processConnections();
    // The interface clock (refreshed by each pass).
    std::uint32_t getCurrentTime() const { return currentTime_; }

    // Handles one datagram as if it had arrived from `address` (the receive pass calls it).
    void processPacket(const SocketAddress& address, BitStream& stream);

    // --- Connections --------------------------------------------------------------------------
    void startConnection(NetConnection* connection);
    // Ends a handshake (onHandshakeEnded) or an established connection (onConnectionEnded and a
    // disconnect notice to the peer).
    void disconnect(NetConnection* connection, std::uint32_t reason, const char* reasonText);
    NetConnection* findConnection(const SocketAddress& address) const;
    NetConnection* findPendingConnection(const SocketAddress& address) const;
    std::uint32_t getConnectionCount() const { return static_cast<std::uint32_t>(connections_.size()); }
    std::uint32_t getPendingConnectionCount() const { return static_cast<std::uint32_t>(pendingConnections_.size()); }
    NetConnection* getConnection(std::uint32_t index) const { return connections_[index].get(); }

    // Plain send of the stream's written bytes; a copy queued to leave `delay` ms later.
    NetError send(const SocketAddress& address, BitStream& stream);
    void sendDelayed(const SocketAddress& address, BitStream& stream, std::uint32_t delay);

protected:
    // Ends every established connection with "Shutdown" (each peer gets a notice).
    ~NetInterface() override;
    // Packet types 8 and above; nothing in the base.
    virtual void handleInfoPacket(const SocketAddress& address, std::uint8_t packetType, BitStream& stream) {}

private:
    struct DelayedPacket {
        SocketAddress address;
        std::uint32_t sendTime = 0;
        std::vector<std::uint8_t> bytes;
    };

    void addConnection(NetConnection* connection);
    void removeConnection(NetConnection* connection);
    void addPendingConnection(NetConnection* connection);
    void removePendingConnection(NetConnection* connection);
    std::uint32_t hashAddress(const SocketAddress& address) const;
    void rebuildTable(std::uint32_t size);

    std::uint32_t computeClientIdentityToken(const SocketAddress& address, const Nonce& clientNonce) const;
    // The cipher of the handshake messages, keyed from the key exchange's shared secret and
    // started at a counter of the message type and its direction, so no two kinds of message
    // share a key stream.
    static RefPtr<SymmetricCipher> handshakeCipher(const ConnectionParameters& params, std::uint32_t packetType,
                                                   bool sentByInitiator);

    void sendConnectChallengeRequest(NetConnection* connection);
    void handleConnectChallengeRequest(const SocketAddress& address, BitStream& stream);
    void sendConnectChallengeResponse(const SocketAddress& address, const Nonce& clientNonce, bool wantsKeyExchange,
                                      bool wantsCertificate);
    void handleConnectChallengeResponse(const SocketAddress& address, BitStream& stream);
    void continuePuzzleSolution(NetConnection* connection);
    void sendConnectRequest(NetConnection* connection);
    void handleConnectRequest(const SocketAddress& address, BitStream& stream);
    void sendConnectAccept(NetConnection* connection);
    void handleConnectAccept(const SocketAddress& address, BitStream& stream);
    void sendConnectReject(const ConnectionParameters& params, const SocketAddress& address, const char* reason);
    void handleConnectReject(const SocketAddress& address, BitStream& stream);
    void sendDisconnectPacket(NetConnection* connection, const char* reason);
    void handleDisconnect(const SocketAddress& address, BitStream& stream);
    // Ends a handshake that can go no further (time-out, refused key, failed accept data).
    void endHandshake(NetConnection* connection, NetConnection::State state, std::uint32_t reason, const char* text);

    void processDelayedPackets();
    void checkTimeouts();

    Socket socket_;
    std::vector<RefPtr<NetConnection>> connections_;
    std::vector<NetConnection*> connectionTable_;
    std::vector<RefPtr<NetConnection>> pendingConnections_;
    ClientPuzzleManager puzzleManager_;
    RefPtr<AsymmetricKey> privateKey_;
    RefPtr<Certificate> certificate_;
    ByteBuffer pinnedServerKey_;
    RemoteConnectionHook* remoteConnectionHook_ = nullptr;
    bool requiresKeyExchange_ = false;
    bool allowsConnections_ = true;
    std::uint8_t randomHashData_[12] = {};
    std::uint32_t currentTime_ = 0;
    std::uint32_t lastTimeoutCheckTime_ = 0;
    std::vector<DelayedPacket> delayedPackets_;        // sorted by send time
    static constexpr std::uint32_t kReceiveBatch = 8;  // datagrams asked for in one read
    std::vector<std::uint8_t> receiveBlock_;           // the buffers of one batch of received datagrams
    Socket::Datagram receiveSlots_[kReceiveBatch];
    std::vector<RefPtr<NetConnection>> sendList_;  // the connections of a processing pass
};

}  // namespace HNet
