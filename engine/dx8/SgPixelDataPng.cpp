/*
 * Converts level 0 of pixel data into 8-bit RGBA rows and hands them to the platform PNG writer.
 * Palettised pixels take their colour from the palette; true-colour pixels are assembled from
 * their bytes, and each channel is cut out by its shift and width and scaled to 0..255. When the
 * layout has no alpha, the RGBA buffer is repacked as RGB before writing.
 */
#include "engine/dx8/SgPixelDataPng.h"

#include <vector>

#include "engine/geometry/image/SgPixelData.h"
#include "platform/PngFile.h"

namespace {

// Channel `c` of a pixel value scaled to 8 bits; 255 for a channel without bits.
std::uint8_t Channel(const SgPixelLayout& layout, std::uint32_t value, std::uint32_t c) {
    const std::uint32_t width = layout.GetChannelWidth(c);
    if (width == 0) {
        return 255;
    }
    // For a 5-bit channel max is 31. The 32-bit case is taken apart because shifting 1 left by 32
    // is undefined.
    const std::uint32_t max = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    const std::uint32_t raw = (value >> layout.GetChannelShift(c)) & max;
    // Rounds to nearest: raw 16 of max 31 gives (16 x 255 + 15) / 31 = 4095 / 31 = 132. The 64-bit
    // product keeps a 32-bit channel from overflowing.
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(raw) * 255 + max / 2) / max);
}

}  // namespace

bool WritePixelDataPng(const SgPixelData& data, const char* path) {
    const SgPixelLayout& layout = data.GetLayout();
    const std::uint32_t width = data.GetWidth(0);
    const std::uint32_t height = data.GetHeight(0);
    const std::uint32_t bytes = data.GetBytesPerPixel();
    const std::span<const std::uint8_t> pixels = data.GetLevelPixels(0);
    // The level-0 span must hold at least width x height x bytes, computed in size_t, so the loops
    // below never index past it.
    if (width == 0 || height == 0 || pixels.size() < static_cast<std::size_t>(width) * height * bytes) {
        return false;
    }
    const bool palettised = layout.IsPalettised();
    const bool trueColour =
        layout.GetKind() == SgPixelLayout::kTrueColor || layout.GetKind() == SgPixelLayout::kTrueColorAlpha;
    // A palette index is one byte and needs a palette. True colour needs 2 to 4 bytes per pixel so
    // that a pixel fits the 32-bit value built below.
    if ((palettised && (data.GetPalette() == nullptr || bytes != 1)) ||
        (!palettised && (!trueColour || bytes < 2 || bytes > 4))) {
        return false;
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        std::uint8_t* out = &rgba[i * 4];
        if (palettised) {
            const SgPalette::Entry entry = data.GetPalette()->GetEntry(pixels[i]);
            out[0] = entry.red;
            out[1] = entry.green;
            out[2] = entry.blue;
            // Palette alpha is used only for kPaletteAlpha; other palettised layouts are written
            // opaque.
            out[3] = layout.GetKind() == SgPixelLayout::kPaletteAlpha ? entry.alpha : 255;
            continue;
        }
        std::uint32_t value = 0;
        for (std::uint32_t b = 0; b < bytes; ++b) {
            // Byte b fills bits 8b..8b+7, so the bytes 0x34, 0x12 give 0x1234.
            value |= static_cast<std::uint32_t>(pixels[i * bytes + b]) << (8 * b);  // little-endian pixels
        }
        for (std::uint32_t c = 0; c < 4; ++c) {
            out[c] = Channel(layout, value, c);
        }
    }
    // Follows the same alpha rule as the fill above, and Channel gave 255 where there is no alpha
    // bits, so dropping the fourth byte loses nothing.
    const bool alpha = palettised ? layout.GetKind() == SgPixelLayout::kPaletteAlpha : layout.GetChannelWidth(3) != 0;
    if (!alpha) {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
            rgb[i * 3] = rgba[i * 4];
            rgb[i * 3 + 1] = rgba[i * 4 + 1];
            rgb[i * 3 + 2] = rgba[i * 4 + 2];
        }
        return platform::WritePngFile(path, width, height, platform::PngPixels::kRGB8, rgb.data(),
                                      static_cast<std::size_t>(width) * 3);
    }
    return platform::WritePngFile(path, width, height, platform::PngPixels::kRGBA8, rgba.data(),
                                  static_cast<std::size_t>(width) * 4);
}
