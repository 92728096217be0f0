#pragma once
// Conversion of pixel data between layouts, and the two builders that make new images from old
// ones: a mipmap chain by averaging, and a bump map from height differences.
//
// A channel's 8-bit value c is packed into a layout as ((c >> (8 - width)) << shift) & mask and
// unpacked as ((p & mask) >> shift) << (8 - width), keeping 8 bits (no low-bit replication); packed
// 16- and 32-bit pixels are little-endian words.

#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"

class SgPixelConverter {
public:
    // Level argument of ConvertInto meaning "every level of the destination".
    static constexpr std::uint32_t kAllLevels = 0xFFFFFFFFu;

    // Whether Convert can take pixel data of `source` into `destination`:
    // - the same layout: yes; a compressed destination: no; a 24-bit destination whose mask 1 is
    //   not 0x0000FF00 or whose mask 0 is neither 0x000000FF nor 0x00FF0000: no;
    // - PAL8 or PALA8 sources: a true-colour destination of 16, 24 or 32 bits, or PAL8 / PALA8;
    // - RGB24, RGBA32 and compressed sources: a true-colour or bump destination of 16, 24 or 32
    //   bits;
    // - BUMP16 and BUMPLUMA32 sources: a bump destination of 16, 24 or 32 bits;
    // - any other source: no.
    static bool CanConvert(const SgPixelLayout& source, const SgPixelLayout& destination);

    // Converts `source` into the existing `destination`, one level (`level`) or all of the
    // destination's levels (kAllLevels, when the source has at least as many). The level-0 sizes
    // must be equal. The same layout copies the bytes and the palette; other pairs run the
    // routine for the source layout and the destination's kind and bits. False, with the
    // destination's bytes unspecified, when the sizes differ, a level is missing, no routine fits,
    // or a palettised source has no palette.
    static bool ConvertInto(SgPixelData& destination, const SgPixelData& source, std::uint32_t level);

    // A mipmap chain from level 0 of `source`: RGB24 for PAL8 and RGB24 sources, RGBA32 for PALA8
    // and RGBA32 sources (null for any other). The result is `reuse` when that has the working
    // layout, the source's level-0 size and at least 2 levels, else new pixel data with the full
    // chain. Level 0 is converted from the source; each further level averages 2 x 2 pixels of
    // the one above (2 x 1 or 1 x 2 where that level is one pixel wide or high), per byte, with
    // truncating division. Null when the result cannot be made or level 0 cannot be converted.
    static SgPointer<SgPixelData> BuildMipmaps(SgPixelData& source, SgPixelData* reuse);

    // A bump map of the same size and level count: BUMP16 from RGB24, BUMPLUMA32 from RGBA32 (null
    // for any other source). Channel 0 is the red difference to the right neighbour, channel 1 to
    // the neighbour below, modulo 256; the last column and row take the difference to the left
    // and upper neighbour instead, and a side of one pixel gives 0. BUMPLUMA32 copies alpha into
    // the luminance byte.
    static SgPointer<SgPixelData> BuildBumpMap(const SgPixelData& source);
};
