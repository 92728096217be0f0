/*
 * Runs the per-packet protocol of one connection. buildPacket writes a header with an 11-bit
 * sequence, a 10-bit highest ack, an ack mask and the time since the last receive; for data
 * packets it adds a rate block and the subclass payload, and seals the packet when a cipher is
 * set. readHeader widens those numbers against local state, rejects stale or impossible ones, and
 * walks each newly acknowledged sequence, popping one pooled notify record per data packet in send
 * order to report it delivered or lost. The interface drives trySend and pollTimeout with its
 * clock; they gate sends by the negotiated period or a congestion window, and ping until a retry
 * budget runs out.
 */
#include "net/NetConnection.h"

#include <algorithm>
#include <utility>

#include "net/NetClassRep.h"
#include "net/NetInterface.h"
#include "net/NetLog.h"
#include "net/NetPlatform.h"
#include "net/PacketStream.h"
#include "net/Random.h"

namespace HNet {

namespace {

// Indexed by the 2-bit packet type in a log line; readHeader rejects the fourth value before it
// logs.
const char* const kPacketTypeNames[] = {"DataPacket", "PingPacket", "AckPacket"};

// Bits needed for (max - min + 1) values.
constexpr std::uint32_t RangeBits(std::uint32_t min, std::uint32_t max) {
    // For 1..2047 this is 2047 values, so 11 bits; for 0..65535 it is 65536 values and 16 bits.
    std::uint32_t count = max - min + 1;
    std::uint32_t bits = 0;
    while ((1ull << bits) < count) {
        ++bits;
    }
    return bits;
}

void WriteRanged(BitStream& stream, std::uint32_t value, std::uint32_t min, std::uint32_t max) {
    // Out-of-range values are clamped so the field never overflows its bit width, e.g. a period of
    // 0 goes out as 1.
    value = std::clamp(value, min, max);
    stream.putInt(value - min, RangeBits(min, max));
}

std::uint32_t ReadRanged(BitStream& stream, std::uint32_t min, std::uint32_t max) {
    // A value past max (possible only in bits a peer made up) is held to max.
    return std::min(stream.getInt(RangeBits(min, max)) + min, max);
}

// Sequence arithmetic on the 32-bit counters: the sign of the wrapped difference, so the order
// holds across the wrap of a counter that started at a random value.
constexpr std::int32_t SeqDiff(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b); }

}  // namespace

// Both send counters start at the same random value, so nothing is outstanding and the window
// starts empty; computeNegotiatedRate then sizes packets from the default rates, 96 × 2500 / 1000
// = 240 bytes.
NetConnection::NetConnection() {
    initialSendSequence_ = Random::readU32();
    lastSendSeq_ = initialSendSequence_;
    highestAckedSeq_ = initialSendSequence_;
    params_.nonce = Nonce::random();
    computeNegotiatedRate();
}

NetConnection::~NetConnection() {
    // Runs while only the base class is alive, so subclass lost-packet handlers no longer run
    // here; subclasses flush from their own destructor first.
    flushNotifiesAsDropped();
    while (spareNotifies_ != nullptr) {
        delete std::exchange(spareNotifies_, spareNotifies_->nextPacket);
    }
}

NetConnection::PacketNotify* NetConnection::takeNotifyRecord() {
    if (spareNotifies_ == nullptr) {
        return newNotifyRecord();
    }
    // Pops the spare list; clearing nextPacket keeps a reused record from linking into the old
    // chain.
    PacketNotify* const notify = std::exchange(spareNotifies_, spareNotifies_->nextPacket);
    --spareNotifyCount_;
    notify->nextPacket = nullptr;
    return notify;
}

void NetConnection::recycleNotifyRecord(PacketNotify* notify) {
    // At most kPacketWindowSize records are kept; the rest are freed, and kept ones are reset to
    // look like fresh records.
    if (spareNotifyCount_ >= kPacketWindowSize) {
        delete notify;
        return;
    }
    notify->rateChanged = false;
    notify->sendTime = 0;
    notify->nextPacket = spareNotifies_;
    spareNotifies_ = notify;
    ++spareNotifyCount_;
}

void NetConnection::flushNotifiesAsDropped() {
    // handleNotify pops the head on each call, so the loop ends when the queue is empty.
    while (notifyQueueHead_ != nullptr) {
        handleNotify(false);
    }
}

std::uint32_t NetConnection::now() const {
    // Falls back to the platform millisecond clock when no interface is attached.
    return interface_ != nullptr ? interface_->getCurrentTime() : getRealMilliseconds();
}

