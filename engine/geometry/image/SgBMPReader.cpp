/*
 * Reads an uncompressed bitmap from one byte source. ReadHeaderFields checks the 54 header bytes
 * and derives the layout. ReadFile then reads the palette, skips to the pixel offset and takes
 * every padded row in one block; only after that does it ask for the target and convert the rows
 * into it, flipping bottom-up files and swapping blue and red. ReadImageHeader shares the header
 * pass and stops there, and each refusal returns null with its reason recorded.
 */
#include "engine/geometry/image/SgBMPReader.h"

#include <array>
#include <cstring>
#include <vector>

#include "engine/geometry/image/SgPalette.h"
#include "engine/geometry/image/SgReaderByteSource.h"
#include "engine/geometry/image/SgReaderSupport.h"

namespace {

constexpr std::uint16_t kBmpMagic = 0x4D42;  // "BM"
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

}  // namespace

bool SgBMPReader::CanRead(std::string_view extension) const { return ExtensionIs(extension, ".bmp"); }

std::optional<SgBMPReader::Header> SgBMPReader::ReadHeaderFields(SgReaderByteSource& source) {
    Header header;
    std::uint16_t magic = 0;
    std::int32_t width = 0, height = 0;
    std::uint32_t compression = 0;
    // The reads short-circuit, so the first one that runs out stops the rest; 54 bytes are read in
    // file order, ending where the palette or the rest of a longer info header begins.
    const bool complete = source.ReadU16LE(magic) && source.Skip(8) &&  // file size, two reserved words
                          source.ReadU32LE(header.pixelOffset) && source.ReadU32LE(header.infoSize) &&
                          source.ReadI32LE(width) && source.ReadI32LE(height) && source.Skip(2) &&  // planes
                          source.ReadU16LE(header.bitsPerPixel) && source.ReadU32LE(compression) &&
                          source.Skip(12) &&                                       // image size, two resolutions
                          source.ReadU32LE(header.coloursUsed) && source.Skip(4);  // important colours
    if (!complete) {
        return RefuseHeader("the header ends early");
    }
    if (magic != kBmpMagic) {
        return RefuseHeader("the file does not start with \"BM\"");
    }
    if (header.infoSize < kInfoHeaderSize) {
        return RefuseHeader("info headers of " + std::to_string(header.infoSize) + " bytes are not read");
    }
    // Only the values 1 and 2 are refused here; any other compression value goes on to the bit
    // count check.
    if (compression == 1 || compression == 2) {
        return RefuseHeader("run-length compressed bitmaps are not read");
    }
    switch (header.bitsPerPixel) {
        // A 4-bit file also becomes PAL8, with one index per output byte.
        case 4:
        case 8:
            header.layout = SgPixelLayout::PAL8;
            break;
        case 24:
            header.layout = SgPixelLayout::RGB24;
            break;
        case 32:
            header.layout = SgPixelLayout::RGBA32;
            break;
        default:
            return RefuseHeader(std::to_string(header.bitsPerPixel) + " bits per pixel are not read");
    }
    header.bottomUp = height >= 0;
    // The negation is done in 64 bits because the smallest 32-bit height has no 32-bit opposite.
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : std::int64_t{height};
    // Width is checked to be positive before the unsigned casts, so a negative width cannot become
    // a huge one.
    if (width <= 0 ||
        !SgReaderSupport::SidesAllowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(rows))) {
        return RefuseHeader("the size " + std::to_string(width) + "x" + std::to_string(height) + " is refused");
    }
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(rows);
    // True-colour bitmaps carry no palette that matters here; palette bitmaps without a count hold
    // the full table.
    if (header.bitsPerPixel > 8) {
        header.coloursUsed = 0;
    } else if (header.coloursUsed == 0) {
        // For example 4 bits with no count gives 16 entries, and 8 bits gives 256.
        header.coloursUsed = 1u << header.bitsPerPixel;
    } else if (header.coloursUsed > SgPalette::kEntryCount) {
        return RefuseHeader("a palette of " + std::to_string(header.coloursUsed) + " colours is refused");
    }
    return header;
}

