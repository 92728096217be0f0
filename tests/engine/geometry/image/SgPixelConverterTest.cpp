/*
 * Checks SgPixelConverter's layout conversion (ConvertInto and CanConvert), its mipmap-chain
 * builder and its bump-map builder. Each test fills SgPixelData through the Image helper with
 * known bytes, runs the converter, and compares the bytes of each level with golden values worked
 * out by hand. Palettised sources get a palette through SetPalette before conversion, since the
 * converter reads colours from it. The table-driven tests loop over Case arrays, with SCOPED_TRACE
 * or a streamed name so that a failure names its case.
 */
#include "engine/geometry/image/SgPixelConverter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/EngineTest.h"

namespace sg_pixel_converter_test {

namespace {

using halvorn::test::EngineTest;
using Bytes = std::vector<std::uint8_t>;

// Adds nothing to EngineTest, so every test here runs with the base fixture's setup.
class SgPixelConverterTest : public EngineTest {};

// Blue-first 24-bit pixels, and a 24-bit layout the converters do not take (green in the low byte).
const SgPixelLayout kBGR24 = SgPixelLayout::FromMasks(0xFF0000, 0xFF00, 0xFF, 0, 24);
// Appears only in the refusal and CanConvert tables, to show that this 24-bit channel order is
// turned down in either direction.
const SgPixelLayout kGRB24 = SgPixelLayout::FromMasks(0xFF00, 0xFF, 0xFF0000, 0, 24);

// Builds a layout through SetStandard for kinds with no ready-made constant, such as the DXT kinds
// used below.
SgPixelLayout Standard(std::uint32_t kind) {
    SgPixelLayout layout;
    layout.SetStandard(kind);
    return layout;
}

// Pixel data whose levels hold `bytes` back to back.
SgPointer<SgPixelData> Image(std::uint32_t width, std::uint32_t height, const SgPixelLayout& layout, const Bytes& bytes,
                             std::uint32_t levels = 1) {
    // `bytes` must cover every level back to back. For example, a 2 x 2 RGB24 image with two
    // levels needs 12 + 3 = 15 bytes.
    SgPointer<SgPixelData> data = SgPixelData::Create(width, height, layout, levels);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(data);
    EXPECT_EQ(data->GetPixels().size(), bytes.size());
    std::copy(bytes.begin(), bytes.end(), data->GetPixels().begin());
    return data;
}

// Copies the level's span into a vector, so EXPECT_EQ can compare it with Bytes literals and print
// both sides on failure.
Bytes LevelBytes(const SgPixelData& data, std::uint32_t level) {
    const auto bytes = data.GetLevelPixels(level);
    return Bytes(bytes.begin(), bytes.end());
}

// A palette whose entry 1 is red 0x12, green 0x34, blue 0x56, alpha 0x00 (entry 0 is black).
SgPalette* TestPalette(bool hasAlpha) {
    // Entry 0 is opaque and entry 1 has zero alpha, so the results show whether a conversion
    // honours palette alpha. PAL8 sources give 0xFF and PALA8 sources give 0x00.
    SgPalette::Entry entries[2] = {{0, 0, 0, 255}, {0x12, 0x34, 0x56, 0x00}};
    // Returned as a raw new object; every caller hands it straight to SetPalette.
    return new SgPalette(entries, hasAlpha);
}

// --- The conversion table ------------------------------------------------------------------------
//
// Golden values packed by hand: c >> (8 - width) << shift for each channel, little-endian words.
TEST_F(SgPixelConverterTest, ConvertsEachLayoutPairOfTheTable) {
    // Each case converts one pixel from `source` to `destination`.
    struct Case {
        const char* name;
        SgPixelLayout source;
        Bytes pixel;
        SgPixelLayout destination;
        Bytes expected;
    };
    const Bytes rgb = {0x12, 0x34, 0x56};
    const Bytes rgba = {0x12, 0x34, 0x56, 0x78};
    // Worked examples of the packing rule. RGB565 gives 0x12>>3=2 at bit 11, 0x34>>2=13 at bit 5
    // and 0x56>>3=10, so 0x1000|0x1A0|0xA=0x11AA, stored as AA 11. ARGB4444 gives
    // 7<<12|1<<8|3<<4|5=0x7135, stored as 35 71.
    const Case cases[] = {
        // red 2 << 11, green 13 << 5, blue 10
        {"RGB24 to RGB565", SgPixelLayout::RGB24, rgb, SgPixelLayout::RGB565, {0xAA, 0x11}},
        // alpha 255 packs as the top bit
        {"RGB24 to ARGB1555", SgPixelLayout::RGB24, rgb, SgPixelLayout::ARGB1555, {0xCA, 0x88}},
        {"RGB24 to BGR24", SgPixelLayout::RGB24, rgb, kBGR24, {0x56, 0x34, 0x12}},
        {"RGB24 to XRGB32", SgPixelLayout::RGB24, rgb, SgPixelLayout::XRGB32, {0x56, 0x34, 0x12, 0x00}},
        {"RGB24 to ARGB32", SgPixelLayout::RGB24, rgb, SgPixelLayout::ARGB32, {0x56, 0x34, 0x12, 0xFF}},
        {"RGB24 to RGBA32", SgPixelLayout::RGB24, rgb, SgPixelLayout::RGBA32, {0x12, 0x34, 0x56, 0xFF}},
        {"RGBA32 to ARGB4444", SgPixelLayout::RGBA32, rgba, SgPixelLayout::ARGB4444, {0x35, 0x71}},
        {"RGBA32 to RGB24", SgPixelLayout::RGBA32, rgba, SgPixelLayout::RGB24, rgb},
        {"RGBA32 to BGR24", SgPixelLayout::RGBA32, rgba, kBGR24, {0x56, 0x34, 0x12}},
        {"RGBA32 to ARGB32", SgPixelLayout::RGBA32, rgba, SgPixelLayout::ARGB32, {0x56, 0x34, 0x12, 0x78}},
        // palette sources: index 1; PAL8 colours are opaque whatever the entry's alpha
        {"PAL8 to ARGB32", SgPixelLayout::PAL8, {1}, SgPixelLayout::ARGB32, {0x56, 0x34, 0x12, 0xFF}},
        {"PALA8 to ARGB32", SgPixelLayout::PALA8, {1}, SgPixelLayout::ARGB32, {0x56, 0x34, 0x12, 0x00}},
        {"PAL8 to RGB24", SgPixelLayout::PAL8, {1}, SgPixelLayout::RGB24, rgb},
        {"PALA8 to BGR24", SgPixelLayout::PALA8, {1}, kBGR24, {0x56, 0x34, 0x12}},
        {"PAL8 to RGB565", SgPixelLayout::PAL8, {1}, SgPixelLayout::RGB565, {0xAA, 0x11}},
        {"PALA8 to ARGB4444", SgPixelLayout::PALA8, {1}, SgPixelLayout::ARGB4444, {0x35, 0x01}},
        // bump sources: channel 3 all ones from BUMP16, the luminance byte from BUMPLUMA32
        {"BUMP16 to BUMPLUMA32",
         SgPixelLayout::BUMP16,
         {0x12, 0x34},
         SgPixelLayout::BUMPLUMA32,
         {0x12, 0x34, 0xFF, 0x00}},
        {"BUMPLUMA32 to swapped bump",
         SgPixelLayout::BUMPLUMA32,
         {0x12, 0x34, 0x56, 0x00},
         SgPixelLayout::TwoChannel(0xFF00, 0xFF, 0xFF000000, 32),
         {0x34, 0x12, 0x00, 0x56}},
        // other true-colour sources, unpacked without low-bit replication
        {"RGB565 white to RGB24", SgPixelLayout::RGB565, {0xFF, 0xFF}, SgPixelLayout::RGB24, {0xF8, 0xFC, 0xF8}},
        {"RGB565 red to RGBA32", SgPixelLayout::RGB565, {0x00, 0xF8}, SgPixelLayout::RGBA32, {0xF8, 0x00, 0x00, 0xFF}},
        {"ARGB1555 to RGBA32", SgPixelLayout::ARGB1555, {0x00, 0xFC}, SgPixelLayout::RGBA32, {0xF8, 0x00, 0x00, 0x80}},
        {"XRGB32 to RGB24", SgPixelLayout::XRGB32, {0x56, 0x34, 0x12, 0x99}, SgPixelLayout::RGB24, rgb},
        {"BGR24 to RGBA32", kBGR24, {0x56, 0x34, 0x12}, SgPixelLayout::RGBA32, {0x12, 0x34, 0x56, 0xFF}},
        {"BGR24 to RGB24", kBGR24, {0x56, 0x34, 0x12}, SgPixelLayout::RGB24, rgb},
    };
    // Every case must convert; refusals are tested separately below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SgPointer<SgPixelData> source = Image(1, 1, c.source, c.pixel);
        // Only palettised sources get a palette, and only a PALA8 source gets one flagged with
        // alpha. This is what makes PALA8 results carry entry 1's zero alpha.
        if (c.source.IsPalettised()) {
            source->SetPalette(TestPalette(c.source == SgPixelLayout::PALA8));
        }
        // A fresh one-level destination, so the bytes compared come only from the conversion.
        const SgPointer<SgPixelData> destination = SgPixelData::Create(1, 1, c.destination, 1);
        ASSERT_TRUE(destination);
        // The last argument picks the level to convert, here the only one.
        ASSERT_TRUE(SgPixelConverter::ConvertInto(*destination, *source, 0));
        EXPECT_EQ(LevelBytes(*destination, 0), c.expected);
    }
}

// Each case must make ConvertInto return false.
TEST_F(SgPixelConverterTest, RefusesPairsOutsideTheTable) {
    struct Case {
        const char* name;
        SgPixelLayout source;
        SgPixelLayout destination;
        bool givePalette;
    };
    const Case cases[] = {
        {"palette source without its palette", SgPixelLayout::PAL8, SgPixelLayout::ARGB32, false},
        {"palette kinds without a palette", SgPixelLayout::PALA8, SgPixelLayout::PAL8, false},
        {"compressed destination", SgPixelLayout::RGB24, Standard(SgPixelLayout::kDXT1), false},
        {"24-bit destination with green in the low byte", SgPixelLayout::RGB24, kGRB24, false},
        {"24-bit source with green in the low byte", kGRB24, SgPixelLayout::RGB24, false},
        {"other true colour to another true colour", SgPixelLayout::RGB565, SgPixelLayout::ARGB32, false},
        {"bump to colour", SgPixelLayout::BUMP16, SgPixelLayout::RGB24, false},
        {"colour to palette", SgPixelLayout::RGB24, SgPixelLayout::PAL8, false},
        {"compressed source", Standard(SgPixelLayout::kDXT1), SgPixelLayout::RGBA32, false},
        {"palette to bump", SgPixelLayout::PAL8, SgPixelLayout::BUMP16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 4 x 4 images with default contents; only the pair of layouts and the palette decide the
        // outcome.
        const SgPointer<SgPixelData> source = SgPixelData::Create(4, 4, c.source, 1);
        const SgPointer<SgPixelData> destination = SgPixelData::Create(4, 4, c.destination, 1);
        ASSERT_TRUE(source && destination);
        // Only the palette-to-bump case gets a palette, so its refusal comes from the layout pair
        // and not from a missing palette.
        if (c.givePalette) {
            source->SetPalette(TestPalette(false));
        }
        EXPECT_FALSE(SgPixelConverter::ConvertInto(*destination, *source, 0));
    }
}

// Source and destination must agree on size and on the levels asked for.
TEST_F(SgPixelConverterTest, LevelsAndSizesMustMatch) {
    const SgPointer<SgPixelData> oneLevel = SgPixelData::Create(4, 4, SgPixelLayout::RGB24, 1);
    const SgPointer<SgPixelData> threeLevels = SgPixelData::Create(4, 4, SgPixelLayout::RGBA32, 3);
    const SgPointer<SgPixelData> otherSize = SgPixelData::Create(4, 2, SgPixelLayout::RGBA32, 1);
    ASSERT_TRUE(oneLevel && threeLevels && otherSize);
    // kAllLevels asks for three levels, but the source has only one.
    EXPECT_FALSE(SgPixelConverter::ConvertInto(*threeLevels, *oneLevel, SgPixelConverter::kAllLevels));
    // Level 1 does not exist in the one-level source.
    EXPECT_FALSE(SgPixelConverter::ConvertInto(*threeLevels, *oneLevel, 1));
    // Level 0 is 4 x 2 in the destination but 4 x 4 in the source.
    EXPECT_FALSE(SgPixelConverter::ConvertInto(*otherSize, *oneLevel, 0));
    // A single level that both sides have converts, even though the destination has more levels.
    EXPECT_TRUE(SgPixelConverter::ConvertInto(*threeLevels, *oneLevel, 0));
    // A destination with fewer levels takes the source's first ones.
    EXPECT_TRUE(SgPixelConverter::ConvertInto(*oneLevel, *threeLevels, SgPixelConverter::kAllLevels));
}

// Converts both levels in one call with kAllLevels.
TEST_F(SgPixelConverterTest, ConvertsEveryLevel) {
    // 2 x 2 and 1 x 1 RGB24 levels into RGB565.
    const SgPointer<SgPixelData> source =
        Image(2, 2, SgPixelLayout::RGB24, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}, 2);
    // Two levels, to match the source; a mismatch would be refused as shown above.
    const SgPointer<SgPixelData> destination = SgPixelData::Create(2, 2, SgPixelLayout::RGB565, 2);
    ASSERT_TRUE(SgPixelConverter::ConvertInto(*destination, *source, SgPixelConverter::kAllLevels));
    // Red, green, blue and white give 0xF800, 0x07E0, 0x001F and 0xFFFF, each stored low byte
    // first.
    EXPECT_EQ(LevelBytes(*destination, 0), (Bytes{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}));
    // The 1 x 1 second level is black, so both bytes are zero.
    EXPECT_EQ(LevelBytes(*destination, 1), (Bytes{0x00, 0x00}));
}

// Palettised images carry their index bytes unchanged; what differs between cases is how the
// palette is carried over.
TEST_F(SgPixelConverterTest, PalettesTravelWithTheirIndices) {
    // The same layout copies the bytes and the palette, into the destination's own palette when it
    // has one.
    const SgPointer<SgPixelData> source = Image(2, 1, SgPixelLayout::PAL8, {1, 0});
    source->SetPalette(TestPalette(false));
    const SgPointer<SgPixelData> fresh = SgPixelData::Create(2, 1, SgPixelLayout::PAL8, 1);
    ASSERT_TRUE(SgPixelConverter::ConvertInto(*fresh, *source, 0));
    EXPECT_EQ(LevelBytes(*fresh, 0), (Bytes{1, 0}));
    ASSERT_NE(fresh->GetPalette(), nullptr);
    // The destination gets its own palette object, distinct from the source's, but with equal
    // contents.
    EXPECT_NE(fresh->GetPalette(), source->GetPalette());
    EXPECT_TRUE(fresh->GetPalette()->IsEqualTo(source->GetPalette()));

    // This destination already holds a palette before the conversion.
    const SgPointer<SgPixelData> owning = SgPixelData::Create(2, 1, SgPixelLayout::PAL8, 1);
    SgPalette* own = new SgPalette;
    owning->SetPalette(own);
    ASSERT_TRUE(SgPixelConverter::ConvertInto(*owning, *source, 0));
    // The existing palette object is kept and its entries are overwritten with the source's.
    EXPECT_EQ(owning->GetPalette(), own);
    EXPECT_EQ(own->GetEntry(1), (SgPalette::Entry{0x12, 0x34, 0x56, 0x00}));

    // PAL8 to PALA8: an opaque image's palette becomes an alpha palette of opaque entries.
    const SgPointer<SgPixelData> withAlpha = SgPixelData::Create(2, 1, SgPixelLayout::PALA8, 1);
    // Source and destination layouts differ here, but the index bytes still copy through
    // unchanged.
    ASSERT_TRUE(SgPixelConverter::ConvertInto(*withAlpha, *source, 0));
    EXPECT_EQ(LevelBytes(*withAlpha, 0), (Bytes{1, 0}));
    ASSERT_NE(withAlpha->GetPalette(), nullptr);
    EXPECT_TRUE(withAlpha->GetPalette()->HasAlpha());
    EXPECT_EQ(withAlpha->GetPalette()->GetEntry(1), (SgPalette::Entry{0x12, 0x34, 0x56, 0xFF}));
    // Entry 255, beyond the two entries given, is also made opaque. So every entry of the new
    // alpha palette is checked, not only the used ones.
    EXPECT_EQ(withAlpha->GetPalette()->GetEntry(255).alpha, 0xFF);

    // PALA8 to PAL8: the same entries, the alpha flag clear.
    const SgPointer<SgPixelData> alphaSource = Image(2, 1, SgPixelLayout::PALA8, {0, 1});
    alphaSource->SetPalette(TestPalette(true));
    const SgPointer<SgPixelData> opaque = SgPixelData::Create(2, 1, SgPixelLayout::PAL8, 1);
    // The reverse direction: an alpha palette into an opaque image.
    ASSERT_TRUE(SgPixelConverter::ConvertInto(*opaque, *alphaSource, 0));
    // Entry 1 keeps its zero alpha byte; only the palette's alpha flag changes.
    EXPECT_FALSE(opaque->GetPalette()->HasAlpha());
    EXPECT_EQ(opaque->GetPalette()->GetEntry(1), (SgPalette::Entry{0x12, 0x34, 0x56, 0x00}));
}

// CanConvert takes two layouts and no pixel data, so a palette's presence plays no part in its
// answer.
TEST_F(SgPixelConverterTest, CanConvertTable) {
    struct Case {
        const char* name;
        SgPixelLayout source;
        SgPixelLayout destination;
        bool expected;
    };
    const Case cases[] = {
        {"same layout", SgPixelLayout::RGB565, SgPixelLayout::RGB565, true},
        {"same compressed layout", Standard(SgPixelLayout::kDXT5), Standard(SgPixelLayout::kDXT5), true},
        {"to compressed", SgPixelLayout::RGB24, Standard(SgPixelLayout::kDXT1), false},
        {"to blue-first 24 bits", SgPixelLayout::RGB24, kBGR24, true},
        {"to a 24-bit layout with green low", SgPixelLayout::RGB24, kGRB24, false},
        {"palette to 16 bits", SgPixelLayout::PAL8, SgPixelLayout::RGB565, true},
        {"palette to palette with alpha", SgPixelLayout::PAL8, SgPixelLayout::PALA8, true},
        {"palette to 8-bit colour", SgPixelLayout::PALA8, SgPixelLayout::FromMasks(0xE0, 0x1C, 0x3, 0, 8), false},
        {"palette to bump", SgPixelLayout::PAL8, SgPixelLayout::BUMP16, false},
        {"colour to bump", SgPixelLayout::RGBA32, SgPixelLayout::BUMPLUMA32, true},
        {"colour to palette", SgPixelLayout::RGB24, SgPixelLayout::PAL8, false},
        {"DXT5 to 16 bits", Standard(SgPixelLayout::kDXT5), SgPixelLayout::ARGB4444, true},
        {"DXT1 to palette", Standard(SgPixelLayout::kDXT1), SgPixelLayout::PAL8, false},
        {"bump to bump", SgPixelLayout::BUMP16, SgPixelLayout::BUMPLUMA32, true},
        {"bump to colour", SgPixelLayout::BUMP16, SgPixelLayout::RGB24, false},
        {"other colour source", SgPixelLayout::RGB565, SgPixelLayout::RGB24, false},
    };
    // The case name is streamed into the failure message in place of SCOPED_TRACE.
    for (const Case& c : cases) {
        EXPECT_EQ(SgPixelConverter::CanConvert(c.source, c.destination), c.expected) << c.name;
    }
}

// --- Mipmap builder ------------------------------------------------------------------------------

TEST_F(SgPixelConverterTest, MipmapsAverageTwoByTwoThenSideBySide) {
    // 4 x 2 RGB24 gives levels 4 x 2, 2 x 1, 1 x 1.
    const SgPointer<SgPixelData> source =
        Image(4, 2, SgPixelLayout::RGB24, {0, 0, 0, 10, 20, 30, 100, 0, 0, 101, 0, 0,  //
                                           1, 1, 1, 11, 21, 31, 200, 0, 0, 201, 0, 0});
    // With nullptr, the builder makes new pixel data. It keeps the source layout, copies level 0
    // as is, and fills in each smaller level.
    const SgPointer<SgPixelData> chain = SgPixelConverter::BuildMipmaps(*source, nullptr);
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->GetLevelCount(), 3u);
    EXPECT_EQ(chain->GetLayout(), SgPixelLayout::RGB24);
    EXPECT_EQ(LevelBytes(*chain, 0), LevelBytes(*source, 0));
    // (0 + 10 + 1 + 11) / 4 = 5, (0 + 20 + 1 + 21) / 4 = 10, (0 + 30 + 1 + 31) / 4 = 15; 602 / 4 = 150
    EXPECT_EQ(LevelBytes(*chain, 1), (Bytes{5, 10, 15, 150, 0, 0}));
    // (5 + 150) / 2 = 77, 10 / 2 = 5, 15 / 2 = 7
    EXPECT_EQ(LevelBytes(*chain, 2), (Bytes{77, 5, 7}));
}