void NetConnection::connect(NetInterface* theInterface, const SocketAddress& address, bool requestKeyExchange,
                            bool requestCertificate) {
    params_.requestKeyExchange = requestKeyExchange;
    params_.requestCertificate = requestCertificate;
    // Set before startConnection so the interface sees this side as initiator; onEstablished reads
    // it to pick the type bit.
    params_.isInitiator = true;
    remoteAddress_ = address;
    interface_ = theInterface;
    if (interface_ != nullptr) {
        interface_->startConnection(this);
    }
}

void NetConnection::disconnect(const char* reason) {
    if (interface_ != nullptr) {
        interface_->disconnect(this, ReasonSelfDisconnect, reason);
    }
}

void NetConnection::onEstablished() { typeFlags_ |= params_.isInitiator ? ConnectionToServer : ConnectionToClient; }

void NetConnection::writeRequestData(BitStream& stream) {
    stream.putInt(classGroup(), 32);
    stream.putInt(NetClassRep::getClassGroupCRC(classGroup()), 32);
}

bool NetConnection::readRequestData(BitStream& stream, std::string* errorText) {
    const std::uint32_t group = stream.getInt(32);
    const std::uint32_t crc = stream.getInt(32);
    // Fails on a truncated stream as well as on a mismatch; errorText must be non-null.
    if (!stream.isValid() || group != classGroup() || crc != NetClassRep::getClassGroupCRC(group)) {
        *errorText = "CHR_INVALID";
        return false;
    }
    return true;
}

// --- Rates ------------------------------------------------------------------------------------

void NetConnection::setFixedRates(std::uint32_t minPacketSendPeriod, std::uint32_t minPacketRecvPeriod,
                                  std::uint32_t maxSendBandwidth, std::uint32_t maxRecvBandwidth) {
    typeFlags_ &= ~ConnectionAdaptive;
    localRate_ = {minPacketSendPeriod, minPacketRecvPeriod, maxSendBandwidth, maxRecvBandwidth};
    // Flagged so the next data packet carries the new rates in its rate block.
    localRateChanged_ = true;
    computeNegotiatedRate();
}

void NetConnection::setIsAdaptive() {
    typeFlags_ |= ConnectionAdaptive;
    localRateChanged_ = true;
}

void NetConnection::computeNegotiatedRate() {
    // The period is the slower of what the peer receives and this side sends, the bandwidth the
    // lower limit. Size is period × bandwidth / 1000 in 64 bits, e.g. 96 ms at 2500 gives 240
    // bytes, capped at 1500.
    currentPacketSendPeriod_ = std::max(remoteRate_.minPacketRecvPeriod, localRate_.minPacketSendPeriod);
    const std::uint32_t bandwidth = std::min(localRate_.maxSendBandwidth, remoteRate_.maxRecvBandwidth);
    const auto size = static_cast<std::uint64_t>(currentPacketSendPeriod_) * bandwidth / 1000;
    currentPacketSendSize_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, kMaxPacketDataSize));
}

void NetConnection::setInitialReceiveSequence(std::uint32_t n) {
    // All three start at the peer's initial sequence, so its first data packet is one ahead and no
    // acks are owed yet.
    lastSeqRecvd_ = n;
    lastRecvAckAck_ = n;
    initialRecvSequence_ = n;
}

bool NetConnection::windowFull() const {
    // Signed count of data packets sent but not acked; a negative value counts as full too.
    // Adaptive connections are also held to the congestion window, e.g. cwnd 2.5 with 3
    // outstanding is full.
    const std::int32_t outstanding = SeqDiff(lastSendSeq_, highestAckedSeq_);
    if (outstanding >= static_cast<std::int32_t>(kPacketWindowSize) || outstanding < 0) {
        return true;
    }
    return isAdaptive() && static_cast<float>(outstanding) >= cwnd_;
}

// --- Writing ----------------------------------------------------------------------------------

