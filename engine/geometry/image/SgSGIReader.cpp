/*
 * Decodes SGI image files into one level of pixel data. The header is checked first. Then the
 * whole pixel block is gathered, along with the row offset and length tables for run-length files,
 * and every row is test-decoded before a target is chosen, so a refused file leaves reused pixel
 * data as it was. Each channel is then spread into its own byte of the output pixels, and grey is
 * copied into green and blue last.
 */
#include "engine/geometry/image/SgSGIReader.h"

#include <algorithm>

#include "engine/geometry/image/SgReaderByteSource.h"
#include "engine/geometry/image/SgReaderSupport.h"

namespace {

constexpr std::uint16_t kSgiMagic = 474;
constexpr std::uint32_t kSgiHeaderSize = 512;

std::uint32_t ReadU32BE(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

}  // namespace

bool SgSGIReader::CanRead(std::string_view extension) const {
    for (const std::string_view known : {".sgi", ".rgb", ".rgba", ".int", ".inta"}) {
        if (ExtensionIs(extension, known)) {
            return true;
        }
    }
    return false;
}

// Two channels are grey and alpha, so channel 1 goes to byte 3 of an RGBA32 pixel; otherwise
// channel c goes to byte c, so the third of four channels goes to byte 2.
std::uint32_t SgSGIReader::ChannelByte(std::uint32_t channel, std::uint32_t channels) {
    return channels == 2 && channel == 1 ? 3 : channel;
}

std::optional<SgSGIReader::Header> SgSGIReader::ReadHeaderFields(SgReaderByteSource& source) {
    Header header;
    std::uint16_t magic = 0, width = 0, height = 0;
    // Magic, storage code, bytes per channel, a skipped dimension count, width, height and channel
    // count fill the first 12 bytes. Skipping the other 500 leaves the source just past the
    // header. Each read runs only if those before it succeeded.
    const bool complete = source.ReadU16BE(magic) && source.ReadByte(header.runLength) &&
                          source.ReadByte(header.bytesPerChannel) && source.Skip(2) &&  // dimension
                          source.ReadU16BE(width) && source.ReadU16BE(height) && source.ReadU16BE(header.channels) &&
                          source.Skip(kSgiHeaderSize - 12);  // value range, name, colour-map id, filler
    if (!complete) {
        return RefuseHeader("the header ends early");
    }
    if (magic != kSgiMagic) {
        return RefuseHeader("the magic number is " + std::to_string(magic));
    }
    if (header.runLength > 1) {
        return RefuseHeader("storage code " + std::to_string(header.runLength) + " is not read");
    }
    if (header.bytesPerChannel == 0 || header.bytesPerChannel > 2) {
        return RefuseHeader(std::to_string(header.bytesPerChannel) + " bytes per channel are not read");
    }
    if (header.channels == 0 || header.channels > 4) {
        return RefuseHeader(std::to_string(header.channels) + " channels are not read");
    }
    if (!SgReaderSupport::SidesAllowed(width, height)) {
        return RefuseHeader("the size " + std::to_string(width) + "x" + std::to_string(height) + " is refused");
    }
    header.width = width;
    header.height = height;
    // Even channel counts carry alpha: 2 and 4 give RGBA32, while 1 and 3 give RGB24.
    header.layout = header.channels % 2 == 0 ? SgPixelLayout::RGBA32 : SgPixelLayout::RGB24;
    return header;
}

// A source of its own reads only the header, and the Header found converts to its ImageHeader base
// on return.
std::optional<SgImageReader::ImageHeader> SgSGIReader::ReadImageHeader(SgByteStream& input) {
    SgReaderByteSource source(input);
    return ReadHeaderFields(source);
}

bool SgSGIReader::DecodeRow(std::span<const std::uint8_t> data, std::uint32_t bytesPerValue, std::uint32_t width,
                            std::uint8_t* row, std::uint32_t pixelBytes) {
    std::size_t at = 0;
    std::uint32_t x = 0;
    while (x < width) {
        if (at >= data.size()) {
            return false;
        }
        const std::uint8_t packet = data[at++];
        // The low seven bits count values. With the high bit set, that many values follow one by
        // one; otherwise one value follows and is repeated count times.
        const std::uint32_t count = packet & 0x7Fu;
        if (count == 0) {
            return true;  // the row ends here; the pixels after it keep what they held
        }
        // Only the values that fit the row are used; decoding stops once it is full.
        const std::uint32_t used = std::min(count, width - x);
        if ((packet & 0x80) != 0) {
            // Only the values that land in the row must be present: a packet of 10 with 4 pixels
            // left needs 4 values here, and the other 6 are stepped over.
            if (data.size() - at < std::size_t{used} * bytesPerValue) {
                return false;
            }
            for (std::uint32_t i = 0; i < used; ++i, at += bytesPerValue) {
                if (row != nullptr) {
                    row[std::size_t{x + i} * pixelBytes] = data[at];
                }
            }
            at += std::size_t{count - used} * bytesPerValue;
        } else {
            if (data.size() - at < bytesPerValue) {
                return false;
            }
            if (row != nullptr) {
                for (std::uint32_t i = 0; i < used; ++i) {
                    row[std::size_t{x + i} * pixelBytes] = data[at];
                }
            }
            at += bytesPerValue;
        }
        x += used;
    }
    return true;
}

SgPointer<SgPixelData> SgSGIReader::ReadFile(SgByteStream& input, SgPixelData* reuse) {
    // Clears any reason kept from an earlier read, so only this read's outcome is reported.
    ClearFailure();
    SgReaderByteSource source(input);
    const std::optional<Header> found = ReadHeaderFields(source);
    if (!found) {
        return nullptr;
    }
    const Header& header = *found;
    const std::uint32_t width = header.width, height = header.height, channels = header.channels;
    const std::uint32_t bpc = header.bytesPerChannel;
    const std::uint64_t rowCount = std::uint64_t{channels} * height;

    // The whole data block comes into memory before any pixel is written, so that a refused file
    // leaves pixel data handed in for refilling as it was.
    SgReaderByteSource::Block tables;
    SgReaderByteSource::Block data;
    if (header.runLength != 0) {
        // The tables hold one four-byte big-endian start offset per row and then one length per
        // row, both ordered channel by channel.
        if (source.ReadBlock(rowCount * 8, tables) != rowCount * 8) {
            return Refuse("the row tables end early");
        }
        std::uint64_t dataSize = 0;
        for (std::uint64_t i = 0; i < rowCount; ++i) {
            dataSize += ReadU32BE(tables.data() + (rowCount + i) * 4);
        }
        // No honest row needs more than twice its verbatim size, packet counts included.
        if (dataSize > rowCount * (2 * std::uint64_t{bpc} * width + 2)) {
            return Refuse("the run-length rows claim " + std::to_string(dataSize) + " bytes");
        }
        // Rows may share bytes, so the block may hold less than the lengths add up to; every row is
        // checked against what arrived.
        source.ReadBlock(dataSize, data);
        // Table offsets count from the file's start, and the data block begins right after the
        // 512-byte header and the tables. With 3 channels and 2 rows, rowCount is 6 and the data
        // starts at byte 560.
        const std::uint64_t dataStart = kSgiHeaderSize + rowCount * 8;
        for (std::uint64_t i = 0; i < rowCount; ++i) {
            const std::uint64_t start = ReadU32BE(tables.data() + i * 4);
            // Every row is test-decoded here with no output, so the decode below can rely on each
            // offset and packet run.
            if (start < dataStart || start - dataStart >= data.size() ||
                !DecodeRow(std::span(data).subspan(start - dataStart), bpc, width, nullptr, 0)) {
                return Refuse("run-length row " + std::to_string(i) + " lies outside the data");
            }
        }
    } else {
        // Verbatim data is every channel's rows in full: channels x height x width x bytes per
        // channel.
        const std::uint64_t size = rowCount * width * bpc;
        if (source.ReadBlock(size, data) != size) {
            return Refuse("the pixel data ends early");
        }
    }

    const SgPixelLayout& layout = header.layout;
    // A level count of 0 accepts reused pixel data with any number of levels; only level 0 is
    // written below.
    SgPointer<SgPixelData> result = SgReaderSupport::TargetFor(reuse, width, height, layout, 0);
    if (result == nullptr) {
        return Refuse("no memory for the pixels");
    }
    const std::uint32_t pixelBytes = layout.GetBytesPerPixel();
    std::uint8_t* const pixels = result->GetLevelPixels(0).data();
    const std::size_t outRow = std::size_t{width} * pixelBytes;
    for (std::uint32_t c = 0; c < channels; ++c) {
        const std::uint32_t at = ChannelByte(c, channels);
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint8_t* row = pixels + (height - 1 - y) * outRow + at;  // the file's first row is the bottom
            // File rows run channel by channel: row y of channel c is row c x height + y, the same
            // index the offset table uses.
            const std::uint64_t fileRow = std::uint64_t{c} * height + y;
            if (header.runLength != 0) {
                const std::uint64_t start = ReadU32BE(tables.data() + fileRow * 4) - (kSgiHeaderSize + rowCount * 8);
                DecodeRow(std::span(data).subspan(start), bpc, width, row, pixelBytes);
            } else {
                const std::uint8_t* values = data.data() + fileRow * width * bpc;
                for (std::uint32_t x = 0; x < width; ++x) {
                    // With two-byte values, byte x x bpc is the first byte of each value, which is
                    // the high byte of a big-endian value.
                    row[std::size_t{x} * pixelBytes] = values[std::size_t{x} * bpc];
                }
            }
        }
    }
    // One channel writes only byte 0, and two channels write bytes 0 and 3, so green and blue are
    // filled from grey here.
    if (channels <= 2) {  // grey into green and blue
        for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
            std::uint8_t* p = pixels + i * pixelBytes;
            p[1] = p[2] = p[0];
        }
    }
    return result;
}
