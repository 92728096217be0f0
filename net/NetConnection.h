#pragma once
// One end of a connection between two NetInterfaces over UDP: an unreliable stream of packets with
// sequence numbers, acknowledgement masks and a delivered-or-dropped notification for every data
// packet, the send rate (fixed or adaptive), pings and the time-out, and per-packet encryption
// once the handshake installed a cipher. The handshake itself and the connection table belong to
// NetInterface. Main thread only.

#include <cstdint>
#include <string>

#include "net/AsymmetricKey.h"
#include "net/ByteBuffer.h"
#include "net/Certificate.h"
#include "net/Nonce.h"
#include "net/Object.h"
#include "net/PacketStream.h"
#include "net/SocketAddress.h"
#include "net/SymmetricCipher.h"

namespace HNet {

class BitStream;
class NetInterface;

// The values both ends of the handshake keep for one connection.
struct ConnectionParameters {
    bool isArranged = false;
    bool usingCrypto = false;
    bool puzzleRetried = false;
    Nonce nonce;        // the initiator's (client) nonce
    Nonce serverNonce;  // the accepting side's nonce
    std::uint32_t puzzleDifficulty = 0;
    std::uint32_t puzzleSolution = 0;
    std::uint32_t clientIdentity = 0;
    RefPtr<AsymmetricKey> publicKey;   // the peer's
    RefPtr<AsymmetricKey> privateKey;  // the one this side used
    RefPtr<Certificate> certificate;   // the peer's, when one was sent
    RefPtr<ByteBuffer> sharedSecret;
    bool requestKeyExchange = false;
    bool requestCertificate = false;
    std::uint8_t symmetricKey[SymmetricCipher::kKeySize] = {};
    std::uint8_t initVector[SymmetricCipher::kBlockSize] = {};
    bool isInitiator = false;
    bool debugObjectSizes = false;  // the diagnostics flag; always 0 here
};

class NetConnection : public Object {
public:
    enum State : std::uint32_t {
        NotConnected = 0,
        AwaitingChallengeResponse = 1,
        SendingPunchPackets = 2,
        ComputingPuzzleSolution = 3,
        AwaitingConnectResponse = 4,
        ConnectTimedOut = 5,
        ConnectRejected = 6,
        Connected = 7,
        Disconnected = 8,
        TimedOut = 9,
    };
    enum TerminationReason : std::uint32_t {
        ReasonTimedOut = 0,
        ReasonRemoteHostRejectedConnection = 2,
        ReasonRemoteDisconnectPacket = 3,
        ReasonSelfDisconnect = 5,
        ReasonError = 6,
    };
    enum PacketType : std::uint32_t {
        DataPacket = 0,
        PingPacket = 1,
        AckPacket = 2,
        InvalidPacketType = 3,
    };
    enum TypeFlag : std::uint32_t {
        ConnectionToServer = 1u << 0,
        ConnectionToClient = 1u << 1,
        ConnectionAdaptive = 1u << 2,
        ConnectionRemoteAdaptive = 1u << 3,
    };

    // One record per data packet sent and not yet acknowledged; subclasses extend it through
    // newNotifyRecord. Records are reused once their packet is delivered or lost, so the delivered
    // and lost handlers leave a record's own lists empty.
    struct PacketNotify {
        virtual ~PacketNotify() = default;
        bool rateChanged = false;
        std::uint32_t sendTime = 0;
        PacketNotify* nextPacket = nullptr;
    };

    struct NetRate {
        std::uint32_t minPacketSendPeriod = 96;
        std::uint32_t minPacketRecvPeriod = 96;
        std::uint32_t maxSendBandwidth = 2500;
        std::uint32_t maxRecvBandwidth = 2500;
    };

    static constexpr std::uint32_t kMaxPacketDataSize = 1500;
    static constexpr std::uint32_t kPacketWindowSize = 30;
    static constexpr std::uint32_t kMessageSignatureBytes = 5;  // the packet check appended to a sealed packet
    static constexpr std::uint32_t kPingTimeout = 1000;
    static constexpr std::uint32_t kPingRetryCount = 50;
    static constexpr std::uint32_t kAdaptivePingTimeout = 60000;
    static constexpr std::uint32_t kAdaptivePingRetryCount = 4;

