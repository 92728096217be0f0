/*
 * Tests the global table of shared strings and the per-connection table that sends strings by
 * slot. The global table gives out numeric ids from 1 upward, keeps id 0 for the empty string,
 * counts references, reuses freed ids first, and grows its buckets once it holds more than two
 * items per bucket. The connection table writes a 10-bit slot and a flag, adds the text until a
 * packet that carries it is acknowledged, and reuses the least recently written of its 1024 slots.
 * The fixture clears the global table before and after every test, because its entries outlive a
 * single test.
 */
#include "net/StringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/BitStream.h"
#include "net/ConnectionStringTable.h"

namespace string_table_test {

namespace {

using HNet::StringTable;

class StringTableTest : public ::testing::Test {
protected:
    // Clearing in both SetUp and TearDown keeps ids predictable; the test below expects "one" to
    // get id 1.
    void SetUp() override { StringTable::global().clear(); }
    void TearDown() override { StringTable::global().clear(); }
    StringTable& table = StringTable::global();
};

TEST_F(StringTableTest, HashIgnoresLetterCase) {
    // T['a'] = low byte of 97 * 97 = 9409 = 0x24C1.
    EXPECT_EQ(StringTable::hash("a", 10), 0xC1u);
    EXPECT_EQ(StringTable::hash("A", 10), 0xC1u);
    // "ab": (0xC1 * 2) ^ T['b'] (98 * 98 = 9604 = 0x2584 -> 0x84).
    EXPECT_EQ(StringTable::hash("ab", 10), (0xC1u * 2) ^ 0x84u);
    // The second argument limits how many characters are hashed, so only "AB" counts, and that
    // hashes the same as "ab".
    EXPECT_EQ(StringTable::hash("ABX", 2), StringTable::hash("ab", 10));
}

TEST_F(StringTableTest, CaseInsensitiveInsertFindsTheEntryCaseSensitiveMakesANewOne) {
    const std::uint32_t abc = table.insert("abc");
    EXPECT_EQ(table.getItemCount(), 2u);  // the empty string and "abc"
    // A case-insensitive insert of a text already present returns its id and adds a reference; it
    // makes no new entry.
    EXPECT_EQ(table.insert("Abc", false), abc);
    EXPECT_EQ(table.getRefCount(abc), 2u);
    const std::uint32_t upper = table.insert("Abc", true);
    EXPECT_NE(upper, abc);
    EXPECT_STREQ(table.getString(upper), "Abc");
    // Empty and null texts both map to the reserved id 0.
    EXPECT_EQ(table.insert(""), 0u);
    EXPECT_EQ(table.insert(nullptr), 0u);
    EXPECT_STREQ(table.getString(0), "");
    EXPECT_EQ(table.insertn("abcdef", 3), abc);  // only the first three characters
}

TEST_F(StringTableTest, FreedIdsAreReusedFirst) {
    const std::uint32_t first = table.insert("one");
    const std::uint32_t second = table.insert("two");
    EXPECT_EQ(first, 1u);  // ids are handed out in ascending order
    EXPECT_EQ(second, 2u);
    // Dropping the only reference frees the id at once: its text reads empty and lookup no longer
    // finds it.
    table.decRef(first);
    EXPECT_STREQ(table.getString(first), "");
    EXPECT_EQ(table.lookup("one"), 0u);
    EXPECT_EQ(table.insert("three"), first);
    EXPECT_EQ(table.lookup("two"), second);
}

TEST_F(StringTableTest, BucketsGrowWhenItemsExceedTwiceTheirCount) {
    table.insert("s0");
    // The first insert sets up 1237 buckets.
    EXPECT_EQ(table.getBucketCount(), 1237u);
    for (int i = 1; i < 2473; ++i) {
        table.insert(("s" + std::to_string(i)).c_str());
    }
    // 2473 "s" strings plus the empty string make 2474 items, exactly twice 1237, and that does
    // not yet trigger growth.
    EXPECT_EQ(table.getItemCount(), 2474u);
    EXPECT_EQ(table.getBucketCount(), 1237u);
    const std::uint32_t last = table.insert("the last one");
    // The 2475th item is more than 2474, so the table rehashes into 4947 buckets.
    EXPECT_EQ(table.getItemCount(), 2475u);
    EXPECT_EQ(table.getBucketCount(), 4947u);
    // Every entry is still found after the rehash, ids past the first block of 2048 included.
    EXPECT_GT(last, 2048u);
    EXPECT_EQ(table.lookup("the last one"), last);
    // "s0" got id 1, so "s1000" has id 1001.
    EXPECT_EQ(table.lookup("s1000"), 1001u);
}

TEST_F(StringTableTest, EntriesCountTheirReferences) {
    HNet::StringTableEntry a("shared");
    {
        // Copying an entry adds a reference, and destroying the copy at the closing brace takes it
        // away.
        HNet::StringTableEntry b = a;
        EXPECT_EQ(table.getRefCount(a.getIndex()), 2u);
    }
    EXPECT_EQ(table.getRefCount(a.getIndex()), 1u);
    const std::uint32_t id = a.getIndex();
    // Setting the only holder to another text releases "shared", so its id is freed.
    a.set("other");
    EXPECT_EQ(table.lookup("shared"), 0u);
    EXPECT_STREQ(table.getString(id), "");
    EXPECT_STREQ(a.getString(), "other");
}

using HNet::ConnectionStringTable;

TEST_F(StringTableTest, ConnectionSendsATextInFullUntilAPacketWithItIsDelivered) {
    ConnectionStringTable sender;
    ConnectionStringTable receiver;
    const HNet::StringTableEntry name("Hello");

    HNet::BitStream packet1;
    ConnectionStringTable::PacketList list1;
    // Both writes come before any acknowledgement, so each carries the text and each list records
    // one pending slot.
    sender.writeStringTableEntry(packet1, name, list1);
    HNet::BitStream packet2;
    ConnectionStringTable::PacketList list2;
    sender.writeStringTableEntry(packet2, name, list2);
    // Slot 0 (least recently used), flag clear, then the text; the same again while unacknowledged.
    packet2.setBitPosition(0);
    EXPECT_EQ(packet2.getInt(10), 0u);
    EXPECT_FALSE(packet2.getFlag());
    EXPECT_EQ(list1.size(), 1u);
    EXPECT_EQ(list2.size(), 1u);

    packet1.setBitPosition(0);
    const HNet::StringTableEntry received = receiver.readStringTableEntry(packet1);
    EXPECT_STREQ(received.getString(), "Hello");

    // Packet 2 is lost and packet 1 is delivered, so the slot is acknowledged and later writes
    // need no text.
    sender.packetDropped(list2);
    sender.packetDelivered(list1);
    HNet::BitStream packet3;
    ConnectionStringTable::PacketList list3;
    sender.writeStringTableEntry(packet3, name, list3);
    // 11 bits are the 10-bit slot and one flag bit, and there is nothing pending to record.
    EXPECT_EQ(packet3.getBitPosition(), 11u);  // index and flag alone
    EXPECT_TRUE(list3.empty());
    packet3.setBitPosition(0);
    EXPECT_STREQ(receiver.readStringTableEntry(packet3).getString(), "Hello");
}

TEST_F(StringTableTest, The1025thStringReusesTheLeastRecentlyWrittenSlot) {
    ConnectionStringTable sender;
    std::vector<HNet::StringTableEntry> strings;
    for (int i = 0; i < 1025; ++i) {
        strings.emplace_back(("string " + std::to_string(i)).c_str());
    }
    HNet::BitStream stream;
    ConnectionStringTable::PacketList list;
    // Fills all 1024 slots, one per string, in a single list that is then acknowledged as a whole.
    for (int i = 0; i < 1024; ++i) {
        sender.writeStringTableEntry(stream, strings[static_cast<std::size_t>(i)], list);
    }
    sender.packetDelivered(list);
    // Touch string 0 again, so that string 1's slot is now the least recently used.
    sender.writeStringTableEntry(stream, strings[0], list);
    const std::uint32_t start = stream.getBitPosition();
    sender.writeStringTableEntry(stream, strings[1024], list);
    stream.setBitPosition(start);
    EXPECT_EQ(stream.getInt(10), 1u);
    EXPECT_FALSE(stream.getFlag());
    ASSERT_EQ(list.size(), 1u);
    // The list holds only the write of string 1024, so the acknowledgement above left it empty.
    EXPECT_EQ(list[0].slot, 1u);
}

TEST_F(StringTableTest, ReadingAnIndexWithoutATextGivesWhatWasLastReceivedThere) {
    ConnectionStringTable receiver;
    HNet::BitStream stream;
    // Slot 5 with the flag set, so no text follows; this receiver has never had text for slot 5.
    stream.putInt(5, 10);
    stream.putFlag(true);  // never sent: the empty string
    stream.setBitPosition(0);
    EXPECT_TRUE(receiver.readStringTableEntry(stream).isEmpty());
    HNet::BitStream cut;
    // A stream limited by setMaxSizes(4, 0), with nothing written, cannot supply a whole entry.
    // The read gives the empty entry and marks the stream invalid.
    cut.setMaxSizes(4, 0);
    EXPECT_TRUE(receiver.readStringTableEntry(cut).isEmpty());
    EXPECT_FALSE(cut.isValid());
}

}  // namespace

}  // namespace string_table_test
