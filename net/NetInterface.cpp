/*
 * Runs the connectionless side of a UDP endpoint: it receives datagrams, routes them to
 * established connections or to a stateless challenge, puzzle, request and accept handshake, and
 * ends, retries or times out connections. Established connections live in connections_ for
 * ownership and in connectionTable_, an open-addressed hash table keyed by remote address, for
 * lookup; connections still in the handshake live in pendingConnections_. The caller drives it by
 * calling receivePackets, which reads and dispatches datagrams, and processConnections, which
 * flushes delayed packets, lets each connection send, checks timeouts and advances one puzzle. The
 * server keeps no per-client state before a valid request: the identity token sent in the
 * challenge is a hash that it recomputes when the request arrives.
 */
#include "net/NetInterface.h"

#include <algorithm>
#include <fstream>

#include "net/NetClassRep.h"
#include "net/NetLog.h"
#include "net/NetPlatform.h"
#include "net/PacketStream.h"
#include "net/Random.h"
#include "platform/MessageDigest.h"

namespace HNet {

namespace {

// Starting number of slots in connectionTable_; addConnection grows it once the table is more than
// half full.
constexpr std::uint32_t kInitialTableSize = 129;
// Used for both the send and the receive buffer sizes passed to the socket.
constexpr std::uint32_t kSocketBufferSize = 32768;

// True for the four handshake states, where the connection sits in pendingConnections_ and has no
// entry in connectionTable_.
bool IsPendingState(NetConnection::State state) {
    return state == NetConnection::AwaitingChallengeResponse || state == NetConnection::SendingPunchPackets ||
           state == NetConnection::ComputingPuzzleSolution || state == NetConnection::AwaitingConnectResponse;
}

}  // namespace

// The table starts with every slot null, and findConnection relies on a null slot to end a probe.
NetInterface::NetInterface(const SocketAddress& bindAddress)
    : socket_(bindAddress, kSocketBufferSize, kSocketBufferSize, true, true),
      connectionTable_(kInitialTableSize, nullptr) {
    // Fills randomHashData_ once per interface. It is mixed into every identity token, so tokens
    // depend on the address and nonce and also differ between interfaces.
    Random::readBytes(randomHashData_, sizeof randomHashData_);
    currentTime_ = getRealMilliseconds();
}

// Established connections are closed through disconnect, which tells the peer and runs their end
// callbacks. Pending ones are only detached, with no callback.
NetInterface::~NetInterface() {
    // The copy is needed because disconnect calls removeConnection, which erases from connections_
    // while the loop walks it.
    const std::vector<RefPtr<NetConnection>> established = connections_;
    for (const RefPtr<NetConnection>& connection : established) {
        disconnect(connection.get(), NetConnection::ReasonSelfDisconnect, "Shutdown");
    }
    for (const RefPtr<NetConnection>& connection : pendingConnections_) {
        connection->setInterface(nullptr);
    }
    pendingConnections_.clear();
}

// Replaces privateKey_ only on success; on failure the old key stays and the reason is written to
// *error.
bool NetInterface::setPrivateKeyFromFile(const char* path, std::string* error) {
    RefPtr<AsymmetricKey> key = readPrivateKeyFile(path, error);
    if (!key) {
        return false;
    }
    privateKey_ = key;
    return true;
}

// Accepts only a file whose contents load as an AsymmetricKey that is valid and holds a private
// part.
RefPtr<AsymmetricKey> NetInterface::readPrivateKeyFile(const char* path, std::string* error) {
    std::ifstream file(path != nullptr ? path : "", std::ios::binary);
    if (!file) {
        *error = "cannot open the key file";
        return nullptr;
    }
    // One byte more than the largest key is requested, so a full read tells an oversized file
    // apart from one that exactly fits. With a limit of 2048 bytes, a 3000-byte file gives a count
    // of 2049 and is refused.
    std::vector<std::uint8_t> bytes(AsymmetricKey::kMaxBlobSize + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto count = static_cast<std::size_t>(file.gcount());
    // An empty or unreadable file gives a count of 0, which passes here and is then refused by the
    // key checks.
    if (count > AsymmetricKey::kMaxBlobSize) {
        *error = "the key file is too large to hold a key";
        return nullptr;
    }
    bytes.resize(count);
    RefPtr<AsymmetricKey> key = new AsymmetricKey(std::span<const std::uint8_t>(bytes));
    if (!key->isValid() || !key->hasPrivateKey()) {
        *error = "the key file holds no valid private key";
        return nullptr;
    }
    return key;
}

// --- Connection table -------------------------------------------------------------------------

std::uint32_t NetInterface::hashAddress(const SocketAddress& address) const {
    // The hash mixes the port and the first three address words; the fourth word and anything else
    // in the address are not used.
    const std::uint32_t w0 = address.netNum[0];
    const std::uint32_t w1 = address.netNum[1];
    const std::uint32_t w2 = address.netNum[2];
    const std::uint32_t hash = ((((address.port ^ (w1 << 8)) * 8) ^ w2) << 5) ^ (w1 >> 16) ^ w0;
    // Reduced modulo the current table size, so every index depends on the size, and rebuildTable
    // must rehash all entries when the size changes.
    return hash % static_cast<std::uint32_t>(connectionTable_.size());
}

// A linear-probing lookup: it starts at the hash slot and walks forward until it finds the address
// or an empty slot, and it gives up after one full lap.
NetConnection* NetInterface::findConnection(const SocketAddress& address) const {
    const auto size = static_cast<std::uint32_t>(connectionTable_.size());
    for (std::uint32_t index = hashAddress(address), probes = 0; probes < size; index = (index + 1) % size, ++probes) {
        NetConnection* connection = connectionTable_[index];
        // An empty slot ends the search. This is correct only because removeConnection never
        // leaves a hole inside a run of entries.
        if (connection == nullptr) {
            return nullptr;
        }
        if (connection->getRemoteAddress() == address) {
            return connection;
        }
    }
    return nullptr;
}

// A linear scan by address that returns the first match. startConnection keeps at most one pending
// connection per address.
NetConnection* NetInterface::findPendingConnection(const SocketAddress& address) const {
    for (const RefPtr<NetConnection>& connection : pendingConnections_) {
        if (connection->getRemoteAddress() == address) {
            return connection.get();
        }
    }
    return nullptr;
}

// Clears the table to the new size and reinserts every connection in connections_ with the same
// probe rule that lookups use.
void NetInterface::rebuildTable(std::uint32_t size) {
    connectionTable_.assign(size, nullptr);
    for (const RefPtr<NetConnection>& connection : connections_) {
        std::uint32_t index = hashAddress(connection->getRemoteAddress());
        while (connectionTable_[index] != nullptr) {
            index = (index + 1) % size;
        }
        connectionTable_[index] = connection.get();
    }
}

// The list takes ownership of the reference; the table stores only a raw pointer, which stays
// valid while the list entry exists.
void NetInterface::addConnection(NetConnection* connection) {
    connections_.emplace_back(connection);
    const auto count = static_cast<std::uint32_t>(connections_.size());
    // Grows when more than half of the slots would be used. With 129 slots, size/2 is 64, so the
    // 65th connection triggers a rebuild to 65*4-1 = 259 slots, about a quarter full.
    if (count > connectionTable_.size() / 2) {
        rebuildTable(count * 4 - 1);
        return;
    }
    // Below that threshold the new entry goes into the first free slot after its hash slot. The
    // half-full limit guarantees that such a slot exists.
    const auto size = static_cast<std::uint32_t>(connectionTable_.size());
    std::uint32_t index = hashAddress(connection->getRemoteAddress());
    while (connectionTable_[index] != nullptr) {
        index = (index + 1) % size;
    }
    connectionTable_[index] = connection;
}

// First unlinks the pointer from the table, then drops the owning reference from connections_.
void NetInterface::removeConnection(NetConnection* connection) {
    const auto size = static_cast<std::uint32_t>(connectionTable_.size());
    std::uint32_t index = hashAddress(connection->getRemoteAddress());
    // Probes from the hash slot for this exact pointer, at most one lap. If the pointer is not in
    // the table, the index stops on a slot that fails the check below.
    for (std::uint32_t probes = 0; probes < size && connectionTable_[index] != connection; ++probes) {
        index = (index + 1) % size;
    }
    // Clearing a slot could cut a probe chain. So every entry in the run that follows is taken out
    // and reinserted, which can put it into the hole or back in its old place. The run stops at
    // the first empty slot.
    if (connectionTable_[index] == connection) {
        connectionTable_[index] = nullptr;
        // Entries after the hole may have probed past it: put each back where a lookup finds it.
        for (std::uint32_t next = (index + 1) % size; connectionTable_[next] != nullptr; next = (next + 1) % size) {
            NetConnection* moved = std::exchange(connectionTable_[next], nullptr);
            std::uint32_t slot = hashAddress(moved->getRemoteAddress());
            while (connectionTable_[slot] != nullptr) {
                slot = (slot + 1) % size;
            }
            connectionTable_[slot] = moved;
        }
    }
    // Without this local reference, erasing the list entry could destroy the connection while this
    // method is still using the pointer.
    const RefPtr<NetConnection> keep = connection;  // the list may hold the last reference
    std::erase_if(connections_, [connection](const RefPtr<NetConnection>& c) { return c.get() == connection; });
}

// The pending list owns the connection until removePendingConnection or a move into connections_.
void NetInterface::addPendingConnection(NetConnection* connection) { pendingConnections_.emplace_back(connection); }

// The local reference keeps the object alive across the erase, for the same reason as in
// removeConnection.
void NetInterface::removePendingConnection(NetConnection* connection) {
    const RefPtr<NetConnection> keep = connection;
    std::erase_if(pendingConnections_, [connection](const RefPtr<NetConnection>& c) { return c.get() == connection; });
}

// --- Sending ----------------------------------------------------------------------------------

NetError NetInterface::send(const SocketAddress& address, BitStream& stream) {
    // Sends only the bytes written so far, capped at kMaxPacketSize, straight to the socket; the
    // socket's error is returned to the caller.
    return socket_.sendto(address, stream.getBuffer(),
                          std::min(stream.getBytePosition(), PacketStream::kMaxPacketSize));
}

// Copies the packet now and queues it, so the caller may reuse the stream. The queue is kept
// sorted by sendTime.
void NetInterface::sendDelayed(const SocketAddress& address, BitStream& stream, std::uint32_t delay) {
    DelayedPacket packet;
    packet.address = address;
    // The sum may wrap past 2^32. Ordering therefore compares signed differences instead of raw
    // values.
    packet.sendTime = currentTime_ + delay;
    const std::uint32_t count = std::min(stream.getBytePosition(), PacketStream::kMaxPacketSize);
    packet.bytes.assign(stream.getBuffer(), stream.getBuffer() + count);
    // Inserts before the first queued packet whose time is the same or later. A new packet with
    // the same sendTime as queued ones therefore goes ahead of them.
    const auto at = std::find_if(delayedPackets_.begin(), delayedPackets_.end(), [&](const DelayedPacket& p) {
        return static_cast<std::int32_t>(p.sendTime - packet.sendTime) >= 0;
    });
    delayedPackets_.insert(at, std::move(packet));
}

// Sends every packet at the front of the queue that is due, then removes them with one erase.
void NetInterface::processDelayedPackets() {
    std::size_t sent = 0;
    // Due means currentTime_ minus sendTime is not negative as a signed 32-bit value. A packet due
    // at 0x00000010 is sent at currentTime_ 0x00000020 even when it was queued near the top of the
    // 32-bit range.
    while (sent < delayedPackets_.size() &&
           static_cast<std::int32_t>(currentTime_ - delayedPackets_[sent].sendTime) >= 0) {
        const DelayedPacket& packet = delayedPackets_[sent];
        socket_.sendto(packet.address, packet.bytes.data(), static_cast<std::uint32_t>(packet.bytes.size()));
        ++sent;
    }
    // The whole due prefix is erased at once, so the other packets are shifted only one time.
    delayedPackets_.erase(delayedPackets_.begin(), delayedPackets_.begin() + static_cast<std::ptrdiff_t>(sent));
}

// --- Passes -----------------------------------------------------------------------------------

void NetInterface::receivePackets() {
    // Refreshes the clock first, so packets handled in this pass see the time at which they were
    // read.
    currentTime_ = getRealMilliseconds();
    // Datagrams are read in batches: a batch that comes back short means the socket is empty, so
    // a pass costs no extra call just to learn that nothing more waits. The first batch asks for
    // two (a pass mostly finds one or none), each full one for four times as many, up to the
    // slots there are: a slot costs its setting up whether or not a datagram fills it.
    if (receiveBlock_.empty()) {
        // The slots point at their buffers once and for all; each read fills in sender and size.
        receiveBlock_.resize(static_cast<std::size_t>(kReceiveBatch) * PacketStream::kMaxPacketSize);
        for (std::uint32_t i = 0; i < kReceiveBatch; ++i) {
            receiveSlots_[i].buffer = receiveBlock_.data() + static_cast<std::size_t>(i) * PacketStream::kMaxPacketSize;
            receiveSlots_[i].capacity = PacketStream::kMaxPacketSize;
        }
    }
    // Slot i always points at its own kMaxPacketSize region of receiveBlock_, set up on the first
    // call.
    Socket::Datagram* const slots = receiveSlots_;
    // Batches grow as 2, 8, 32 and so on, capped at kReceiveBatch, while each call fills every
    // slot it asked for.
    std::uint32_t batch = 2;
    for (std::uint32_t read = 0; read < kMaxDatagramsPerPass;) {
        const std::uint32_t ask = std::min(batch, kMaxDatagramsPerPass - read);
        std::uint32_t received = 0;
        const NetError result = socket_.recvMany(slots, ask, &received);
        // WouldBlock means the socket has nothing left, so the pass ends.
        if (result == WouldBlock) {
            break;
        }
        // Any other error counts as one datagram read. This keeps the loop bounded by
        // kMaxDatagramsPerPass even when the socket keeps failing.
        if (result != NoError) {
            ++read;
            continue;
        }
        for (std::uint32_t i = 0; i < received; ++i) {
            // The stream reads exactly the datagram's bytes, over its whole slot: reads near the
            // end of a short datagram then take the stream's fast path like the others.
            BitStream stream(slots[i].buffer, slots[i].capacity, 0);
            // The read limit is the datagram's length in bits; the size given as the second
            // argument is 0.
            stream.setMaxSizes(slots[i].size * 8, 0);
            processPacket(slots[i].from, stream);
        }
        read += received;
        // A short batch means the socket ran dry, so no further call is made in this pass.
        if (received < ask) {
            break;
        }
        // Example with kReceiveBatch at 32: full batches ask for 2, then 8, then 32, then 32
        // again, each ask also limited by the datagrams left in the pass.
        batch = std::min(batch * 4, kReceiveBatch);
    }
}

// Routes one datagram by its first byte: data for an established connection, an info packet, or a
// handshake packet.
void NetInterface::processPacket(const SocketAddress& address, BitStream& stream) {
    // Anything shorter than one byte has no type and is dropped.
    if (stream.getMaxReadBitPosition() < 8) {
        return;
    }
    // A set top bit marks connection data. That data goes only to a connection found in the table
    // by the sender's address; otherwise it is dropped.
    if ((stream.getBuffer()[0] & 0x80) != 0) {
        NetConnection* found = findConnection(address);
        if (found == nullptr) {
            return;
        }
        const RefPtr<NetConnection> connection = found;
        connection->receiveDatagram(stream);
        // The connection reports a failure through its error text. It is ended here only if it is
        // still attached to this interface, so one that already ended during receiveDatagram is
        // not ended twice.
        if (!connection->getErrorText().empty() && connection->getInterface() == this) {
            const std::string text = connection->getErrorText();
            disconnect(connection.get(), NetConnection::ReasonError, text.c_str());
        }
        return;
    }
    // Handshake and info packets begin with an 8-bit type, which is consumed here before the
    // handler reads the rest.
    const auto type = static_cast<std::uint8_t>(stream.getInt(8));
    // Every type at or above FirstValidInfoPacketId is handed to handleInfoPacket, so handshake
    // types must lie below it.
    if (type >= FirstValidInfoPacketId) {
        handleInfoPacket(address, type, stream);
        return;
    }
    switch (type) {
        case ConnectChallengeRequest:
            handleConnectChallengeRequest(address, stream);
            break;
        case ConnectChallengeResponse:
            handleConnectChallengeResponse(address, stream);
            break;
        case ConnectRequest:
            handleConnectRequest(address, stream);
            break;
        case ConnectReject:
            handleConnectReject(address, stream);
            break;
        case ConnectAccept:
            handleConnectAccept(address, stream);
            break;
        case Disconnect:
            handleDisconnect(address, stream);
            break;
        default:
            break;  // arranged connections are never started here
    }
}

// One service pass. Keep the order: flush due delayed packets, let established connections send,
// check timeouts at most every kTimeoutCheckInterval, then give one pending connection a step of
// puzzle work.
void NetInterface::processConnections() {
    currentTime_ = getRealMilliseconds();
    // The puzzle manager is ticked with the fresh time before anything in this pass uses its nonce
    // or difficulty.
    puzzleManager_.tick(currentTime_);
    processDelayedPackets();
    // A send may end connections, so it runs over a copy of the list, kept between passes so that
    // a pass allocates nothing.
    std::vector<RefPtr<NetConnection>> established = std::move(sendList_);
    // Moving sendList_ out and assigning into it reuses its capacity, so a steady number of
    // connections causes no allocation.
    established.assign(connections_.begin(), connections_.end());
    for (const RefPtr<NetConnection>& connection : established) {
        if (connection->getInterface() == this && connection->isEstablished()) {
            connection->trySend(false, currentTime_);
        }
    }
    // Clearing drops the references taken for the pass before the empty vector goes back to
    // sendList_ for the next pass.
    established.clear();
    sendList_ = std::move(established);
    // Unsigned subtraction gives the right elapsed time even after the millisecond counter wraps.
    if (currentTime_ - lastTimeoutCheckTime_ > kTimeoutCheckInterval) {
        checkTimeouts();
    }
    // Only the first pending connection in the puzzle state is advanced, then the loop stops;
    // other puzzles wait for later passes.
    for (const RefPtr<NetConnection>& connection : pendingConnections_) {
        if (connection->getConnectionState() == NetConnection::ComputingPuzzleSolution) {
            const RefPtr<NetConnection> keep = connection;
            continuePuzzleSolution(keep.get());
            break;
        }
    }
}

// Retries or ends each pending handshake according to its state, then polls established
// connections for timeouts.
void NetInterface::checkTimeouts() {
    // The loop walks a copy because endHandshake and resends can remove entries from the pending
    // list.
    const std::vector<RefPtr<NetConnection>> pending = pendingConnections_;
    for (const RefPtr<NetConnection>& connection : pending) {
        // connectLastSendTime_ is set by every send, so this is the time since the last attempt.
        // In the puzzle state, handleConnectChallengeResponse sets it when the puzzle starts.
        const std::uint32_t sinceSend = currentTime_ - connection->connectLastSendTime_;
        switch (connection->getConnectionState()) {
            case NetConnection::AwaitingChallengeResponse:
                if (sinceSend > kChallengeRetryTime) {
                    if (connection->connectSendCount_ < kChallengeRetryCount) {
                        sendConnectChallengeRequest(connection.get());
                    } else {
                        endHandshake(connection.get(), NetConnection::ConnectTimedOut, NetConnection::ReasonTimedOut,
                                     "Timeout");
                    }
                }
                break;
            case NetConnection::AwaitingConnectResponse:
                if (sinceSend > kConnectRetryTime) {
                    if (connection->connectSendCount_ < kConnectRetryCount) {
                        sendConnectRequest(connection.get());
                    } else {
                        endHandshake(connection.get(), NetConnection::ConnectTimedOut, NetConnection::ReasonTimedOut,
                                     "Timeout");
                    }
                }
                break;
            // Punch packets are not resent here. The handshake ends only once the retry count is
            // used up and the last send is older than kPunchRetryTime.
            case NetConnection::SendingPunchPackets:
                if (sinceSend > kPunchRetryTime && connection->connectSendCount_ >= kPunchRetryCount) {
                    endHandshake(connection.get(), NetConnection::ConnectTimedOut, NetConnection::ReasonTimedOut,
                                 "Timeout");
                }
                break;
            // The puzzle gets kPuzzleSolutionTimeout from the moment it started, counted from the
            // challenge response.
            case NetConnection::ComputingPuzzleSolution:
                if (sinceSend > kPuzzleSolutionTimeout) {
                    endHandshake(connection.get(), NetConnection::ConnectTimedOut, NetConnection::ReasonTimedOut,
                                 "Timeout");
                }
                break;
            default:
                break;
        }
    }
    lastTimeoutCheckTime_ = currentTime_;
    // A copy again, since removeConnection erases from connections_ inside the loop.
    const std::vector<RefPtr<NetConnection>> established = connections_;
    for (const RefPtr<NetConnection>& connection : established) {
        // A timed-out connection is ended without a disconnect packet, unlike disconnect: it moves
        // to TimedOut, its end callback runs, and it is unlinked and detached.
        if (connection->getInterface() == this && connection->pollTimeout(currentTime_)) {
            connection->setConnectionState(NetConnection::TimedOut);
            connection->onConnectionEnded(NetConnection::ReasonTimedOut, "Timeout");
            removeConnection(connection.get());
            connection->setInterface(nullptr);
        }
    }
}

// --- Ending -----------------------------------------------------------------------------------

void NetInterface::endHandshake(NetConnection* connection, NetConnection::State state, std::uint32_t reason,
                                const char* text) {
    // Holds a reference because removePendingConnection may drop the last one before the callback
    // and detach below.
    const RefPtr<NetConnection> keep = connection;
    connection->setConnectionState(state);
    HNET_LOG("LogNetInterface", "Handshake with %s ended: %s", connection->getRemoteAddress().toString().c_str(), text);
    removePendingConnection(connection);
    connection->onHandshakeEnded(reason, text);
    connection->setInterface(nullptr);
}

// Ends a connection on this side. A null pointer does nothing, and so does any state that is
// neither a handshake state nor Connected.
void NetInterface::disconnect(NetConnection* connection, std::uint32_t reason, const char* reasonText) {
    if (connection == nullptr) {
        return;
    }
    const RefPtr<NetConnection> keep = connection;
    const char* text = reasonText != nullptr ? reasonText : "";
    // A connection still in the handshake gets the handshake-ended callback and sends nothing to
    // the peer.
    if (IsPendingState(connection->getConnectionState())) {
        removePendingConnection(connection);
        connection->onHandshakeEnded(reason, text);
        connection->setInterface(nullptr);
        return;
    }
    // An established connection is marked Disconnected before the callback runs. The disconnect
    // packet is sent before the connection is removed from the table and detached.
    if (connection->getConnectionState() == NetConnection::Connected) {
        connection->setConnectionState(NetConnection::Disconnected);
        connection->onConnectionEnded(reason, text);
        sendDisconnectPacket(connection, text);
        removeConnection(connection);
        connection->setInterface(nullptr);
    }
}

// --- Handshake helpers ------------------------------------------------------------------------

std::uint32_t NetInterface::computeClientIdentityToken(const SocketAddress& address, const Nonce& clientNonce) const {
    // The token is SHA-256 over the address bytes, the client nonce and randomHashData_.
    // handleConnectRequest recomputes it from the same inputs, so the server stores nothing
    // between challenge and request.
    platform::MessageDigest hash;
    hash.Start("sha256");
    const auto addressBytes = address.toBytes();
    hash.Process(addressBytes);
    hash.Process(clientNonce.data);
    hash.Process(randomHashData_);
    platform::MessageDigest::Sha256Digest digest{};
    hash.Finish(digest);
    // Only the first four digest bytes are kept, packed little-endian: digest bytes 01 02 03 04
    // give 0x04030201.
    return std::uint32_t{digest[0]} | (std::uint32_t{digest[1]} << 8) | (std::uint32_t{digest[2]} << 16) |
           (std::uint32_t{digest[3]} << 24);
}

// Each call builds a fresh cipher from the shared secret. Its counter is set from the packet type
// and direction, so the sender and the receiver of one packet type set it up identically.
RefPtr<SymmetricCipher> NetInterface::handshakeCipher(const ConnectionParameters& params, std::uint32_t packetType,
                                                      bool sentByInitiator) {
    RefPtr<SymmetricCipher> cipher = new SymmetricCipher(*params.sharedSecret);
    // The initiator's packets use direction 1 and the responder's use 2, so the two sides' packets
    // of one type get different counter setups.
    cipher->setupCounter(packetType, sentByInitiator ? 1 : 2, 0, 0);
    return cipher;
}

// --- Challenge --------------------------------------------------------------------------------

void NetInterface::startConnection(NetConnection* connection) {
    // Holds the caller's connection alive while older connections to the same address are detached
    // and removed.
    const RefPtr<NetConnection> keep = connection;
    // A pending attempt to the same address is dropped silently, with no callback, so only one
    // handshake per address is in progress.
    if (NetConnection* pending = findPendingConnection(connection->getRemoteAddress()); pending != nullptr) {
        pending->setInterface(nullptr);
        removePendingConnection(pending);
    }
    // An established connection to the same address is ended properly, so its owner hears about
    // it.
    if (NetConnection* old = findConnection(connection->getRemoteAddress()); old != nullptr && old != connection) {
        disconnect(old, NetConnection::ReasonSelfDisconnect, "Reconnecting");
    }
    connection->setInterface(this);
    addPendingConnection(connection);
    connection->connectSendCount_ = 0;
    connection->setConnectionState(NetConnection::AwaitingChallengeResponse);
    // The counter was reset just above, so this send counts as attempt 1 toward
    // kChallengeRetryCount.
    sendConnectChallengeRequest(connection);
}

// Sent first and resent on timeout. It carries the client nonce and the client's wishes about key
// exchange and a certificate.
void NetInterface::sendConnectChallengeRequest(NetConnection* connection) {
    HNET_LOG("LogNetInterface", "Sending Connect Challenge Request to %s",
             connection->getRemoteAddress().toString().c_str());
    const ConnectionParameters& params = connection->getConnectionParameters();
    PacketStream out;
    out.putInt(ConnectChallengeRequest, 8);
    params.nonce.write(out);
    out.putFlag(params.requestKeyExchange);
    out.putFlag(params.requestCertificate);
    // Counting and timestamping every send is what checkTimeouts uses for retries and for ending
    // the handshake.
    connection->connectSendCount_++;
    connection->connectLastSendTime_ = currentTime_;
    send(connection->getRemoteAddress(), out);
}

// The server answers without creating any state, so a flood of requests costs only a hash and a
// reply each.
void NetInterface::handleConnectChallengeRequest(const SocketAddress& address, BitStream& stream) {
    if (!allowsConnections_) {
        return;
    }
    // Both flags are read before validity is checked, so one truncated packet fails a single
    // check.
    Nonce clientNonce;
    clientNonce.read(stream);
    const bool wantsKeyExchange = stream.getFlag();
    const bool wantsCertificate = stream.getFlag();
    if (!stream.isValid()) {
        return;
    }
    HNET_LOG("LogNetInterface", "Received Connect Challenge Request from %s", address.toString().c_str());
    sendConnectChallengeResponse(address, clientNonce, wantsKeyExchange, wantsCertificate);
}

// The reply echoes the client nonce and carries the identity token, the puzzle manager's current
// nonce and difficulty, and optionally a public key or certificate.
void NetInterface::sendConnectChallengeResponse(const SocketAddress& address, const Nonce& clientNonce,
                                                bool wantsKeyExchange, bool wantsCertificate) {
    PacketStream out;
    out.putInt(ConnectChallengeResponse, 8);
    clientNonce.write(out);
    const std::uint32_t identity = computeClientIdentityToken(address, clientNonce);
    out.putInt(identity, 32);
    puzzleManager_.getCurrentNonce().write(out);
    out.putInt(puzzleManager_.getDifficulty(), 32);
    // Key material is offered only when this side has a private key and either requires key
    // exchange or the client asked for it.
    const bool keyExchange = privateKey_ && (requiresKeyExchange_ || wantsKeyExchange);
    if (out.putFlag(keyExchange)) {
        // A certificate is sent only when asked for and when one is set; otherwise the bare public
        // key is sent.
        const bool withCertificate = wantsCertificate && certificate_;
        if (out.putFlag(withCertificate)) {
            out.putByteBuffer(*certificate_);
        } else {
            out.putByteBuffer(privateKey_->getPublicKey());
        }
    }
    HNET_LOG("LogNetInterface", "Sending Challenge Response: %8x", identity);
    send(address, out);
}

// Accepted only from the address of a pending connection that is waiting for a challenge response.
// Any other sender, or a pending connection in another state, is ignored.
void NetInterface::handleConnectChallengeResponse(const SocketAddress& address, BitStream& stream) {
    NetConnection* found = findPendingConnection(address);
    if (found == nullptr || found->getConnectionState() != NetConnection::AwaitingChallengeResponse) {
        return;
    }
    const RefPtr<NetConnection> connection = found;
    ConnectionParameters& params = connection->getConnectionParameters();
    Nonce clientNonce;
    clientNonce.read(stream);
    // The echoed nonce must match this attempt's nonce; otherwise the reply belongs to another
    // attempt and is dropped.
    if (!stream.isValid() || clientNonce != params.nonce) {
        return;
    }
    const std::uint32_t identity = stream.getInt(32);
    Nonce serverNonce;
    serverNonce.read(stream);
    const std::uint32_t difficulty = stream.getInt(32);
    // A difficulty at or above kMaxAcceptedPuzzleDifficulty is refused outright, before any puzzle
    // work.
    if (!stream.isValid() || difficulty >= kMaxAcceptedPuzzleDifficulty) {
        return;
    }
    RefPtr<AsymmetricKey> peerKey;
    RefPtr<Certificate> peerCertificate;
    const bool keyExchange = stream.getFlag();
    // Key material is read in the same order as sendConnectChallengeResponse writes it: the key
    // flag, the certificate flag, then a certificate or a bare key.
    if (keyExchange) {
        if (stream.getFlag()) {
            peerCertificate = new Certificate(stream);
            if (!stream.isValid() || !peerCertificate->isValid() ||
                !connection->acceptCertificate(*peerCertificate, true)) {
                return;
            }
            peerKey = peerCertificate->getPublicKey();
        } else {
            peerKey = new AsymmetricKey(stream);
            if (!stream.isValid() || !peerKey->isValid()) {
                return;
            }
        }
    }
    if (!stream.isValid()) {
        return;
    }
    // A client that asked for key exchange requires a pinned key that exactly matches the offered
    // one. If no key is pinned, or the server sent none, the handshake ends with a reported
    // reject.
    if (params.requestKeyExchange) {
        // The client talks only to the server whose key it was given: anything else is somebody
        // else answering, and going on would hand the session key to them.
        if (pinnedServerKey_.getBufferSize() == 0) {
            endHandshake(connection.get(), NetConnection::ConnectRejected, NetConnection::ReasonError,
                         "ServerKeyNotPinned");
            return;
        }
        if (!peerKey || !(peerKey->getPublicKey() == pinnedServerKey_)) {
            endHandshake(connection.get(), NetConnection::ConnectRejected, NetConnection::ReasonError,
                         "ServerKeyMismatch");
            return;
        }
    }
    // A certificate was already passed to acceptCertificate above, so acceptPublicKey is asked
    // only about a bare key.
    if (peerKey && !peerCertificate && !connection->acceptPublicKey(*peerKey, true)) {
        return;
    }

    // keyExchange is true only when peerKey was read and found valid above, so peerKey is non-null
    // here.
    if (keyExchange) {
        RefPtr<AsymmetricKey> ownKey = privateKey_;
        // When there is no own private key, or its size differs from the peer's, a new key of the
        // peer's size is created for the agreement.
        if (!ownKey || ownKey->getKeySize() != peerKey->getKeySize()) {
            ownKey = new AsymmetricKey(peerKey->getKeySize());
        }
        // An invalid own key, or a failed agreement, drops the reply silently. The attempt stays
        // pending and is retried by checkTimeouts.
        RefPtr<ByteBuffer> secret = ownKey->isValid() ? ownKey->computeSharedSecret(*peerKey) : RefPtr<ByteBuffer>();
        if (!secret) {
            return;
        }
        params.publicKey = peerKey;
        params.certificate = peerCertificate;
        params.privateKey = ownKey;
        params.sharedSecret = secret;
        // The client chooses the session's symmetric key now. It travels to the server sealed
        // inside the connect request.
        Random::readBytes(params.symmetricKey, sizeof params.symmetricKey);
        params.usingCrypto = true;
    }
    // Saved for the puzzle and for the request, which echoes the token, server nonce and
    // difficulty back.
    params.clientIdentity = identity;
    params.serverNonce = serverNonce;
    params.puzzleDifficulty = difficulty;
    HNET_LOG("LogNetInterface", "Received Challenge Response: %8x", identity);
    // The send count and time are reset here, so kPuzzleSolutionTimeout counts from this moment.
    connection->setConnectionState(NetConnection::ComputingPuzzleSolution);
    connection->connectSendCount_ = 0;
    params.puzzleSolution = 0;
    connection->connectLastSendTime_ = currentTime_;
    continuePuzzleSolution(connection.get());
}

// --- Puzzle and connect request ---------------------------------------------------------------

void NetInterface::continuePuzzleSolution(NetConnection* connection) {
    // solve keeps its progress in params.puzzleSolution. When it returns false the state is left
    // unchanged, and processConnections calls this again on a later pass.
    ConnectionParameters& params = connection->getConnectionParameters();
    if (!ClientPuzzleManager::solve(&params.puzzleSolution, params.nonce, params.serverNonce, params.puzzleDifficulty,
                                    params.clientIdentity)) {
        return;
    }
    HNET_LOG("LogNetInterface", "Client puzzle solved in %d ms.",
             static_cast<int>(getRealMilliseconds() - connection->connectLastSendTime_));
    // The state changes before the send, so checkTimeouts retries the request and no longer counts
    // the puzzle's time.
    connection->setConnectionState(NetConnection::AwaitingConnectResponse);
    sendConnectRequest(connection);
}

// Field order must match handleConnectRequest: nonces, identity, difficulty, solution, the crypto
// flag and key, the symmetric key, then the debug flag, sequence, class name and request data.
void NetInterface::sendConnectRequest(NetConnection* connection) {
    HNET_LOG("LogNetInterface", "Sending Connect Request");
    const ConnectionParameters& params = connection->getConnectionParameters();
    PacketStream out;
    out.putInt(ConnectRequest, 8);
    params.nonce.write(out);
    params.serverNonce.write(out);
    out.putInt(params.clientIdentity, 32);
    out.putInt(params.puzzleDifficulty, 32);
    out.putInt(params.puzzleSolution, 32);
    // Stays 0 when there is no crypto; the seal below happens only with crypto, so it is then
    // unused.
    std::uint32_t encryptPos = 0;
    // The client's public key is sent in the clear, since the server needs it to compute the
    // shared secret before it can open the rest.
    if (out.putFlag(params.usingCrypto)) {
        out.putByteBuffer(params.privateKey->getPublicKey());
        out.alignToByte();
        // Sealing starts at this byte-aligned offset: the symmetric key and everything after it
        // are covered.
        encryptPos = out.getBytePosition();
        out.putBits(SymmetricCipher::kKeySize * 8, params.symmetricKey);
    }
    out.putFlag(params.debugObjectSizes);
    // The peer uses this as its initial receive sequence.
    out.putInt(connection->getInitialSendSequence(), 32);
    const NetClassRep* rep = connection->getClassRep();
    out.putString(rep != nullptr ? rep->getClassName() : "");
    connection->writeRequestData(out);
    // Sealed last, after writeRequestData, so the protected region includes the request data.
    if (params.usingCrypto) {
        RefPtr<SymmetricCipher> cipher = handshakeCipher(params, ConnectRequest, true);
        out.sealPacket(NetConnection::kMessageSignatureBytes, encryptPos, *cipher);
    }
    connection->connectSendCount_++;
    connection->connectLastSendTime_ = currentTime_;
    send(connection->getRemoteAddress(), out);
}

// The server builds a connection only after the token, the puzzle and the key agreement have all
// passed. Each early return drops the packet without a reply unless a reject is sent explicitly.
void NetInterface::handleConnectRequest(const SocketAddress& address, BitStream& stream) {
    if (!allowsConnections_) {
        return;
    }
    ConnectionParameters params;
    params.nonce.read(stream);
    params.serverNonce.read(stream);
    params.clientIdentity = stream.getInt(32);
    // A recomputed token that does not match means the sender did not get this challenge at this
    // address, so the packet is dropped.
    if (!stream.isValid() || params.clientIdentity != computeClientIdentityToken(address, params.nonce)) {
        return;
    }
    params.puzzleDifficulty = stream.getInt(32);
    params.puzzleSolution = stream.getInt(32);
    if (!stream.isValid()) {
        return;
    }

    // A resend of a request that was already accepted: the accept was lost, send it again.
    if (NetConnection* existing = findConnection(address); existing != nullptr) {
        const ConnectionParameters& ep = existing->getConnectionParameters();
        if (ep.nonce == params.nonce && ep.serverNonce == params.serverNonce) {
            sendConnectAccept(existing);
            return;
        }
    }

    // The work is checked before the key agreement is paid for; it is recorded as used only once
    // the whole request has been read, so a damaged request uses up nothing.
    if (params.puzzleDifficulty != puzzleManager_.getDifficulty() ||
        !ClientPuzzleManager::checkOneSolution(params.puzzleSolution, params.nonce, params.serverNonce,
                                               params.puzzleDifficulty, params.clientIdentity)) {
        sendConnectReject(params, address, "Puzzle");
        return;
    }

    // The key agreement and the opening of the sealed part come only after the puzzle passed, so a
    // request without valid work costs no public-key operation.
    params.usingCrypto = stream.getFlag();
    if (params.usingCrypto) {
        if (!privateKey_) {
            return;
        }
        params.publicKey = new AsymmetricKey(stream);
        if (!stream.isValid() || !params.publicKey->isValid()) {
            return;
        }
        params.privateKey = privateKey_;
        params.sharedSecret = privateKey_->computeSharedSecret(*params.publicKey);
        if (!params.sharedSecret) {
            return;
        }
        // Alignment must match the writer's alignToByte before encryptPos, or the open would start
        // at the wrong byte.
        stream.alignToByte();
        RefPtr<SymmetricCipher> cipher = handshakeCipher(params, ConnectRequest, true);
        if (!stream.openPacket(NetConnection::kMessageSignatureBytes, stream.getBytePosition(), *cipher)) {
            return;
        }
        stream.getBits(SymmetricCipher::kKeySize * 8, params.symmetricKey);
        // The server picks the initialization vector and returns it in the sealed part of the
        // accept.
        Random::readBytes(params.initVector, sizeof params.initVector);
    }
    // A server that requires key exchange drops any request without crypto, with no reject sent.
    if (requiresKeyExchange_ && !params.usingCrypto) {
        return;
    }
    params.debugObjectSizes = stream.getFlag();
    const std::uint32_t initialSendSequence = stream.getInt(32);
    // Sized one byte past the longest string, so a maximum-length name still ends in a zero byte.
    char className[BitStream::kMaxStringLength + 1] = {};
    stream.getString(className);
    if (!stream.isValid()) {
        return;
    }
    HNET_LOG("LogNetInterface", "Received Connect Request %8x", params.clientIdentity);

    // Only connection classes may be made by name from a packet.
    const NetClassRep* rep = NetClassRep::findClass(className);
    // Besides a known name, the class must have class type NetClassTypeNone.
    if (rep == nullptr || rep->getClassType() != NetClassTypeNone) {
        return;
    }
    // If the object is not a NetConnection it is wrapped in a RefPtr and released at once.
    Object* object = rep->create();
    auto* made = dynamic_cast<NetConnection*>(object);
    if (made == nullptr) {
        if (object != nullptr) {
            RefPtr<Object> discard = object;
        }
        return;
    }
    const RefPtr<NetConnection> connection = made;
    // This second check goes through the manager and records the solution as used. A replayed
    // solution is rejected here even though it passed the stateless check.
    if (puzzleManager_.checkSolution(params.puzzleSolution, params.nonce, params.serverNonce, params.puzzleDifficulty,
                                     params.clientIdentity) != ClientPuzzleManager::Success) {
        sendConnectReject(params, address, "Puzzle");
        return;
    }

    // Any established connection at this address that is not a resend of this attempt is ended
    // first, so the table never holds two entries for one address.
    if (NetConnection* old = findConnection(address); old != nullptr) {
        disconnect(old, NetConnection::ReasonSelfDisconnect, "NewConnection");
    }
    // Parameters, address, sequence, interface and cipher are all set before the hook and
    // readRequestData, so both see a ready connection.
    connection->getConnectionParameters() = params;
    connection->setRemoteAddress(address);
    connection->setInitialReceiveSequence(initialSendSequence);
    connection->setInterface(this);
    if (params.usingCrypto) {
        connection->setCipher(new SymmetricCipher(params.symmetricKey, params.initVector));
    }
    if (remoteConnectionHook_ != nullptr) {
        remoteConnectionHook_->onRemoteConnection(*connection);
    }
    std::string errorText;
    // If the request data fails to read, the connection is detached and a reject goes out with its
    // error text, or "Invalid Packet." if there is none.
    if (!connection->readRequestData(stream, &errorText) || !stream.isValid()) {
        connection->setInterface(nullptr);
        sendConnectReject(params, address, errorText.empty() ? "Invalid Packet." : errorText.c_str());
        return;
    }
    // Added to the table before onEstablished, so callbacks can find it by address.
    addConnection(connection.get());
    connection->setConnectionState(NetConnection::Connected);
    connection->onEstablished();
    HNET_LOG("LogNetInterface", "Sending Connect Accept - connection established.");
    // The accept is sent only if onEstablished left the connection attached and established.
    if (connection->getInterface() == this && connection->isEstablished()) {
        sendConnectAccept(connection.get());
    }
}

// --- Accept, reject, disconnect ---------------------------------------------------------------

void NetInterface::sendConnectAccept(NetConnection* connection) {
    // Field order must match handleConnectAccept: nonces, alignment, sequence, accept data, then
    // the initialization vector inside the sealed part.
    const ConnectionParameters& params = connection->getConnectionParameters();
    PacketStream out;
    out.putInt(ConnectAccept, 8);
    params.nonce.write(out);
    params.serverNonce.write(out);
    // The nonces stay in the clear so the client can match the packet to its attempt before
    // opening it.
    out.alignToByte();
    const std::uint32_t encryptPos = out.getBytePosition();
    out.putInt(connection->getInitialSendSequence(), 32);
    connection->writeAcceptData(out);
    // The initialization vector is appended after the accept data, so it is sealed too; the
    // responder direction is used.
    if (params.usingCrypto) {
        out.putBits(SymmetricCipher::kBlockSize * 8, params.initVector);
        RefPtr<SymmetricCipher> cipher = handshakeCipher(params, ConnectAccept, false);
        out.sealPacket(NetConnection::kMessageSignatureBytes, encryptPos, *cipher);
    }
    send(connection->getRemoteAddress(), out);
}

// Completes the client side. The packet must come from a pending connection that is waiting for a
// connect response and must echo both nonces.
void NetInterface::handleConnectAccept(const SocketAddress& address, BitStream& stream) {
    NetConnection* found = findPendingConnection(address);
    if (found == nullptr || found->getConnectionState() != NetConnection::AwaitingConnectResponse) {
        return;
    }
    const RefPtr<NetConnection> connection = found;
    ConnectionParameters& params = connection->getConnectionParameters();
    Nonce clientNonce;
    Nonce serverNonce;
    clientNonce.read(stream);
    serverNonce.read(stream);
    if (!stream.isValid() || clientNonce != params.nonce || serverNonce != params.serverNonce) {
        return;
    }
    // Alignment must match the writer's, so the open and the sequence read start at encryptPos.
    stream.alignToByte();
    if (params.usingCrypto) {
        RefPtr<SymmetricCipher> cipher = handshakeCipher(params, ConnectAccept, false);
        if (!stream.openPacket(NetConnection::kMessageSignatureBytes, stream.getBytePosition(), *cipher)) {
            return;
        }
    }
    // The server's initial send sequence becomes this side's initial receive sequence.
    const std::uint32_t receiveSequence = stream.getInt(32);
    if (!stream.isValid()) {
        return;
    }
    connection->setInitialReceiveSequence(receiveSequence);
    std::string errorText;
    if (!connection->readAcceptData(stream, &errorText)) {
        // The game must learn that its attempt is over, so the end is reported, not silent.
        endHandshake(connection.get(), NetConnection::ConnectRejected, NetConnection::ReasonError,
                     errorText.empty() ? "Invalid Packet." : errorText.c_str());
        return;
    }
    // Read after the accept data, the same order sendConnectAccept wrote them in.
    if (params.usingCrypto) {
        stream.getBits(SymmetricCipher::kBlockSize * 8, params.initVector);
    }
    if (!stream.isValid()) {
        endHandshake(connection.get(), NetConnection::ConnectRejected, NetConnection::ReasonError, "Invalid Packet.");
        return;
    }
    // The session cipher combines the key this client chose with the server's initialization
    // vector.
    if (params.usingCrypto) {
        connection->setCipher(new SymmetricCipher(params.symmetricKey, params.initVector));
    }
    // The table takes a reference before the pending list drops its own.
    addConnection(connection.get());
    removePendingConnection(connection.get());
    connection->setConnectionState(NetConnection::Connected);
    connection->onEstablished();
    HNET_LOG("LogNetInterface", "Received Connect Accept - connection established.");
}

// Both nonces are echoed so the client can tie the reject to its attempt. No identity check was
// needed to send it.
void NetInterface::sendConnectReject(const ConnectionParameters& params, const SocketAddress& address,
                                     const char* reason) {
    PacketStream out;
    out.putInt(ConnectReject, 8);
    params.nonce.write(out);
    params.serverNonce.write(out);
    out.putString(reason);
    send(address, out);
}

// A reject is honored only during the challenge or connect-request wait and only with matching
// nonces. A puzzle reject is retried once before the attempt ends.
void NetInterface::handleConnectReject(const SocketAddress& address, BitStream& stream) {
    NetConnection* found = findPendingConnection(address);
    if (found == nullptr) {
        return;
    }
    const NetConnection::State state = found->getConnectionState();
    // A connection in the puzzle or punch state ignores rejects.
    if (state != NetConnection::AwaitingChallengeResponse && state != NetConnection::AwaitingConnectResponse) {
        return;
    }
    const RefPtr<NetConnection> connection = found;
    ConnectionParameters& params = connection->getConnectionParameters();
    Nonce clientNonce;
    Nonce serverNonce;
    clientNonce.read(stream);
    serverNonce.read(stream);
    char reason[BitStream::kMaxStringLength + 1] = {};
    stream.getString(reason);
    if (!stream.isValid() || clientNonce != params.nonce || serverNonce != params.serverNonce) {
        return;
    }
    // The first puzzle reject restarts from the challenge, since the server's puzzle nonce or
    // difficulty may have changed. puzzleRetried limits this to one retry per attempt.
    if (std::string_view(reason) == "Puzzle" && !params.puzzleRetried) {
        params.puzzleRetried = true;
        connection->setConnectionState(NetConnection::AwaitingChallengeResponse);
        connection->connectSendCount_ = 0;
        // A fresh nonce gives a new identity token and puzzle, and the old server's replies no
        // longer match.
        params.nonce = Nonce::random();
        sendConnectChallengeRequest(connection.get());
        return;
    }
    // Any other reason, or a second puzzle reject, ends the handshake with the peer's reason text.
    endHandshake(connection.get(), NetConnection::ConnectRejected, NetConnection::ReasonRemoteHostRejectedConnection,
                 reason);
}

// Both nonces stay in the clear for matching; the reason text after the aligned offset is sealed
// when crypto is on.
void NetInterface::sendDisconnectPacket(NetConnection* connection, const char* reason) {
    const ConnectionParameters& params = connection->getConnectionParameters();
    PacketStream out;
    out.putInt(Disconnect, 8);
    params.nonce.write(out);
    params.serverNonce.write(out);
    out.alignToByte();
    const std::uint32_t encryptPos = out.getBytePosition();
    out.putString(reason);
    if (params.usingCrypto) {
        // The sender's direction comes from isInitiator. handleDisconnect negates its own flag, so
        // the receiver sets up the same counter: a client sends with direction 1, and the server,
        // whose isInitiator is false, opens with 1.
        RefPtr<SymmetricCipher> cipher = handshakeCipher(params, Disconnect, params.isInitiator);
        out.sealPacket(NetConnection::kMessageSignatureBytes, encryptPos, *cipher);
    }
    send(connection->getRemoteAddress(), out);
}

// Only connections in the table can be ended by a peer's packet, and only when both nonces match,
// plus the seal when crypto is on.
void NetInterface::handleDisconnect(const SocketAddress& address, BitStream& stream) {
    NetConnection* found = findConnection(address);
    if (found == nullptr) {
        return;
    }
    const RefPtr<NetConnection> connection = found;
    const ConnectionParameters& params = connection->getConnectionParameters();
    Nonce clientNonce;
    Nonce serverNonce;
    clientNonce.read(stream);
    serverNonce.read(stream);
    if (!stream.isValid() || clientNonce != params.nonce || serverNonce != params.serverNonce) {
        return;
    }
    // Alignment mirrors sendDisconnectPacket so the open starts at the sealed reason text.
    stream.alignToByte();
    if (params.usingCrypto) {
        // Uses the peer's direction, the opposite of this side's own isInitiator.
        RefPtr<SymmetricCipher> cipher = handshakeCipher(params, Disconnect, !params.isInitiator);
        if (!stream.openPacket(NetConnection::kMessageSignatureBytes, stream.getBytePosition(), *cipher)) {
            return;
        }
    }
    char reason[BitStream::kMaxStringLength + 1] = {};
    stream.getString(reason);
    if (!stream.isValid()) {
        return;
    }
    // No packet is sent back: the connection is marked, its callback runs, and then it is unlinked
    // and detached.
    connection->setConnectionState(NetConnection::Disconnected);
    connection->onConnectionEnded(NetConnection::ReasonRemoteDisconnectPacket, reason);
    removeConnection(connection.get());
    connection->setInterface(nullptr);
}

}  // namespace HNet
