#include "engine/geometry/image/SgDXTDecompressor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/EngineTest.h"

namespace sg_dxt_decompressor_test {

namespace {

using halvorn::test::EngineTest;
using Rgba = std::array<std::uint8_t, 4>;

class SgDXTDecompressorTest : public EngineTest {
protected:
    SgDXTDecompressor::Block Decode(std::uint32_t kind, const std::vector<std::uint8_t>& block) const {
        SgDXTDecompressor::Block pixels{};
        decompressor_.DecodeBlock(kind, block.data(), pixels);
        return pixels;
    }

    SgDXTDecompressor decompressor_;
};

// Pure red 0xF800 expands to (0xF8, 0, 0), pure blue 0x001F to (0, 0, 0xF8).
constexpr Rgba kRed{0xF8, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 0xF8, 255};

TEST_F(SgDXTDecompressorTest, FourColourBlock) {
    // c0 red > c1 blue: colour 2 = (2 c0 + c1) / 3, colour 3 = (c0 + 2 c1) / 3 per channel.
    // Row 0 uses indices 0, 1, 2, 3; row 1 all 0; row 2 all 1; row 3 all 3.
    const auto pixels = Decode(SgPixelLayout::kDXT1, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x55, 0xFF});
    const Rgba third{165, 0, 82, 255};
    const Rgba twoThirds{82, 0, 165, 255};
    EXPECT_EQ(pixels[0], kRed);
    EXPECT_EQ(pixels[1], kBlue);
    EXPECT_EQ(pixels[2], third);
    EXPECT_EQ(pixels[3], twoThirds);
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(pixels[4 + column], kRed);
        EXPECT_EQ(pixels[8 + column], kBlue);
        EXPECT_EQ(pixels[12 + column], twoThirds);
    }
}

TEST_F(SgDXTDecompressorTest, ThreeColourBlockHasATransparentFourthColour) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        Rgba c0, c1, c2, c3;
    };
    const Case cases[] = {
        // c0 = c1 = pure green 0x07E0: green expands to 0xFC; colour 2 is their mean
        {"equal colours",
         {0xE0, 0x07, 0xE0, 0x07, 0xE4, 0xE4, 0xE4, 0xE4},
         {0, 0xFC, 0, 255},
         {0, 0xFC, 0, 255},
         {0, 0xFC, 0, 255},
         {0, 0xFC, 0, 0}},
        // c0 = 0 < c1 = 0xFFFF (0xF8, 0xFC, 0xF8): colour 2 = (c0 + c1) / 2, colour 3 its colour, clear
        {"c0 below c1",
         {0x00, 0x00, 0xFF, 0xFF, 0xE4, 0xE4, 0xE4, 0xE4},
         {0, 0, 0, 255},
         {0xF8, 0xFC, 0xF8, 255},
         {0x7C, 0x7E, 0x7C, 255},
         {0x7C, 0x7E, 0x7C, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pixels = Decode(SgPixelLayout::kDXT1, c.block);
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(pixels[row * 4 + 0], c.c0);
            EXPECT_EQ(pixels[row * 4 + 1], c.c1);
            EXPECT_EQ(pixels[row * 4 + 2], c.c2);
            EXPECT_EQ(pixels[row * 4 + 3], c.c3);
        }
    }
}

TEST_F(SgDXTDecompressorTest, ExplicitAlphaBlock) {
    // Nibbles 0..15 in pixel order, low nibble first: alpha = nibble x 17. The colour block always
    // has four colours, even with c0 below c1: (2 c0 + c1) / 3 = (82, 84, 82).
    const auto pixels = Decode(SgPixelLayout::kDXT3, {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,  //
                                                      0x00, 0x00, 0xFF, 0xFF, 0xAA, 0xAA, 0xFF, 0xFF});
    for (std::uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(pixels[i][3], i * 17) << i;
    }
    EXPECT_EQ(pixels[0][0], 82);
    EXPECT_EQ(pixels[0][1], 84);
    EXPECT_EQ(pixels[0][2], 82);
    EXPECT_EQ(pixels[12][0], 165);
    EXPECT_EQ(pixels[12][1], 168);
}

