#include "engine/geometry/image/SgTGAReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "samples/ImageEncoders.h"
#include "samples/ImageSamples.h"
#include "tests/engine/geometry/image/ImageReaderTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/EngineTest.h"

namespace sg_tga_reader_test {

namespace {

using halvorn::test::Append;
using halvorn::test::ByteBuilder;
using halvorn::test::Bytes;
using halvorn::test::BytesStream;
using halvorn::test::Refusal;
using halvorn::test::SameImage;
using halvorn::test::ToRgba;

class SgTGAReaderTest : public halvorn::test::ReaderTest<SgTGAReader> {};

// The 18 header bytes, field by field: ID length, colour-map type, image type, first entry (u16),
// map length (u16), entry size, x and y origin (u16 each), width, height (u16 each), pixel depth,
// descriptor.
struct Header {
    unsigned idLength = 0, mapType = 0, imageType = 2, mapFirst = 0, mapLength = 0, mapBits = 0;
    unsigned width = 1, height = 1, depth = 24, descriptor = 0x20;
};

std::vector<std::uint8_t> HeaderBytes(const Header& h) {
    return ByteBuilder()
        .U8(h.idLength)
        .U8(h.mapType)
        .U8(h.imageType)
        .U16(h.mapFirst)
        .U16(h.mapLength)
        .U8(h.mapBits)
        .U16(0)
        .U16(0)
        .U16(h.width)
        .U16(h.height)
        .U8(h.depth)
        .U8(h.descriptor)
        .Data();
}

std::vector<std::uint8_t> File(const Header& h, std::initializer_list<unsigned> rest) {
    std::vector<std::uint8_t> out = HeaderBytes(h);
    Append(out, Bytes(rest));
    return out;
}

TEST_F(SgTGAReaderTest, DescriptorBit5DecidesTheRowOrder) {
    // Two stored rows of 24-bit pixels (blue, green, red): A = (1,2,3) (4,5,6), B = (7,8,9) (10,11,12).
    const std::vector<std::uint8_t> bottomUpRows = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
    const std::vector<std::uint8_t> topDownRows = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};
    const struct {
        unsigned descriptor;
        const std::vector<std::uint8_t>& expected;
    } cases[] = {
        {0x00, bottomUpRows},  // bit 5 clear: the first stored row is the bottom one
        {0x20, topDownRows},
        {0x10, bottomUpRows},  // the right-to-left bit is not used
        {0x30, topDownRows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor);
        const auto data =
            Read(File({.width = 2, .height = 2, .descriptor = c.descriptor}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
        EXPECT_TRUE(data->GetLayout() == SgPixelLayout::RGB24);
        EXPECT_EQ(data->GetLevelCount(), 1u);
        EXPECT_EQ(PixelBytes(*data), c.expected);
    }
}

TEST_F(SgTGAReaderTest, TrueColourGivesItsPixelsInEveryRowOrderEncodingAndWay) {
    // 24- and 32-bit pixels are put in order where they were read, unless the picture is above
    // 4 MiB (1024 x 1025 at 32 bits) or pixel data is being refilled: then they are gathered
    // first. Three rows make a middle row that stays where it is.
    struct Case {
        std::uint32_t width, height;
        std::uint8_t depth, type;
        bool topDown;
    };
    std::vector<Case> cases = {{1024, 1025, 32, 2, false}};
    for (const std::uint8_t depth : {24, 32}) {
        for (const std::uint8_t type : {2, 10}) {
            for (const bool topDown : {false, true}) {
                cases.push_back({5, 3, depth, type, topDown});
            }
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.depth) +
                     " bits, type " + std::to_string(c.type) + (c.topDown ? ", top-down" : ", bottom-up"));
        const halvorn::samples::RgbaImage image = c.type == 2
                                                      ? halvorn::samples::MakeBusyPattern(c.width, c.height, c.depth)
                                                      : halvorn::samples::MakeRunPattern(c.width, c.height, c.depth);
        const std::vector<std::uint8_t> file =
            halvorn::samples::EncodeTga(image, {.imageType = c.type, .pixelDepth = c.depth, .topDown = c.topDown});
        // RGBA32 holds the picture's own bytes.
        const auto same = [&](const SgPixelData& data) {
            return c.depth == 32 ? ::testing::AssertionResult(PixelBytes(data) == image.rgba)
                                 : SameImage(image, ToRgba(data), 0, 3);
        };
        const auto data = Read(file);
        ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
        EXPECT_TRUE(same(*data));
        // Refilled from cleared pixels.
        std::fill(data->GetPixels().begin(), data->GetPixels().end(), 0);
        EXPECT_EQ(Read(file, data).Get(), data.Get());
        EXPECT_TRUE(same(*data));
    }
}

TEST_F(SgTGAReaderTest, SixteenBitColoursKeepFiveBitsPerChannel) {
    // 0x7FFF: all five-bit channels full; 0x8000: only the ignored top bit;
    // 0x1234 = 0 00100 10001 10100: red 4 << 3, green 17 << 3, blue 20 << 3.
    const auto data = Read(File({.width = 3, .depth = 16}, {0xFF, 0x7F, 0x00, 0x80, 0x34, 0x12}));
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    EXPECT_EQ(PixelBytes(*data), Bytes({248, 248, 248, 0, 0, 0, 32, 136, 160}));
}

TEST_F(SgTGAReaderTest, ThirtyTwoBitPixelsKeepAlpha) {
    const auto data = Read(File({.width = 2, .depth = 32}, {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    EXPECT_TRUE(data->GetLayout() == SgPixelLayout::RGBA32);
    EXPECT_EQ(PixelBytes(*data), Bytes({3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST_F(SgTGAReaderTest, GreyIsCopiedIntoAllThreeChannels) {
    for (const unsigned type : {3u, 2u}) {  // the converter goes by depth, not by type
        const auto data = Read(File({.imageType = type, .width = 2, .depth = 8}, {0x10, 0xF0}));
        ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
        EXPECT_EQ(PixelBytes(*data), Bytes({0x10, 0x10, 0x10, 0xF0, 0xF0, 0xF0}));
    }
}

TEST_F(SgTGAReaderTest, RunPacketsContinueIntoTheNextRow) {
    // 4 x 2, top-down: a raw packet of 2 pixels, a run of 5 starting 2 pixels before the end of
    // row 0 (3 land at the start of row 1), then a raw packet of 1.
    const auto data = Read(File({.imageType = 10, .width = 4, .height = 2}, {0x01, 1, 1, 1, 2, 2, 2,  // raw: a, b
                                                                             0x84, 3, 3, 3,           // run of 5: c
                                                                             0x00, 4, 4, 4}));        // raw: d
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    EXPECT_EQ(PixelBytes(*data), Bytes({1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3,  //
                                        3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4}));
}

TEST_F(SgTGAReaderTest, RunLengthGreyBottomUpAndAPacketCutAtTheImageEnd) {
    // 3 x 2 grey, bottom-up: one run of 4 then a run of 9 of which only 2 pixels fit.
    const auto data =
        Read(File({.imageType = 11, .width = 3, .height = 2, .depth = 8, .descriptor = 0}, {0x83, 50, 0x88, 60}));
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    // Stored pixels 50 50 50 | 50 60 60; the first stored row is the bottom one.
    EXPECT_EQ(PixelBytes(*data), Bytes({50, 50, 50, 60, 60, 60, 60, 60, 60, 50, 50, 50, 50, 50, 50, 50, 50, 50}));
}

TEST_F(SgTGAReaderTest, ColourMapIndicesCountFromTheFirstEntry) {
    // Map entries 10, 11, 12 (blue, green, red bytes): red, green, blue. Index 9 lies below the
    // map and 13 beyond it: both give the fixed opaque black.
    std::vector<std::uint8_t> file = HeaderBytes(
        {.mapType = 1, .imageType = 1, .mapFirst = 10, .mapLength = 3, .mapBits = 24, .width = 5, .depth = 8});
    Append(file, Bytes({0, 0, 255, 0, 255, 0, 255, 0, 0}));
    Append(file, Bytes({10, 11, 12, 9, 13}));
    const auto data = Read(file);
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    EXPECT_TRUE(data->GetLayout() == SgPixelLayout::RGB24);
    EXPECT_EQ(PixelBytes(*data), Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SgTGAReaderTest, MapEntrySizesAndIndexWidths) {
    struct Case {
        const char* name;
        unsigned imageType, mapBits, depth;
        std::vector<std::uint8_t> map;     // two entries
        std::vector<std::uint8_t> pixels;  // index 1 then index 0
        const SgPixelLayout& layout;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"32-bit map", 1, 32, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 0}, SgPixelLayout::RGBA32, {7, 6, 5, 8, 3, 2, 1, 4}},
        {"16-bit indices", 1, 24, 16, {1, 2, 3, 4, 5, 6}, {1, 0, 0, 0}, SgPixelLayout::RGB24, {6, 5, 4, 3, 2, 1}},
        // 0x7C00 is full red; 0x001F full blue; alpha of 16-bit entries is 255 but the result has none
        {"16-bit map", 1, 16, 8, {0x00, 0x7C, 0x1F, 0x00}, {1, 0}, SgPixelLayout::RGB24, {0, 0, 248, 248, 0, 0}},
        {"15-bit map", 1, 15, 8, {0x00, 0x7C, 0x1F, 0x00}, {1, 0}, SgPixelLayout::RGB24, {0, 0, 248, 248, 0, 0}},
        {"grey map", 1, 8, 8, {0x20, 0x80}, {1, 0}, SgPixelLayout::RGB24, {0x80, 0x80, 0x80, 0x20, 0x20, 0x20}},
        // type 9: one run packet of 2 pixels with index 1 would give 2 x entry 1; use raw packets
        {"run-length", 9, 24, 8, {1, 2, 3, 4, 5, 6}, {0x01, 1, 0}, SgPixelLayout::RGB24, {6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> file = HeaderBytes({.mapType = 1,
                                                      .imageType = c.imageType,
                                                      .mapLength = 2,
                                                      .mapBits = c.mapBits,
                                                      .width = 2,
                                                      .depth = c.depth});
        Append(file, c.map);
        Append(file, c.pixels);
        const auto data = Read(file);
        ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
        EXPECT_TRUE(data->GetLayout() == c.layout);
        EXPECT_EQ(PixelBytes(*data), c.expected);
    }
}

TEST_F(SgTGAReaderTest, ImageIdAndAnUnusedMapArePassedOver) {
    // A true-colour image with a 3-byte ID and a map of two 32-bit entries before its pixels.
    std::vector<std::uint8_t> file =
        HeaderBytes({.idLength = 3, .mapType = 1, .imageType = 2, .mapLength = 2, .mapBits = 32, .width = 1});
    Append(file, Bytes({'a', 'b', 'c', 9, 9, 9, 9, 8, 8, 8, 8, 30, 20, 10}));
    const auto data = Read(file);
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    EXPECT_TRUE(data->GetLayout() == SgPixelLayout::RGB24);  // the map's 32 bits do not make it RGBA32
    EXPECT_EQ(PixelBytes(*data), Bytes({10, 20, 30}));
}

TEST_F(SgTGAReaderTest, ReadsWhenTheStreamDeliversOneByteAtATime) {
    const std::vector<std::uint8_t> file = File({.imageType = 10, .width = 3}, {0x82, 1, 2, 3});
    BytesStream stream(file, 1);
    const auto data = reader_.ReadFile(stream, nullptr);
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    EXPECT_EQ(PixelBytes(*data), Bytes({3, 2, 1, 3, 2, 1, 3, 2, 1}));
}

TEST_F(SgTGAReaderTest, HeaderReportsSizeAndLayoutAndNoMipmaps) {
    const struct {
        Header header;
        const SgPixelLayout& layout;
    } cases[] = {
        {{.width = 300, .height = 7, .depth = 24}, SgPixelLayout::RGB24},
        {{.width = 2, .height = 9, .depth = 32}, SgPixelLayout::RGBA32},
        {{.mapType = 1, .imageType = 1, .mapLength = 1, .mapBits = 32, .depth = 8}, SgPixelLayout::RGBA32},
        {{.mapType = 1, .imageType = 9, .mapLength = 1, .mapBits = 24, .depth = 16}, SgPixelLayout::RGB24},
    };
    for (const auto& c : cases) {
        BytesStream stream(HeaderBytes(c.header));
        std::uint32_t width = 0, height = 0;
        SgPixelLayout layout;
        bool mipmapped = true;
        ASSERT_TRUE(reader_.ReadHeader(stream, width, height, layout, mipmapped)) << reader_.GetFailureReason();
        EXPECT_EQ(width, c.header.width);
        EXPECT_EQ(height, c.header.height);
        EXPECT_TRUE(layout == c.layout);
        EXPECT_FALSE(mipmapped);
    }
}

TEST_F(SgTGAReaderTest, RefusesHostileAndShortFilesWithAReason) {
    std::vector<std::uint8_t> bigMap =
        HeaderBytes({.mapType = 1, .imageType = 1, .mapFirst = 1, .mapLength = 16382, .mapBits = 8, .depth = 8});
    bigMap.resize(bigMap.size() + 16382 + 1, 0);
    const Refusal cases[] = {
        {"empty", {}, "header ends early", true},
        {"header cut", Bytes({0, 0, 2, 0, 0, 0, 0, 24, 0, 0}), "header ends early", true},
        {"ID cut", File({.idLength = 20}, {1, 2, 3}), "header ends early", true},
        {"image type 4", File({.imageType = 4}, {1, 2, 3}), "image type 4", true},
        {"image type 0", File({.imageType = 0}, {}), "image type 0", true},
        {"pixel depth 12", File({.depth = 12}, {1, 2}), "pixel depth 12", true},
        {"mapped without map", File({.imageType = 1, .depth = 8}, {0}), "no colour map", true},
        {"24-bit indices", File({.mapType = 1, .imageType = 1, .mapLength = 1, .mapBits = 24, .depth = 24}, {}),
         "indices", true},
        {"map entry size 12", File({.mapType = 1, .imageType = 1, .mapLength = 1, .mapBits = 12, .depth = 8}, {}),
         "12 bits", true},
        {"map reaching 16383", bigMap, "too large", true},
        {"width 0", File({.width = 0}, {}), "size 0x1", true},
        {"height 0", File({.height = 0}, {}), "size 1x0", true},
        {"side above the limit", File({.width = 8193, .depth = 8}, {}), "size 8193x1", true},
        {"map cut", File({.mapType = 1, .imageType = 1, .mapLength = 4, .mapBits = 24, .depth = 8}, {1, 2, 3}),
         "colour map ends early", false},
        {"pixels cut", File({.width = 2}, {1, 2, 3, 4, 5}), "pixel data ends early", false},
        {"run packet cut", File({.imageType = 10, .width = 3}, {0x80, 1, 2, 3}), "pixel data ends early", false},
        {"run value cut", File({.imageType = 10, .width = 3}, {0x82, 1, 2}), "pixel data ends early", false},
        {"raw packet cut", File({.imageType = 10, .width = 3}, {0x02, 1, 2, 3, 4}), "pixel data ends early", false},
        // Claimed pictures up to 4 MiB are made before their pixels arrive, larger ones not.
        {"1024 x 1024 claimed", File({.width = 1024, .height = 1024}, {1, 2, 3}), "pixel data ends early", false},
        {"8192 x 8192 claimed", File({.width = 8192, .height = 8192, .depth = 32}, {1, 2, 3}), "pixel data ends early",
         false},
    };
    ExpectRefusals(cases);
    // One entry less than the refused map is read.
    bigMap[5] = 16381 & 0xFF;
    bigMap[6] = 16381 >> 8;
    EXPECT_NE(Read(bigMap), nullptr) << reader_.GetFailureReason();
}

TEST_F(SgTGAReaderTest, RefillsMatchingPixelDataAndLeavesOtherAlone) {
    const std::vector<std::uint8_t> file = File({.width = 2}, {1, 2, 3, 4, 5, 6});
    const auto matching = SgPixelData::Create(2, 1, SgPixelLayout::RGB24, 1);
    const std::uint32_t revision = matching->GetRevision();
    const auto refilled = Read(file, matching);
    EXPECT_EQ(refilled.Get(), matching.Get());
    EXPECT_GT(matching->GetRevision(), revision);
    EXPECT_EQ(PixelBytes(*matching), Bytes({3, 2, 1, 6, 5, 4}));

    for (const auto& other :
         {SgPixelData::Create(2, 1, SgPixelLayout::RGBA32, 1), SgPixelData::Create(1, 2, SgPixelLayout::RGB24, 1)}) {
        const std::vector<std::uint8_t> before = PixelBytes(*other);
        const auto fresh = Read(file, other);
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh.Get(), other.Get());
        EXPECT_EQ(PixelBytes(*other), before);
        EXPECT_EQ(PixelBytes(*fresh), Bytes({3, 2, 1, 6, 5, 4}));
    }
    // A refused file leaves matching pixel data as it was.
    const std::vector<std::uint8_t> before = PixelBytes(*matching);
    EXPECT_EQ(Read(File({.width = 2}, {9, 9, 9, 9}), matching), nullptr);
    EXPECT_EQ(PixelBytes(*matching), before);
}

TEST_F(SgTGAReaderTest, AcceptsItsExtensionsInAnyCase) {
    for (const char* yes : {".tga", ".TGA", ".Targa", ".targa"}) {
        EXPECT_TRUE(reader_.CanRead(yes)) << yes;
    }
    for (const char* no : {"", ".tg", ".tgax", "tga", ".bmp"}) {
        EXPECT_FALSE(reader_.CanRead(no)) << no;
    }
}

}  // namespace

}  // namespace sg_tga_reader_test
