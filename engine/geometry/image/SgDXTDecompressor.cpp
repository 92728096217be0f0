/*
 * Turns DXT1, DXT3 and DXT5 blocks into RGBA32 pixels. DecompressLevel walks a level's 4x4 blocks
 * in row order, DecodeBlock fills a 16-pixel Block from each one, and the pixels that fall inside
 * the image are copied out. Decompress does this for every level into a new RGBA32 pixel data.
 * Colour decoding writes all four channels, so explicit or interpolated alpha is decoded
 * afterwards and overwrites channel 3 only.
 */
#include "engine/geometry/image/SgDXTDecompressor.h"

#include <algorithm>

namespace {

// Little-endian: the first byte is the low one.
std::uint16_t ReadU16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

// Red, green and blue of a 5-6-5 colour; the low bits are left 0 (no replication).
std::array<std::uint8_t, 3> Expand565(std::uint16_t c) {
    // White 0xFFFF expands to 248, 252, 248, not to 255.
    return {static_cast<std::uint8_t>((c >> 8) & 0xF8), static_cast<std::uint8_t>((c >> 3) & 0xFC),
            static_cast<std::uint8_t>((c << 3) & 0xFF)};
}

std::uint32_t BlockBytes(std::uint32_t kind) { return kind == SgPixelLayout::kDXT1 ? 8 : 16; }

bool IsDXTKind(std::uint32_t kind) {
    return kind == SgPixelLayout::kDXT1 || kind == SgPixelLayout::kDXT3 || kind == SgPixelLayout::kDXT5;
}

}  // namespace

SgDXTDecompressor::SgDXTDecompressor() {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        // Multiplying by 17 spreads 0..15 over 0..255; entry [0] is the low nibble and [1] the
        // high one, so 0xF0 gives {0, 255}.
        nibbleAlpha_[byte] = {static_cast<std::uint8_t>((byte & 0x0F) * 17),
                              static_cast<std::uint8_t>((byte >> 4) * 17)};
    }
}

void SgDXTDecompressor::DecodeColorBlock(const std::uint8_t* block, bool alwaysFourColors, Block& pixels) {
    const std::uint16_t c0 = ReadU16(block);
    const std::uint16_t c1 = ReadU16(block + 2);
    const std::array<std::uint8_t, 3> e0 = Expand565(c0);
    const std::array<std::uint8_t, 3> e1 = Expand565(c1);
    std::array<std::array<std::uint8_t, 4>, 4> colors{};
    // DXT3 and DXT5 always use four colours; DXT1 switches to three when c0 <= c1.
    const bool threeColors = !alwaysFourColors && c0 <= c1;
    for (int ch = 0; ch < 3; ++ch) {
        colors[0][ch] = e0[ch];
        colors[1][ch] = e1[ch];
        if (threeColors) {
            colors[2][ch] = static_cast<std::uint8_t>((e0[ch] + e1[ch]) / 2);
            colors[3][ch] = colors[2][ch];
        } else {
            // With e0 = 248 and e1 = 0, the four-colour mode gives 165 and 82, while the
            // three-colour mode gives 124 for both.
            colors[2][ch] = static_cast<std::uint8_t>((2 * e0[ch] + e1[ch]) / 3);
            colors[3][ch] = static_cast<std::uint8_t>((e0[ch] + 2 * e1[ch]) / 3);
        }
    }
    colors[0][3] = colors[1][3] = colors[2][3] = 255;
    // In the three-colour mode the fourth colour is transparent.
    colors[3][3] = threeColors ? 0 : 255;
    for (std::uint32_t row = 0; row < 4; ++row) {
        const std::uint8_t bits = block[4 + row];
        for (std::uint32_t column = 0; column < 4; ++column) {
            // Each of bytes 4 to 7 holds one row at two bits per column, with column 0 in the
            // lowest bits.
            pixels[row * 4 + column] = colors[(bits >> (2 * column)) & 3];
        }
    }
}

void SgDXTDecompressor::DecodeExplicitAlpha(const std::uint8_t* block, Block& pixels) const {
    for (std::uint32_t i = 0; i < 8; ++i) {
        // Each byte holds two pixels, the even pixel from the low nibble.
        pixels[2 * i][3] = nibbleAlpha_[block[i]][0];
        pixels[2 * i + 1][3] = nibbleAlpha_[block[i]][1];
    }
}