void NetConnection::writeRateBlock(BitStream& stream, PacketNotify* notify) {
    // The record remembers whether it carried the rates, so a loss in handleNotify raises
    // localRateChanged_ again and they are resent.
    notify->rateChanged = localRateChanged_;
    localRateChanged_ = false;
    if (!stream.putFlag(notify->rateChanged)) {
        return;
    }
    if (!notify->rateChanged) {
        return;
    }
    const bool adaptive = (typeFlags_ & ConnectionAdaptive) != 0;
    // An adaptive side sends only this flag; fixed rates follow as ranged fields of 16, 16, 11 and
    // 11 bits.
    stream.putFlag(adaptive);
    if (!adaptive) {
        WriteRanged(stream, localRate_.maxRecvBandwidth, 0, 65535);
        WriteRanged(stream, localRate_.maxSendBandwidth, 0, 65535);
        WriteRanged(stream, localRate_.minPacketRecvPeriod, 1, 2047);
        WriteRanged(stream, localRate_.minPacketSendPeriod, 1, 2047);
    }
}

void NetConnection::readRateBlock(BitStream& stream) {
    if (!stream.getFlag()) {
        return;
    }
    if (stream.getFlag()) {
        // Once set the remote-adaptive bit stays set, which makes isAdaptive true on this side
        // too.
        typeFlags_ |= ConnectionRemoteAdaptive;
        return;
    }
    NetRate rate;
    rate.maxRecvBandwidth = ReadRanged(stream, 0, 65535);
    rate.maxSendBandwidth = ReadRanged(stream, 0, 65535);
    rate.minPacketRecvPeriod = ReadRanged(stream, 1, 2047);
    rate.minPacketSendPeriod = ReadRanged(stream, 1, 2047);
    // Applied only when all four fields were read intact, so a truncated block leaves the
    // negotiated rate as it was.
    if (stream.isValid()) {
        remoteRate_ = rate;
        computeNegotiatedRate();
    }
}

void NetConnection::buildPacket(PacketStream& stream, PacketType type) {
    // Covers received sequences the peer is not yet known to have seen acked: 10 of them give (10
    // + 7) / 8 = 2 bytes; more than 32 still send 4.
    const std::uint32_t ackByteCount = std::min<std::uint32_t>((lastSeqRecvd_ - lastRecvAckAck_ + 7) / 8, 4);
    if (type == DataPacket) {
        // Only data packets consume a sequence; pings and acks repeat the current one, so each
        // acked sequence maps to one notify record.
        ++lastSendSeq_;
    }
    // Header layout: 2-bit type, 11-bit sequence split 5 + always-set flag + 6, 10-bit highest
    // received, 3-bit mask byte count, the mask, then time since the last receive in 8-ms steps
    // (at most 2047 ms, so 255).
    stream.putInt(type, 2);
    stream.putInt(lastSendSeq_, 5);
    stream.putFlag(true);
    stream.putInt(lastSendSeq_ >> 5, 6);
    stream.putInt(lastSeqRecvd_, 10);
    stream.putInt(ackByteCount, 3);
    if (ackByteCount != 0) {
        stream.putInt(ackMask_, ackByteCount * 8);
    }
    const std::uint32_t sinceReceive = std::min<std::uint32_t>(now() - lastPacketRecvTime_, 2047);
    stream.putInt(sinceReceive / 8, 8);
    if (type == DataPacket) {
        // Remembers what had been received when this packet left; once it is acked, readHeader
        // knows the peer has seen acks up to that point.
        lastSeqRecvdAtSend_[lastSendSeq_ % 32] = lastSeqRecvd_;
    }
    HNET_LOG("LogConnectionProtocol", "build hdr %d %d", static_cast<int>(lastSendSeq_), static_cast<int>(type));

    if (type == DataPacket) {
        // Queued in send order, the order in which readHeader settles acks.
        PacketNotify* notify = takeNotifyRecord();
        if (notifyQueueTail_ == nullptr) {
            notifyQueueHead_ = notify;
        } else {
            notifyQueueTail_->nextPacket = notify;
        }
        notifyQueueTail_ = notify;
        notify->sendTime = now();
        writeRateBlock(stream, notify);
        const std::uint32_t start = stream.getBitPosition();
        HNET_LOG("LogNetConnection", "NetConnection %s: START %s", remoteAddress_.toString().c_str(), logClassName());
        writePayload(stream, notify);
        HNET_LOG("LogNetConnection", "NetConnection %s: END %s - %d bits", remoteAddress_.toString().c_str(),
                 logClassName(), static_cast<int>(stream.getBitPosition() - start));
    }
    if (cipher_) {
        // The same counter inputs readHeader sets before opening, so both ends set up the cipher
        // alike.
        cipher_->setupCounter(lastSendSeq_, lastSeqRecvd_, type, 0);
        stream.sealPacket(kMessageSignatureBytes, 3, *cipher_);
    }
}

