#include "net/BitStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "net/HuffmanCode.h"
#include "net/PacketStream.h"

namespace bit_stream_test {

namespace {

using HNet::BitStream;

// The stream's bits from bit 0 up to (not including) `end`, as '0'/'1' in stream order.
std::string BitsOf(const std::uint8_t* data, std::uint32_t end) {
    std::string bits;
    for (std::uint32_t k = 0; k < end; ++k) {
        bits += ((data[k / 8] >> (k % 8)) & 1) ? '1' : '0';
    }
    return bits;
}

// n in `width` bits, least significant first, as '0'/'1' in stream order.
std::string Field(std::uint32_t n, int width) {
    std::string bits;
    for (int i = 0; i < width; ++i) {
        bits += ((n >> i) & 1) ? '1' : '0';
    }
    return bits;
}

TEST(BitStreamLayout, IntsAndFlagsAreLaidLeastSignificantBitFirst) {
    std::uint8_t block[4] = {};
    BitStream stream(block, sizeof block);
    stream.putInt(5, 3);
    EXPECT_EQ(block[0], 0x05);
    EXPECT_EQ(stream.getBitPosition(), 3u);
    EXPECT_TRUE(stream.putFlag(true));
    EXPECT_EQ(block[0], 0x0D);
    // -3 in 4 bits: sign flag 1, then 3 in 3 bits -> bits 4..7 = 1,1,1,0.
    stream.putSignedInt(-3, 4);
    EXPECT_EQ(block[0], 0x7D);
    // A field across a byte boundary: 0x1FF in 9 bits from bit 8 and bit 17 onwards.
    stream.putInt(0x1FF, 9);
    EXPECT_EQ(block[1], 0xFF);
    EXPECT_EQ(block[2], 0x01);
    EXPECT_TRUE(stream.isValid());

    BitStream reader(block, sizeof block);
    EXPECT_EQ(reader.getInt(3), 5u);
    EXPECT_TRUE(reader.getFlag());
    EXPECT_EQ(reader.getSignedInt(4), -3);
    EXPECT_EQ(reader.getInt(9), 0x1FFu);
}

TEST(BitStreamLayout, ThirtyTwoBitValuesAndAllWidthsRoundTripAtEveryAlignment) {
    for (std::uint32_t offset = 0; offset < 8; ++offset) {
        BitStream stream;
        stream.putInt(0, offset);
        for (std::uint32_t width = 1; width <= 32; ++width) {
            stream.putInt(0xDEADBEEFu, width);
        }
        stream.putSignedInt(-2147483647, 32);
        stream.setBitPosition(offset);
        for (std::uint32_t width = 1; width <= 32; ++width) {
            const std::uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
            ASSERT_EQ(stream.getInt(width), 0xDEADBEEFu & mask) << "offset " << offset << " width " << width;
        }
        EXPECT_EQ(stream.getSignedInt(32), -2147483647);
        EXPECT_TRUE(stream.isValid());
    }
}

// Raw bits land at any offset and length exactly where the layout puts them and leave the bits
// around them as they were, whether the copy goes eight bytes at a time or meets the end of a
// block that is just large enough; reading them back gives the same bytes with the unused top
// bits of the last one clear.
TEST(BitStreamLayout, RawBitsCopyAtEveryOffsetAndLengthKeepingTheBitsAround) {
    std::vector<std::uint8_t> source(200);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    const std::uint32_t lengths[] = {1, 7, 8, 9, 55, 56, 57, 63, 64, 65, 127, 128, 129, 138, 200, 1000, 1600};
    for (std::uint32_t offset = 0; offset < 8; ++offset) {
        for (const std::uint32_t length : lengths) {
            for (const bool tight : {false, true}) {
                // A block of ones: every bit not written must stay 1.
                const std::uint32_t bytes = tight ? (offset + length + 7) / 8 : (offset + length + 7) / 8 + 24;
                std::vector<std::uint8_t> block(bytes, 0xFF);
                BitStream writer(block.data(), bytes);
                writer.setBitPosition(offset);
                ASSERT_TRUE(writer.putBits(length, source.data()));
                ASSERT_EQ(writer.getBitPosition(), offset + length);
                const std::string written = BitsOf(block.data(), bytes * 8);
                std::string expected = std::string(offset, '1') + BitsOf(source.data(), length);
                expected += std::string(bytes * 8 - expected.size(), '1');
                ASSERT_EQ(written, expected) << "offset " << offset << " length " << length << " tight " << tight;

                BitStream reader(block.data(), bytes);
                reader.setBitPosition(offset);
                std::vector<std::uint8_t> out((length + 7) / 8 + 1, 0xEE);
                ASSERT_TRUE(reader.getBits(length, out.data()));
                for (std::uint32_t i = 0; i < length / 8; ++i) {
                    ASSERT_EQ(out[i], source[i]) << "offset " << offset << " length " << length << " byte " << i;
                }
                if (length % 8 != 0) {
                    const auto mask = static_cast<std::uint8_t>((1u << (length % 8)) - 1);
                    EXPECT_EQ(out[length / 8], source[length / 8] & mask)
                        << "offset " << offset << " length " << length;
                }
                EXPECT_EQ(out.back(), 0xEE) << "nothing written past the bits read";
            }
        }
    }
}

TEST(BitStreamLayout, UnitFloatsTruncateTowardZero) {
    BitStream stream;
    stream.putUnitFloat(1.0f, 8);
    stream.putUnitFloat(0.5f, 8);  // 127.5 -> 127
    stream.putSignedUnitFloat(-1.0f, 8);
    stream.putSignedUnitFloat(0.5f, 8);  // 63.5 -> 63
    stream.putUnitFloat(2.0f, 4);        // out of range: clamped to 15
    const std::uint8_t* bytes = stream.getBuffer();
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 127);
    EXPECT_EQ(bytes[2], 0xFF);  // flag 1, 127 in 7 bits
    EXPECT_EQ(bytes[3], 63 << 1);
    stream.setBitPosition(0);
    EXPECT_EQ(stream.getUnitFloat(8), 1.0f);
    EXPECT_FLOAT_EQ(stream.getUnitFloat(8), 127.0f / 255.0f);
    EXPECT_EQ(stream.getSignedUnitFloat(8), -1.0f);
    EXPECT_FLOAT_EQ(stream.getSignedUnitFloat(8), 63.0f / 127.0f);
    EXPECT_EQ(stream.getUnitFloat(4), 1.0f);
}

TEST(BitStreamLimits, ReadsPastTheEndSetTheErrorFlagAndYieldZero) {
    std::uint8_t block[1] = {0xFF};
    BitStream stream(block, 1);
    EXPECT_EQ(stream.getInt(7), 0x7Fu);
    EXPECT_TRUE(stream.getFlag());
    EXPECT_FALSE(stream.getFlag());
    EXPECT_FALSE(stream.isValid());
    EXPECT_EQ(stream.getInt(8), 0u);
    std::uint8_t out[2] = {0xAA, 0xAA};
    EXPECT_FALSE(stream.getBits(16, out));
    EXPECT_EQ(out[0], 0xAA);
}

TEST(BitStreamLimits, BorrowedBlocksRefuseToGrowOwnedBlocksGrow) {
    std::uint8_t block[2] = {};
    BitStream borrowed(block, 2, 1);
    borrowed.putInt(0xAB, 8);
    EXPECT_TRUE(borrowed.isValid());
    borrowed.putInt(0xCD, 8);
    EXPECT_FALSE(borrowed.isValid());
    EXPECT_EQ(block[1], 0);  // nothing written

    BitStream owned;
    const std::vector<std::uint8_t> big(2000, 0x5A);
    EXPECT_TRUE(owned.putBits(2000 * 8, big.data()));
    EXPECT_TRUE(owned.isValid());
    EXPECT_GE(owned.getBufferSize(), 2000u);
    EXPECT_EQ(owned.getMaxWriteBitPosition(), owned.getBufferSize() * 8);
    EXPECT_EQ(std::memcmp(owned.getBuffer(), big.data(), 2000), 0);
}

TEST(BitStreamByteBuffer, TenBitSizeThenTheBytes) {
    BitStream stream;
    stream.putFlag(true);  // one bit ahead, so the bytes are not aligned
    const std::uint8_t bytes[] = {0x12, 0x34};
    ASSERT_TRUE(stream.putByteBuffer(bytes));
    // Bits: 1 | size 2 in 10 bits | 0x12 | 0x34.
    EXPECT_EQ(BitsOf(stream.getBuffer(), stream.getBitPosition()),
              "1" + Field(2, 10) + Field(0x12, 8) + Field(0x34, 8));

    stream.setBitPosition(1);
    HNet::ByteBuffer read;
    ASSERT_TRUE(stream.getByteBuffer(read));
    ASSERT_EQ(read.getBufferSize(), 2u);
    EXPECT_TRUE(read.isOwned());
    EXPECT_EQ(read.getBuffer()[0], 0x12);
    EXPECT_EQ(read.getBuffer()[1], 0x34);

    const std::vector<std::uint8_t> tooBig(1024);
    BitStream other;
    EXPECT_FALSE(other.putByteBuffer(tooBig));
    EXPECT_EQ(other.getBitPosition(), 0u);
}

// Owned blocks, whether small enough to live inside the buffer or not, keep their bytes when they
// grow (past that size too) or shrink, zero what they gain, and take copies of bytes that may be
// their own.
TEST(BitStreamByteBuffer, OwnedBlocksKeepTheirBytesThroughGrowthCopiesAndTheirOwnBytes) {
    const auto pattern = [](std::uint32_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (std::uint32_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<std::uint8_t>(i + 1);
        }
        return bytes;
    };
    const std::uint32_t sizes[] = {0, 5, HNet::ByteBuffer::kInlineBytes, HNet::ByteBuffer::kInlineBytes + 1, 100};
    for (const std::uint32_t from : sizes) {
        for (const std::uint32_t to : sizes) {
            HNet::ByteBuffer buffer;
            buffer.setBuffer(pattern(from));
            ASSERT_TRUE(buffer.resize(to));
            ASSERT_EQ(buffer.getBufferSize(), to);
            for (std::uint32_t i = 0; i < to; ++i) {
                ASSERT_EQ(buffer.getBuffer()[i], i < from ? i + 1 : 0) << from << " -> " << to << " at " << i;
            }
        }
        // Its own bytes, whole and in part, and a block of zeros to fill.
        HNet::ByteBuffer buffer;
        buffer.setBuffer(pattern(from));
        buffer.setBuffer(buffer.bytes());
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.bytes().begin(), buffer.bytes().end()), pattern(from));
        if (from > 1) {
            buffer.setBuffer(buffer.bytes().subspan(1));
            EXPECT_EQ(buffer.getBufferSize(), from - 1);
            EXPECT_EQ(buffer.getBuffer()[0], 2);
        }
        std::uint8_t* fill = buffer.setOwnedSize(from);
        EXPECT_EQ(buffer.getBufferSize(), from);
        EXPECT_EQ(std::count(fill, fill + from, 0), static_cast<std::ptrdiff_t>(from));
        // A borrowed block becomes an owned copy.
        std::vector<std::uint8_t> outside = pattern(from);
        HNet::ByteBuffer borrowed(outside.data(), from);
        borrowed.takeOwnership();
        std::fill(outside.begin(), outside.end(), 0);
        EXPECT_TRUE(borrowed.isOwned());
        EXPECT_EQ(std::vector<std::uint8_t>(borrowed.bytes().begin(), borrowed.bytes().end()), pattern(from));
    }
}

