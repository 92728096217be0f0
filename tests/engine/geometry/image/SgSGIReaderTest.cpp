#include "engine/geometry/image/SgSGIReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/geometry/image/ImageReaderTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/EngineTest.h"

namespace sg_sgi_reader_test {

namespace {

using halvorn::test::Append;
using halvorn::test::ByteBuilder;
using halvorn::test::Bytes;
using halvorn::test::BytesStream;
using halvorn::test::Refusal;

// The 512-byte header, big-endian, field by field: magic, storage, bytes per channel,
// dimension, width, height, channels, minimum and maximum value, 4 filler bytes, an 80-byte
// name, the colour-map id and 404 filler bytes.
struct Header {
    unsigned magic = 474, storage = 0, bytesPerChannel = 1, width = 1, height = 1, channels = 1;
};

std::vector<std::uint8_t> HeaderBytes(const Header& h) {
    ByteBuilder out;
    out.U16BE(h.magic)
        .U8(h.storage)
        .U8(h.bytesPerChannel)
        .U16BE(3)
        .U16BE(h.width)
        .U16BE(h.height)
        .U16BE(h.channels)
        .U32BE(0)
        .U32BE(255)
        .Zeros(4 + 80)
        .U32BE(0);
    return out.Zeros(512 - out.Size()).Data();
}

std::vector<std::uint8_t> File(const Header& h, std::initializer_list<unsigned> rest) {
    std::vector<std::uint8_t> out = HeaderBytes(h);
    Append(out, Bytes(rest));
    return out;
}

// A run-length file: the start and length tables (big-endian words) then the row bytes.
std::vector<std::uint8_t> RunLengthFile(const Header& h, std::initializer_list<std::uint32_t> starts,
                                        std::initializer_list<std::uint32_t> lengths,
                                        std::initializer_list<unsigned> data) {
    ByteBuilder out;
    out.Raw(HeaderBytes(h));
    for (const std::uint32_t s : starts) {
        out.U32BE(s);
    }
    for (const std::uint32_t l : lengths) {
        out.U32BE(l);
    }
    return out.Raw(Bytes(data)).Data();
}

class SgSGIReaderTest : public halvorn::test::ReaderTest<SgSGIReader> {};

TEST_F(SgSGIReaderTest, VerbatimPlanesFillTheImageFromTheBottomRow) {
    struct Case {
        const char* name;
        Header header;
        std::vector<std::uint8_t> planes;
        const SgPixelLayout& layout;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        // stored rows 1 2 (bottom) and 3 4: grey into all three channels
        {"one channel",
         {.width = 2, .height = 2},
         {1, 2, 3, 4},
         SgPixelLayout::RGB24,
         {3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}},
        // grey plane 10 (bottom), 20; alpha plane 100, 200
        {"grey and alpha",
         {.height = 2, .channels = 2},
         {10, 20, 100, 200},
         SgPixelLayout::RGBA32,
         {20, 20, 20, 200, 10, 10, 10, 100}},
        {"three channels", {.width = 2, .channels = 3}, {1, 2, 3, 4, 5, 6}, SgPixelLayout::RGB24, {1, 3, 5, 2, 4, 6}},
        {"four channels", {.channels = 4}, {1, 2, 3, 4}, SgPixelLayout::RGBA32, {1, 2, 3, 4}},
        // two bytes per value: only the high byte counts
        {"16-bit values",
         {.bytesPerChannel = 2, .channels = 3},
         {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC},
         SgPixelLayout::RGB24,
         {0x12, 0x56, 0x9A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> file = HeaderBytes(c.header);
        Append(file, c.planes);
        const auto data = Read(file);
        ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
        EXPECT_TRUE(data->GetLayout() == c.layout);
        EXPECT_EQ(PixelBytes(*data), c.expected);
    }
}

TEST_F(SgSGIReaderTest, RunLengthRowsRepeatCopyAndStopAtTheWidth) {
    // Width 5, two rows; the data start at 512 + 8 x 2 = 528.
    // Row 0 (the bottom): repeat 7 three times, copy 1 and 2, end: 7 7 7 1 2.
    // Row 1: repeat 5 nine times, which stops at the width of 5.
    const auto data = Read(RunLengthFile({.storage = 1, .width = 5, .height = 2}, {528, 534}, {6, 3},
                                         {0x03, 7, 0x82, 1, 2, 0x00, 0x09, 5, 0x00}));
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    std::vector<std::uint8_t> expected;
    for (const unsigned grey : {5, 5, 5, 5, 5, 7, 7, 7, 1, 2}) {
        Append(expected, Bytes({grey, grey, grey}));
    }
    EXPECT_EQ(PixelBytes(*data), expected);
}

TEST_F(SgSGIReaderTest, RunLengthTablesAreIndexedByChannelThenRow) {
    // 1 x 2, three channels: six rows, data from 512 + 48 = 560. The tables list the rows out of
    // storage order to show that the offsets, not the order, place them.
    const auto data = Read(
        RunLengthFile({.storage = 1, .height = 2, .channels = 3}, {575, 572, 569, 566, 563, 560}, {3, 3, 3, 3, 3, 3},
                      {0x01, 60, 0, 0x01, 50, 0, 0x01, 40, 0, 0x81, 30, 0, 0x01, 20, 0, 0x01, 10, 0}));
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    // Channel c, file row y at table entry c x 2 + y; file row 0 is the bottom.
    EXPECT_EQ(PixelBytes(*data), Bytes({20, 40, 60, 10, 30, 50}));
}

TEST_F(SgSGIReaderTest, RunLengthEdgeCases) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        // a count of 0 ends the row before the width; the rest stays 0
        {"row ended early",
         RunLengthFile({.storage = 1, .width = 4}, {520}, {3}, {0x02, 9, 0x00}),
         {9, 9, 9, 9, 9, 9, 0, 0, 0, 0, 0, 0}},
        // a literal packet longer than the row uses only what fits
        {"literal past the width",
         RunLengthFile({.storage = 1, .width = 2}, {520}, {5}, {0x83, 1, 2, 3, 0}),
         {1, 1, 1, 2, 2, 2}},
        // two bytes per value: count byte, then values of two bytes whose high byte is used
        {"16-bit values",
         RunLengthFile({.storage = 1, .bytesPerChannel = 2, .width = 3}, {520}, {7},
                       {0x02, 0x12, 0x34, 0x81, 0xAB, 0xCD, 0x00}),
         {0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0xAB, 0xAB, 0xAB}},
        // rows may share their bytes: the lengths add up to more than the file holds
        {"shared rows",
         RunLengthFile({.storage = 1, .height = 2}, {528, 528}, {3, 3}, {0x01, 42, 0}),
         {42, 42, 42, 42, 42, 42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = Read(c.file);
        ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
        EXPECT_EQ(PixelBytes(*data), c.expected);
    }
}

TEST_F(SgSGIReaderTest, HeaderReportsSizeAndLayout) {
    for (const unsigned channels : {1u, 2u, 3u, 4u}) {
        BytesStream stream(HeaderBytes({.width = 300, .height = 20, .channels = channels}));
        std::uint32_t width = 0, height = 0;
        SgPixelLayout layout;
        bool mipmapped = true;
        ASSERT_TRUE(reader_.ReadHeader(stream, width, height, layout, mipmapped)) << reader_.GetFailureReason();
        EXPECT_EQ(width, 300u);
        EXPECT_EQ(height, 20u);
        EXPECT_TRUE(layout == (channels % 2 == 0 ? SgPixelLayout::RGBA32 : SgPixelLayout::RGB24)) << channels;
        EXPECT_FALSE(mipmapped);
    }
}

TEST_F(SgSGIReaderTest, RefusesHostileAndShortFilesWithAReason) {
    const Header rle{.storage = 1, .width = 2};
    std::vector<std::uint8_t> cutHeader = HeaderBytes({});
    cutHeader.pop_back();
    const Refusal cases[] = {
        {"empty", {}, "header ends early", true},
        {"header cut", cutHeader, "header ends early", true},
        {"magic", File({.magic = 475}, {1}), "magic number is 475", true},
        {"storage 2", File({.storage = 2}, {1}), "storage code 2", true},
        {"0 bytes per channel", File({.bytesPerChannel = 0}, {1}), "0 bytes per channel", true},
        {"3 bytes per channel", File({.bytesPerChannel = 3}, {1, 2, 3}), "3 bytes per channel", true},
        {"no channels", File({.channels = 0}, {}), "0 channels", true},
        {"5 channels", File({.channels = 5}, {1, 2, 3, 4, 5}), "5 channels", true},
        {"width 0", File({.width = 0}, {}), "size 0x1", true},
        {"height above the limit", File({.height = 8193}, {}), "size 1x8193", true},
        {"planes cut", File({.width = 2, .channels = 3}, {1, 2, 3, 4, 5}), "pixel data ends early", false},
        {"tables cut", File(rle, {0, 0, 2, 16, 0}), "row tables end early", false},
        {"offset inside the tables", RunLengthFile(rle, {515}, {4}, {0x02, 1, 0}), "row 0 lies outside", false},
        {"offset beyond the data", RunLengthFile(rle, {523}, {3}, {0x02, 1, 0}), "row 0 lies outside", false},
        {"offset far away", RunLengthFile(rle, {0xFFFFFFF0u}, {3}, {0x02, 1, 0}), "row 0 lies outside", false},
        {"packets past the data", RunLengthFile(rle, {520}, {2}, {0x82, 1}), "row 0 lies outside", false},
        {"no data", RunLengthFile(rle, {520}, {0}, {}), "row 0 lies outside", false},
        {"huge lengths", RunLengthFile(rle, {520}, {0xFFFFFFFFu}, {0x02, 1, 0}), "claim", false},
    };
    ExpectRefusals(cases);
}

TEST_F(SgSGIReaderTest, ARefusedFileLeavesPixelDataHandedInAsItWas) {
    const auto reuse = SgPixelData::Create(2, 1, SgPixelLayout::RGB24, 1);
    const auto good = Read(RunLengthFile({.storage = 1, .width = 2}, {520}, {3}, {0x02, 9, 0}), reuse);
    EXPECT_EQ(good.Get(), reuse.Get());
    EXPECT_EQ(PixelBytes(*reuse), Bytes({9, 9, 9, 9, 9, 9}));
    // The third channel's packets run past the data, after the first two would have been written.
    const auto bad = Read(RunLengthFile({.storage = 1, .width = 2, .channels = 3}, {536, 539, 542}, {3, 3, 2},
                                        {0x02, 1, 0, 0x02, 2, 0, 0x82, 5}),
                          reuse);
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(PixelBytes(*reuse), Bytes({9, 9, 9, 9, 9, 9}));
}

TEST_F(SgSGIReaderTest, AcceptsItsExtensionsInAnyCase) {
    for (const char* yes : {".sgi", ".rgb", ".rgba", ".int", ".inta", ".RGBA", ".Sgi"}) {
        EXPECT_TRUE(reader_.CanRead(yes)) << yes;
    }
    for (const char* no : {".rg", ".intb", ".bw", ""}) {
        EXPECT_FALSE(reader_.CanRead(no)) << no;
    }
}

}  // namespace

}  // namespace sg_sgi_reader_test
