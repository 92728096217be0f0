// The ".udz" form: the transport checksum worked out by hand, files built byte by byte, and every
// refusal.

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "game/screens/update/UdzFile.h"

namespace udz_file_test {

namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (const int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// 0x01 followed by `zeros` zero bytes.
std::vector<std::uint8_t> OneThenZeros(std::size_t zeros) {
    std::vector<std::uint8_t> out(zeros + 1, 0);
    out[0] = 1;
    return out;
}

std::vector<std::uint8_t> Append(std::vector<std::uint8_t> bytes, std::uint8_t last) {
    bytes.push_back(last);
    return bytes;
}

void PutLittle32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A file: checksum word, size word, then `stream`; the checksum worked out over bytes 4 on.
std::vector<std::uint8_t> File(std::int32_t size, const std::vector<std::uint8_t>& stream, bool goodChecksum = true) {
    std::vector<std::uint8_t> file(8);
    PutLittle32(file, 4, static_cast<std::uint32_t>(size));
    file.insert(file.end(), stream.begin(), stream.end());
    const std::uint32_t sum = UdzFile::Checksum(std::span<const std::uint8_t>(file).subspan(4));
    PutLittle32(file, 0, goodChecksum ? sum : sum + 1);
    return file;
}

std::vector<std::uint8_t> Deflated(const std::string& text) {
    uLongf length = compressBound(static_cast<uLong>(text.size()));
    std::vector<std::uint8_t> out(length);
    EXPECT_EQ(
        compress(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size())),
        Z_OK);
    out.resize(length);
    return out;
}

TEST(UdzFile, ChecksumOfHandWorkedCases) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t sum;
    };
    const Case cases[] = {
        {{}, 0},
        {Bytes({'a', 'b', 'c'}), 0x000002ABu},  // 97; 194 + 98 = 292; 584 + 99 = 683
        {Bytes({0x80}), 0xFFFFFF80u},           // -128
        {Bytes({0xFF}), 0xFFFFFFFFu},           // -1
        {Bytes({0xFF, 0x01}), 0x00000000u},     // -1 turned left is -1 again (bit 31 comes round); -1 + 1
        {Bytes({0x80, 0x00}), 0xFFFFFF01u},     // 0xFFFFFF80 turned left: 0xFFFFFF01
        {Bytes({0x7F, 0x80}), 0x0000007Eu},     // 127 * 2 - 128 = 126
        // 1 doubled by 31 zero bytes reaches bit 31; the next turn carries it round into bit 0.
        {OneThenZeros(31), 0x80000000u},
        {OneThenZeros(32), 0x00000001u},
        {Append(OneThenZeros(31), 0x05), 0x00000006u},  // 1 after the turn, plus 5
        {Append(OneThenZeros(31), 0xFE), 0xFFFFFFFFu},  // 1 after the turn, minus 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(UdzFile::Checksum(c.bytes), c.sum);
    }
}

TEST(UdzFile, UnpacksAFileBuiltByteByByte) {
    const std::vector<std::uint8_t> file = File(5, Deflated("hello"));
    std::vector<std::uint8_t> out;
    ASSERT_EQ(UdzFile::Unpack(file, 1 << 20, out), UdzFile::Error::kNone);
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
    // Our own writer gives the same form: the checksum over bytes 4 on, the size little-endian.
    const std::vector<std::uint8_t> packed = UdzFile::Pack(std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'});
    ASSERT_GE(packed.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(packed.begin() + 4, packed.begin() + 8), Bytes({5, 0, 0, 0}));
    ASSERT_EQ(UdzFile::Unpack(packed, 1 << 20, out), UdzFile::Error::kNone);
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
}

TEST(UdzFile, RefusesDamagedAndOversizedFiles) {
    const std::vector<std::uint8_t> stream = Deflated("hello");
    std::vector<std::uint8_t> cut = File(5, stream);
    cut.resize(cut.size() - 3);
    PutLittle32(cut, 0, UdzFile::Checksum(std::span<const std::uint8_t>(cut).subspan(4)));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::size_t cap;
        UdzFile::Error error;
    };
    const Case cases[] = {
        {"empty", {}, 1 << 20, UdzFile::Error::kTooShort},
        {"seven bytes", Bytes({0, 0, 0, 0, 5, 0, 0}), 1 << 20, UdzFile::Error::kTooShort},
        {"checksum", File(5, stream, false), 1 << 20, UdzFile::Error::kChecksum},
        {"size 0", File(0, stream), 1 << 20, UdzFile::Error::kBadSize},
        {"negative size", File(-5, stream), 1 << 20, UdzFile::Error::kBadSize},
        // More than deflate can expand these few bytes to: refused before any allocation.
        {"size beyond the stream", File(0x7FFFFFFF, stream), 0xFFFFFFFFu, UdzFile::Error::kBadSize},
        {"size over the cap", File(5, stream), 4, UdzFile::Error::kTooLarge},
        {"short stream", cut, 1 << 20, UdzFile::Error::kInflate},
        {"size larger than the stream gives", File(6, stream), 1 << 20, UdzFile::Error::kInflate},
        {"size smaller than the stream gives", File(4, stream), 1 << 20, UdzFile::Error::kInflate},
        {"not a zlib stream", File(5, Bytes({1, 2, 3, 4, 5, 6})), 1 << 20, UdzFile::Error::kInflate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> out{9};
        EXPECT_EQ(UdzFile::Unpack(c.file, c.cap, out), c.error);
        EXPECT_TRUE(out.empty());
    }
    EXPECT_TRUE(UdzFile::Pack({}).empty());
}

}  // namespace

}  // namespace udz_file_test