    // A random initial send sequence, the default rates and no cipher.
    NetConnection();

    // --- Life of the connection ---------------------------------------------------------------
    // Starts the handshake to `address` through the interface (this side initiates).
    void connect(NetInterface* theInterface, const SocketAddress& address, bool requestKeyExchange = true,
                 bool requestCertificate = false);
    // Ends the connection (or the handshake) from this side with reason 5 and the text.
    void disconnect(const char* reason);

    NetInterface* getInterface() const { return interface_; }
    void setInterface(NetInterface* theInterface) { interface_ = theInterface; }
    const SocketAddress& getRemoteAddress() const { return remoteAddress_; }
    void setRemoteAddress(const SocketAddress& address) { remoteAddress_ = address; }
    State getConnectionState() const { return state_; }
    void setConnectionState(State state) { state_ = state; }
    bool isEstablished() const { return state_ == Connected; }
    ConnectionParameters& getConnectionParameters() { return params_; }
    const ConnectionParameters& getConnectionParameters() const { return params_; }
    bool isInitiator() const { return params_.isInitiator; }

    // --- Rates and conditions -----------------------------------------------------------------
    // Fixed rates: clears the adaptive bit, stores the local values and renegotiates.
    void setFixedRates(std::uint32_t minPacketSendPeriod, std::uint32_t minPacketRecvPeriod,
                       std::uint32_t maxSendBandwidth, std::uint32_t maxRecvBandwidth);
    // Adaptive rate: sets the adaptive bit (the next data packet tells the peer).
    void setIsAdaptive();
    bool isAdaptive() const { return (typeFlags_ & (ConnectionAdaptive | ConnectionRemoteAdaptive)) != 0; }
    std::uint32_t getTypeFlags() const { return typeFlags_; }
    std::uint32_t getCurrentPacketSendSize() const { return currentPacketSendSize_; }
    std::uint32_t getCurrentPacketSendPeriod() const { return currentPacketSendPeriod_; }
    float getRoundTripTime() const { return roundTripTime_; }
    // Drops that fraction (0..1) of the packets sent and received, at random.
    void setSimulatedNetParams(float packetLoss, std::uint32_t latency) {
        simulatedPacketLoss_ = packetLoss;
        simulatedLatency_ = latency;
    }

    // --- Sequences and the cipher (the handshake sets these) ------------------------------------
    // Last received, last received ack-ack and the initial receive sequence all become n.
    void setInitialReceiveSequence(std::uint32_t n);
    std::uint32_t getInitialSendSequence() const { return initialSendSequence_; }
    std::uint32_t getLastSendSequence() const { return lastSendSeq_; }
    std::uint32_t getLastReceivedSequence() const { return lastSeqRecvd_; }
    std::uint32_t getHighestAckedSequence() const { return highestAckedSeq_; }
    void setCipher(SymmetricCipher* cipher) { cipher_ = cipher; }
    bool hasCipher() const { return static_cast<bool>(cipher_); }

    // --- Driven by the interface --------------------------------------------------------------
    // Sends a data packet when the rate and the window allow and the subclass has data (forced:
    // regardless of the rate); on an adaptive connection an ack packet when one is due.
    void trySend(bool force, std::uint32_t now);
    // Reads one connection packet. The pending error text (getErrorText) is set when the packet
    // ended the connection (the interface then disconnects with reason 6).
    void receiveDatagram(BitStream& stream);
    // True when the ping budget is used up; may send a ping.
    bool pollTimeout(std::uint32_t now);
    bool windowFull() const;
    void sendPing();
    void sendAck();
    const std::string& getErrorText() const { return errorText_; }
    void setErrorText(const char* text) { errorText_ = text != nullptr ? text : ""; }

