#pragma once
// Reader of uncompressed Windows bitmaps of 4, 8, 24 and 32 bits per pixel, delivered as one level
// of PAL8 (with the file's palette), RGB24 or RGBA32 (the fourth byte kept as alpha).

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/geometry/image/SgImageReader.h"

class SgReaderByteSource;

class SgBMPReader : public SgImageReader {
public:
    SgBMPReader() : SgImageReader("SgBMPReader") {}

    // ".bmp", any case.
    bool CanRead(std::string_view extension) const override;

    // The image, or null with the reason traced and kept: no "BM", an info header below 40 bytes,
    // run-length compression, a bit count other than 4, 8, 24 or 32, a width of 0 or less, a
    // height of 0, a side above SgPixelData::kMaxSide, a palette of more than 256 colours, or a
    // file that ends before its last row. The palette is read right after the info header, the
    // pixels from the pixel-data offset (or right after the palette when the offset points
    // earlier). A positive height stores the rows bottom-up.
    SgPointer<SgPixelData> ReadFile(SgByteStream& input, SgPixelData* reuse) override;

protected:
    // Width, the height made positive, the layout; never mipmapped (a bitmap holds one level).
    std::optional<ImageHeader> ReadImageHeader(SgByteStream& input) override;

private:
    struct Header : ImageHeader {
        std::uint32_t pixelOffset = 0;
        std::uint32_t infoSize = 0;
        bool bottomUp = true;
        std::uint16_t bitsPerPixel = 0;
        std::uint32_t coloursUsed = 0;  // palette entries stored; 0 for 24 and 32 bits
    };

    // The file and info headers up to the end of the info header; nothing (reason kept) when
    // refused.
    std::optional<Header> ReadHeaderFields(SgReaderByteSource& source);
};