void SgDXTDecompressor::DecodeInterpolatedAlpha(const std::uint8_t* block, Block& pixels) {
    const std::uint32_t a0 = block[0];
    const std::uint32_t a1 = block[1];
    std::array<std::uint8_t, 8> values{};
    values[0] = static_cast<std::uint8_t>(a0);
    values[1] = static_cast<std::uint8_t>(a1);
    // When a0 > a1 there are six interpolated steps; for 255 and 0 the first is 6 * 255 / 7 = 218.
    // Otherwise there are four steps plus fixed values 0 and 255; for 0 and 255 the first step is
    // 51.
    if (a0 > a1) {
        for (std::uint32_t i = 1; i <= 6; ++i) {
            values[i + 1] = static_cast<std::uint8_t>(((7 - i) * a0 + i * a1) / 7);
        }
    } else {
        for (std::uint32_t i = 1; i <= 4; ++i) {
            values[i + 1] = static_cast<std::uint8_t>(((5 - i) * a0 + i * a1) / 5);
        }
        values[6] = 0;
        values[7] = 255;
    }
    // Two groups of three bytes, each 24 bits of 3-bit indices for eight pixels, lowest bits first.
    for (std::uint32_t group = 0; group < 2; ++group) {
        const std::uint8_t* bytes = block + 2 + 3 * group;
        const std::uint32_t bits = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
        for (std::uint32_t i = 0; i < 8; ++i) {
            pixels[group * 8 + i][3] = values[(bits >> (3 * i)) & 7];
        }
    }
}

void SgDXTDecompressor::DecodeBlock(std::uint32_t kind, const std::uint8_t* block, Block& pixels) const {
    switch (kind) {
        case SgPixelLayout::kDXT1:
            DecodeColorBlock(block, false, pixels);
            break;
        case SgPixelLayout::kDXT3:
            // In these 16-byte blocks the alpha half comes first; colour is decoded before alpha
            // because colour decoding sets alpha to 255.
            DecodeColorBlock(block + 8, true, pixels);
            DecodeExplicitAlpha(block, pixels);
            break;
        case SgPixelLayout::kDXT5:
            DecodeColorBlock(block + 8, true, pixels);
            DecodeInterpolatedAlpha(block, pixels);
            break;
        default:
            // Any other kind yields all-zero pixels.
            pixels = Block{};
            break;
    }
}

bool SgDXTDecompressor::DecompressLevel(std::uint32_t kind, std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> blocks, std::span<std::uint8_t> rgba) const {
    if (!IsDXTKind(kind)) {
        return false;
    }
    const std::uint64_t blocksWide = (std::uint64_t{width} + 3) / 4;
    const std::uint64_t blocksHigh = (std::uint64_t{height} + 3) / 4;
    // Sizes are checked in 64 bits and count partial blocks: a width of 6 needs 2 blocks across.
    if (blocks.size() < blocksWide * blocksHigh * BlockBytes(kind) || rgba.size() < std::uint64_t{width} * height * 4) {
        return false;
    }
    const std::uint8_t* next = blocks.data();
    Block pixels;
    for (std::uint64_t by = 0; by < blocksHigh; ++by) {
        for (std::uint64_t bx = 0; bx < blocksWide; ++bx) {
            DecodeBlock(kind, next, pixels);
            next += BlockBytes(kind);
            // Edge blocks are clipped: with width 6, the block at bx = 1 supplies only 2 columns.
            const std::uint64_t rows = std::min<std::uint64_t>(4, height - by * 4);
            const std::uint64_t columns = std::min<std::uint64_t>(4, width - bx * 4);
            for (std::uint64_t row = 0; row < rows; ++row) {
                // The output is packed at 4 bytes per pixel, with width pixels per row.
                std::uint8_t* out = rgba.data() + ((by * 4 + row) * width + bx * 4) * 4;
                for (std::uint64_t column = 0; column < columns; ++column) {
                    std::copy_n(pixels[row * 4 + column].begin(), 4, out + column * 4);
                }
            }
        }
    }
    return true;
}

SgPointer<SgPixelData> SgDXTDecompressor::Decompress(const SgPixelData& source) const {
    const std::uint32_t kind = source.GetLayout().GetKind();
    if (!IsDXTKind(kind)) {
        return nullptr;
    }
    SgPointer<SgPixelData> result =
        SgPixelData::Create(source.GetWidth(0), source.GetHeight(0), SgPixelLayout::RGBA32, source.GetLevelCount());
    if (!result) {
        return nullptr;
    }
    for (std::uint32_t level = 0; level < source.GetLevelCount(); ++level) {
        if (!DecompressLevel(kind, source.GetWidth(level), source.GetHeight(level), source.GetLevelPixels(level),
                             result->GetLevelPixels(level))) {
            // A level that fails drops the whole result.
            return nullptr;
        }
    }
    return result;
}
