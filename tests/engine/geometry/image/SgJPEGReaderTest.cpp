/*
 * Checks the JPEG reader against pictures encoded by the sample helpers. A decoded picture comes
 * back as one-level RGB24 padded up to power-of-two sides, with the picture in the top-left corner
 * and zero bytes beyond it. The reader still reports the unpadded size. Further tests cover
 * progressive data, reading from a stream into reusable pixel data, truncated scans that decode
 * with a warning, inputs refused with the reason "read error", and the size limits of the header
 * read. SetFrameSize patches an encoded frame header, so large sizes can be tested without
 * encoding pictures that large.
 */
#include "engine/geometry/image/SgJPEGReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/ImageSamples.h"
#include "tests/engine/geometry/image/ImageReaderTestSupport.h"
#include "tests/support/EngineTest.h"

namespace sg_jpeg_reader_test {

namespace {

using halvorn::samples::EncodeJpeg;
using halvorn::samples::JpegOptions;
using halvorn::samples::kJpegSampleTolerance;
using halvorn::samples::MakeSmoothPattern;
using halvorn::samples::RgbaImage;
using halvorn::test::BytesStream;
using halvorn::test::SameImage;
using halvorn::test::ToRgba;

// The frame header's size fields: the first start-of-frame marker (0xFF 0xC0 baseline, 0xC2
// progressive) is followed by its length (2 bytes), the precision (1), the height and the width
// (2 bytes each, big-endian).
void SetFrameSize(std::vector<std::uint8_t>& jpeg, std::uint32_t width, std::uint32_t height) {
    // i + 8 < size keeps all four writes inside the buffer, and only the first start-of-frame
    // marker is patched. For example, width 40000 = 0x9C40 is written as 0x9C, then 0x40.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return;
        }
    }
    // Reached only when no marker was found; this fails the calling test instead of leaving the
    // bytes unchanged without notice.
    ADD_FAILURE() << "no frame header";
}

class SgJPEGReaderTest : public halvorn::test::EngineTest {
protected:
    // One reader serves all of a test's reads in turn, so its failure reason and warning count
    // reflect its latest read.
    SgJPEGReader reader_;
};