std::optional<SgImageReader::ImageHeader> SgBMPReader::ReadImageHeader(SgByteStream& input) {
    SgReaderByteSource source(input);
    // Only the ImageHeader part of the result is returned; the bitmap-only fields are dropped.
    return ReadHeaderFields(source);
}

SgPointer<SgPixelData> SgBMPReader::ReadFile(SgByteStream& input, SgPixelData* reuse) {
    ClearFailure();
    SgReaderByteSource source(input);
    const std::optional<Header> found = ReadHeaderFields(source);
    if (!found) {
        return nullptr;
    }
    // infoSize was checked to be at least 40, so the skip below cannot wrap around.
    const Header& header = *found;
    // The palette follows the info header, whatever its size.
    if (!source.Skip(header.infoSize - kInfoHeaderSize)) {
        return Refuse("the info header ends early");
    }
    SgPalette::Entries entries{};
    if (header.coloursUsed > 0) {
        std::array<std::uint8_t, SgPalette::kEntryCount * 4> stored{};
        // Each stored entry is 4 bytes in blue, green, red, spare order; the loop rebuilds them as
        // red, green, blue with alpha 255, and entries past coloursUsed stay zero.
        if (!source.Read(stored.data(), std::size_t{header.coloursUsed} * 4)) {
            return Refuse("the palette ends early");
        }
        for (std::uint32_t i = 0; i < header.coloursUsed; ++i) {
            entries[i] = {stored[i * 4 + 2], stored[i * 4 + 1], stored[i * 4], 255};
        }
    }
    // An offset that points back into the headers is not followed: the pixels are then read from
    // where the palette ends.
    const std::uint64_t position = source.GetPosition();
    // When the offset is at or before the current position, nothing is skipped.
    if (header.pixelOffset > position && !source.Skip(header.pixelOffset - position)) {
        return Refuse("the pixel data offset lies beyond the file");
    }

    // Rows are padded to a multiple of 4 bytes: 24 bits at width 5 gives (120 + 31) / 32 * 4 = 16
    // bytes, 15 of pixels and 1 of padding.
    const std::uint64_t stride = (std::uint64_t{header.bitsPerPixel} * header.width + 31) / 32 * 4;
    SgReaderByteSource::Block stored;
    // All rows are read before the target is requested, so a file that ends early leaves `reuse`
    // as it was handed in.
    if (source.ReadBlock(stride * header.height, stored) != stride * header.height) {
        return Refuse("the pixel data ends early");
    }
    SgPointer<SgPixelData> result = SgReaderSupport::TargetFor(reuse, header.width, header.height, header.layout, 0);
    if (result == nullptr) {
        return Refuse("no memory for the pixels");
    }
    // Only PAL8 targets take the palette, including the zero entries past the stored count.
    if (header.layout == SgPixelLayout::PAL8) {
        result->SetPalette(SgPointer<SgPalette>(new SgPalette(entries, false)));
    }

    const std::uint32_t width = header.width;
    const std::size_t outRow = std::size_t{width} * header.layout.GetBytesPerPixel();
    std::uint8_t* const pixels = result->GetLevelPixels(0).data();
    for (std::uint32_t r = 0; r < header.height; ++r) {
        const std::uint8_t* from = stored.data() + r * stride;
        // Bottom-up files are flipped so that row 0 of the result is the top: with height 3,
        // stored row 0 lands in row 2.
        std::uint8_t* to = pixels + (header.bottomUp ? header.height - 1 - r : r) * outRow;
        switch (header.bitsPerPixel) {
            case 4:
                for (std::uint32_t x = 0; x < width; ++x) {
                    // The high nibble holds the even pixel: byte 0xA3 gives index 10 at x = 0 and
                    // index 3 at x = 1.
                    to[x] = x % 2 == 0 ? from[x / 2] >> 4 : from[x / 2] & 0x0F;
                }
                break;
            case 8:
                std::memcpy(to, from, width);
                break;
            case 24:
                SgReaderSupport::SwapRedAndBlue24(from, to, width);
                break;
            // Only 32 bits reaches here, since the header pass allows no other count.
            default:
                SgReaderSupport::SwapRedAndBlue32(from, to, width);
                break;
        }
    }
    return result;
}