const char* NetConnection::logClassName() const {
    const NetClassRep* rep = getClassRep();
    return rep != nullptr ? rep->getClassName() : "NetConnection";
}

void NetConnection::transmit(PacketStream& stream) {
    // Dropped after building, so its sequence and notify record stand and it is reported lost once
    // later acks pass it.
    if (simulatedPacketLoss_ > 0.0f && Random::readFloat() < simulatedPacketLoss_) {
        HNET_LOG("LogNetConnection", "NetConnection %s: SENDDROP - %d", remoteAddress_.toString().c_str(),
                 static_cast<int>(lastSendSeq_));
        return;
    }
    HNET_LOG("LogNetConnection", "NetConnection %s: SEND - %d bytes", remoteAddress_.toString().c_str(),
             static_cast<int>(stream.getBytePosition()));
    if (interface_ == nullptr) {
        return;
    }
    if (simulatedLatency_ == 0) {
        interface_->send(remoteAddress_, stream);
    } else {
        interface_->sendDelayed(remoteAddress_, stream, simulatedLatency_);
    }
}

void NetConnection::sendPing() {
    PacketStream stream;
    buildPacket(stream, PingPacket);
    HNET_LOG("LogConnectionProtocol", "send ping %d", static_cast<int>(lastSendSeq_));
    transmit(stream);
}

void NetConnection::sendAck() {
    PacketStream stream;
    buildPacket(stream, AckPacket);
    HNET_LOG("LogConnectionProtocol", "send ack %d", static_cast<int>(lastSendSeq_));
    transmit(stream);
}

void NetConnection::trySend(bool force, std::uint32_t time) {
    if (!force && !isAdaptive()) {
        // Sends only once the period, less carried credit, has passed. E.g. period 96, last update
        // 1000, time 1100: 100 ≥ 96, credit becomes min(1100 − 1096, 1000) = 4, so after a send
        // the next is due at 1192 rather than 1196.
        if (time - lastUpdateTime_ + sendDelayCredit_ < currentPacketSendPeriod_) {
            return;
        }
        sendDelayCredit_ =
            std::min<std::uint32_t>(time - (lastUpdateTime_ + currentPacketSendPeriod_ - sendDelayCredit_), 1000);
    }
    // Called before the window and data checks so a subclass can queue data for this packet.
    prepareToSend();
    if (!windowFull() && hasDataToSend()) {
        lastUpdateTime_ = time;
        // A nested trySend while sendStream_ is being written gets a stream of its own instead of
        // restarting the shared one.
        if (sendStreamInUse_) {
            PacketStream stream(currentPacketSendSize_);
            buildPacket(stream, DataPacket);
            transmit(stream);
            return;
        }
        // The guard clears the flag on every exit from this scope.
        struct InUse {
            bool& flag;
            explicit InUse(bool& f) : flag(f) { flag = true; }
            ~InUse() { flag = false; }
        } inUse(sendStreamInUse_);
        sendStream_.restart(currentPacketSendSize_);
        buildPacket(sendStream_, DataPacket);
        transmit(sendStream_);
        return;
    }
    if (isAdaptive()) {
        // Ack-only packets go out once enough data is unacked for long enough: 4 unacked after 250
        // ms gives 250 × 4 × 0.00125 = 1.25 > 1, so an ack is sent; more than 24 unacked always
        // sends.
        const std::uint32_t unacked = lastSeqRecvd_ - lastAckedSeqByAckPacket_;
        const std::uint32_t elapsed = time - lastAckTime_;
        if (static_cast<double>(elapsed) * unacked * 0.25 * 0.005 <= 1.0 && unacked <= 24) {
            return;
        }
        if (unacked != 0) {
            lastAckedSeqByAckPacket_ = lastSeqRecvd_;
            lastAckTime_ = time;
            sendAck();
        }
    }
}

// --- Reading ----------------------------------------------------------------------------------