TEST_F(SgJPEGReaderTest, PicturesArePaddedToPowersOfTwoInTheTopLeftCorner) {
    struct Case {
        std::uint32_t width, height, paddedWidth, paddedHeight;
    };
    for (const Case& c :
         {Case{640, 480, 1024, 512}, Case{256, 256, 256, 256}, Case{1, 3, 1, 4}, Case{33, 17, 64, 32}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const RgbaImage picture = MakeSmoothPattern(c.width, c.height);
        const auto data = reader_.ReadFromMemory(EncodeJpeg(picture, 95));
        ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
        EXPECT_TRUE(data->GetLayout() == SgPixelLayout::RGB24);
        EXPECT_EQ(data->GetLevelCount(), 1u);
        EXPECT_EQ(data->GetWidth(), c.paddedWidth);
        EXPECT_EQ(data->GetHeight(), c.paddedHeight);
        // GetImageWidth and GetImageHeight give the picture's own size, not the padded one.
        EXPECT_EQ(reader_.GetImageWidth(), c.width);
        EXPECT_EQ(reader_.GetImageHeight(), c.height);
        EXPECT_EQ(reader_.GetWarningCount(), 0u);
        const RgbaImage delivered = ToRgba(*data);
        EXPECT_TRUE(SameImage(picture, delivered, kJpegSampleTolerance, 3));
        // Nothing is written beyond the picture.
        bool zeroOutside = true;
        // Visits every padded position and requires the three colour bytes to be zero wherever x
        // or y lies outside the picture.
        for (std::uint32_t y = 0; y < c.paddedHeight; ++y) {
            for (std::uint32_t x = 0; x < c.paddedWidth; ++x) {
                if (x >= c.width || y >= c.height) {
                    zeroOutside = zeroOutside && delivered.At(x, y)[0] == 0 && delivered.At(x, y)[1] == 0 &&
                                  delivered.At(x, y)[2] == 0;
                }
            }
        }
        EXPECT_TRUE(zeroOutside);
    }
}

TEST_F(SgJPEGReaderTest, ProgressivePicturesDecodeToo) {
    const RgbaImage picture = MakeSmoothPattern(48, 40);
    const auto data = reader_.ReadFromMemory(EncodeJpeg(picture, {.scans = JpegOptions::Scans::kProgressive}));
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    EXPECT_TRUE(SameImage(picture, ToRgba(*data), kJpegSampleTolerance, 3));
}

TEST_F(SgJPEGReaderTest, FromAFileStreamWithReuse) {
    const RgbaImage picture = MakeSmoothPattern(30, 16);
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(picture, 95);
    // 30 pads to 32, so this 32 x 16 one-level RGB24 pixel data matches the result and is filled
    // in place.
    const auto reuse = SgPixelData::Create(32, 16, SgPixelLayout::RGB24, 1);
    BytesStream stream(jpeg, 1000);  // a file delivering less than the source manager asks for
    const auto data = reader_.ReadFile(stream, reuse);
    EXPECT_EQ(data.Get(), reuse.Get());
    EXPECT_TRUE(SameImage(picture, ToRgba(*reuse), kJpegSampleTolerance, 3));

    // 64 wide does not match the padded 32, so a new object is returned.
    const auto wrongSize = SgPixelData::Create(64, 16, SgPixelLayout::RGB24, 1);
    BytesStream again(jpeg);
    const auto fresh = reader_.ReadFile(again, wrongSize);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh.Get(), wrongSize.Get());

    BytesStream header(jpeg);
    std::uint32_t width = 0, height = 0;
    SgPixelLayout layout;
    // Starts as true, so the test sees ReadHeader write false.
    bool mipmapped = true;
    ASSERT_TRUE(reader_.ReadHeader(header, width, height, layout, mipmapped));
    // The header reports the padded width: 32 for the 30-wide picture.
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(height, 16u);
    EXPECT_TRUE(layout == SgPixelLayout::RGB24);
    EXPECT_FALSE(mipmapped);
}

TEST_F(SgJPEGReaderTest, DataCutInTheScanDecodeAsFarAsTheyGoWithAWarning) {
    const RgbaImage picture = MakeSmoothPattern(64, 64);
    std::vector<std::uint8_t> jpeg = EncodeJpeg(picture, 95);
    // Cuts off the last third, inside the scan data.
    jpeg.resize(jpeg.size() * 2 / 3);
    const auto data = reader_.ReadFromMemory(jpeg);
    ASSERT_NE(data, nullptr) << reader_.GetFailureReason();
    EXPECT_GE(reader_.GetWarningCount(), 1u);
    // The first row of blocks came before the cut.
    RgbaImage top(64, 8);
    // Copies as many leading bytes as the 64 x 8 image holds, which are the picture's top eight
    // rows.
    std::copy_n(picture.rgba.begin(), top.rgba.size(), top.rgba.begin());
    EXPECT_TRUE(SameImage(top, ToRgba(*data), kJpegSampleTolerance, 3));
}

