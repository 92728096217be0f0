#pragma once
// A connection's memory of the strings it has sent: 1024 slots reused least recently used first.
// A string crosses the connection in full until a packet carrying it is known to be delivered;
// from then on it is sent as its 10-bit slot index and one set flag.

#include <array>
#include <cstdint>
#include <vector>

#include "net/StringTable.h"

namespace HNet {

class BitStream;

class ConnectionStringTable {
public:
    static constexpr std::uint32_t kEntryCount = 1024;
    static constexpr std::uint32_t kEntryBitSize = 10;

    // A string first sent in one packet, remembered until that packet is delivered or lost.
    struct PacketEntry {
        std::uint32_t slot = 0;
        StringTableEntry string;
    };
    // The strings first sent in one packet (held by the packet's notify record).
    using PacketList = std::vector<PacketEntry>;

    // Every slot empty, least recently used from slot 0 up.
    ConnectionStringTable();

    // Writes the slot index in 10 bits and the slot's received flag; without the flag, the text
    // follows and the string is added to the packet's list.
    void writeStringTableEntry(BitStream& stream, const StringTableEntry& string, PacketList& packet);
    // Reads what writeStringTableEntry wrote. A text is interned and kept at its index; a bare index
    // gives the string last received there. A stream that ran out gives the empty string.
    StringTableEntry readStringTableEntry(BitStream& stream);

    // The packet arrived: the slots that still hold the strings it carried are marked received.
    void packetDelivered(PacketList& packet);
    // The packet was lost: its strings will be sent in full again.
    void packetDropped(PacketList& packet);

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static constexpr std::uint32_t kSentinel = kEntryCount;

    struct Slot {
        StringTableEntry string;
        std::uint32_t nextInChain = kNone;
        std::uint32_t prev = kNone;  // recency ring through the sentinel
        std::uint32_t next = kNone;
        bool received = false;
        bool inChain = false;
    };

    void moveToMostRecent(std::uint32_t slot);
    void unlinkFromChain(std::uint32_t slot);

    std::array<Slot, kEntryCount + 1> slots_;  // the last one is the recency ring's sentinel
    std::array<std::uint32_t, kEntryCount> chainHeads_;
    std::array<StringTableEntry, kEntryCount> remoteStrings_;
};

}  // namespace HNet
