/*
 * Keeps each sent string in one of 1024 slots, found through hash chains keyed by the string's
 * index modulo 1024 and ordered by a recency ring, so writing either reuses a slot or evicts the
 * least recently used one. Packet lists tie full-text sends to delivery, which sets the slot's
 * received flag; the receiver mirrors slots in remoteStrings_ by index.
 */
#include "net/ConnectionStringTable.h"

#include "net/BitStream.h"

namespace HNet {

ConnectionStringTable::ConnectionStringTable() {
    chainHeads_.fill(kNone);
    for (std::uint32_t i = 0; i <= kEntryCount; ++i) {
        // Slot 0 follows the sentinel and slot 1023 precedes it, so the sentinel's next is the
        // least recent slot and its prev the most recent.
        slots_[i].prev = i == 0 ? kSentinel : i - 1;
        slots_[i].next = i == kSentinel ? 0 : i + 1;
    }
}

void ConnectionStringTable::moveToMostRecent(std::uint32_t slot) {
    Slot& s = slots_[slot];
    slots_[s.prev].next = s.next;
    slots_[s.next].prev = s.prev;
    const std::uint32_t last = slots_[kSentinel].prev;
    s.prev = last;
    s.next = kSentinel;
    slots_[last].next = slot;
    slots_[kSentinel].prev = slot;
}

void ConnectionStringTable::unlinkFromChain(std::uint32_t slot) {
    Slot& s = slots_[slot];
    if (!s.inChain) {
        return;
    }
    std::uint32_t* link = &chainHeads_[s.string.getIndex() % kEntryCount];
    while (*link != kNone && *link != slot) {
        link = &slots_[*link].nextInChain;
    }
    if (*link == slot) {
        *link = s.nextInChain;
    }
    s.nextInChain = kNone;
    s.inChain = false;
}

void ConnectionStringTable::writeStringTableEntry(BitStream& stream, const StringTableEntry& string,
                                                  PacketList& packet) {
    const std::uint32_t bucket = string.getIndex() % kEntryCount;
    std::uint32_t slot = chainHeads_[bucket];
    while (slot != kNone && !(slots_[slot].string == string)) {
        slot = slots_[slot].nextInChain;
    }
    if (slot != kNone) {
        moveToMostRecent(slot);
    } else {
        slot = slots_[kSentinel].next;  // least recently used
        moveToMostRecent(slot);
        // The old string must leave its chain before being overwritten, since unlinkFromChain
        // finds the bucket from that string.
        unlinkFromChain(slot);
        Slot& s = slots_[slot];
        s.string = string;
        s.received = false;
        s.nextInChain = chainHeads_[bucket];
        s.inChain = true;
        chainHeads_[bucket] = slot;
    }
    const Slot& s = slots_[slot];
    stream.putInt(slot, kEntryBitSize);
    if (stream.putFlag(s.received)) {
        return;
    }
    stream.putString(string.getString(), BitStream::kMaxStringLength);
    packet.push_back(PacketEntry{slot, string});
}

StringTableEntry ConnectionStringTable::readStringTableEntry(BitStream& stream) {
    const std::uint32_t index = stream.getInt(kEntryBitSize);
    const bool known = stream.getFlag();
    if (!stream.isValid()) {
        return {};
    }
    if (known) {
        return remoteStrings_[index];
    }
    char text[BitStream::kMaxStringLength + 1];
    if (!stream.getString(text)) {
        return {};
    }
    remoteStrings_[index] = StringTableEntry(text, true);
    return remoteStrings_[index];
}

void ConnectionStringTable::packetDelivered(PacketList& packet) {
    for (const PacketEntry& entry : packet) {
        Slot& s = slots_[entry.slot];
        // The slot may have been given to another string since the packet was sent; only a slot
        // still holding the same string is marked.
        if (s.string == entry.string) {
            s.received = true;
        }
    }
    packet.clear();
}

void ConnectionStringTable::packetDropped(PacketList& packet) { packet.clear(); }

}  // namespace HNet