TEST_F(SgPixelConverterTest, MipmapsOfAColumnAverageAboveAndBelow) {
    const SgPointer<SgPixelData> source =
        Image(1, 4, SgPixelLayout::RGBA32, {10, 20, 30, 40, 11, 21, 31, 41, 100, 0, 0, 255, 101, 1, 1, 254});
    const SgPointer<SgPixelData> chain = SgPixelConverter::BuildMipmaps(*source, nullptr);
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->GetLevelCount(), 3u);
    EXPECT_EQ(chain->GetLayout(), SgPixelLayout::RGBA32);
    // Vertical pairs are averaged with truncation: (10+11)/2=10, (20+21)/2=20, (100+101)/2=100,
    // (0+1)/2=0, (255+254)/2=254.
    EXPECT_EQ(LevelBytes(*chain, 1), (Bytes{10, 20, 30, 40, 100, 0, 0, 254}));
    // Averages the two level-1 pixels: (10+100)/2=55, (20+0)/2=10, (30+0)/2=15, (40+254)/2=147.
    EXPECT_EQ(LevelBytes(*chain, 2), (Bytes{55, 10, 15, 147}));
}

// A palettised source yields a true-colour chain, with colours looked up in its palette.
TEST_F(SgPixelConverterTest, MipmapsOfPalettesAndIntoGivenPixelData) {
    const SgPointer<SgPixelData> source = Image(2, 1, SgPixelLayout::PAL8, {1, 0});
    source->SetPalette(TestPalette(false));
    // No level count is given, so the full chain of a 2 x 1 image is used, which is two levels.
    const SgPointer<SgPixelData> reuse = SgPixelData::Create(2, 1, SgPixelLayout::RGB24);
    ASSERT_EQ(reuse->GetLevelCount(), 2u);
    // Given pixel data that matches the source's size is filled in place and returned as the
    // result.
    const SgPointer<SgPixelData> chain = SgPixelConverter::BuildMipmaps(*source, reuse);
    EXPECT_EQ(chain.Get(), reuse.Get());
    EXPECT_EQ(LevelBytes(*chain, 0), (Bytes{0x12, 0x34, 0x56, 0, 0, 0}));
    // Index 1 is 0x12 0x34 0x56 and index 0 is black, so halving each gives 9, 0x1A and 0x2B.
    EXPECT_EQ(LevelBytes(*chain, 1), (Bytes{0x09, 0x1A, 0x2B}));

    // Given pixel data of another size is not used.
    const SgPointer<SgPixelData> wrongSize = SgPixelData::Create(4, 2, SgPixelLayout::RGB24);
    // A 4 x 2 target for a 2 x 1 source is passed over, and new pixel data is built instead.
    const SgPointer<SgPixelData> fresh = SgPixelConverter::BuildMipmaps(*source, wrongSize);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.Get(), wrongSize.Get());

    // A palette image without its palette, and layouts the builder does not take, give none.
    const SgPointer<SgPixelData> noPalette = Image(2, 1, SgPixelLayout::PAL8, {1, 0});
    // Without a palette there are no colours to average, so no chain comes back.
    EXPECT_FALSE(SgPixelConverter::BuildMipmaps(*noPalette, nullptr));
    const SgPointer<SgPixelData> bump = SgPixelData::Create(2, 2, SgPixelLayout::BUMP16, 1);
    // A BUMP16 source gives no chain.
    EXPECT_FALSE(SgPixelConverter::BuildMipmaps(*bump, nullptr));
}

