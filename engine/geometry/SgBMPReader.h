#pragma once
// Reader of uncompressed Windows bitmaps of 4, 8, 24 and 32 bits per pixel, delivered as one level
// of PAL8 (with the file's palette), RGB24 or RGBA32 (the fourth byte kept as alpha).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/geometry/SgImageReader.h"

class SgReaderByteSource;

class SgBMPReader : public SgImageReader {
public:
    // ".bmp", any case.
    bool CanRead(std::string_view extension) const override;

    // The image, or null with the reason traced and kept: no "BM", an info header below 40 bytes,
    // run-length compression, a bit count other than 4, 8, 24 or 32, a width of 0 or less, a
    // height of 0, a side above SgPixelData::kMaxSide, a palette of more than 256 colours, or a
    // file that ends before its last row. The palette is read right after the info header, the
    // pixels from the pixel-data offset (or right after the palette when the offset points
    // earlier). A positive height stores the rows bottom-up.
    SgPointer<SgPixelData> ReadFile(SgByteStream& input, SgPixelData* reuse) override;

    // Width, the height made positive, the layout; never mipmapped (a bitmap holds one level).
    bool ReadHeader(SgByteStream& input, std::uint32_t& width, std::uint32_t& height, SgPixelLayout& layout,
                    bool& mipmapped) override;

    // Why the last read failed; empty after a success.
    const std::string& GetFailureReason() const { return failure_; }

private:
    struct Header {
        std::uint32_t pixelOffset = 0;
        std::uint32_t infoSize = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        bool bottomUp = true;
        std::uint16_t bitsPerPixel = 0;
        std::uint32_t coloursUsed = 0;  // palette entries stored; 0 for 24 and 32 bits
        SgPixelLayout layout;
    };

    // The file and info headers up to the end of the info header; false (reason set) when refused.
    bool ReadHeaderFields(SgReaderByteSource& source, Header& header);

    SgPointer<SgPixelData> Refuse(std::string reason);

    std::string failure_;
};
