// Camera pictures decoded from memory: a good picture and its size, the panel size without pixels,
// and pictures refused before decoding (huge sides, not three components, cut short, not JPEG).

#include "game/screens/hud/WebCamPicture.h"

#include <gtest/gtest.h>

#include <vector>

#include "samples/ImageEncoders.h"
#include "samples/ImageSamples.h"
#include "tests/support/EngineTest.h"

namespace web_cam_picture_test {

namespace {

using halvorn::samples::EncodeJpeg;
using halvorn::samples::MakeSmoothPattern;

// Counts engine objects, so a refused picture leaves nothing behind.
class WebCamPictureTest : public halvorn::test::EngineTest {
protected:
    // An image loader left current by an earlier test is not this test's to count.
    void SetUp() override {
        SgImageLoader::SetCurrent(nullptr);
        EngineTest::SetUp();
    }
};

// Start of image, then a baseline frame header of the given sides and components (with one
// component entry written, enough for the header scan).
std::vector<std::uint8_t> FrameHeaderOnly(std::uint16_t width, std::uint16_t height, std::uint8_t components) {
    return {0xFF, 0xD8,
            // A comment segment first: skipped by its length.
            0xFF, 0xFE, 0x00, 0x04, 'h', 'i',
            // Frame header: length 17, precision 8, height, width, components, one entry.
            0xFF, 0xC0, 0x00, 0x11, 0x08, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), components, 1, 0x22, 0, 2, 0x11, 1,
            3, 0x11, 1};
}

TEST(WebCamPictureHeaderTest, FrameHeaderScan) {
    const auto huge = WebCamPicture::ReadFrameHeader(FrameHeaderOnly(60000, 60000, 3));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->width, 60000u);
    EXPECT_EQ(huge->height, 60000u);
    EXPECT_EQ(huge->components, 3u);
    // Not JPEG, a length running past the end, a scan before any frame header.
    EXPECT_FALSE(WebCamPicture::ReadFrameHeader(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
    EXPECT_FALSE(WebCamPicture::ReadFrameHeader(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xFE, 0x40, 0x00, 1}));
    EXPECT_FALSE(WebCamPicture::ReadFrameHeader(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}));
    EXPECT_FALSE(WebCamPicture::ReadFrameHeader(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xFF, 0xFF}));
}

TEST_F(WebCamPictureTest, GoodPictureDecodesAtItsSize) {
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(MakeSmoothPattern(100, 60), 90);
    const WebCamPicture picture(jpeg);
    ASSERT_TRUE(picture.HasPixels()) << picture.GetError();
    EXPECT_EQ(picture.GetWidth(), 100u);
    EXPECT_EQ(picture.GetHeight(), 60u);
}

TEST_F(WebCamPictureTest, RefusedPicturesShowAtTheEmptySize) {
    const std::vector<std::uint8_t> good = EncodeJpeg(MakeSmoothPattern(100, 60), 90);
    const std::vector<std::uint8_t> grey = EncodeJpeg(MakeSmoothPattern(100, 60), 90, true);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"60000 square", FrameHeaderOnly(60000, 60000, 3)},
        {"2049 wide", FrameHeaderOnly(2049, 16, 3)},
        {"zero high", FrameHeaderOnly(16, 0, 3)},
        {"grey", grey},
        {"cut in half", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
    };
    for (const Case& c : cases) {
        const WebCamPicture picture(c.bytes);
        EXPECT_FALSE(picture.HasPixels()) << c.name;
        EXPECT_FALSE(picture.GetError().empty()) << c.name;
        EXPECT_EQ(picture.GetWidth(), 160u) << c.name;
        EXPECT_EQ(picture.GetHeight(), 120u) << c.name;
    }
}

}  // namespace

}  // namespace web_cam_picture_test