// --- Bump-map builder ----------------------------------------------------------------------------

TEST_F(SgPixelConverterTest, BumpMapsAreRedDifferences) {
    // Red bytes 10 30 25 / 12 5 255; green and blue must not matter.
    const SgPointer<SgPixelData> source = Image(3, 2, SgPixelLayout::RGB24,
                                                {10, 99, 99, 30, 99, 99, 25, 99, 99,  //
                                                 12, 1, 1, 5, 1, 1, 255, 1, 1});
    // A true-colour source gives BUMP16. Channel 0 is the next red to the right minus this one,
    // channel 1 the red below minus this one, both wrapping modulo 256.
    const SgPointer<SgPixelData> bump = SgPixelConverter::BuildBumpMap(*source);
    ASSERT_TRUE(bump);
    EXPECT_EQ(bump->GetLayout(), SgPixelLayout::BUMP16);
    // channel 0: 30-10=20, 25-30=251, last column 251; 5-12=249, 255-5=250, 250
    // channel 1: 12-10=2, 5-30=231, 255-25=230; the last row repeats the differences above
    EXPECT_EQ(LevelBytes(*bump, 0), (Bytes{20, 2, 251, 231, 251, 230,  //
                                           249, 2, 250, 231, 250, 230}));

    // A single row has nothing below, so channel 1 is zero. 3 - 7 wraps to 252, and the last
    // column repeats it.
    const SgPointer<SgPixelData> row = Image(2, 1, SgPixelLayout::RGB24, {7, 0, 0, 3, 0, 0});
    const SgPointer<SgPixelData> rowBump = SgPixelConverter::BuildBumpMap(*row);
    ASSERT_TRUE(rowBump);
    EXPECT_EQ(LevelBytes(*rowBump, 0), (Bytes{252, 0, 252, 0}));

    // A 1 x 1 RGBA32 source has no neighbours at all, so both differences are zero.
    const SgPointer<SgPixelData> single = Image(1, 1, SgPixelLayout::RGBA32, {200, 1, 2, 0x5A});
    const SgPointer<SgPixelData> luma = SgPixelConverter::BuildBumpMap(*single);
    ASSERT_TRUE(luma);
    EXPECT_EQ(luma->GetLayout(), SgPixelLayout::BUMPLUMA32);
    // Here the output layout is BUMPLUMA32, and its third byte carries the source alpha 0x5A.
    EXPECT_EQ(LevelBytes(*luma, 0), (Bytes{0, 0, 0x5A, 0}));

    // An RGB565 source is refused.
    EXPECT_FALSE(SgPixelConverter::BuildBumpMap(*SgPixelData::Create(2, 2, SgPixelLayout::RGB565, 1)));
}

// Each level of the source gets its own bump level.
TEST_F(SgPixelConverterTest, BumpMapsKeepTheLevelCount) {
    // 15 zero bytes: 12 for the 2 x 2 level and 3 for the 1 x 1 level.
    const SgPointer<SgPixelData> source = Image(2, 2, SgPixelLayout::RGB24, Bytes(15, 0), 2);
    source->GetPixels()[3] = 9;  // red of pixel (1, 0)
    const SgPointer<SgPixelData> bump = SgPixelConverter::BuildBumpMap(*source);
    ASSERT_TRUE(bump);
    ASSERT_EQ(bump->GetLevelCount(), 2u);
    // Only red (1, 0)=9 is non-zero. So (0, 0) gets 9-0=9 across and 0 down, while (1, 0) repeats
    // 9 and gets 0-9=247 down. The last row repeats 0 and 247 from above.
    EXPECT_EQ(LevelBytes(*bump, 0), (Bytes{9, 0, 9, 247, 0, 0, 0, 247}));
    EXPECT_EQ(LevelBytes(*bump, 1), (Bytes{0, 0}));
}

}  // namespace

}  // namespace sg_pixel_converter_test
