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

// The file's pixels in stored order, a number at a time, run-length packets expanded. A packet
// may run on from one call into the next, as it may from one row into the next; one that runs past
// the last pixel asked for is cut there.
class StoredPixels {
public:
    StoredPixels(SgReaderByteSource& source, std::uint32_t pixelBytes, bool runLength)
        : source_(source), pixelBytes_(pixelBytes), runLength_(runLength) {}

    // The next `count` pixels into `to`; false when the file ends before them.
    bool Next(std::uint8_t* to, std::uint64_t count) {
        if (!runLength_) {
            return source_.Read(to, count * pixelBytes_);
        }
        while (count > 0) {
            if (left_ == 0) {
                std::uint8_t packet = 0;
                if (!source_.ReadByte(packet)) {
                    return false;
                }
                left_ = (packet & 0x7Fu) + 1u;
                run_ = (packet & 0x80) != 0;
                if (run_ && !source_.Read(value_, pixelBytes_)) {
                    return false;
                }
            }
            const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(left_, count));
            if (run_) {
                for (std::uint32_t i = 0; i < n; ++i, to += pixelBytes_) {
                    std::memcpy(to, value_, pixelBytes_);
                }
            } else {
                if (!source_.Read(to, std::size_t{n} * pixelBytes_)) {
                    return false;
                }
                to += std::size_t{n} * pixelBytes_;
            }
            left_ -= n;
            count -= n;
        }
        return true;
    }

    // All `count` pixels into `pixels`, which grows as they come (at most a block chunk ahead of
    // them); false when the file ends before them.
    bool Gather(std::uint64_t count, SgReaderByteSource::Block& pixels) {
        pixels.clear();
        const std::uint64_t step = SgReaderByteSource::kBlockChunk / pixelBytes_;
        for (std::uint64_t done = 0; done < count;) {
            const std::uint64_t n = std::min(step, count - done);
            pixels.resize(static_cast<std::size_t>((done + n) * pixelBytes_));
            if (!Next(pixels.data() + done * pixelBytes_, n)) {
                return false;
            }
            done += n;
        }
        return true;
    }

private:
    SgReaderByteSource& source_;
    std::uint32_t pixelBytes_;
    bool runLength_;
    // The packet under way: pixels left, whether it is a run, and the run's value.
    std::uint32_t left_ = 0;
    bool run_ = false;
    std::uint8_t value_[4] = {};
};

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

void SgTGAReader::PutInOrder(const Header& header, std::span<std::uint8_t> pixels) {
    const std::uint32_t width = header.width;
    const std::size_t row = std::size_t{width} * header.filePixelBytes;
    const auto swap =
        header.filePixelBytes == 3 ? &SgReaderSupport::SwapRedAndBlue24 : &SgReaderSupport::SwapRedAndBlue32;
    // Each row goes through this copy, which stays in the cache, on its way back.
    SgReaderByteSource::Block held(row);
    std::uint8_t* const first = pixels.data();
    const auto inPlace = [&](std::uint8_t* at) {
        std::memcpy(held.data(), at, row);
        swap(held.data(), at, width);
    };
    if (!header.bottomUp) {
        for (std::uint32_t y = 0; y < header.height; ++y) {
            inPlace(first + y * row);
        }
        return;
    }
    // Stored row r belongs in row height - 1 - r: rows change places in pairs from the outside in.
    for (std::uint32_t r = 0; r < header.height / 2; ++r) {
        std::uint8_t* const upper = first + r * row;
        std::uint8_t* const lower = first + (header.height - 1 - r) * row;
        std::memcpy(held.data(), upper, row);
        swap(lower, upper, width);
        swap(held.data(), lower, width);
    }
    if (header.height % 2 != 0) {
        inPlace(first + header.height / 2 * row);
    }
}

SgPointer<SgPixelData> SgTGAReader::ReadFile(SgByteStream& input, SgPixelData* reuse) {
    ClearFailure();
    SgReaderByteSource source(input);
    const std::optional<Header> found = ReadHeaderFields(source);
    std::vector<Colour> map;
    if (!found || !ReadColourMap(source, *found, map)) {
        return nullptr;
    }
    const Header& header = *found;
    const SgPixelLayout& layout = header.layout;
    const std::uint64_t pixelCount = std::uint64_t{header.width} * header.height;
    StoredPixels stored(source, header.filePixelBytes, header.runLength);

    // 24- and 32-bit true colour takes as many bytes in the picture as in the file, so it is read
    // straight into a new picture and put in order there; but not into pixel data handed for
    // refilling, which keeps its pixels when the file proves short, nor into a picture larger
    // than a block chunk, which is not made on the header's word alone.
    const bool refill = reuse != nullptr && reuse->HasShape(header.width, header.height, layout);
    if (!header.colourMapped && header.filePixelBytes >= 3 && !refill &&
        pixelCount * header.filePixelBytes <= SgReaderByteSource::kBlockChunk) {
        SgPointer<SgPixelData> result = SgPixelData::Create(header.width, header.height, layout, 1);
        if (result == nullptr) {
            return Refuse("no memory for the pixels");
        }
        const std::span<std::uint8_t> pixels = result->GetLevelPixels(0);
        if (!stored.Next(pixels.data(), pixelCount)) {
            return Refuse("the pixel data ends early");
        }
        PutInOrder(header, pixels);
        return result;
    }

    // Otherwise the stored pixels are gathered as they arrive, then converted row by row.
    SgReaderByteSource::Block filePixels;
    if (!stored.Gather(pixelCount, filePixels)) {
        return Refuse("the pixel data ends early");
    }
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
