#pragma once
// The description of how one pixel is stored: a layout kind, four channel bit masks, the bits per
// pixel and two packed key words by which layouts are compared.

#include <bit>
#include <cstdint>

class SgStream;

class SgPixelLayout {
public:
    // Layout kinds.
    enum Kind : std::uint32_t {
        kTrueColor = 0,       // red, green, blue masks; 16, 24 or 32 bits
        kTrueColorAlpha = 1,  // red, green, blue, alpha masks; 16 or 32 bits
        kPalette = 2,         // 8-bit indices into a palette
        kPaletteAlpha = 3,    // 8-bit indices into a palette with alpha
        kDXT1 = 4,            // 8 bytes per 4 x 4 block
        kDXT3 = 5,            // 16 bytes per block, explicit alpha
        kDXT5 = 6,            // 16 bytes per block, interpolated alpha
        kPacked24 = 7,        // 24-bit pixels without channel masks
        kBump = 8,            // two signed-difference channels (masks 0 and 1)
        kBumpLuma = 9,        // two difference channels and luminance (masks 0, 1 and 3)
        kKindCount = 10
    };

    // The standard layouts, shared by the whole engine. RGB24 stores the bytes red, green, blue;
    // RGBA32 red, green, blue, alpha.
    static const SgPixelLayout RGB24;
    static const SgPixelLayout RGBA32;
    static const SgPixelLayout PAL8;
    static const SgPixelLayout PALA8;
    static const SgPixelLayout BUMP16;
    static const SgPixelLayout BUMPLUMA32;
    static const SgPixelLayout XRGB32;
    static const SgPixelLayout ARGB32;
    static const SgPixelLayout RGB565;
    static const SgPixelLayout ARGB1555;
    static const SgPixelLayout ARGB4444;
    static const SgPixelLayout XBGR1555;
    static const SgPixelLayout ABGR1555;

    // An empty layout: kind 0, no masks, 0 bits, both keys 0. It equals no standard layout.
    constexpr SgPixelLayout() = default;

    // A true-colour layout: kind 1 when the alpha mask is non-zero, else 0.
    static constexpr SgPixelLayout FromMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                                             std::uint32_t alpha, std::uint32_t bitsPerPixel) {
        return SgPixelLayout(alpha != 0 ? kTrueColorAlpha : kTrueColor, red, green, blue, alpha, bitsPerPixel);
    }
    // A two-channel layout: mask 2 is 0; kind 9 when mask 3 is non-zero, else 8.
    static constexpr SgPixelLayout TwoChannel(std::uint32_t mask0, std::uint32_t mask1, std::uint32_t mask3,
                                              std::uint32_t bitsPerPixel) {
        return SgPixelLayout(mask3 != 0 ? kBumpLuma : kBump, mask0, mask1, 0, mask3, bitsPerPixel);
    }
    // A layout with every field as given and keys packed from them (the form stored in files).
    static constexpr SgPixelLayout FromFields(std::uint32_t kind, std::uint32_t mask0, std::uint32_t mask1,
                                              std::uint32_t mask2, std::uint32_t mask3, std::uint32_t bitsPerPixel) {
        return SgPixelLayout(kind, mask0, mask1, mask2, mask3, bitsPerPixel);
    }

    // Kind 3 (with alpha) or 2: no masks, 8 bits.
    void SetPalettised(bool withAlpha);
    // Kinds 0, 1, 2, 3, 8 and 9 become RGB24, RGBA32, PAL8, PALA8, BUMP16 and BUMPLUMA32; kinds 4
    // to 6 have no masks and 0 bits; kind 7 no masks and 24 bits. A kind above 9 changes nothing.
    void SetStandard(std::uint32_t kind);

    // Two layouts are the same exactly when both key words are equal.
    constexpr bool operator==(const SgPixelLayout& other) const { return keyA_ == other.keyA_ && keyB_ == other.keyB_; }

    std::uint32_t GetKind() const { return kind_; }
    // Bit mask of channel 0 to 3 (red, green, blue, alpha); 0 for an index above 3.
    std::uint32_t GetMask(std::uint32_t channel) const { return channel < 4 ? masks_[channel] : 0; }
    std::uint32_t GetBitsPerPixel() const { return bitsPerPixel_; }
    // Bytes per pixel: bits / 8 (0 for the compressed kinds).
    std::uint32_t GetBytesPerPixel() const { return bitsPerPixel_ / 8; }
    std::uint32_t GetKeyA() const { return keyA_; }
    std::uint32_t GetKeyB() const { return keyB_; }
    // Kind 4, 5 or 6.
    bool IsCompressed() const { return kind_ == kDXT1 || kind_ == kDXT3 || kind_ == kDXT5; }
    bool IsPalettised() const { return kind_ == kPalette || kind_ == kPaletteAlpha; }
    // Width in bits and shift of a channel, from the keys (0 for an index above 3).
    std::uint32_t GetChannelWidth(std::uint32_t channel) const {
        return channel < 4 ? (keyA_ >> (8 + 6 * channel)) & 0x3F : 0;
    }
    std::uint32_t GetChannelShift(std::uint32_t channel) const {
        return channel < 4 ? (keyB_ >> (5 * channel)) & 0x1F : 0;
    }
    // True when the key words are those that kind, masks and bits give (always so for layouts
    // made here; a layout read from a file may disagree).
    bool HasConsistentKeys() const;

    // Reads and writes the eight words in field order: kind, four masks, bits, key A, key B.
    // A short read fails the stream's load.
    bool LoadFromStream(SgStream& stream);
    void SaveToStream(SgStream& stream) const;

