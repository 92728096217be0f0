#pragma once
// Reader of TGA images: uncompressed and run-length encoded, true colour, grey and colour-mapped
// (image types 1, 2, 3, 9, 10, 11), delivered as one level of RGB24, or RGBA32 when the file's
// colours are 32-bit.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/geometry/image/SgImageReader.h"
#include "engine/geometry/image/SgReaderByteSource.h"

class SgTGAReader : public SgImageReader {
public:
    SgTGAReader() : SgImageReader("SgTGAReader") {}

    // ".tga" and ".targa", any case.
    bool CanRead(std::string_view extension) const override;

    // The image, or null with the reason traced and kept: an unknown image type, a pixel depth
    // other than 8, 15, 16, 24 or 32, a colour-mapped image without a map or with indices wider
    // than 16 bits, a map whose entry size is not 8, 15, 16, 24 or 32 bits or whose first entry
    // plus length reaches 16383, a side of 0 or above SgPixelData::kMaxSide, or a file that ends
    // before its last pixel. Rows are stored bottom-up unless bit 5 of the descriptor is set; run
    // packets may run on from one row into the next. Indices outside the map give opaque black.
    SgPointer<SgPixelData> ReadFile(SgByteStream& input, SgPixelData* reuse) override;

protected:
    // The header's width and height and RGB24 or RGBA32; never mipmapped. Nothing for the header
    // refusals of ReadFile.
    std::optional<ImageHeader> ReadImageHeader(SgByteStream& input) override;

private:
    // The 18-byte header and what follows from it (RGBA32 when the file's colours are 32-bit).
    struct Header : ImageHeader {
        std::uint8_t idLength = 0;
        std::uint8_t mapType = 0;
        std::uint8_t imageType = 0;
        std::uint16_t mapFirst = 0;
        std::uint16_t mapLength = 0;
        std::uint8_t mapEntryBits = 0;
        std::uint8_t pixelDepth = 0;
        std::uint8_t descriptor = 0;
        std::uint32_t filePixelBytes = 0;  // 1 to 4
        bool colourMapped = false;
        bool runLength = false;
        bool bottomUp = false;
    };
    using Colour = std::array<std::uint8_t, 4>;

    // Reads the header and skips the image ID; nothing (reason kept) for a refused header.
    std::optional<Header> ReadHeaderFields(SgReaderByteSource& source);
    // Reads the colour map that follows the ID, when there is one.
    bool ReadColourMap(SgReaderByteSource& source, const Header& header, std::vector<Colour>& map);
    // Puts 24- or 32-bit true-colour pixels read in stored order straight into a picture of their
    // own size in the picture's row and channel order, where they are.
    static void PutInOrder(const Header& header, std::span<std::uint8_t> pixels);
    // One stored row into one result row.
    static void ConvertRow(const Header& header, std::span<const Colour> map, const std::uint8_t* from,
                           std::uint8_t* to);
};