TEST(BitStreamByteBuffer, ASizeBeyondTheBytesLeftIsRefusedBeforeAllocation) {
    // Size 1023 in 10 bits with only one byte behind it.
    std::uint8_t block[3] = {0xFF, 0x03, 0x00};
    BitStream stream(block, 3);
    HNet::ByteBuffer read;
    EXPECT_FALSE(stream.getByteBuffer(read));
    EXPECT_FALSE(stream.isValid());
    EXPECT_EQ(read.getBufferSize(), 0u);
}

// Codes worked out by hand from the frequency table and the merge rule (first decision first).
struct GoldenCode {
    char c;
    const char* code;
};
constexpr GoldenCode kGoldenCodes[] = {{'t', "0000"},  {'e', "1111"},  {' ', "1110"},   {'o', "0101"},
                                       {'l', "11000"}, {'m', "00010"}, {'p', "101011"}, {'H', "011100101"}};

TEST(BitStreamHuffman, CodesMatchTheHandWorkedTree) {
    const HNet::HuffmanCode& code = HNet::HuffmanCode::instance();
    for (const GoldenCode& golden : kGoldenCodes) {
        const auto& c = code.code(static_cast<std::uint8_t>(golden.c));
        EXPECT_EQ(Field(c.bits, c.length), golden.code) << golden.c;
    }
    // The two rarest weights sit deepest: the code is complete (Kraft sum 1).
    double kraft = 0;
    for (int c = 0; c < 256; ++c) {
        kraft += 1.0 / static_cast<double>(1ull << code.code(static_cast<std::uint8_t>(c)).length);
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0);
}

