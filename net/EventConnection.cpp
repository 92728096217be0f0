/*
 * Moves events across a connection through two send queues: unordered events go out as they fit,
 * while guaranteed-ordered ones carry a sequence number and are sent only within kOrderedWindow of
 * the last in-order acknowledgement. Each packet's notify record keeps the notes it carried;
 * onPacketDelivered acknowledges them, releasing ordered ones only in sequence, and onPacketLost
 * re-queues guaranteed events and tells the rest they were lost. On receipt unordered events run
 * at once, while ordered ones wait in receiveHead_ sorted by sequence until the next expected one
 * arrives. Notes are recycled through a capped spare list, and the handshake fixes how many event
 * classes both sides use.
 */
#include "net/EventConnection.h"

#include <typeinfo>
#include <utility>

#include "net/BitStream.h"
#include "net/NetClassRep.h"
#include "net/NetLog.h"

namespace HNet {

namespace {

// The smallest b with 2^b not below the count (1: 0 bits, 6 and 8: 3, 9: 4).
std::uint32_t BitsForCount(std::uint32_t count) {
    std::uint32_t bits = 0;
    // Counting in 64 bits lets the shift reach 32 for counts above 2^31 without overflow.
    while ((1ull << bits) < count) {
        ++bits;
    }
    return bits;
}

}  // namespace

EventConnection::~EventConnection() {
    // Lost packets put their events back into the queues first, so each event hears its end once.
    flushNotifiesAsDropped();
    // Events still queued for sending or waiting for in-order acknowledgement are told they were
    // delivered; received events that never ran are freed without a notice.
    releaseList(std::exchange(deliveredOrderedHead_, nullptr), true);
    releaseList(std::exchange(unorderedSendHead_, nullptr), true);
    releaseList(std::exchange(orderedSendHead_, nullptr), true);
    releaseList(std::exchange(receiveHead_, nullptr), false);
    unorderedSendTail_ = nullptr;
    orderedSendTail_ = nullptr;
    while (spareNotes_ != nullptr) {
        delete std::exchange(spareNotes_, spareNotes_->next);
    }
}

EventConnection::EventNote* EventConnection::newNote() {
    if (spareNotes_ == nullptr) {
        return new EventNote();
    }
    EventNote* const note = std::exchange(spareNotes_, spareNotes_->next);
    --spareNoteCount_;
    note->next = nullptr;
    return note;
}

void EventConnection::freeNote(EventNote* note) {
    if (spareNoteCount_ >= kMaxSpareNotes) {
        delete note;
        return;
    }
    // The event is let go now, as deleting the note would; the record waits for the next event.
    note->event = nullptr;
    // -1 marks an unordered note: postNetEvent sets a sequence only for ordered events, and
    // onPacketDelivered takes -1 to mean unordered, so a reused note must not carry an old
    // sequence.
    note->sequence = -1;
    note->next = spareNotes_;
    spareNotes_ = note;
    ++spareNoteCount_;
}

void EventConnection::releaseList(EventNote* head, bool notifyDelivered) {
    while (head != nullptr) {
        // next is read first because freeNote relinks the note into the spare list.
        EventNote* next = head->next;
        if (notifyDelivered) {
            head->event->notifyDelivered(this, true);
        }
        freeNote(head);
        head = next;
    }
}

std::int32_t EventConnection::widenSequence(std::uint32_t sequence7, std::int32_t nextReceive) {
    // Takes the low 7 bits from the wire and the higher bits from nextReceive, adding 128 when
    // that lands below it, so the result lies from nextReceive to nextReceive + 127. Example: with
    // nextReceive 300, a 7-bit 50 gives 306 and a 7-bit 10 gives 266, which becomes 394.
    std::int32_t value = static_cast<std::int32_t>(sequence7 & 0x7F) | (nextReceive & ~0x7F);
    if (value < nextReceive) {
        value += 128;
    }
    return value;
}

// --- Posting ----------------------------------------------------------------------------------

bool EventConnection::postNetEvent(NetEvent* event) {
    // The reference taken before anything else holds the event for the whole call, whichever way
    // it returns.
    const RefPtr<NetEvent> keep = event;
    if (event == nullptr) {
        return false;
    }
    const std::type_info& eventClass = typeid(*event);
    const std::uint32_t generation = NetClassRep::getGeneration();
    // The class lookup is cached per type and redone when the registry's generation changes.
    if (lastPostedClass_.eventClass != &eventClass || lastPostedClass_.generation != generation) {
        lastPostedClass_ = {&eventClass, event->getClassRep(), generation};
    }
    const NetClassRep* rep = lastPostedClass_.rep;
    const std::int32_t id = rep != nullptr ? rep->getClassId(classGroup()) : -1;
    // An id at or above the count agreed in the handshake names a class the peer may lack, so such
    // events are refused, as are classes not of the event type.
    if (id < 0 || static_cast<std::uint32_t>(id) >= eventClassCount_ || rep->getClassType() != NetClassTypeEvent) {
        return false;
    }
    event->notifyPosted(this);
    EventNote* note = newNote();
    note->event = event;
    note->classId = static_cast<std::uint32_t>(id);
    if (event->getGuaranteeType() == NetEvent::GuaranteedOrdered) {
        // Ordered sequences are handed out at posting time, so the ordered queue is built in
        // ascending sequence.
        note->sequence = nextSendSequence_++;
        (orderedSendTail_ != nullptr ? orderedSendTail_->next : orderedSendHead_) = note;
        orderedSendTail_ = note;
    } else {
        (unorderedSendTail_ != nullptr ? unorderedSendTail_->next : unorderedSendHead_) = note;
        unorderedSendTail_ = note;
    }
    return true;
}

// --- Handshake --------------------------------------------------------------------------------

void EventConnection::setEventClassCount(std::uint32_t count) {
    eventClassCount_ = count;
    eventClassBitSize_ = BitsForCount(count);
    const NetClassRep* last = count != 0 ? NetClassRep::getClass(classGroup(), NetClassTypeEvent, count - 1) : nullptr;
    eventClassVersion_ = last != nullptr ? last->getClassVersion() : 0;
}

bool EventConnection::isVersionBorder(std::uint32_t count) const {
    if (count == 0) {
        return false;
    }
    const NetClassRep* at = NetClassRep::getClass(classGroup(), NetClassTypeEvent, count);
    const NetClassRep* before = NetClassRep::getClass(classGroup(), NetClassTypeEvent, count - 1);
    // A count is a version border when the classes just below and at it differ in version, so the
    // count cuts the class list exactly between two versions.
    return at != nullptr && before != nullptr && at->getClassVersion() != before->getClassVersion();
}

void EventConnection::writeRequestData(BitStream& stream) {
    NetConnection::writeRequestData(stream);
    stream.putInt(NetClassRep::getNetClassCount(classGroup(), NetClassTypeEvent), 32);
}

bool EventConnection::readRequestData(BitStream& stream, std::string* errorText) {
    if (!NetConnection::readRequestData(stream, errorText)) {
        return false;
    }
    const std::uint32_t remote = stream.getInt(32);
    const std::uint32_t local = NetClassRep::getNetClassCount(classGroup(), NetClassTypeEvent);
    // A peer with fewer classes is accepted only when its count falls on a version border; one
    // with more is clamped to the local count below.
    if (!stream.isValid() || (remote < local && !isVersionBorder(remote))) {
        *errorText = "CHR_INVALID";
        return false;
    }
    setEventClassCount(remote < local ? remote : local);
    return true;
}

void EventConnection::writeAcceptData(BitStream& stream) {
    NetConnection::writeAcceptData(stream);
    stream.putInt(eventClassCount_, 32);
}

bool EventConnection::readAcceptData(BitStream& stream, std::string* errorText) {
    if (!NetConnection::readAcceptData(stream, errorText)) {
        return false;
    }
    const std::uint32_t count = stream.getInt(32);
    const std::uint32_t local = NetClassRep::getNetClassCount(classGroup(), NetClassTypeEvent);
    // The acceptor's answer must equal the local count, or be smaller and fall on a version
    // border; a larger count is refused.
    if (!stream.isValid() || (count != local && (count > local || !isVersionBorder(count)))) {
        *errorText = "CHR_INVALID";
        return false;
    }
    setEventClassCount(count);
    return true;
}

// --- Writing ----------------------------------------------------------------------------------

bool EventConnection::writeEvent(BitStream& stream, const EventNote& note, std::uint32_t startBit) {
    NetEvent* const event = note.event.get();
    const bool diagnostics = getConnectionParameters().debugObjectSizes;
    const std::uint32_t sizeAt = stream.getBitPosition();
    // With diagnostics a 16-bit placeholder precedes the class id and is overwritten once the
    // event is packed, with the low 16 bits of its end position.
    if (diagnostics) {
        stream.putInt(0, 16);  // filled in below
    }
    stream.putInt(note.classId, eventClassBitSize_);
    event->pack(this, stream);
    if (diagnostics) {
        const std::uint32_t end = stream.getBitPosition();
        stream.setBitPosition(sizeAt);
        stream.putInt(end & 0xFFFF, 16);
        stream.setBitPosition(end);
    }
    HNET_LOG("LogEventConnection", "EventConnection %s: WroteEvent %s - %d bits", getRemoteAddress().toString().c_str(),
             event->debugName(), static_cast<int>(stream.getBitPosition() - startBit));
    // An event that overran the stream or left less than kMinimumPaddingBits is undone back to
    // startBit, which includes the caller's presence flags, and the error is cleared so the packet
    // can still be finished; the event stays queued.
    if (roomLeft(stream) < kMinimumPaddingBits || !stream.isValid()) {
        stream.setBitPosition(startBit);
        stream.clearError();
        return false;
    }
    return true;
}

void EventConnection::writePayload(BitStream& stream, PacketNotify* notify) {
    NetConnection::writePayload(stream, notify);
    if (getConnectionParameters().debugObjectSizes) {
        stream.putInt(kDiagnosticsMarker, 32);
    }
    EventNote* sentHead = nullptr;
    EventNote* sentTail = nullptr;
    const auto appendSent = [&](EventNote* note) {
        note->next = nullptr;
        (sentTail != nullptr ? sentTail->next : sentHead) = note;
        sentTail = note;
    };

    // Each unordered event is a set flag followed by the event; the first that does not fit ends
    // the section and stays at the head of its queue.
    while (unorderedSendHead_ != nullptr && !isFull(stream)) {
        EventNote* note = unorderedSendHead_;
        const std::uint32_t start = stream.getBitPosition();
        stream.putFlag(true);
        if (!writeEvent(stream, *note, start)) {
            break;
        }
        unorderedSendHead_ = note->next;
        if (unorderedSendHead_ == nullptr) {
            unorderedSendTail_ = nullptr;
        }
        appendSent(note);
    }
    stream.putFlag(false);

    // Starting at -2 means the first ordered event of a packet never counts as following, so its
    // 7-bit sequence is written. Example: sequences 5, 6 and 7 write 5 in full and send 6 and 7 as
    // a set follows flag.
    std::int32_t previous = -2;
    // Events more than kOrderedWindow above the last in-order acknowledgement are held back until
    // earlier ones are acknowledged.
    while (orderedSendHead_ != nullptr && !isFull(stream) &&
           orderedSendHead_->sequence <= lastAckedOrderedSequence_ + kOrderedWindow) {
        EventNote* note = orderedSendHead_;
        const std::uint32_t start = stream.getBitPosition();
        stream.putFlag(true);
        const bool follows = note->sequence == previous + 1;
        stream.putFlag(follows);
        if (!follows) {
            stream.putInt(static_cast<std::uint32_t>(note->sequence) & 0x7F, 7);
        }
        if (!writeEvent(stream, *note, start)) {
            break;
        }
        previous = note->sequence;
        orderedSendHead_ = note->next;
        if (orderedSendHead_ == nullptr) {
            orderedSendTail_ = nullptr;
        }
        appendSent(note);
    }
    for (EventNote* note = sentHead; note != nullptr; note = note->next) {
        note->event->notifySent(this);
    }
    // The record must be an EventPacketNotify; its list holds the unordered notes, then the
    // ordered ones in ascending sequence, which onPacketDelivered and onPacketLost rely on.
    static_cast<EventPacketNotify*>(notify)->eventList = sentHead;
    stream.putFlag(false);
}

// --- Reading ----------------------------------------------------------------------------------

RefPtr<NetEvent> EventConnection::readEvent(BitStream& stream) {
    if (getConnectionParameters().debugObjectSizes) {
        stream.getInt(16);  // the writer's size mark, not needed to read
    }
    const std::uint32_t id = stream.getInt(eventClassBitSize_);
    if (!stream.isValid()) {
        setPacketError("Invalid packet.");
        return nullptr;
    }
    NetClassRep* rep = nullptr;
    // An id at or above the agreed count finds no class and is treated as an invalid packet.
    if (id < eventClassCount_) {
        const std::uint32_t generation = NetClassRep::getGeneration();
        if (lastReceivedClass_.rep == nullptr || lastReceivedClass_.id != id ||
            lastReceivedClass_.generation != generation) {
            lastReceivedClass_ = {id, NetClassRep::getClass(classGroup(), NetClassTypeEvent, id), generation};
        }
        rep = lastReceivedClass_.rep;
    }
    NetEvent* event = rep != nullptr ? rep->createEvent() : nullptr;
    if (event == nullptr && rep != nullptr) {
        // A class registered with a plain creation function: what it made must be an event.
        Object* made = rep->create();
        event = dynamic_cast<NetEvent*>(made);
        if (event == nullptr && made != nullptr) {
            // A class that made something else would be a registration mistake; it is not kept.
            const RefPtr<Object> drop = made;
        }
    }
    if (event == nullptr) {
        setPacketError("Invalid packet.");
        return nullptr;
    }
    RefPtr<NetEvent> result = event;
    const NetEvent::EventDirection direction = event->getEventDirection();
    const std::uint32_t flags = getTypeFlags();
    // Events without a direction are refused, as are server-to-client events on a connection
    // flagged ConnectionToClient and client-to-server events on one flagged ConnectionToServer.
    if (direction == NetEvent::DirUnset ||
        (direction == NetEvent::DirServerToClient && (flags & ConnectionToClient) != 0) ||
        (direction == NetEvent::DirClientToServer && (flags & ConnectionToServer) != 0)) {
        setPacketError("Invalid Packet.");
        return nullptr;
    }
    event->unpack(this, stream);
    // An error already set during unpack is left as it is, and the event is dropped.
    if (!getErrorText().empty()) {
        return nullptr;
    }
    if (!stream.isValid()) {
        setPacketError("Invalid packet.");
        return nullptr;
    }
    return result;
}

bool EventConnection::acceptsOrdered(std::int32_t sequence) const {
    // Every ordered event not yet run lies within the sender's window above the next receive
    // sequence; one that widens past it is a copy of an event already run.
    if (sequence - nextRecvSequence_ >= kOrderedWindow) {
        return false;
    }
    for (const EventNote* note = receiveHead_; note != nullptr && note->sequence <= sequence; note = note->next) {
        if (note->sequence == sequence) {
            return false;
        }
    }
    return true;
}

void EventConnection::readPayload(BitStream& stream) {
    NetConnection::readPayload(stream);
    if (getConnectionParameters().debugObjectSizes) {
        stream.getInt(32);  // the marker, not checked
    }
    // Unordered events run as soon as they are read; a read or processing error abandons the rest
    // of the packet.
    while (stream.getFlag()) {
        RefPtr<NetEvent> event = readEvent(stream);
        if (!event) {
            return;
        }
        event->process(this);
        if (!getErrorText().empty()) {
            return;
        }
    }
    if (!stream.isValid()) {
        setPacketError("Invalid packet.");
        return;
    }

    std::int32_t previous = -2;
    while (stream.getFlag()) {
        std::uint32_t sequence7 = 0;
        if (stream.getFlag()) {
            // A following event is one past the previous 7-bit value, wrapping within 7 bits:
            // after 127 comes 0.
            sequence7 = static_cast<std::uint32_t>(previous + 1) & 0x7F;
        } else {
            sequence7 = stream.getInt(7);
        }
        previous = static_cast<std::int32_t>(sequence7);
        // The event is read even when it turns out to be a duplicate, since its bits must be
        // consumed to reach the next one.
        RefPtr<NetEvent> event = readEvent(stream);
        if (!event) {
            return;
        }
        const std::int32_t sequence = widenSequence(sequence7, nextRecvSequence_);
        if (!acceptsOrdered(sequence)) {
            HNET_LOG("LogEventConnection", "EventConnection %s: DroppedDuplicate %d",
                     getRemoteAddress().toString().c_str(), static_cast<int>(sequence));
            continue;
        }
        HNET_LOG("LogEventConnection", "EventConnection %s: RecvdGuaranteed %d", getRemoteAddress().toString().c_str(),
                 static_cast<int>(sequence));
        EventNote* note = newNote();
        note->event = event;
        note->sequence = sequence;
        EventNote** link = &receiveHead_;
        while (*link != nullptr && (*link)->sequence < sequence) {
            link = &(*link)->next;
        }
        note->next = *link;
        *link = note;
    }
    if (!stream.isValid()) {
        setPacketError("Invalid packet.");
        return;
    }
    // Runs whatever is now contiguous, so an ordered event that arrived early waits for the gap
    // before it.
    processReceiveQueue();
}

void EventConnection::processReceiveQueue() {
    while (receiveHead_ != nullptr && receiveHead_->sequence == nextRecvSequence_ && getErrorText().empty()) {
        EventNote* note = receiveHead_;
        receiveHead_ = note->next;
        ++nextRecvSequence_;
        HNET_LOG("LogEventConnection", "EventConnection %s: ProcessGuaranteed %d",
                 getRemoteAddress().toString().c_str(), static_cast<int>(note->sequence));
        // The event is moved out before freeNote clears the note, keeping it alive while it runs.
        const RefPtr<NetEvent> event = std::move(note->event);
        freeNote(note);
        event->process(this);
    }
}

// --- Notifications ----------------------------------------------------------------------------

void EventConnection::onPacketDelivered(PacketNotify* notify) {
    NetConnection::onPacketDelivered(notify);
    auto* record = static_cast<EventPacketNotify*>(notify);
    EventNote* note = std::exchange(record->eventList, nullptr);
    EventNote** insertAt = &deliveredOrderedHead_;
    while (note != nullptr) {
        EventNote* next = note->next;
        // Unordered notes (-1) are settled at once; ordered ones are merged into the delivered
        // list in sequence.
        if (note->sequence == -1) {
            note->event->notifyDelivered(this, true);
            freeNote(note);
        } else {
            // The sent list is ascending, so each search goes on from the last insertion.
            while (*insertAt != nullptr && (*insertAt)->sequence < note->sequence) {
                insertAt = &(*insertAt)->next;
            }
            note->next = *insertAt;
            *insertAt = note;
            insertAt = &note->next;
        }
        note = next;
    }
    // Ordered events are acknowledged only in sequence, which also advances the send window.
    // Example: with lastAckedOrderedSequence_ 4 and 6 already waiting, a delivered packet carrying
    // 5 releases 5 and 6 and leaves it at 6.
    while (deliveredOrderedHead_ != nullptr && deliveredOrderedHead_->sequence == lastAckedOrderedSequence_ + 1) {
        EventNote* head = deliveredOrderedHead_;
        deliveredOrderedHead_ = head->next;
        ++lastAckedOrderedSequence_;
        HNET_LOG("LogEventConnection", "EventConnection %s: NotifyDelivered - %d",
                 getRemoteAddress().toString().c_str(), static_cast<int>(head->sequence));
        head->event->notifyDelivered(this, true);
        freeNote(head);
    }
}

void EventConnection::onPacketLost(PacketNotify* notify) {
    NetConnection::onPacketLost(notify);
    auto* record = static_cast<EventPacketNotify*>(notify);
    EventNote* note = std::exchange(record->eventList, nullptr);
    EventNote** insertAt = &orderedSendHead_;
    while (note != nullptr) {
        EventNote* next = note->next;
        switch (note->event->getGuaranteeType()) {
            case NetEvent::GuaranteedOrdered: {
                HNET_LOG("LogEventConnection", "EventConnection %s: DroppedGuaranteed - %d",
                         getRemoteAddress().toString().c_str(), static_cast<int>(note->sequence));
                // Lost ordered events rejoin the send queue in sequence order, ahead of any later
                // ones not yet sent; the search resumes after the last insertion.
                while (*insertAt != nullptr && (*insertAt)->sequence < note->sequence) {
                    insertAt = &(*insertAt)->next;
                }
                note->next = *insertAt;
                *insertAt = note;
                if (note->next == nullptr) {
                    orderedSendTail_ = note;
                }
                insertAt = &note->next;
                break;
            }
            case NetEvent::Guaranteed:
                // Guaranteed unordered events go back to the front of their queue, so they are
                // resent before events posted later.
                note->next = unorderedSendHead_;
                unorderedSendHead_ = note;
                if (unorderedSendTail_ == nullptr) {
                    unorderedSendTail_ = note;
                }
                break;
            default:
                // Events without a guarantee are not resent; they are told they were not
                // delivered.
                note->event->notifyDelivered(this, false);
                freeNote(note);
                break;
        }
        note = next;
    }
}

}  // namespace HNet