void NetConnection::handleNotify(bool received) {
    // Each call settles the oldest outstanding data packet, so callers must report sequences in
    // order.
    PacketNotify* notify = notifyQueueHead_;
    if (notify == nullptr) {
        return;
    }
    notifyQueueHead_ = notify->nextPacket;
    if (notifyQueueHead_ == nullptr) {
        notifyQueueTail_ = nullptr;
    }
    HNET_LOG("LogNetConnection", "NetConnection %s: NOTIFY %d %s", remoteAddress_.toString().c_str(),
             static_cast<int>(highestAckedSeq_), received ? "RECVD" : "DROPPED");
    if (received) {
        highestAckedSendTime_ = notify->sendTime;
        if (isAdaptive()) {
            // Slow start adds a whole packet per delivery below ssThresh_; above it growth is
            // 1/cwnd per delivery until 30, the window size.
            if (cwnd_ < ssThresh_) {
                cwnd_ += 1.0f;
                HNET_LOG("LogNetConnection", "PKT SSOK - ssthresh = %f     cwnd=%f", static_cast<double>(ssThresh_),
                         static_cast<double>(cwnd_));
            } else if (cwnd_ < 30.0f) {
                cwnd_ += 1.0f / cwnd_;
                HNET_LOG("LogNetConnection", "PKT   OK - ssthresh = %f     cwnd=%f", static_cast<double>(ssThresh_),
                         static_cast<double>(cwnd_));
            }
        }
        onPacketDelivered(notify);
    } else {
        if (notify->rateChanged) {
            localRateChanged_ = true;
        }
        if (isAdaptive()) {
            // A loss halves the threshold and shrinks the window by one, neither below 2.
            ssThresh_ = std::max(ssThresh_ * 0.5f, 2.0f);
            cwnd_ = std::max(cwnd_ - 1.0f, 2.0f);
        }
        onPacketLost(notify);
    }
    // Recycled after the subclass handlers, which must leave the record's own lists empty.
    recycleNotifyRecord(notify);
}

bool NetConnection::readHeader(BitStream& stream, bool* payloadFollows) {
    *payloadFollows = false;
    // Read in the order buildPacket writes; the always-set flag is read and ignored.
    const auto type = static_cast<PacketType>(stream.getInt(2));
    std::uint32_t sequence = stream.getInt(5);
    stream.getFlag();
    sequence |= stream.getInt(6) << 5;
    std::uint32_t highestAck = stream.getInt(10);
    if (!stream.isValid()) {
        return false;
    }

    // Widen the 11-bit sequence and the 10-bit ack against what this side last saw.
    sequence |= lastSeqRecvd_ & ~0x7FFu;
    // E.g. last received 0x17FE and low bits 0x001: combining gives 0x1001, which is behind, so
    // 0x800 is added for 0x1801, three ahead. Older packets wrap far ahead and fail the 31 check;
    // a repeat of the last sequence passes but moves nothing.
    if (SeqDiff(sequence, lastSeqRecvd_) < 0) {
        sequence += 0x800;
    }
    if (sequence - lastSeqRecvd_ > 31) {
        return false;
    }
    // The same widening for the 10-bit ack against the highest acked; an ack of a sequence never
    // sent is rejected.
    highestAck |= highestAckedSeq_ & ~0x3FFu;
    if (SeqDiff(highestAck, highestAckedSeq_) < 0) {
        highestAck += 0x400;
    }
    if (SeqDiff(highestAck, lastSendSeq_) > 0) {
        return false;
    }

    if (cipher_) {
        cipher_->setupCounter(sequence, highestAck, type, 0);
        // Opened only after the sequence checks, with the widened numbers as counter inputs.
        if (!stream.openPacket(kMessageSignatureBytes, 3, *cipher_)) {
            HNET_LOG("LogNetConnection", "NetConnection %s: packet failed its check",
                     remoteAddress_.toString().c_str());
            return false;
        }
    }

    const std::uint32_t ackByteCount = stream.getInt(3);
    if (ackByteCount > 4 || type == InvalidPacketType) {
        return false;
    }
    const std::uint32_t receivedAckMask = ackByteCount != 0 ? stream.getInt(ackByteCount * 8) : 0;
    // Decodes to the middle of the 8-ms step: 12 becomes 100 ms.
    const std::uint32_t sendDelay = stream.getInt(8) * 8 + 4;
    if (!stream.isValid()) {
        return false;
    }

    for (std::uint32_t s = lastSeqRecvd_ + 1; SeqDiff(s, sequence) < 0; ++s) {
        HNET_LOG("LogConnectionProtocol", "Not recv %d", static_cast<int>(s));
    }
    HNET_LOG("LogConnectionProtocol", "Recv %d %s", static_cast<int>(sequence), kPacketTypeNames[type]);

    // Bit k of ackMask_ stands for sequence − k; a jump of 32 or more clears it, since shifting a
    // 32-bit value that far is undefined. Only data packets set bit 0.
    const std::uint32_t shift = sequence - lastSeqRecvd_;
    ackMask_ = shift >= 32 ? 0 : ackMask_ << shift;
    if (type == DataPacket) {
        ackMask_ |= 1;
    }

    const std::uint32_t time = now();
    // Bit d of the peer's mask stands for highestAck − d; anything more than 31 back counts as
    // lost.
    for (std::uint32_t s = highestAckedSeq_ + 1; SeqDiff(s, highestAck) <= 0; ++s) {
        const std::uint32_t distance = highestAck - s;
        const bool delivered = distance < 32 && ((receivedAckMask >> distance) & 1) != 0;
        HNET_LOG("LogConnectionProtocol", "Ack %d %d", static_cast<int>(s), delivered ? 1 : 0);
        // Read before handleNotify recycles the head record.
        const std::uint32_t sendTime = notifyQueueHead_ != nullptr ? notifyQueueHead_->sendTime : 0;
        highestAckedSeq_ = s;
        handleNotify(delivered);
        if (delivered) {
            // Signed, so a send delay larger than the time since sending gives 0, not a wrapped
            // sample of four billion milliseconds.
            const std::int64_t sample = static_cast<std::int64_t>(time - sendTime) - sendDelay;
            // Exponential average weighted 0.1 on the new sample: 100 ms and a sample of 200 give
            // 110.
            roundTripTime_ =
                static_cast<float>(0.1 * static_cast<double>(std::max<std::int64_t>(sample, 0)) + 0.9 * roundTripTime_);
            lastRecvAckAck_ = lastSeqRecvdAtSend_[s % 32];
        }
    }
    // The ack mask reaches back only 32 sequences, so older ones need no further cover.
    if (sequence - lastRecvAckAck_ > 32) {
        lastRecvAckAck_ = sequence - 32;
    }
    highestAckedSeq_ = highestAck;
    // Any valid packet restarts the ping timer and budget in pollTimeout.
    pingSendCount_ = 0;
    lastPingSendTime_ = 0;
    const bool moved = sequence != lastSeqRecvd_;
    lastSeqRecvd_ = sequence;
    *payloadFollows = moved && type == DataPacket;
    // A ping always gets an ack; otherwise one goes out when more than 16 received sequences are
    // not yet known to be acked.
    if (type == PingPacket || sequence - lastRecvAckAck_ > 16) {
        sendAck();
    }
    return true;
}

