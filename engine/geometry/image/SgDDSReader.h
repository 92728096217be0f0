#pragma once
// Reader of DDS images holding DXT1, DXT3 or DXT5 blocks: the blocks and the stored mipmap chain
// are kept as they are (layout kinds 4, 5 and 6); the image loader decompresses on demand.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/geometry/image/SgImageReader.h"

class SgReaderByteSource;

class SgDDSReader : public SgImageReader {
public:
    SgDDSReader() : SgImageReader("SgDDSReader") {}

    // ".dds", any case.
    bool CanRead(std::string_view extension) const override;

    // The image with its levels, or null with the reason traced and kept: a wrong magic number,
    // header flags without all of 0x81007, a depth given with flag 0x20, a pixel format that is
    // not one of the four-character codes "DXT1", "DXT3", "DXT5", caps with any of 0x102, a cube
    // map, a side of 0 or above SgPixelData::kMaxSide, more levels than it takes both sides to
    // reach 1 pixel, or a file that ends before the last level's last block. A mipmap count of 0
    // with the mipmap caps asks for the full chain.
    SgPointer<SgPixelData> ReadFile(SgByteStream& input, SgPixelData* reuse) override;

protected:
    // Width, height, the DXT layout, and mipmapped when the caps say so and more than one level
    // comes (a count other than 1, or 0 for a full chain longer than one level).
    std::optional<ImageHeader> ReadImageHeader(SgByteStream& input) override;

private:
    struct Header : ImageHeader {
        std::uint32_t levelCount = 1;
    };

    // The 128 header bytes; nothing (reason kept) when refused.
    std::optional<Header> ReadHeaderFields(SgReaderByteSource& source);
};