TEST(BitStreamHuffman, HelloThenHelpMeShareAPrefix) {
    BitStream stream;
    stream.putString("Hello");
    stream.putString("Help me");
    const auto code = [](const char* text) {
        std::string bits;
        for (const char* p = text; *p != '\0'; ++p) {
            for (const GoldenCode& g : kGoldenCodes) {
                if (g.c == *p) {
                    bits += g.code;
                }
            }
        }
        return bits;
    };
    // "Hello": no shared prefix (flag 0), coded (flag 1), 5 characters.
    // "Help me": shared prefix (flag 1), p = 3, coded (flag 1), 4 characters "p me".
    const std::string expected =
        "0" + std::string("1") + Field(5, 8) + code("Hello") + "1" + Field(3, 8) + "1" + Field(4, 8) + code("p me");
    EXPECT_EQ(BitsOf(stream.getBuffer(), stream.getBitPosition()), expected);

    stream.setBitPosition(0);
    char text[256];
    ASSERT_TRUE(stream.getString(text));
    EXPECT_STREQ(text, "Hello");
    ASSERT_TRUE(stream.getString(text));
    EXPECT_STREQ(text, "Help me");
}

TEST(BitStreamHuffman, EveryByteValueRoundTrips) {
    // Every value 1..255 (0 ends a text) in one string, and each one alone.
    std::string all;
    for (int c = 1; c < 256; ++c) {
        all += static_cast<char>(c);
    }
    BitStream stream;
    stream.putString(all.c_str());
    for (int c = 1; c < 256; ++c) {
        const char single[2] = {static_cast<char>(c), 0};
        stream.putString(single);
    }
    BitStream reader(stream.getBuffer(), stream.getBytePosition());
    char text[256];
    ASSERT_TRUE(reader.getString(text));
    EXPECT_EQ(std::string(text), all);
    for (int c = 1; c < 256; ++c) {
        ASSERT_TRUE(reader.getString(text));
        ASSERT_EQ(static_cast<std::uint8_t>(text[0]), c);
        ASSERT_EQ(text[1], '\0');
    }
    // The code itself covers the NUL byte too.
    const HNet::HuffmanCode& code = HNet::HuffmanCode::instance();
    for (int c = 0; c < 256; ++c) {
        const auto& k = code.code(static_cast<std::uint8_t>(c));
        std::int32_t node = 0;
        for (std::uint32_t i = 0; i < k.length; ++i) {
            node = code.child(node, ((k.bits >> i) & 1) != 0);
            ASSERT_EQ(node < 0, i + 1 == k.length);
        }
        EXPECT_EQ(node, -1 - c);
    }
}

