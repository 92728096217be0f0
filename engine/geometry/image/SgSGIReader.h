#pragma once
// Reader of SGI images: verbatim or run-length encoded, one to four channels of one or two bytes,
// delivered as one level of RGB24 (1 or 3 channels) or RGBA32 (2 or 4 channels).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/geometry/image/SgImageReader.h"

class SgReaderByteSource;

class SgSGIReader : public SgImageReader {
public:
    SgSGIReader() : SgImageReader("SgSGIReader") {}

    // ".sgi", ".rgb", ".rgba", ".int" and ".inta", any case.
    bool CanRead(std::string_view extension) const override;

    // The image, or null with the reason traced and kept: a magic number other than 474, a storage
    // code other than 0 or 1, channels of 0 or more than 2 bytes, 0 or more than 4 channels, a
    // side of 0 or above SgPixelData::kMaxSide, a file that ends early, or a run-length row whose
    // offset lies outside the data read or whose packets run past it before the row is full. The
    // file's first row is the image's bottom row; of two-byte values the high byte is kept. One
    // channel is grey; two are grey and alpha.
    SgPointer<SgPixelData> ReadFile(SgByteStream& input, SgPixelData* reuse) override;

protected:
    // The header's width and height and RGB24 or RGBA32; never mipmapped.
    std::optional<ImageHeader> ReadImageHeader(SgByteStream& input) override;

private:
    struct Header : ImageHeader {
        std::uint8_t runLength = 0;
        std::uint8_t bytesPerChannel = 0;
        std::uint16_t channels = 0;
    };

    // The 512-byte header; nothing (reason kept) when refused.
    std::optional<Header> ReadHeaderFields(SgReaderByteSource& source);
    // Decodes one run-length row from `data` into every `pixelBytes`-th byte of `row` (only checks
    // it when `row` is null); false when the packets run past the data before the row is full or
    // ended.
    static bool DecodeRow(std::span<const std::uint8_t> data, std::uint32_t bytesPerValue, std::uint32_t width,
                          std::uint8_t* row, std::uint32_t pixelBytes);
    // Where channel `channel` of `channels` goes within a pixel.
    static std::uint32_t ChannelByte(std::uint32_t channel, std::uint32_t channels);
};