TEST_F(SgDXTDecompressorTest, InterpolatedAlphaBlock) {
    // Indices 0..7 in both groups of three bytes: 0xFAC688 little-endian.
    struct Case {
        const char* name;
        std::uint8_t a0, a1;
        std::array<std::uint8_t, 8> values;
    };
    const Case cases[] = {
        // a0 > a1: six values between them in sevenths
        {"eight values", 200, 100, {200, 100, 185, 171, 157, 142, 128, 114}},
        // a0 <= a1: four values in fifths, then 0 and 255
        {"six values", 50, 150, {50, 150, 70, 90, 110, 130, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pixels = Decode(SgPixelLayout::kDXT5, {c.a0, c.a1, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA,  //
                                                          0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00});
        for (std::uint32_t i = 0; i < 16; ++i) {
            EXPECT_EQ(pixels[i][3], c.values[i % 8]) << i;
            EXPECT_EQ(pixels[i][0], 0xF8) << i;
        }
    }
}

TEST_F(SgDXTDecompressorTest, EdgeBlocksWriteOnlyPixelsInsideTheLevel) {
    // 5 x 5 pixels: 2 x 2 blocks of one colour each (index 0 everywhere).
    const std::vector<std::uint8_t> blocks = {
        0x00, 0xF8, 0, 0, 0, 0, 0, 0,  // red
        0xE0, 0x07, 0, 0, 0, 0, 0, 0,  // green
        0x1F, 0x00, 0, 0, 0, 0, 0, 0,  // blue
        0xFF, 0xFF, 0, 0, 0, 0, 0, 0,  // white
    };
    // Exactly 5 x 5 pixels: any write beyond them is an overrun the sanitizer build reports.
    std::vector<std::uint8_t> rgba(5 * 5 * 4);
    ASSERT_TRUE(decompressor_.DecompressLevel(SgPixelLayout::kDXT1, 5, 5, blocks, rgba));
    const auto at = [&](int x, int y) {
        return Rgba{rgba[(y * 5 + x) * 4], rgba[(y * 5 + x) * 4 + 1], rgba[(y * 5 + x) * 4 + 2],
                    rgba[(y * 5 + x) * 4 + 3]};
    };
    EXPECT_EQ(at(3, 3), kRed);
    EXPECT_EQ(at(4, 0), (Rgba{0, 0xFC, 0, 255}));
    EXPECT_EQ(at(0, 4), kBlue);
    EXPECT_EQ(at(4, 4), (Rgba{0xF8, 0xFC, 0xF8, 255}));

    // Too few blocks or too small an output, and kinds that are not block-compressed, are refused.
    EXPECT_FALSE(decompressor_.DecompressLevel(SgPixelLayout::kDXT1, 5, 5, std::span(blocks).first(24), rgba));
    EXPECT_FALSE(decompressor_.DecompressLevel(SgPixelLayout::kDXT1, 5, 5, blocks, std::span(rgba).first(99)));
    EXPECT_FALSE(decompressor_.DecompressLevel(SgPixelLayout::kTrueColor, 5, 5, blocks, rgba));
}

TEST_F(SgDXTDecompressorTest, DecompressesEveryLevel) {
    SgPixelLayout dxt5;
    dxt5.SetStandard(SgPixelLayout::kDXT5);
    // 8 x 8, 4 x 4, 2 x 2, 1 x 1: 4 + 1 + 1 + 1 blocks of 16 bytes.
    const SgPointer<SgPixelData> source = SgPixelData::Create(8, 8, dxt5);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->GetTotalSize(), 7u * 16);
    // The last level's block: alpha 0x33 everywhere (a0 = a1, index 0), colour red.
    const std::uint8_t last[16] = {0x33, 0x33, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0, 0, 0, 0, 0, 0};
    std::copy(std::begin(last), std::end(last), source->GetLevelPixels(3).begin());

    const SgPointer<SgPixelData> rgba = decompressor_.Decompress(*source);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->GetLayout(), SgPixelLayout::RGBA32);
    ASSERT_EQ(rgba->GetLevelCount(), 4u);
    const auto pixel = rgba->GetLevelPixels(3);
    EXPECT_EQ(std::vector<std::uint8_t>(pixel.begin(), pixel.end()), (std::vector<std::uint8_t>{0xF8, 0, 0, 0x33}));
    // All-zero DXT5 blocks: black, alpha a0 = 0.
    EXPECT_EQ(rgba->GetLevelPixels(0)[3], 0);

    EXPECT_FALSE(decompressor_.Decompress(*SgPixelData::Create(4, 4, SgPixelLayout::RGBA32, 1)));
}

}  // namespace

}  // namespace sg_dxt_decompressor_test
