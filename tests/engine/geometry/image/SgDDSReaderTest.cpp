#include "engine/geometry/image/SgDDSReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/geometry/image/SgStandardImageLoader.h"
#include "tests/engine/geometry/image/ImageReaderTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/EngineTest.h"

namespace sg_dds_reader_test {

namespace {

using halvorn::test::Append;
using halvorn::test::ByteBuilder;
using halvorn::test::Bytes;
using halvorn::test::BytesStream;
using halvorn::test::Refusal;

constexpr unsigned kRequiredFlags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000;
constexpr unsigned kMipCaps = 0x8 | 0x1000 | 0x400000;

// The 128 header bytes, little-endian words field by field: magic, header size, flags, height,
// width, pitch or linear size, depth, mipmap count, 44 reserved bytes, pixel-format size, flags,
// four-character code, bit count and four masks (20 bytes), caps 1, caps 2, 12 reserved bytes.
struct Header {
    unsigned magic = 0x20534444, flags = kRequiredFlags, height = 4, width = 4, depth = 0, mipCount = 0;
    unsigned formatFlags = 0x4;
    const char* code = "DXT1";
    unsigned caps1 = 0x1000, caps2 = 0;
};

std::vector<std::uint8_t> HeaderBytes(const Header& h) {
    ByteBuilder out;
    for (const unsigned word : {h.magic, 124u, h.flags, h.height, h.width, 0u, h.depth, h.mipCount}) {
        out.U32(word);
    }
    return out.Zeros(44)
        .U32(32)
        .U32(h.formatFlags)
        .Raw(std::string_view(h.code, 4))
        .Zeros(20)
        .U32(h.caps1)
        .U32(h.caps2)
        .Zeros(12)
        .Data();
}

// A header followed by `count` bytes of a recognisable pattern.
std::vector<std::uint8_t> File(const Header& h, std::size_t count) {
    std::vector<std::uint8_t> out = HeaderBytes(h);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(i * 7 + i / 251));
    }
    return out;
}

class SgDDSReaderTest : public halvorn::test::ReaderTest<SgDDSReader> {};

TEST_F(SgDDSReaderTest, KeepsTheStoredMipChainCompressed) {
    struct Case {
        const char* name;
        Header header;
        std::uint32_t kind;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> levels;
        std::size_t bytes;
    };
    // 256 x 256 DXT5, 16 bytes per block: 65536 + 16384 + 4096 + 1024 + 256 + 64 + 3 x 16.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> chain256 = {
        {256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}};
    const Case cases[] = {
        {"DXT5, 9 levels",
         {.height = 256, .width = 256, .mipCount = 9, .code = "DXT5", .caps1 = kMipCaps},
         6,
         chain256,
         87408},
        {"DXT5, count 1",
         {.height = 256, .width = 256, .mipCount = 1, .code = "DXT5", .caps1 = kMipCaps},
         6,
         {{256, 256}},
         65536},
        {"mipmap count without the mipmap caps",
         {.height = 256, .width = 256, .mipCount = 9, .code = "DXT5"},
         6,
         {{256, 256}},
         65536},
        // count 0 with the caps: the full chain of 64 x 16, 8 bytes per DXT1 block
        {"DXT1, count 0",
         {.height = 16, .width = 64, .caps1 = kMipCaps},
         4,
         {{64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}},
         512 + 128 + 32 + 16 + 8 * 3},
        // sides that are not powers of two: count 0 gives one level, a stated count is kept
        {"12 x 8, count 0", {.height = 8, .width = 12, .caps1 = kMipCaps}, 4, {{12, 8}}, 48},
        {"12 x 8, count 4",
         {.height = 8, .width = 12, .mipCount = 4, .code = "DXT3", .caps1 = kMipCaps},
         5,
         {{12, 8}, {6, 4}, {3, 2}, {1, 1}},
         96 + 32 + 16 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = File(c.header, c.bytes);
        const auto data = Read(file);
        ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
        EXPECT_EQ(data->GetLayout().GetKind(), c.kind);
        ASSERT_EQ(data->GetLevelCount(), c.levels.size());
        for (std::uint32_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_EQ(data->GetWidth(i), c.levels[i].first) << i;
            EXPECT_EQ(data->GetHeight(i), c.levels[i].second) << i;
        }
        ASSERT_EQ(data->GetTotalSize(), c.bytes);
        EXPECT_TRUE(std::equal(file.begin() + 128, file.end(), data->GetPixels().begin()));

        BytesStream stream(file);
        std::uint32_t width = 0, height = 0;
        SgPixelLayout layout;
        bool mipmapped = false;
        ASSERT_TRUE(reader_.ReadHeader(stream, width, height, layout, mipmapped));
        EXPECT_EQ(width, c.header.width);
        EXPECT_EQ(height, c.header.height);
        EXPECT_EQ(layout.GetKind(), c.kind);
        EXPECT_EQ(mipmapped, c.levels.size() > 1);
    }
}

