/*
 * Checks the buffered byte source that image readers pull from. It covers fixed-size numbers in
 * both byte orders, and reads, skips and blocks crossing its internal buffer while the test stream
 * returns pieces of various sizes. It also checks how far position and output get on a read that
 * runs out of data. Block reads are tested with lengths far beyond the data, as a file field might
 * claim.
 */
#include "engine/geometry/image/SgReaderByteSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/engine/geometry/image/ImageReaderTestSupport.h"

namespace sg_reader_byte_source_test {

namespace {

using halvorn::test::Bytes;
using halvorn::test::BytesStream;

// Byte i is i * 13 + i / 256, so blocks 256 apart differ. For example byte 0 is 0 and byte 256 is
// 3329 mod 256 = 1, which exposes an offset that is off by a multiple of 256.
std::vector<std::uint8_t> Counting(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
    }
    return bytes;
}

TEST(SgReaderByteSourceTest, NumbersInBothByteOrders) {
    BytesStream stream(
        Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0xFE, 0xFF, 0xFF, 0xFF, 0xAA}));
    SgReaderByteSource source(stream);
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::int32_t i32 = 0;
    std::uint8_t byte = 0;
    ASSERT_TRUE(source.ReadU16LE(u16));
    EXPECT_EQ(u16, 0x0201);
    ASSERT_TRUE(source.ReadU16BE(u16));
    EXPECT_EQ(u16, 0x0304);
    ASSERT_TRUE(source.ReadU32LE(u32));
    EXPECT_EQ(u32, 0x08070605u);
    ASSERT_TRUE(source.ReadU32BE(u32));
    EXPECT_EQ(u32, 0x090A0B0Cu);
    // Bytes FE FF FF FF little-endian give 0xFFFFFFFE, which reads as -2 when signed.
    ASSERT_TRUE(source.ReadI32LE(i32));
    EXPECT_EQ(i32, -2);
    // The reads took 2 + 2 + 4 + 4 + 4 = 16 bytes.
    EXPECT_EQ(source.GetPosition(), 16u);
    EXPECT_FALSE(source.ReadU16LE(u16));  // one byte left: short, value 0
    EXPECT_EQ(u16, 0);
    // The failed two-byte read used up the last byte, 0xAA, so nothing is left for ReadByte.
    EXPECT_FALSE(source.ReadByte(byte));
}

TEST(SgReaderByteSourceTest, ReadsAndSkipsAcrossItsBufferAndShortStreamReads) {
    const std::vector<std::uint8_t> data = Counting(100000);
    // The chunk bounds how many bytes the test stream hands out per read, from one byte up to no
    // limit.
    for (const std::uint32_t chunk : {1u, 7u, 4096u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(chunk);
        BytesStream stream(data, chunk);
        SgReaderByteSource source(stream);
        std::vector<std::uint8_t> first(20000);
        ASSERT_TRUE(source.Read(first.data(), first.size()));
        EXPECT_TRUE(std::equal(first.begin(), first.end(), data.begin()));
        // 20000 read plus 30000 skipped puts the next byte at 50000.
        ASSERT_TRUE(source.Skip(30000));
        std::uint8_t byte = 0;
        ASSERT_TRUE(source.ReadByte(byte));
        EXPECT_EQ(byte, data[50000]);
        EXPECT_EQ(source.GetPosition(), 50001u);
        SgReaderByteSource::Block block;
        EXPECT_EQ(source.ReadBlock(40000, block), 40000u);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), data.begin() + 50001));
        EXPECT_EQ(source.GetPosition(), 90001u);
        // Asking for more than there is gives what there is.
        EXPECT_EQ(source.ReadBlock(1u << 30, block), 9999u);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), data.begin() + 90001));
        // After 90001 + 9999 = 100000 bytes the stream is spent, so even one byte fails.
        EXPECT_FALSE(source.Skip(1));
        EXPECT_FALSE(source.Read(first.data(), 1));
    }
}

TEST(SgReaderByteSourceTest, AReadLongerThanWhatIsLeftCopiesWhatCameAndFails) {
    // The buffered bytes first, then the rest straight from the stream, which ends early.
    const std::vector<std::uint8_t> data = Counting(30000);
    for (const std::uint32_t chunk : {7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(chunk);
        BytesStream stream(data, chunk);
        SgReaderByteSource source(stream);
        // rest is prefilled with 0xEE so the test can see exactly how far the failed read wrote.
        std::vector<std::uint8_t> head(10), rest(40000, 0xEE);
        ASSERT_TRUE(source.Read(head.data(), head.size()));
        // 10 of 30000 bytes are gone and 40000 are asked for: 29990 arrive, then the read fails.
        EXPECT_FALSE(source.Read(rest.data(), rest.size()));
        EXPECT_TRUE(std::equal(data.begin() + 10, data.end(), rest.begin()));
        // The byte just past the 29990 copied ones keeps its fill.
        EXPECT_EQ(rest[data.size() - 10], 0xEE);
        EXPECT_EQ(source.GetPosition(), 30000u);
    }
}

TEST(SgReaderByteSourceTest, ABlockClaimedByAFieldGrowsOnlyWithTheBytesThatCome) {
    const std::vector<std::uint8_t> data = Counting(1000);
    BytesStream stream(data);
    SgReaderByteSource source(stream);
    SgReaderByteSource::Block block;
    // A length of 2^40 yields just the 1000 bytes present.
    EXPECT_EQ(source.ReadBlock(std::uint64_t{1} << 40, block), 1000u);
    // At most one chunk of room beyond what arrived.
    EXPECT_LE(block.capacity(), 1000u + (std::size_t{4} << 20));
    // At the end a block read returns 0 and leaves the block empty rather than holding the old
    // bytes.
    EXPECT_EQ(source.ReadBlock(10, block), 0u);
    EXPECT_TRUE(block.empty());
}

}  // namespace

}  // namespace sg_reader_byte_source_test