void NetConnection::receiveDatagram(BitStream& stream) {
    // Dropped before the header is read, so no state changes.
    if (simulatedPacketLoss_ > 0.0f && Random::readFloat() < simulatedPacketLoss_) {
        HNET_LOG("LogNetConnection", "NetConnection %s: RECVDROP - %d", remoteAddress_.toString().c_str(),
                 static_cast<int>(lastSendSeq_));
        return;
    }
    HNET_LOG("LogNetConnection", "NetConnection %s: RECV- %d bytes", remoteAddress_.toString().c_str(),
             static_cast<int>(stream.getMaxReadBitPosition() / 8));
    // Cleared per packet so the text afterwards refers to this packet only.
    errorText_.clear();
    bool payloadFollows = false;
    if (!readHeader(stream, &payloadFollows) || !payloadFollows) {
        return;
    }
    // Updated only by data packets that advance the sequence; buildPacket reports this time back
    // to the peer.
    lastPacketRecvTime_ = now();
    readRateBlock(stream);
    readPayload(stream);
    // An error text set by the payload handler takes priority over the generic one.
    if (!stream.isValid() && errorText_.empty()) {
        errorText_ = "Invalid Packet.";
    }
}

bool NetConnection::pollTimeout(std::uint32_t time) {
    // Zero means no timer is running, so the first poll after traffic starts it.
    if (lastPingSendTime_ == 0) {
        lastPingSendTime_ = time;
    }
    // Fixed: a ping each second, giving up after 50, about 51 s of silence. Adaptive: the first
    // ping after 60 s, then one per second, giving up after 4, about 64 s.
    std::uint32_t timeout = kPingTimeout;
    std::uint32_t retries = kPingRetryCount;
    if (isAdaptive()) {
        retries = kAdaptivePingRetryCount;
        if (pingSendCount_ == 0) {
            timeout = kAdaptivePingTimeout;
        }
    }
    if (time - lastPingSendTime_ <= timeout) {
        return false;
    }
    if (pingSendCount_ >= retries) {
        return true;
    }
    lastPingSendTime_ = time;
    ++pingSendCount_;
    sendPing();
    return false;
}

}  // namespace HNet