TEST_F(SgDDSReaderTest, RefusesHostileAndShortFilesWithAReason) {
    const Header one;  // 4 x 4 DXT1: one 8-byte block
    std::vector<std::uint8_t> cutHeader = HeaderBytes(one);
    cutHeader.resize(100);
    const Refusal cases[] = {
        {"empty", {}, "header ends early", true},
        {"header cut", cutHeader, "header ends early", true},
        {"magic", File({.magic = 0x20534443}, 8), "magic", true},
        {"no linear-size flag", File({.flags = kRequiredFlags & ~0x80000u}, 8), "flags", true},
        {"no caps flag", File({.flags = kRequiredFlags & ~0x1u}, 8), "flags", true},
        {"depth", File({.flags = kRequiredFlags | 0x20, .depth = 2}, 8), "volume", true},
        {"no four-character code", File({.formatFlags = 0x40}, 8), "four-character code", true},
        {"DXT2", File({.code = "DXT2"}, 16), "DXT1, DXT3 and DXT5", true},
        {"caps 0x2", File({.caps1 = 0x1002}, 8), "caps", true},
        {"caps 0x100", File({.caps1 = 0x1100}, 8), "caps", true},
        {"cube map", File({.caps1 = kMipCaps, .caps2 = 0x200}, 8), "cube maps", true},
        {"width 0", File({.width = 0}, 8), "size 0x4", true},
        {"height above the limit", File({.height = 8200}, 8), "size 4x8200", true},
        {"huge sides", File({.height = 0xFFFFFFFF, .width = 0xFFFFFFFF}, 8), "is refused", true},
        {"more levels than the chain", File({.height = 256, .width = 256, .mipCount = 10, .caps1 = kMipCaps}, 0),
         "exceeds the chain of 9", true},
        {"huge level count", File({.height = 8, .width = 8, .mipCount = 0xFFFFFFFF, .caps1 = kMipCaps}, 0),
         "exceeds the chain of 4", true},
        {"no blocks", File(one, 0), "blocks end early", false},
        {"last level cut", File({.height = 8, .width = 8, .mipCount = 4, .caps1 = kMipCaps}, 32 + 8 + 8 + 7),
         "blocks end early", false},
    };
    ExpectRefusals(cases);
}

TEST_F(SgDDSReaderTest, RefillsPixelDataOnlyWithTheSameLevelCount) {
    const std::vector<std::uint8_t> file = File({.height = 8, .width = 8, .mipCount = 4, .caps1 = kMipCaps}, 56);
    SgPixelLayout dxt1;
    dxt1.SetStandard(SgPixelLayout::kDXT1);
    const auto fourLevels = SgPixelData::Create(8, 8, dxt1, 4);
    EXPECT_EQ(Read(file, fourLevels).Get(), fourLevels.Get());
    EXPECT_TRUE(std::equal(file.begin() + 128, file.end(), fourLevels->GetPixels().begin()));

    const auto oneLevel = SgPixelData::Create(8, 8, dxt1, 1);
    const auto fresh = Read(file, oneLevel);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh.Get(), oneLevel.Get());
    EXPECT_EQ(fresh->GetLevelCount(), 4u);
}