TEST_F(SgJPEGReaderTest, RefusalsAreReadErrorsAndNeverEndTheProcess) {
    const RgbaImage picture = MakeSmoothPattern(16, 8);
    const std::vector<std::uint8_t> good = EncodeJpeg(picture, 90);
    // Copies the good encoding and replaces its frame size.
    auto resized = [&](std::uint32_t width, std::uint32_t height) {
        std::vector<std::uint8_t> jpeg = good;
        SetFrameSize(jpeg, width, height);
        return jpeg;
    };
    std::vector<std::uint8_t> cutHeader = good;
    // Forty bytes stop partway through the header segments.
    cutHeader.resize(40);
    std::vector<std::uint8_t> corruptTables = good;
    for (std::size_t i = 20; i < 200 && i < corruptTables.size(); ++i) {
        // Overwrites bytes 20 to 199 with a pattern falling from 0xFF - 20, spoiling whatever
        // tables lie in that range.
        corruptTables[i] = static_cast<std::uint8_t>(0xFF - i);
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"two bytes", {0xFF, 0xD8}},
        {"not a JPEG", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8}},
        {"header cut", cutHeader},
        {"corrupt tables", corruptTables},
        {"grey", EncodeJpeg(picture, 90, true)},
        // 5000 pads to 8192 and 40000 to 65536, which 16 bits would hold as 0
        {"padded width above the limit", resized(5000, 8)},
        {"padded height above the limit", resized(16, 4097)},
        {"width padding to 65536", resized(40000, 8)},
        {"zero width", resized(0, 8)},
        {"one scan per coefficient", EncodeJpeg(picture, {.scans = JpegOptions::Scans::kOnePerCoefficient})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each input is tried both from memory and from a stream; both paths must give null and
        // the same reason.
        EXPECT_EQ(reader_.ReadFromMemory(c.bytes), nullptr);
        EXPECT_EQ(reader_.GetFailureReason(), "read error");
        BytesStream stream(c.bytes);
        EXPECT_EQ(reader_.ReadFile(stream, nullptr), nullptr);
        EXPECT_EQ(reader_.GetFailureReason(), "read error");
    }
    // The reader goes on working after every kind of refusal.
    EXPECT_NE(reader_.ReadFromMemory(good), nullptr);
    // A successful read clears the reason left by the last refusal.
    EXPECT_TRUE(reader_.GetFailureReason().empty());
}

TEST_F(SgJPEGReaderTest, HeaderAppliesTheSameLimits) {
    const std::vector<std::uint8_t> good = EncodeJpeg(MakeSmoothPattern(16, 8), 90);
    const struct {
        std::uint32_t width, height;
        bool accepted;
    } cases[] = {{4096, 8, true}, {4097, 8, false}, {16, 4096, true}, {2049, 2049, true}, {16, 65535, false}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> jpeg = good;
        SetFrameSize(jpeg, c.width, c.height);
        BytesStream stream(jpeg);
        std::uint32_t width = 0, height = 0;
        SgPixelLayout layout;
        bool mipmapped = false;
        EXPECT_EQ(reader_.ReadHeader(stream, width, height, layout, mipmapped), c.accepted)
            << c.width << "x" << c.height;
        if (c.accepted) {
            // Accepted headers report the padded sizes.
            EXPECT_EQ(width, SgJPEGReader::NextPowerOfTwo(c.width));
            EXPECT_EQ(height, SgJPEGReader::NextPowerOfTwo(c.height));
        }
    }
    BytesStream grey(EncodeJpeg(MakeSmoothPattern(16, 8), 90, true));
    std::uint32_t width = 0, height = 0;
    SgPixelLayout layout;
    bool mipmapped = false;
    // The grey encoding is refused at the header stage too.
    EXPECT_FALSE(reader_.ReadHeader(grey, width, height, layout, mipmapped));
}

TEST(SgJPEGReaderStaticTest, NextPowerOfTwo) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0},      {1, 1},       {2, 2},       {3, 4},
                                                             {640, 1024}, {4096, 4096}, {4097, 8192}, {32769, 65536}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(SgJPEGReader::NextPowerOfTwo(value), expected) << value;
    }
}

TEST(SgJPEGReaderStaticTest, AcceptsItsExtensionsInAnyCase) {
    const SgJPEGReader reader;
    for (const char* yes : {".jpg", ".jpeg", ".JPG", ".Jpeg"}) {
        EXPECT_TRUE(reader.CanRead(yes)) << yes;
    }
    // Only .jpg and .jpeg are claimed; near names and the empty extension are not.
    for (const char* no : {".jpe", ".jfif", ".jp", ""}) {
        EXPECT_FALSE(reader.CanRead(no)) << no;
    }
}

}  // namespace

}  // namespace sg_jpeg_reader_test
