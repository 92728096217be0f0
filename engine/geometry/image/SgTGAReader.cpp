#include "engine/geometry/image/SgTGAReader.h"

#include <algorithm>
#include <cstring>

#include "engine/geometry/image/SgReaderByteSource.h"
#include "engine/geometry/image/SgReaderSupport.h"

namespace {

constexpr std::uint8_t kDescriptorTopDown = 0x20;
// Maps whose first entry plus length reach this are refused.
constexpr std::uint32_t kMapLimit = 16383;

std::uint32_t BytesForBits(std::uint32_t bits) {
    switch (bits) {
        case 8:
            return 1;
        case 15:
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

// A 15/16-bit colour, bytes low then high: five bits each of red, green and blue, the top bit
// ignored.
void Expand16(std::uint8_t lo, std::uint8_t hi, std::uint8_t* to) {
    to[0] = static_cast<std::uint8_t>((hi & 0x7C) << 1);
    to[1] = static_cast<std::uint8_t>(((hi & 0x03) << 6) | ((lo >> 2) & 0x38));
    to[2] = static_cast<std::uint8_t>((lo & 0x1F) << 3);
}

}  // namespace

bool SgTGAReader::CanRead(std::string_view extension) const {
    return ExtensionIs(extension, ".tga") || ExtensionIs(extension, ".targa");
}

std::optional<SgTGAReader::Header> SgTGAReader::ReadHeaderFields(SgReaderByteSource& source) {
    Header header;
    std::uint16_t width = 0, height = 0;
    const bool complete = source.ReadByte(header.idLength) && source.ReadByte(header.mapType) &&
                          source.ReadByte(header.imageType) && source.ReadU16LE(header.mapFirst) &&
                          source.ReadU16LE(header.mapLength) && source.ReadByte(header.mapEntryBits) &&
                          source.Skip(4) &&  // x and y origin
                          source.ReadU16LE(width) && source.ReadU16LE(height) && source.ReadByte(header.pixelDepth) &&
                          source.ReadByte(header.descriptor) && source.Skip(header.idLength);
    if (!complete) {
        return RefuseHeader("the header ends early");
    }
    header.bottomUp = (header.descriptor & kDescriptorTopDown) == 0;
    switch (header.imageType) {
        case 1:
            header.colourMapped = true;
            break;
        case 2:
        case 3:
            break;
        case 9:
            header.colourMapped = header.runLength = true;
            break;
        case 10:
        case 11:
            header.runLength = true;
            break;
        default:
            return RefuseHeader("image type " + std::to_string(header.imageType) + " is not read");
    }
    header.filePixelBytes = BytesForBits(header.pixelDepth);
    if (header.filePixelBytes == 0) {
        return RefuseHeader("pixel depth " + std::to_string(header.pixelDepth) + " is not read");
    }
    if (header.colourMapped) {
        if (header.mapType == 0) {
            return RefuseHeader("a colour-mapped image has no colour map");
        }
        if (header.filePixelBytes > 2) {
            return RefuseHeader("colour-map indices wider than 16 bits are not read");
        }
    }
    if (header.mapType != 0) {
        if (BytesForBits(header.mapEntryBits) == 0) {
            return RefuseHeader("colour-map entries of " + std::to_string(header.mapEntryBits) + " bits are not read");
        }
        if (std::uint32_t{header.mapFirst} + header.mapLength >= kMapLimit) {
            return RefuseHeader("the colour map is too large");
        }
    }
    if (!SgReaderSupport::SidesAllowed(width, height)) {
        return RefuseHeader("the size " + std::to_string(width) + "x" + std::to_string(height) + " is refused");
    }
    header.width = width;
    header.height = height;
    const std::uint32_t effectiveDepth = header.colourMapped ? header.mapEntryBits : header.pixelDepth;
    header.layout = effectiveDepth == 32 ? SgPixelLayout::RGBA32 : SgPixelLayout::RGB24;
    return header;
}

std::optional<SgImageReader::ImageHeader> SgTGAReader::ReadImageHeader(SgByteStream& input) {
    SgReaderByteSource source(input);
    return ReadHeaderFields(source);
}

bool SgTGAReader::ReadColourMap(SgReaderByteSource& source, const Header& header, std::vector<Colour>& map) {
    map.clear();
    if (header.mapType == 0) {
        return true;
    }
    const std::uint32_t entryBytes = BytesForBits(header.mapEntryBits);
    SgReaderByteSource::Block stored;
    const std::uint64_t size = std::uint64_t{header.mapLength} * entryBytes;
    if (source.ReadBlock(size, stored) != size) {
        Refuse("the colour map ends early");
        return false;
    }
    map.resize(header.mapLength);
    for (std::uint32_t i = 0; i < header.mapLength; ++i) {
        const std::uint8_t* s = stored.data() + std::size_t{i} * entryBytes;
        Colour& c = map[i];
        switch (entryBytes) {
            case 1:
                c = {s[0], s[0], s[0], 255};
                break;
            case 2:
                Expand16(s[0], s[1], c.data());
                c[3] = 255;
                break;
            case 3:
                c = {s[2], s[1], s[0], 255};
                break;
            default:
                c = {s[2], s[1], s[0], s[3]};
                break;
        }
    }
    return true;
}

bool SgTGAReader::ExpandRunLength(SgReaderByteSource& source, std::uint64_t pixelCount, std::uint32_t pixelBytes,
                                  SgReaderByteSource::Block& pixels) {
    pixels.clear();
    std::uint8_t value[4] = {};
    std::uint64_t done = 0;
    while (done < pixelCount) {
        std::uint8_t packet = 0;
        if (!source.ReadByte(packet)) {
            return false;
        }
        // A packet may run on into the next row; one that runs past the last pixel is cut there.
        const std::uint64_t count = std::min<std::uint64_t>((packet & 0x7Fu) + 1u, pixelCount - done);
        if ((packet & 0x80) != 0) {
            if (!source.Read(value, pixelBytes)) {
                return false;
            }
            for (std::uint64_t i = 0; i < count; ++i) {
                pixels.insert(pixels.end(), value, value + pixelBytes);
            }
        } else {
            const std::size_t have = pixels.size();
            pixels.resize(have + count * pixelBytes);
            if (!source.Read(pixels.data() + have, count * pixelBytes)) {
                return false;
            }
        }
        done += count;
    }
    return true;
}

bool SgTGAReader::ReadFilePixels(SgReaderByteSource& source, const Header& header, SgReaderByteSource::Block& pixels) {
    const std::uint64_t count = std::uint64_t{header.width} * header.height;
    const bool complete =
        header.runLength ? ExpandRunLength(source, count, header.filePixelBytes, pixels)
                         : source.ReadBlock(count * header.filePixelBytes, pixels) == count * header.filePixelBytes;
    if (!complete) {
        Refuse("the pixel data ends early");
    }
    return complete;
}

void SgTGAReader::ConvertRow(const Header& header, std::span<const Colour> map, const std::uint8_t* from,
                             std::uint8_t* to) {
    const std::uint32_t width = header.width;
    const std::uint32_t outBytes = header.layout.GetBytesPerPixel();
    if (header.colourMapped) {
        static constexpr Colour kOutside = {0, 0, 0, 255};
        for (std::uint32_t x = 0; x < width; ++x, to += outBytes) {
            const std::uint32_t stored =
                header.filePixelBytes == 1 ? from[x] : static_cast<std::uint32_t>(from[2 * x] | from[2 * x + 1] << 8);
            const std::uint32_t index = stored - header.mapFirst;  // wraps above the map below the first entry
            const Colour& c = index < map.size() ? map[index] : kOutside;
            std::memcpy(to, c.data(), outBytes);
        }
        return;
    }
    switch (header.filePixelBytes) {
        case 1:
            for (std::uint32_t x = 0; x < width; ++x, to += 3) {
                to[0] = to[1] = to[2] = from[x];
            }
            break;
        case 2:
            for (std::uint32_t x = 0; x < width; ++x, to += 3) {
                Expand16(from[2 * x], from[2 * x + 1], to);
            }
            break;
        case 3:
            SgReaderSupport::SwapRedAndBlue24(from, to, width);
            break;
        default:
            SgReaderSupport::SwapRedAndBlue32(from, to, width);
            break;
    }
}

SgPointer<SgPixelData> SgTGAReader::ReadFile(SgByteStream& input, SgPixelData* reuse) {
    ClearFailure();
    SgReaderByteSource source(input);
    const std::optional<Header> found = ReadHeaderFields(source);
    std::vector<Colour> map;
    SgReaderByteSource::Block filePixels;
    if (!found || !ReadColourMap(source, *found, map) || !ReadFilePixels(source, *found, filePixels)) {
        return nullptr;
    }
    const Header& header = *found;
    const SgPixelLayout& layout = header.layout;
    SgPointer<SgPixelData> result = SgReaderSupport::TargetFor(reuse, header.width, header.height, layout, 0);
    if (result == nullptr) {
        return Refuse("no memory for the pixels");
    }
    const std::span<std::uint8_t> pixels = result->GetLevelPixels(0);
    const std::size_t fileRow = std::size_t{header.width} * header.filePixelBytes;
    const std::size_t outRow = std::size_t{header.width} * layout.GetBytesPerPixel();
    for (std::uint32_t r = 0; r < header.height; ++r) {
        const std::uint32_t y = header.bottomUp ? header.height - 1 - r : r;
        ConvertRow(header, map, filePixels.data() + r * fileRow, pixels.data() + y * outRow);
    }
    return result;
}
