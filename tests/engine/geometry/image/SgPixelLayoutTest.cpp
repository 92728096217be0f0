/*
 * Checks that a pixel layout packs its description into two key words and that every query reads
 * from those keys. Key A holds the kind, a size code of bits per pixel over 8, and the channel
 * widths. Key B holds the channel shifts. The standard layouts are compared with keys worked out
 * by hand. Equality, the kind setters and the per-channel getters are then checked against the
 * same packing.
 */
#include "engine/geometry/image/SgPixelLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sg_pixel_layout_test {

namespace {

// Key words worked out by hand from the packing: key A = kind | size code << 5 | channel widths
// at bits 8, 14, 20 and 26; key B = channel shifts at bits 0, 5, 10 and 15.
struct KeyCase {
    const char* name;
    // A reference into the layout's own static instances, which outlive the case table.
    const SgPixelLayout& layout;
    std::uint32_t kind;
    std::uint32_t bits;
    // In key A the size code is 24 / 8 = 3 for RGB24, giving 3 << 5 = 0x60, and 32 / 8 = 4 for
    // RGBA32, giving 0x80, with the kind in the low five bits.
    std::uint32_t keyA;
    std::uint32_t keyB;
};

TEST(SgPixelLayoutTest, StandardLayoutsPackTheirKeys) {
    const KeyCase cases[] = {
        // widths 8, 8, 8, 0; shifts 0, 8, 16
        {"RGB24", SgPixelLayout::RGB24, 0, 24, 0x60 | 8 << 8 | 8 << 14 | 8 << 20, 8 << 5 | 16 << 10},
        {"RGBA32", SgPixelLayout::RGBA32, 1, 32, 0x81 | 8 << 8 | 8 << 14 | 8 << 20 | 8u << 26,
         8 << 5 | 16 << 10 | 24 << 15},
        {"PAL8", SgPixelLayout::PAL8, 2, 8, 0x22, 0},
        {"PALA8", SgPixelLayout::PALA8, 3, 8, 0x23, 0},
        // widths 8, 8, 0, 0; shifts 0, 8
        {"BUMP16", SgPixelLayout::BUMP16, 8, 16, 0x48 | 8 << 8 | 8 << 14, 8 << 5},
        // luminance in channel 3: width 8, shift 16
        {"BUMPLUMA32", SgPixelLayout::BUMPLUMA32, 9, 32, 0x89 | 8 << 8 | 8 << 14 | 8u << 26, 8 << 5 | 16 << 15},
        // red at 16, green at 8, blue at 0
        {"XRGB32", SgPixelLayout::XRGB32, 0, 32, 0x80 | 8 << 8 | 8 << 14 | 8 << 20, 16 | 8 << 5},
        {"ARGB32", SgPixelLayout::ARGB32, 1, 32, 0x81 | 8 << 8 | 8 << 14 | 8 << 20 | 8u << 26, 16 | 8 << 5 | 24 << 15},
        // widths 5, 6, 5; shifts 11, 5, 0
        {"RGB565", SgPixelLayout::RGB565, 0, 16, 0x40 | 5 << 8 | 6 << 14 | 5 << 20, 11 | 5 << 5},
        {"ARGB1555", SgPixelLayout::ARGB1555, 1, 16, 0x41 | 5 << 8 | 5 << 14 | 5 << 20 | 1u << 26,
         10 | 5 << 5 | 15 << 15},
        {"ARGB4444", SgPixelLayout::ARGB4444, 1, 16, 0x41 | 4 << 8 | 4 << 14 | 4 << 20 | 4u << 26,
         8 | 4 << 5 | 12 << 15},
        {"XBGR1555", SgPixelLayout::XBGR1555, 0, 16, 0x40 | 5 << 8 | 5 << 14 | 5 << 20, 5 << 5 | 10 << 10},
        {"ABGR1555", SgPixelLayout::ABGR1555, 1, 16, 0x41 | 5 << 8 | 5 << 14 | 5 << 20 | 1u << 26,
         5 << 5 | 10 << 10 | 15 << 15},
    };
    // SCOPED_TRACE adds the layout's name to any failure, since the table rows have no index in
    // the output.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.layout.GetKind(), c.kind);
        EXPECT_EQ(c.layout.GetBitsPerPixel(), c.bits);
        EXPECT_EQ(c.layout.GetKeyA(), c.keyA);
        EXPECT_EQ(c.layout.GetKeyB(), c.keyB);
        // Each standard layout must also pass the layout's own check of its two keys against each
        // other.
        EXPECT_TRUE(c.layout.HasConsistentKeys());
    }
}

