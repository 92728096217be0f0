/*
 * Checks that SgBMPReader turns uncompressed 4-, 8-, 24- and 32-bit bitmaps into top-down pixel
 * data, with palette entries made opaque and blue-green-red bytes swapped to red-green-blue.
 * HeaderBytes writes the 14-byte file header and the info header from a Header, and File appends
 * palette and pixel bytes after them. Read, PixelBytes, ExpectRefusals and reader_ come from the
 * test support. Further cases cover row padding, palette and pixel offsets, header-only reads,
 * refusals with their reasons, refilling given pixel data, and the accepted extensions.
 */
#include "engine/geometry/image/SgBMPReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/geometry/image/ImageReaderTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/EngineTest.h"

namespace sg_bmp_reader_test {

namespace {

using halvorn::test::Append;
using halvorn::test::ByteBuilder;
using halvorn::test::Bytes;
using halvorn::test::BytesStream;
using halvorn::test::Refusal;

// The file header (14 bytes) and the info header, field by field: "BM", file size, two reserved
// words, pixel-data offset; info-header size, width, height, planes, bits per pixel,
// compression, image size, two resolutions, colours used, important colours; an info header
// longer than 40 bytes is padded with zeros.
struct Header {
    // 0x4D42 written low byte first gives the bytes 'B' then 'M'. The defaults describe a valid 1
    // x 1 24-bit file whose pixels start right after the 14 + 40 header bytes.
    unsigned magic = 0x4D42;
    unsigned pixelOffset = 54;
    unsigned infoSize = 40;
    // These are signed so a test can give a negative height for top-down rows, or a negative width
    // that must be refused.
    int width = 1, height = 1;
    unsigned bits = 24, compression = 0, coloursUsed = 0;
};

std::vector<std::uint8_t> HeaderBytes(const Header& h) {
    ByteBuilder out;
    out.U16(h.magic)
        .U32(0)  // file size: not used
        .U16(0)
        .U16(0)
        .U32(h.pixelOffset)
        .U32(h.infoSize)
        .I32(h.width)
        .I32(h.height)
        .U16(1)
        .U16(h.bits)
        .U32(h.compression)
        .U32(0)
        .U32(2835)
        .U32(2835)
        .U32(h.coloursUsed)
        .U32(0);
    // Pads the output to 14 + infoSize bytes so the palette starts where the reader looks for it;
    // for 108 this adds 108 - 40 = 68 zeros. Sizes of 1024 and up get no padding, so the "info
    // header cut" case with 2000 leaves the file short. Sizes under 40 still write all 40 bytes.
    if (h.infoSize > 40 && h.infoSize < 1024) {
        out.Zeros(14 + h.infoSize - out.Size());
    }
    return out.Data();
}

// The listed bytes follow the header verbatim, so each test spells out its palette entries, gaps
// and row padding itself.
std::vector<std::uint8_t> File(const Header& h, std::initializer_list<unsigned> rest) {
    std::vector<std::uint8_t> out = HeaderBytes(h);
    Append(out, Bytes(rest));
    return out;
}

class SgBMPReaderTest : public halvorn::test::ReaderTest<SgBMPReader> {};

TEST_F(SgBMPReaderTest, FourBitRowsSplitHighNibbleFirstBottomUpWithTheirPalette) {
    // Width 3: each stored row is 4 bytes. Palette of 3 (blue, green, red, reserved): red, green,
    // blue. Stored row 0 (the image's bottom row) holds 0 1 2, row 1 holds 2 1 15.
    const auto data = Read(File({.pixelOffset = 54 + 12, .width = 3, .height = 2, .bits = 4, .coloursUsed = 3},
                                {0,    0,    255,  0,    0, 255, 0, 0, 255, 0, 0, 0,  //
                                 0x01, 0x20, 0x00, 0x00,                              //
                                 0x21, 0xF0, 0x00, 0x00}));
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    EXPECT_TRUE(data->GetLayout() == SgPixelLayout::PAL8);
    // Rows come out top-down with one index per byte. Stored row 1 (0x21, 0xF0) gives 2, 1, 15 and
    // row 0 (0x01, 0x20) gives 0, 1, 2, and each row's fourth nibble is dropped. Index 15 lies
    // past the 3 stored entries and is still kept.
    EXPECT_EQ(PixelBytes(*data), Bytes({2, 1, 15, 0, 1, 2}));
    const SgPalette* palette = data->GetPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_FALSE(palette->HasAlpha());
    // The stored bytes 0, 0, 255 in blue-green-red order become red. The reserved byte 0 does not
    // become alpha, which is 255 for each stored entry.
    EXPECT_EQ(palette->GetEntry(0), (SgPalette::Entry{255, 0, 0, 255}));
    EXPECT_EQ(palette->GetEntry(1), (SgPalette::Entry{0, 255, 0, 255}));
    EXPECT_EQ(palette->GetEntry(2), (SgPalette::Entry{0, 0, 255, 255}));
    // Entries past the stored ones are zero.
    for (std::uint32_t i = 3; i < SgPalette::kEntryCount; ++i) {
        ASSERT_EQ(palette->GetEntry(i), SgPalette::Entry{}) << i;
    }
}

TEST_F(SgBMPReaderTest, RowsArePaddedToFourBytes) {
    // 24-bit, width 1: 3 bytes and 1 byte of padding per row; bottom-up.
    const auto data = Read(File({.width = 1, .height = 2}, {10, 20, 30, 0xEE, 40, 50, 60, 0xEE}));
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    EXPECT_TRUE(data->GetLayout() == SgPixelLayout::RGB24);
    // Stored bytes 10, 20, 30 are blue, green, red, so they come out as 30, 20, 10. The last
    // stored row (40, 50, 60) is the image's top row, so it comes first.
    EXPECT_EQ(PixelBytes(*data), Bytes({60, 50, 40, 30, 20, 10}));
    // 8-bit, width 5: 5 bytes and 3 of padding.
    const auto eight = Read(File({.pixelOffset = 54 + 4, .width = 5, .bits = 8, .coloursUsed = 1},
                                 {1, 2, 3, 0, 4, 3, 2, 1, 0, 0xEE, 0xEE, 0xEE}));
    ASSERT_NE(eight, nullptr) << reader_.GetFailureReason();
    EXPECT_EQ(PixelBytes(*eight), Bytes({4, 3, 2, 1, 0}));
}

TEST_F(SgBMPReaderTest, NegativeHeightStoresRowsTopDown) {
    const auto data = Read(File({.width = 1, .height = -2}, {10, 20, 30, 0, 40, 50, 60, 0}));
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    // Height -2 is reported as 2, and the stored order is kept: the first stored row stays first.
    EXPECT_EQ(data->GetHeight(), 2u);
    EXPECT_EQ(PixelBytes(*data), Bytes({30, 20, 10, 60, 50, 40}));
}

TEST_F(SgBMPReaderTest, ThirtyTwoBitPixelsStartAtTheOffsetAndKeepAlpha) {
    // With the usual offset of 54 and colours used 0 the first pixel is the first byte after the
    // headers: nothing may be skipped for a palette a 32-bit file does not have.
    const auto plain = Read(File({.width = 2, .bits = 32}, {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_NE(plain, nullptr) << reader_.GetFailureReason();
    EXPECT_TRUE(plain->GetLayout() == SgPixelLayout::RGBA32);
    // Each 4-byte pixel swaps its first and third bytes and keeps the fourth as alpha, so 1, 2, 3,
    // 4 becomes 3, 2, 1, 4.
    EXPECT_EQ(PixelBytes(*plain), Bytes({3, 2, 1, 4, 7, 6, 5, 8}));
    // A count of colours in a true-colour file is passed over through the pixel-data offset.
    const auto counted = Read(File({.pixelOffset = 54 + 8, .width = 2, .bits = 32, .coloursUsed = 2},
                                   {9, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_NE(counted, nullptr) << reader_.GetFailureReason();
    EXPECT_EQ(PixelBytes(*counted), Bytes({3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST_F(SgBMPReaderTest, PaletteFollowsTheInfoHeaderAndPixelsTheOffset) {
    struct Case {
        const char* name;
        unsigned infoSize, gap;
    };
    // Each case puts the palette at 14 + infoSize and the pixels 8 + gap bytes after it; for 124
    // and gap 5 the offset is 14 + 124 + 8 + 5 = 151. This shows the reader takes the palette
    // position from the info-header size and the pixel position from the offset.
    for (const Case& c : {Case{"info header 40", 40, 0}, Case{"info header 108", 108, 0},
                          Case{"info header 124 and a gap", 124, 5}, Case{"gap", 40, 3}}) {
        SCOPED_TRACE(c.name);
        // Two palette entries, then the gap, then one 8-bit row of width 2 (indices 1, 0).
        std::vector<std::uint8_t> file = HeaderBytes({.pixelOffset = 14 + c.infoSize + 8 + c.gap,
                                                      .infoSize = c.infoSize,
                                                      .width = 2,
                                                      .bits = 8,
                                                      .coloursUsed = 2});
        Append(file, Bytes({30, 20, 10, 0, 60, 50, 40, 0}));
        // The gap holds 0xEE, so pixels read from the wrong place would give other indices.
        file.resize(file.size() + c.gap, 0xEE);
        Append(file, Bytes({1, 0, 0, 0}));
        const auto data = Read(file);
        ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
        EXPECT_EQ(PixelBytes(*data), Bytes({1, 0}));
        EXPECT_EQ(data->GetPalette()->GetEntry(0), (SgPalette::Entry{10, 20, 30, 255}));
        EXPECT_EQ(data->GetPalette()->GetEntry(1), (SgPalette::Entry{40, 50, 60, 255}));
    }
}

TEST_F(SgBMPReaderTest, PaletteFilesWithoutACountHoldTheFullTable) {
    // 4 bits, colours used 0: 16 entries; the offset points at the first byte after them.
    std::vector<std::uint8_t> file = HeaderBytes({.pixelOffset = 54 + 64, .width = 2, .bits = 4});
    for (unsigned i = 0; i < 16; ++i) {
        Append(file, Bytes({i, i, i, 0}));
    }
    Append(file, Bytes({0xF3, 0, 0, 0}));
    const auto data = Read(file);
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    // Byte 0xF3 holds index 15 in its high nibble and 3 in its low one.
    EXPECT_EQ(PixelBytes(*data), Bytes({15, 3}));
    EXPECT_EQ(data->GetPalette()->GetEntry(15), (SgPalette::Entry{15, 15, 15, 255}));
}

TEST_F(SgBMPReaderTest, AnOffsetIntoTheHeadersReadsRightAfterThePalette) {
    // Offset 0 points inside the headers. Instead of refusing the file, the reader takes the pixel
    // 7 from just after the one palette entry.
    const auto data = Read(File({.pixelOffset = 0, .width = 1, .bits = 8, .coloursUsed = 1}, {1, 2, 3, 0, 7, 0, 0, 0}));
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    EXPECT_EQ(PixelBytes(*data), Bytes({7}));
}

TEST_F(SgBMPReaderTest, HeaderReportsOneLevel) {
    const struct {
        Header header;
        const SgPixelLayout& layout;
    } cases[] = {
        {{.width = 7, .height = -3, .bits = 4}, SgPixelLayout::PAL8},
        {{.width = 2, .height = 5, .bits = 8}, SgPixelLayout::PAL8},
        {{.width = 9, .height = 1, .bits = 24}, SgPixelLayout::RGB24},
        {{.width = 3, .height = 3, .bits = 32}, SgPixelLayout::RGBA32},
    };
    for (const auto& c : cases) {
        BytesStream stream(HeaderBytes(c.header));
        std::uint32_t width = 0, height = 0;
        SgPixelLayout layout;
        // It starts true, so the check below shows that ReadHeader clears it.
        bool mipmapped = true;
        // Only header bytes are given, so ReadHeader needs no palette or pixel data to report the
        // size and layout.
        ASSERT_TRUE(reader_.ReadHeader(stream, width, height, layout, mipmapped)) << reader_.GetFailureReason();
        EXPECT_EQ(width, static_cast<std::uint32_t>(c.header.width));
        EXPECT_EQ(height, static_cast<std::uint32_t>(std::abs(c.header.height)));
        EXPECT_TRUE(layout == c.layout);
        EXPECT_FALSE(mipmapped);  // a bitmap holds one level
    }
}

TEST_F(SgBMPReaderTest, RefusesHostileAndShortFilesWithAReason) {
    // Each entry gives a name, the file bytes and text the failure reason must contain. A width or
    // height of 8193 is refused, as is INT32_MIN, whose magnitude does not fit a 32-bit int.
    // "palette cut" supplies 5 of the 8 palette bytes, and "pixels cut" supplies 7 of the two
    // rows' 8 bytes.
    const Refusal cases[] = {
        {"empty", {}, "header ends early", true},
        {"header cut", Bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40}), "header ends early", true},
        {"not BM", File({.magic = 0x4142}, {1, 2, 3, 0}), "\"BM\"", true},
        {"core header", File({.infoSize = 12}, {1, 2, 3, 0}), "12 bytes", true},
        {"8-bit run-length", File({.bits = 8, .compression = 1}, {}), "run-length", true},
        {"4-bit run-length", File({.bits = 4, .compression = 2}, {}), "run-length", true},
        {"16 bits", File({.bits = 16}, {1, 2, 0, 0}), "16 bits", true},
        {"1 bit", File({.bits = 1}, {1, 0, 0, 0}), "1 bits", true},
        {"width 0", File({.width = 0}, {}), "size 0x1", true},
        {"negative width", File({.width = -3}, {}), "size -3x1", true},
        {"height 0", File({.height = 0}, {}), "size 1x0", true},
        {"height beyond the limit", File({.height = -8193}, {}), "size 1x-8193", true},
        {"smallest height", File({.height = INT32_MIN}, {}), "is refused", true},
        {"width beyond the limit", File({.width = 8193}, {}), "size 8193x1", true},
        {"257 colours", File({.bits = 8, .coloursUsed = 257}, {}), "257 colours", true},
        {"palette cut", File({.bits = 8, .coloursUsed = 2}, {1, 2, 3, 0, 4}), "palette ends early", false},
        {"info header cut", File({.infoSize = 2000}, {1, 2, 3}), "info header ends early", false},
        {"offset beyond the file", File({.pixelOffset = 1000}, {1, 2, 3, 0}), "beyond the file", false},
        {"pixels cut", File({.width = 1, .height = 2}, {1, 2, 3, 0, 4, 5, 6}), "pixel data ends early", false},
    };
    ExpectRefusals(cases);
}

TEST_F(SgBMPReaderTest, RefilledPaletteDataGetsTheNewPalette) {
    const auto reuse = SgPixelData::Create(1, 1, SgPixelLayout::PAL8, 1);
    // Offset 58 skips one palette entry, whose stored 3, 2, 1 is blue, green, red.
    const auto data =
        Read(File({.pixelOffset = 58, .width = 1, .bits = 8, .coloursUsed = 1}, {3, 2, 1, 0, 0, 0, 0, 0}), reuse);
    // The given 1 x 1 PAL8 data is refilled and returned instead of a new object, and its palette
    // is replaced by the file's.
    EXPECT_EQ(data.Get(), reuse.Get());
    ASSERT_NE(reuse->GetPalette(), nullptr);
    EXPECT_EQ(reuse->GetPalette()->GetEntry(0), (SgPalette::Entry{1, 2, 3, 255}));
}

TEST_F(SgBMPReaderTest, AcceptsItsExtensionInAnyCase) {
    EXPECT_TRUE(reader_.CanRead(".bmp"));
    EXPECT_TRUE(reader_.CanRead(".BMP"));
    // Only ".bmp" matches, ignoring case; ".bm" and ".dib" are refused.
    EXPECT_FALSE(reader_.CanRead(".bm"));
    EXPECT_FALSE(reader_.CanRead(".dib"));
}

}  // namespace

}  // namespace sg_bmp_reader_test
