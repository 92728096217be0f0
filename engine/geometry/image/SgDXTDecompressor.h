#pragma once
// Decodes DXT1, DXT3 and DXT5 block-compressed pixel data into RGBA32.
//
// A block covers 4 x 4 pixels. DXT1 is one 8-byte colour block; DXT3 an 8-byte explicit alpha
// block (4 bits per pixel) and a colour block; DXT5 an 8-byte interpolated alpha block (two
// reference values, 3-bit indices) and a colour block.

#include <array>
#include <cstdint>
#include <span>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgPixelData.h"

class SgDXTDecompressor {
public:
    // One decoded block: 16 pixels in row order, each red, green, blue, alpha.
    using Block = std::array<std::array<std::uint8_t, 4>, 16>;
    static constexpr std::uint32_t kBlockSide = 4;

    SgDXTDecompressor();

    // New RGBA32 pixel data of the source's level-0 size and level count holding the decoded
    // pixels of every level. Null when the source is not of kind 4, 5 or 6, its bytes do not cover
    // its level table, or the result cannot be made.
    SgPointer<SgPixelData> Decompress(const SgPixelData& source) const;

    // Decodes the blocks of one level of `width` x `height` pixels from `blocks` into `rgba`
    // (width x height x 4 bytes, rows without padding). Blocks run left to right, top to bottom;
    // at the right and bottom edges the blocks are decoded whole and only the pixels inside the
    // level are written. False when either buffer is too small or the kind is not 4, 5 or 6.
    bool DecompressLevel(std::uint32_t kind, std::uint32_t width, std::uint32_t height,
                         std::span<const std::uint8_t> blocks, std::span<std::uint8_t> rgba) const;

    // Decodes one block of the kind (4 DXT1: 8 bytes; 5 DXT3 and 6 DXT5: 16 bytes).
    void DecodeBlock(std::uint32_t kind, const std::uint8_t* block, Block& pixels) const;

private:
    static void DecodeColorBlock(const std::uint8_t* block, bool alwaysFourColors, Block& pixels);
    void DecodeExplicitAlpha(const std::uint8_t* block, Block& pixels) const;
    static void DecodeInterpolatedAlpha(const std::uint8_t* block, Block& pixels);

    // The two 8-bit alpha values of a byte's low and high nibble (nibble x 17), by byte.
    std::array<std::array<std::uint8_t, 2>, 256> nibbleAlpha_;
};
