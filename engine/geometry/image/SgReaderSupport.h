#pragma once
// Small steps the image readers share: the size limits every image is held to, and the choice
// between refilling a caller's pixel data and making new.

#include <cstddef>
#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgPixelData.h"

class SgReaderSupport {
public:
    // True when both sides are 1 to SgPixelData::kMaxSide pixels.
    static bool SidesAllowed(std::uint64_t width, std::uint64_t height);

    // `reuse`, marked changed, when its level 0 is `width` x `height` pixels in `layout` and, when
    // `levelCount` is not 0, it has that many levels; otherwise new pixel data of one level per
    // `levelCount` (0 counts as 1), or null when it cannot be made.
    static SgPointer<SgPixelData> TargetFor(SgPixelData* reuse, std::uint32_t width, std::uint32_t height,
                                            const SgPixelLayout& layout, std::uint32_t levelCount);

    // Copies `count` pixels stored blue, green, red (and alpha) as red, green, blue (and alpha).
    // `from` and `to` must not overlap. These loops are most of the work of loading a large
    // uncompressed image, so they move whole words.
    static void SwapRedAndBlue24(const std::uint8_t* from, std::uint8_t* to, std::size_t count);
    static void SwapRedAndBlue32(const std::uint8_t* from, std::uint8_t* to, std::size_t count);
};