// Blocks worked out by hand from the DXT rules, read from a file and decompressed by the loader:
// 5-6-5 colours expand without low-bit replication (red (c >> 8) & 0xF8, green (c >> 3) & 0xFC,
// blue (c << 3) & 0xFF), in-between colours use truncating division.
TEST_F(SgDDSReaderTest, DecompressedColoursRoundAsTheBlockRulesSay) {
    struct Case {
        const char* name;
        const char* code;
        std::vector<std::uint8_t> block;
        // the first row's four pixels (every row of these blocks is the same)
        std::vector<std::uint8_t> row;
    };
    const Case cases[] = {
        // c0 = 0xF800 (248, 0, 0) > c1 = 0x001F (0, 0, 248): four colours; indices 0 1 2 3 per row
        // (0xE4). Colour 2 = (2 x 248 + 0) / 3 = 165 and (0 + 248) / 3 = 82.
        {"DXT1 four colours", "DXT1", Bytes({0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4}),
         Bytes({248, 0, 0, 255, 0, 0, 248, 255, 165, 0, 82, 255, 82, 0, 165, 255})},
        // c0 = 0x001F <= c1 = 0xF800: three colours, colour 2 = the halves (124, 0, 124), colour 3
        // the same with alpha 0.
        {"DXT1 three colours", "DXT1", Bytes({0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4}),
         Bytes({0, 0, 248, 255, 248, 0, 0, 255, 124, 0, 124, 255, 124, 0, 124, 0})},
        // c0 = c1 = 0x07E0: the three-colour mode; green 0xFC = 252
        {"DXT1 equal colours", "DXT1", Bytes({0xE0, 0x07, 0xE0, 0x07, 0xE4, 0xE4, 0xE4, 0xE4}),
         Bytes({0, 252, 0, 255, 0, 252, 0, 255, 0, 252, 0, 255, 0, 252, 0, 0})},
        // DXT3: alpha nibbles 0, 1, 8, 15 (x 17 = 0, 17, 136, 255) in every row; the colour block
        // c0 = 0x07E0, c1 = 0: colours 252, 0, 168, 84 always four, even with c0 <= c1
        {"DXT3", "DXT3",
         Bytes({0x10, 0xF8, 0x10, 0xF8, 0x10, 0xF8, 0x10, 0xF8, 0xE0, 0x07, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4}),
         Bytes({0, 252, 0, 0, 0, 0, 0, 17, 0, 168, 0, 136, 0, 84, 0, 255})},
        // DXT5: a0 = 255 > a1 = 0, indices 0 1 2 7 per row: 255, 0, (6 x 255) / 7 = 218, 255 / 7 = 36.
        // A row of four 3-bit indices is 12 bits; two rows make one 3-byte group: 0 1 2 7 0 1 2 7
        // = 0b111'010'001'000'111'010'001'000 = 0xE88E88 stored low byte first.
        {"DXT5 eight alphas", "DXT5",
         Bytes({255, 0, 0x88, 0x8E, 0xE8, 0x88, 0x8E, 0xE8, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}),
         Bytes({248, 0, 0, 255, 248, 0, 0, 0, 248, 0, 0, 218, 248, 0, 0, 36})},
        // a0 = 0 <= a1 = 255: six values and 0, 255; indices 2 5 6 7 give (4 x 0 + 255) / 5 = 51,
        // (0 + 4 x 255) / 5 = 204, 0, 255: 0b111'110'101'010 twice = 0xFAAFAA
        {"DXT5 six alphas", "DXT5",
         Bytes({0, 255, 0xAA, 0xAF, 0xFA, 0xAA, 0xAF, 0xFA, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}),
         Bytes({248, 0, 0, 51, 248, 0, 0, 204, 248, 0, 0, 0, 248, 0, 0, 255})},
    };
    const SgPointer<SgStandardImageLoader> loader(new SgStandardImageLoader);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> file = HeaderBytes({.code = c.code});
        Append(file, c.block);
        const auto compressed = Read(file);
        ASSERT_NE(compressed, nullptr) << reader_.GetFailureReason();
        const auto rgba = loader->Convert(*compressed, SgPixelLayout::RGBA32, nullptr, false);
        ASSERT_NE(rgba, nullptr);
        const auto pixels = rgba->GetLevelPixels(0);
        for (std::uint32_t y = 0; y < 4; ++y) {
            EXPECT_TRUE(std::equal(c.row.begin(), c.row.end(), pixels.begin() + y * 16)) << "row " << y;
        }
    }
}

TEST_F(SgDDSReaderTest, AcceptsItsExtensionInAnyCase) {
    EXPECT_TRUE(reader_.CanRead(".dds"));
    EXPECT_TRUE(reader_.CanRead(".DDS"));
    EXPECT_FALSE(reader_.CanRead(".dd"));
}

}  // namespace

}  // namespace sg_dds_reader_test