TEST(SgPixelLayoutTest, EqualityComparesOnlyTheKeys) {
    // Byte masks at bits 0, 8 and 16 with 24 bits give widths 8, 8, 8 and shifts 0, 8, 16, so the
    // keys match RGB24.
    EXPECT_EQ(SgPixelLayout::RGB24, SgPixelLayout::FromMasks(0xFF, 0xFF00, 0xFF0000, 0, 24));
    // Same widths, but XRGB32 has size code 4 and a red shift of 16, so both keys differ.
    EXPECT_NE(SgPixelLayout::RGB24, SgPixelLayout::XRGB32);
    // The two palette layouts differ only in the kind bits: key A 0x22 against 0x23.
    EXPECT_NE(SgPixelLayout::PAL8, SgPixelLayout::PALA8);
    // Bit counts without a size code (12 and 0 both pack as 0) are not told apart: only keys count.
    EXPECT_EQ(SgPixelLayout::FromMasks(0xF, 0xF0, 0xF00, 0, 12), SgPixelLayout::FromMasks(0xF, 0xF0, 0xF00, 0, 0));
    // Two channels given through FromMasks still count as true colour (kind 0): only TwoChannel
    // gives the bump kinds.
    EXPECT_EQ(SgPixelLayout::FromMasks(0x00FF, 0xFF00, 0, 0, 16).GetKind(), SgPixelLayout::kTrueColor);
    EXPECT_EQ(SgPixelLayout::TwoChannel(0x00FF, 0xFF00, 0, 16), SgPixelLayout::BUMP16);
    // A third mask turns the bump layout into kind 9, with the mask going to channel 3 as in
    // BUMPLUMA32.
    EXPECT_EQ(SgPixelLayout::TwoChannel(0xFF, 0xFF00, 0xFF0000, 32).GetKind(), SgPixelLayout::kBumpLuma);
}

TEST(SgPixelLayoutTest, SetStandardAndSetPalettised) {
    struct Case {
        std::uint32_t kind;
        std::uint32_t keyA;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {0, SgPixelLayout::RGB24.GetKeyA(), 24},
        {1, SgPixelLayout::RGBA32.GetKeyA(), 32},
        {2, 0x22, 8},
        {3, 0x23, 8},
        {4, 4, 0},
        {5, 5, 0},
        {6, 6, 0},
        {7, 7 | 3 << 5, 24},
        {8, SgPixelLayout::BUMP16.GetKeyA(), 16},
        {9, SgPixelLayout::BUMPLUMA32.GetKeyA(), 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each case starts from ARGB4444, so any width or shift left behind by SetStandard would
        // show up in key A.
        SgPixelLayout layout = SgPixelLayout::ARGB4444;
        layout.SetStandard(c.kind);
        EXPECT_EQ(layout.GetKind(), c.kind);
        EXPECT_EQ(layout.GetKeyA(), c.keyA);
        EXPECT_EQ(layout.GetBitsPerPixel(), c.bits);
        // Only kinds 4 to 6 report compressed. Their key A is the bare kind with no size code, so
        // their bit count is 0.
        EXPECT_EQ(layout.IsCompressed(), c.kind >= 4 && c.kind <= 6);
    }
    SgPixelLayout unchanged = SgPixelLayout::ARGB4444;
    // Kind 10 lies past the known kinds, so SetStandard leaves both keys as they were.
    unchanged.SetStandard(10);
    EXPECT_EQ(unchanged, SgPixelLayout::ARGB4444);

    SgPixelLayout palette = SgPixelLayout::RGB24;
    // SetPalettised drops the true-colour channels of RGB24 and leaves exactly PALA8, or PAL8 when
    // false.
    palette.SetPalettised(true);
    EXPECT_EQ(palette, SgPixelLayout::PALA8);
    palette.SetPalettised(false);
    EXPECT_EQ(palette, SgPixelLayout::PAL8);
    // Palette layouts carry no channel widths, so the mask of channel 0 is 0.
    EXPECT_EQ(palette.GetMask(0), 0u);
}

TEST(SgPixelLayoutTest, ChannelWidthsAndShiftsComeFromTheKeys) {
    const SgPixelLayout& layout = SgPixelLayout::ARGB1555;
    const std::uint32_t widths[] = {5, 5, 5, 1};
    // From ARGB1555's key B, 10 | 5 << 5 | 15 << 15: channel 0 at shift 10, channel 1 at 5,
    // channel 2 at 0, alpha at 15.
    const std::uint32_t shifts[] = {10, 5, 0, 15};
    for (std::uint32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(layout.GetChannelWidth(c), widths[c]);
        EXPECT_EQ(layout.GetChannelShift(c), shifts[c]);
    }
    // Channel 4 lies past the four packed channels and reads as width 0 and mask 0, not as other
    // key bits.
    EXPECT_EQ(layout.GetChannelWidth(4), 0u);
    EXPECT_EQ(layout.GetMask(4), 0u);
}

}  // namespace

}  // namespace sg_pixel_layout_test
