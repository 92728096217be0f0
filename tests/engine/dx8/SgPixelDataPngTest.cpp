/*
 * Writes SgPixelData pictures to PNG and compares them byte for byte with a file that
 * platform::WritePngFile makes from hand-worked 8-bit colours. Any difference in channel widening,
 * channel order or encoding therefore shows up as unequal bytes. Layouts with no PNG form must
 * make the writer return false and leave no file behind.
 */
#include "engine/dx8/SgPixelDataPng.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/geometry/image/SgPixelData.h"
#include "platform/PngFile.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempDir.h"

namespace sg_pixel_data_png_test {

namespace {

// Reads a whole file in binary mode. A file that cannot be opened yields an empty vector, so
// comparing a missing file with a written one fails.
std::vector<char> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SgPixelDataPngTest : public halvorn::test::EngineTest {
protected:
    // Each test has its own folder: tests of one file run side by side in separate processes.
    const halvorn::test::TempDir folder_;
    // Both paths are built from folder_, which is declared first and so is constructed before
    // them.
    const std::filesystem::path ours_ = folder_.Path() / "pixeldata.png";
    const std::filesystem::path expected_ = folder_.Path() / "pixeldata_expected.png";
};

// A 2 x 1 R5G6B5 picture comes out as the same file as its colours worked out by hand.
TEST_F(SgPixelDataPngTest, SixteenBitPixelsAreWidenedByTheirMasks) {
    SgPointer<SgPixelData> data = SgPixelData::Create(2, 1, SgPixelLayout::RGB565, 1);
    ASSERT_NE(data.Get(), nullptr);
    auto pixels = data->GetPixels();
    // Red 31 / green 0 / blue 16, then red 0 / green 63 / blue 1.
    const std::uint16_t values[2] = {static_cast<std::uint16_t>(31 << 11 | 16),
                                     static_cast<std::uint16_t>(63 << 5 | 1)};
    // Copies the two 16-bit values, 4 bytes in all, into the pixel buffer in the machine's byte
    // order.
    std::memcpy(pixels.data(), values, 4);
    ASSERT_TRUE(WritePixelDataPng(*data, ours_.c_str()));
    // 16 of 31 -> 132 (16 x 255 / 31 = 131.6), 1 of 31 -> 8 (8.2).
    const std::uint8_t rgb[6] = {255, 0, 132, 0, 255, 8};
    ASSERT_TRUE(platform::WritePngFile(expected_.c_str(), 2, 1, platform::PngPixels::kRGB8, rgb, 6));
    EXPECT_EQ(FileBytes(ours_), FileBytes(expected_));
}

TEST_F(SgPixelDataPngTest, AlphaIsKeptAndUnsupportedLayoutsAreRefused) {
    SgPointer<SgPixelData> data = SgPixelData::Create(1, 2, SgPixelLayout::RGBA32, 1);
    ASSERT_NE(data.Get(), nullptr);
    const std::uint8_t bytes[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    // The expected file is written from these same eight bytes as RGBA8, so channel order and
    // alpha must pass through unchanged.
    std::memcpy(data->GetPixels().data(), bytes, 8);
    ASSERT_TRUE(WritePixelDataPng(*data, ours_.c_str()));
    ASSERT_TRUE(platform::WritePngFile(expected_.c_str(), 1, 2, platform::PngPixels::kRGBA8, bytes, 4));
    EXPECT_EQ(FileBytes(ours_), FileBytes(expected_));
    // Removing the file lets the exists check below prove that the refused writes created nothing.
    std::filesystem::remove(ours_);

    SgPointer<SgPixelData> bump = SgPixelData::Create(2, 2, SgPixelLayout::BUMP16, 1);
    EXPECT_FALSE(WritePixelDataPng(*bump, ours_.c_str()));
    SgPointer<SgPixelData> unpaletted = SgPixelData::Create(2, 2, SgPixelLayout::PAL8, 1);
    EXPECT_FALSE(WritePixelDataPng(*unpaletted, ours_.c_str()));
    EXPECT_FALSE(std::filesystem::exists(ours_));
}

}  // namespace

}  // namespace sg_pixel_data_png_test