private:
    constexpr SgPixelLayout(std::uint32_t kind, std::uint32_t mask0, std::uint32_t mask1, std::uint32_t mask2,
                            std::uint32_t mask3, std::uint32_t bitsPerPixel)
        : kind_(kind), masks_{mask0, mask1, mask2, mask3}, bitsPerPixel_(bitsPerPixel) {
        PackKeys();
    }

    // The index of the lowest set bit, and the number of consecutive set bits from there.
    static constexpr std::uint32_t MaskShift(std::uint32_t mask) {
        return mask == 0 ? 0 : static_cast<std::uint32_t>(std::countr_zero(mask));
    }
    static constexpr std::uint32_t MaskWidth(std::uint32_t mask) {
        return mask == 0 ? 0 : static_cast<std::uint32_t>(std::countr_one(mask >> MaskShift(mask)));
    }
    static constexpr std::uint32_t SizeCode(std::uint32_t bits) {
        switch (bits) {
            case 8:
                return 1;
            case 16:
                return 2;
            case 24:
                return 3;
            case 32:
                return 4;
            default:
                return 0;
        }
    }
    constexpr void PackKeys() {
        keyA_ = (kind_ & 0x1F) | SizeCode(bitsPerPixel_) << 5;
        keyB_ = 0;
        for (std::uint32_t c = 0; c < 4; ++c) {
            keyA_ |= (MaskWidth(masks_[c]) & 0x3F) << (8 + 6 * c);
            keyB_ |= (MaskShift(masks_[c]) & 0x1F) << (5 * c);
        }
    }

    std::uint32_t kind_ = kTrueColor;
    std::uint32_t masks_[4] = {0, 0, 0, 0};
    std::uint32_t bitsPerPixel_ = 0;
    std::uint32_t keyA_ = 0;
    std::uint32_t keyB_ = 0;
};

inline constexpr SgPixelLayout SgPixelLayout::RGB24 =
    SgPixelLayout::FromMasks(0x000000FF, 0x0000FF00, 0x00FF0000, 0, 24);
inline constexpr SgPixelLayout SgPixelLayout::RGBA32 =
    SgPixelLayout::FromMasks(0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 32);
inline constexpr SgPixelLayout SgPixelLayout::PAL8 = SgPixelLayout::FromFields(kPalette, 0, 0, 0, 0, 8);
inline constexpr SgPixelLayout SgPixelLayout::PALA8 = SgPixelLayout::FromFields(kPaletteAlpha, 0, 0, 0, 0, 8);
inline constexpr SgPixelLayout SgPixelLayout::BUMP16 = SgPixelLayout::TwoChannel(0x00FF, 0xFF00, 0, 16);
inline constexpr SgPixelLayout SgPixelLayout::BUMPLUMA32 =
    SgPixelLayout::TwoChannel(0x000000FF, 0x0000FF00, 0x00FF0000, 32);
inline constexpr SgPixelLayout SgPixelLayout::XRGB32 =
    SgPixelLayout::FromMasks(0x00FF0000, 0x0000FF00, 0x000000FF, 0, 32);
inline constexpr SgPixelLayout SgPixelLayout::ARGB32 =
    SgPixelLayout::FromMasks(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 32);
inline constexpr SgPixelLayout SgPixelLayout::RGB565 = SgPixelLayout::FromMasks(0xF800, 0x07E0, 0x001F, 0, 16);
inline constexpr SgPixelLayout SgPixelLayout::ARGB1555 = SgPixelLayout::FromMasks(0x7C00, 0x03E0, 0x001F, 0x8000, 16);
inline constexpr SgPixelLayout SgPixelLayout::ARGB4444 = SgPixelLayout::FromMasks(0x0F00, 0x00F0, 0x000F, 0xF000, 16);
inline constexpr SgPixelLayout SgPixelLayout::XBGR1555 = SgPixelLayout::FromMasks(0x001F, 0x03E0, 0x7C00, 0, 16);
inline constexpr SgPixelLayout SgPixelLayout::ABGR1555 = SgPixelLayout::FromMasks(0x001F, 0x03E0, 0x7C00, 0x8000, 16);
