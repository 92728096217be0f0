#pragma once
// The layer of a connection that carries events: it fills data packets with queued events
// (unordered ones first, then ordered ones under 7-bit sequence numbers kept within a window of
// 126 of the last one known delivered), re-creates and runs the events the peer sends, resends
// guaranteed events whose packet was lost and tells unguaranteed ones that they did not arrive.
// Both ends agree in the handshake on how many event classes they share. Main thread only.

#include <cstdint>
#include <string>
#include <typeinfo>

#include "net/BitStream.h"
#include "net/NetClassRep.h"
#include "net/NetConnection.h"
#include "net/NetEvent.h"

namespace HNet {

class EventConnection : public NetConnection {
public:
    // Ordered events in flight stay within this distance of the last one known delivered, so
    // that 7 bits identify each at the receiver.
    static constexpr std::int32_t kOrderedWindow = 126;
    // Bits that must stay free in a packet after an event or a ghost.
    static constexpr std::uint32_t kMinimumPaddingBits = 128;
    // With the diagnostics flag of the connection, each section starts with this and every event
    // and ghost update carries 16 bits of its end position.
    static constexpr std::uint32_t kDiagnosticsMarker = 0xF00DBAAD;

    EventConnection() = default;

    // Queues the event with its guarantee class. False (nothing queued) when its class id in this
    // connection's class group is not below the shared event class count: the peer does not know
    // the class (so nothing can be posted before the handshake has agreed on the count).
    bool postNetEvent(NetEvent* event);

    std::uint32_t getEventClassCount() const { return eventClassCount_; }
    std::uint32_t getEventClassBitSize() const { return eventClassBitSize_; }
    std::uint32_t getEventClassVersion() const { return eventClassVersion_; }
    // The sequence the next ordered event to be run must carry.
    std::int32_t getNextReceiveSequence() const { return nextRecvSequence_; }
    std::int32_t getLastAckedOrderedSequence() const { return lastAckedOrderedSequence_; }
    // Widens a received 7-bit sequence against the next receive sequence: the nearest value at or
    // above it with those low bits (2 against 126 gives 130, 127 gives 127).
    static std::int32_t widenSequence(std::uint32_t sequence7, std::int32_t nextReceive);

    // The event class count of the group, 32 bits, after the base fields.
    void writeRequestData(BitStream& stream) override;
    // Accepts a count at or above the local one (giving the local count) or a smaller non-zero one
    // that ends on a class version border; otherwise refuses with "CHR_INVALID".
    bool readRequestData(BitStream& stream, std::string* errorText) override;
    void writeAcceptData(BitStream& stream) override;
    bool readAcceptData(BitStream& stream, std::string* errorText) override;

protected:
    // Every event still held hears its end: those waiting for their turn to be reported delivered
    // and those still queued hear true, as the design has it.
    ~EventConnection() override;

    // One queued, sent or received event.
    struct EventNote {
        RefPtr<NetEvent> event;
        std::int32_t sequence = -1;  // -1 for unordered events
        std::uint32_t classId = 0;   // of a posted event, in this connection's class group
        EventNote* next = nullptr;
    };
    struct EventPacketNotify : PacketNotify {
        EventNote* eventList = nullptr;
    };

    PacketNotify* newNotifyRecord() override { return new EventPacketNotify(); }
    bool hasDataToSend() override { return unorderedSendHead_ != nullptr || orderedSendHead_ != nullptr; }
    void writePayload(BitStream& stream, PacketNotify* notify) override;
    void readPayload(BitStream& stream) override;
    void onPacketDelivered(PacketNotify* notify) override;
    void onPacketLost(PacketNotify* notify) override;

    // True when the packet's byte size is used up (the position has passed it).
    static bool isFull(const BitStream& stream) { return stream.getBitPosition() > stream.getMaxReadBitPosition(); }
    // Bits that can still be written.
    static std::uint32_t roomLeft(const BitStream& stream) {
        return stream.getMaxWriteBitPosition() > stream.getBitPosition()
                   ? stream.getMaxWriteBitPosition() - stream.getBitPosition()
                   : 0;
    }
    // Sets the error text that ends the connection, unless one is set already.
    void setPacketError(const char* text) {
        if (getErrorText().empty()) {
            setErrorText(text);
        }
    }

private:
    friend class RPCEvent;
    // The last RPC class that asked whether this connection is its target, and the answer: that
    // answer depends only on the two classes, so each class asks once while it keeps arriving.
    struct TargetCheck {
        const std::type_info* rpcClass = nullptr;
        bool accepted = false;
    };
    TargetCheck lastTargetCheck_;
    // The class record of the last event class posted here, while the records stay as they were:
    // the record is the same for every event of a class, and finding it is a search by name.
    struct PostedClass {
        const std::type_info* eventClass = nullptr;
        const NetClassRep* rep = nullptr;
        std::uint32_t generation = 0;
    };
    PostedClass lastPostedClass_;
    // The record of the last event class id received, kept the same way.
    struct ReceivedClass {
        std::uint32_t id = 0;
        NetClassRep* rep = nullptr;
        std::uint32_t generation = 0;
    };
    ReceivedClass lastReceivedClass_;

    // Writes one event (class id and pack) at the position; false when fewer than 128 bits of
    // room would be left (the position is then back where it was).
    bool writeEvent(BitStream& stream, const EventNote& note, std::uint32_t startBit);
    // Reads one event; null (with the error text set) when the packet is malformed.
    RefPtr<NetEvent> readEvent(BitStream& stream);
    // Whether the ordered event with this widened sequence may be queued: false when it was
    // already run (it lies past the window) or is queued already.
    bool acceptsOrdered(std::int32_t sequence) const;
    void processReceiveQueue();
    void releaseList(EventNote* head, bool notifyDelivered);
    // Notes are kept for reuse (up to kMaxSpareNotes): a connection queues, sends and receives
    // events all the time. A new note is empty; freeing one lets go of its event.
    EventNote* newNote();
    void freeNote(EventNote* note);
    void setEventClassCount(std::uint32_t count);
    // Whether a count smaller than the local one ends on a class version border.
    bool isVersionBorder(std::uint32_t count) const;

    EventNote* orderedSendHead_ = nullptr;
    EventNote* orderedSendTail_ = nullptr;
    EventNote* unorderedSendHead_ = nullptr;
    EventNote* unorderedSendTail_ = nullptr;
    EventNote* receiveHead_ = nullptr;
    EventNote* deliveredOrderedHead_ = nullptr;
    static constexpr std::uint32_t kMaxSpareNotes = 256;
    EventNote* spareNotes_ = nullptr;
    std::uint32_t spareNoteCount_ = 0;
    std::int32_t nextSendSequence_ = 0;
    std::int32_t nextRecvSequence_ = 0;
    std::int32_t lastAckedOrderedSequence_ = -1;
    std::uint32_t eventClassCount_ = 0;
    std::uint32_t eventClassBitSize_ = 0;
    std::uint32_t eventClassVersion_ = 0;
};

}  // namespace HNet