    // --- What subclasses and the handshake override --------------------------------------------
    virtual void onHandshakeEnded(std::uint32_t reason, const char* message) {}
    virtual void onConnectionEnded(std::uint32_t reason, const char* message) {}
    // Sets type bit 0 on the initiator, bit 1 on the accepting side.
    virtual void onEstablished();
    virtual bool acceptCertificate(const Certificate& certificate, bool isInitiator) { return true; }
    virtual bool acceptPublicKey(const AsymmetricKey& key, bool isInitiator) { return true; }
    // Class group and its checksum (two 32-bit numbers).
    virtual void writeRequestData(BitStream& stream);
    // Accepts only this connection's group and that group's checksum; otherwise "CHR_INVALID".
    virtual bool readRequestData(BitStream& stream, std::string* errorText);
    virtual void writeAcceptData(BitStream& stream) {}
    virtual bool readAcceptData(BitStream& stream, std::string* errorText) { return true; }
    virtual std::uint32_t classGroup() const { return 4; }

protected:
    // Handles every unacknowledged record as dropped (subclasses call it from their destructor so
    // that their own lost-packet handling still runs).
    void flushNotifiesAsDropped();
    ~NetConnection() override;

    virtual void readPayload(BitStream& stream) {}
    virtual void prepareToSend() {}
    virtual void writePayload(BitStream& stream, PacketNotify* notify) {}
    virtual void onPacketDelivered(PacketNotify* notify) {}
    virtual void onPacketLost(PacketNotify* notify) {}
    virtual PacketNotify* newNotifyRecord() { return new PacketNotify(); }
    virtual bool hasDataToSend() { return false; }

private:
    friend class NetInterface;

    void computeNegotiatedRate();
    // Writes a packet of the type (a data packet moves the send sequence first), seals it when a
    // cipher is set.
    void buildPacket(PacketStream& stream, PacketType type);
    void writeRateBlock(BitStream& stream, PacketNotify* notify);
    void readRateBlock(BitStream& stream);
    // Reads and checks the header; false when the packet is to be ignored.
    bool readHeader(BitStream& stream, bool* payloadFollows);
    void handleNotify(bool received);
    // A record kept from an earlier packet (up to a window's worth are kept), or a new one.
    PacketNotify* takeNotifyRecord();
    void recycleNotifyRecord(PacketNotify* notify);
    void transmit(PacketStream& stream);
    // The class name log lines give (looked up only when a line is logged).
    const char* logClassName() const;
    std::uint32_t now() const;

    SocketAddress remoteAddress_;
    NetInterface* interface_ = nullptr;
    State state_ = NotConnected;
    ConnectionParameters params_;
    std::uint32_t typeFlags_ = 0;

    std::uint32_t lastSendSeq_ = 0;
    std::uint32_t highestAckedSeq_ = 0;
    std::uint32_t lastSeqRecvd_ = 0;
    std::uint32_t lastRecvAckAck_ = 0;
    std::uint32_t initialSendSequence_ = 0;
    std::uint32_t initialRecvSequence_ = 0;
    std::uint32_t ackMask_ = 0;
    std::uint32_t lastSeqRecvdAtSend_[32] = {};

    std::uint32_t lastPacketRecvTime_ = 0;
    std::uint32_t lastUpdateTime_ = 0;
    std::uint32_t sendDelayCredit_ = 0;
    std::uint32_t highestAckedSendTime_ = 0;
    float roundTripTime_ = 0.0f;

    std::uint32_t pingSendCount_ = 0;
    std::uint32_t lastPingSendTime_ = 0;

    NetRate localRate_;
    NetRate remoteRate_;
    bool localRateChanged_ = true;
    std::uint32_t currentPacketSendSize_ = 0;
    std::uint32_t currentPacketSendPeriod_ = 0;

    float cwnd_ = 2.0f;
    float ssThresh_ = 30.0f;
    std::uint32_t lastAckedSeqByAckPacket_ = 0;
    std::uint32_t lastAckTime_ = 0;

    std::uint32_t simulatedLatency_ = 0;
    float simulatedPacketLoss_ = 0.0f;

    PacketNotify* notifyQueueHead_ = nullptr;
    PacketNotify* notifyQueueTail_ = nullptr;
    PacketNotify* spareNotifies_ = nullptr;
    std::uint32_t spareNotifyCount_ = 0;
    RefPtr<SymmetricCipher> cipher_;
    std::string errorText_;
    // The stream data packets are written in, kept from one to the next (unless one is written
    // while another is being written, which then gets a stream of its own).
    PacketStream sendStream_;
    bool sendStreamInUse_ = false;

    std::uint32_t connectSendCount_ = 0;
    std::uint32_t connectLastSendTime_ = 0;
};

}  // namespace HNet