TEST(BitStreamHuffman, RareCharactersGoRawAndLongTextsAreCut) {
    BitStream stream;
    stream.putString("\x01\x02");  // 15-bit codes: raw is shorter
    EXPECT_EQ(BitsOf(stream.getBuffer(), stream.getBitPosition()),
              "0" + std::string("0") + Field(2, 8) + Field(1, 8) + Field(2, 8));

    const std::string longText(300, 'e');
    BitStream other;
    other.putString(longText.c_str());
    other.putString(nullptr);
    other.setBitPosition(0);
    char text[256];
    ASSERT_TRUE(other.getString(text));
    EXPECT_EQ(std::string(text), std::string(255, 'e'));
    ASSERT_TRUE(other.getString(text));
    EXPECT_STREQ(text, "");
}

TEST(BitStreamHuffman, BadPrefixesAndLengthsAreRefused) {
    struct Case {
        const char* name;
        std::string bits;
    };
    const Case cases[] = {
        // Prefix 3 with an empty previous string.
        {"prefix longer than the previous string", "1" + Field(3, 8) + "0" + Field(0, 8)},
        // A raw length of 10 with no bytes behind it.
        {"length past the data", "0" + std::string("0") + Field(10, 8)},
        // Coded, 1 character, bits run out inside the code.
        {"code cut short", "0" + std::string("1") + Field(1, 8) + "11"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes((c.bits.size() + 7) / 8);
        for (std::size_t k = 0; k < c.bits.size(); ++k) {
            if (c.bits[k] == '1') {
                bytes[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
            }
        }
        BitStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        stream.setMaxSizes(static_cast<std::uint32_t>(c.bits.size()), 0);
        char text[256] = "junk";
        EXPECT_FALSE(stream.getString(text)) << c.name;
        EXPECT_FALSE(stream.isValid()) << c.name;
        EXPECT_STREQ(text, "") << c.name;
    }

    // A prefix plus a length past 255 characters: a 200-character previous string, prefix 200,
    // then 100 raw characters.
    BitStream writer;
    const std::string previous(200, 'a');
    writer.putString(previous.c_str());
    const std::uint32_t start = writer.getBitPosition();
    writer.putFlag(true);
    writer.putInt(200, 8);
    writer.putFlag(false);
    writer.putInt(100, 8);
    const std::vector<std::uint8_t> raw(100, 'b');
    writer.putBits(800, raw.data());
    writer.setBitPosition(0);
    char text[256];
    ASSERT_TRUE(writer.getString(text));
    ASSERT_EQ(writer.getBitPosition(), start);
    EXPECT_FALSE(writer.getString(text));
    EXPECT_FALSE(writer.isValid());
}

// A packet stream kept for the next packet is, once restarted, what a new one is: zero bytes as
// far as the last packet reached (moves back included, and bytes received into it), position 0,
// no error and no string memory.
TEST(PacketStreams, ARestartedStreamIsLikeANewOne) {
    HNet::PacketStream stream(100);
    std::vector<std::uint8_t> ones(300, 0xFF);
    stream.putString("shared prefix");
    stream.putBits(300 * 8, ones.data());
    stream.setBitPosition(5);  // a writer taking back what did not fit
    stream.putInt(1, 1);
    stream.getBits(16, ones.data());
    stream.setError();
    stream.restart(40);

    const HNet::PacketStream fresh(40);
    EXPECT_EQ(stream.getBitPosition(), 0u);
    EXPECT_TRUE(stream.isValid());
    EXPECT_STREQ(stream.getStringMemory(), "");
    EXPECT_EQ(stream.getMaxReadBitPosition(), fresh.getMaxReadBitPosition());
    EXPECT_EQ(stream.getMaxWriteBitPosition(), fresh.getMaxWriteBitPosition());
    EXPECT_EQ(std::memcmp(stream.getBuffer(), fresh.getBuffer(), HNet::PacketStream::kMaxPacketSize), 0);

    // Bytes received into the stream are cleared by a restart as well.
    HNet::Socket from(HNet::SocketAddress(HNet::IPProtocol, HNet::Localhost, 0), 32768, 32768, false, true);
    HNet::Socket to(HNet::SocketAddress(HNet::IPProtocol, HNet::Localhost, 0), 32768, 32768, false, true);
    const std::vector<std::uint8_t> datagram(64, 0xA5);
    ASSERT_EQ(from.sendto(to.getBoundAddress(), datagram.data(), 64), HNet::NoError);
    HNet::SocketAddress sender;
    HNet::NetError result = HNet::WouldBlock;
    for (int tries = 0; tries < 1000 && result == HNet::WouldBlock; ++tries) {
        result = stream.receiveDatagram(to, &sender);
    }
    ASSERT_EQ(result, HNet::NoError);
    EXPECT_EQ(stream.getBuffer()[63], 0xA5);
    stream.restart(40);
    EXPECT_EQ(std::memcmp(stream.getBuffer(), fresh.getBuffer(), HNet::PacketStream::kMaxPacketSize), 0);
}

}  // namespace

}  // namespace bit_stream_test
