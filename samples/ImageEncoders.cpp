/*
 * Encodes an RGBA image into the bytes of several image file formats (TGA, BMP, SGI, DXT blocks in
 * a DDS container, and JPEG through libjpeg). It also writes byte spans to files and builds
 * box-filtered mip chains. Each encoder first checks its options and the image size with Require,
 * which throws std::invalid_argument on the first failure, then appends header and pixel bytes to
 * a vector with the ByteOrder helpers. The paletted TGA and BMP modes share BuildPalette, which
 * numbers colours by first appearance. The DXT path works on 4x4 blocks and also returns the image
 * as a decoder would rebuild it; EncodeDds repeats that for each mip level before laying out its
 * header.
 */
#include "samples/ImageEncoders.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

#include <jpeglib.h>

#include "samples/ByteOrder.h"

namespace halvorn::samples {

// The file is created or truncated and every byte is written. The return value is the stream's
// state afterwards, so it is false when either opening or writing failed.
bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Returns the four bytes at (x, y) in stored order. Every encoder here reads them as red, green,
// blue and alpha at p[0] to p[3].
Pixel PixelAt(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.At(x, y);
    return {p[0], p[1], p[2], p[3]};
}

void Require(bool condition, const char* what) {
    if (!condition) {
        throw std::invalid_argument(what);
    }
}

// The picture's distinct colours in order of first appearance, and each pixel's index into them.
struct Palette {
    std::vector<Pixel> colours;
    std::vector<std::uint32_t> indices;
};

// The map gives each new colour the next index. For a repeated colour emplace keeps the existing
// entry, so it->second is the first index either way: pixels A B A C give colours A, B, C and
// indices 0, 1, 0, 2. The limit is checked only after the full scan, so an image with too many
// colours still reads every pixel before throwing.
Palette BuildPalette(const RgbaImage& image, std::size_t limit) {
    Palette palette;
    std::map<Pixel, std::uint32_t> seen;
    palette.indices.reserve(std::size_t{image.width} * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const Pixel p = PixelAt(image, x, y);
            auto [it, added] = seen.emplace(p, static_cast<std::uint32_t>(palette.colours.size()));
            if (added) {
                palette.colours.push_back(p);
            }
            palette.indices.push_back(it->second);
        }
    }
    Require(palette.colours.size() <= limit, "too many colours for a palette");
    return palette;
}

// --- TGA -------------------------------------------------------------------------------------------

// 5-5-5 colour, low byte first; the top bit carries alpha at 128 or more.
void PutTga16(std::vector<std::uint8_t>& out, const Pixel& p) {
    // For example, p = (255, 128, 0, 200) gives red 31 << 10 (0x7C00), green 16 << 5 (0x200), blue
    // 0, plus the top bit because alpha is at least 128, so v = 0xFE00.
    const std::uint32_t v = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3) | (p[3] >= 128 ? 0x8000u : 0u);
    PutU16LE(out, v);
}

// Depth 8 writes only the red byte, 15 and 16 both write the 5-5-5 form, and 24 and 32 are stored
// blue, green, red, followed by alpha for 32. Any other size throws.
void PutTgaColour(std::vector<std::uint8_t>& out, const Pixel& p, std::uint8_t bits) {
    switch (bits) {
        case 8:
            out.push_back(p[0]);
            break;
        case 15:
        case 16:
            PutTga16(out, p);
            break;
        case 24:
            out.insert(out.end(), {p[2], p[1], p[0]});
            break;
        case 32:
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
            break;
        default:
            Require(false, "unsupported TGA colour size");
    }
}

// Depth 15 still takes two bytes; every other depth is a whole number of bytes, so 16 gives 2, 24
// gives 3 and 32 gives 4.
std::uint32_t TgaBytesPerPixel(std::uint8_t depth) { return depth == 15 ? 2u : depth / 8u; }

// Run and raw packets over `pixels` (each `size` bytes), 128 pixels at most per packet.
void PutTgaPackets(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> pixels, std::uint32_t size) {
    // A run packet is a header of 0x80 | (n - 1) followed by one pixel; a raw packet is a header
    // of n - 1 followed by n pixels. Because n stays within 1..128, the count always fits in the
    // low 7 bits.
    const std::size_t count = pixels.size() / size;
    auto same = [&](std::size_t a, std::size_t b) {
        return std::equal(pixels.begin() + a * size, pixels.begin() + (a + 1) * size, pixels.begin() + b * size);
    };
    std::size_t i = 0;
    while (i < count) {
        std::size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run)) {
            ++run;
        }
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), pixels.begin() + i * size, pixels.begin() + (i + 1) * size);
            i += run;
            continue;
        }
        std::size_t raw = 1;
        // A raw packet stops just before a pair of equal pixels so that the pair can start a run.
        // For A B C C this gives a raw packet of A B (header 1), then a run of C C (header 0x81).
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) {
            ++raw;
        }
        out.push_back(static_cast<std::uint8_t>(raw - 1));
        out.insert(out.end(), pixels.begin() + i * size, pixels.begin() + (i + raw) * size);
        i += raw;
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeTga(const RgbaImage& image, const TgaOptions& options) {
    // Types 9 and up are the run-length forms of types 1 to 3: 9 becomes 1 (mapped), 10 becomes 2
    // and 11 becomes 3 (grey). Any other base type throws.
    const std::uint8_t baseType = options.imageType >= 9 ? options.imageType - 8 : options.imageType;
    const bool runLength = options.imageType >= 9;
    Require(baseType >= 1 && baseType <= 3, "unsupported TGA image type");
    Require(image.width <= 0xFFFF && image.height <= 0xFFFF, "TGA sides are 16-bit");
    Require(options.id.size() <= 255, "TGA image ID too long");

    const bool mapped = baseType == 1;
    Palette palette;
    std::vector<Pixel> map;
    if (mapped) {
        Require(options.pixelDepth == 8 || options.pixelDepth == 16, "TGA index size must be 8 or 16");
        // The palette limit is 256 for 8-bit indices. For 16-bit indices it is 65536 minus
        // mapFirst, so that each stored index plus mapFirst still fits in 16 bits.
        palette = BuildPalette(image, options.pixelDepth == 8 ? 256 : 65536 - options.mapFirst);
        map = palette.colours;
    } else if (options.mapWithTrueColour) {
        // A non-mapped image can still carry a colour map when asked. These three fixed entries
        // are written into it, but no pixel index refers to them.
        map = {Pixel{1, 2, 3, 4}, Pixel{250, 240, 230, 220}, Pixel{9, 8, 7, 6}};
    }
    if (baseType == 3) {
        Require(options.pixelDepth == 8, "grey TGA is 8-bit");
    }

    std::vector<std::uint8_t> out;
    // This starts the 18-byte header: ID length, map flag, image type, first map index, map
    // length, entry size, two zero origin fields, width, height, pixel depth and descriptor. The
    // map fields are zero when there is no map.
    out.push_back(static_cast<std::uint8_t>(options.id.size()));
    out.push_back(map.empty() ? 0 : 1);
    out.push_back(options.imageType);
    PutU16LE(out, map.empty() ? 0 : options.mapFirst);
    PutU16LE(out, static_cast<std::uint32_t>(map.size()));
    out.push_back(map.empty() ? 0 : options.mapEntrySize);
    PutU16LE(out, 0);
    PutU16LE(out, 0);
    PutU16LE(out, image.width);
    PutU16LE(out, image.height);
    out.push_back(options.pixelDepth);
    // The descriptor's low bits count alpha bits: 8 for 32-bit true colour, 1 for 16-bit true
    // colour and 0 otherwise. Bit 0x20 marks rows stored top first.
    const std::uint8_t alphaBits = (!mapped && options.pixelDepth == 32)   ? 8
                                   : (!mapped && options.pixelDepth == 16) ? 1
                                                                           : 0;
    out.push_back(static_cast<std::uint8_t>(alphaBits | (options.topDown ? 0x20 : 0)));
    out.insert(out.end(), options.id.begin(), options.id.end());
    for (const Pixel& entry : map) {
        PutTgaColour(out, entry, options.mapEntrySize);
    }

    // The file pixels row by row in stored order.
    const std::uint32_t size = TgaBytesPerPixel(options.pixelDepth);
    std::vector<std::vector<std::uint8_t>> rows;
    for (std::uint32_t r = 0; r < image.height; ++r) {
        // Rows are stored bottom-up unless topDown is set, so stored row 0 is image row height -
        // 1.
        const std::uint32_t y = options.topDown ? r : image.height - 1 - r;
        std::vector<std::uint8_t> row;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (mapped) {
                // Stored indices are shifted by mapFirst, the same value written as the map's
                // first index in the header.
                const std::uint32_t index = palette.indices[std::size_t{y} * image.width + x] + options.mapFirst;
                if (size == 1) {
                    row.push_back(static_cast<std::uint8_t>(index));
                } else {
                    PutU16LE(row, index);
                }
            } else {
                PutTgaColour(row, PixelAt(image, x, y), options.pixelDepth);
            }
        }
        rows.push_back(std::move(row));
    }
    // Uncompressed types write the rows back to back. Run-length types either let packets run
    // across row ends (packetsSpanRows) or restart packing at every row, in which case no packet
    // straddles two rows.
    if (!runLength) {
        for (const auto& row : rows) {
            out.insert(out.end(), row.begin(), row.end());
        }
    } else if (options.packetsSpanRows) {
        std::vector<std::uint8_t> all;
        for (const auto& row : rows) {
            all.insert(all.end(), row.begin(), row.end());
        }
        PutTgaPackets(out, all, size);
    } else {
        for (const auto& row : rows) {
            PutTgaPackets(out, row, size);
        }
    }
    return out;
}

// --- BMP -------------------------------------------------------------------------------------------

std::vector<std::uint8_t> EncodeBmp(const RgbaImage& image, const BmpOptions& options) {
    const std::uint16_t bits = options.bitsPerPixel;
    Require(bits == 4 || bits == 8 || bits == 24 || bits == 32, "unsupported BMP bit count");
    // The 40 bytes of info header written below are the minimum; a larger size is zero-filled.
    Require(options.infoHeaderSize >= 40, "BMP info header is at least 40 bytes");
    Require(image.width >= 1 && image.height >= 1 && image.width <= 0x7FFFFFFF && image.height <= 0x7FFFFFFF,
            "bad BMP size");

    const bool paletted = bits <= 8;
    Palette palette;
    std::uint32_t paletteEntries = 0;
    if (paletted) {
        palette = BuildPalette(image, std::size_t{1} << bits);
        // With writeColoursUsed, only the used colours are written and their count goes in the
        // header. Otherwise all 2^bits entries are written, with unused ones as zeros.
        paletteEntries = options.writeColoursUsed ? static_cast<std::uint32_t>(palette.colours.size()) : 1u << bits;
    }
    // Rows are padded to a multiple of 4 bytes. For 24 bits and width 5, (120 + 31) / 32 * 4 = 16
    // bytes: 15 bytes of pixels and 1 of padding.
    const std::uint32_t stride = ((bits * image.width + 31) / 32) * 4;
    // Pixels start after the 14-byte file header, the info header, 4 bytes per palette entry and
    // the optional gap, in the order they are written below.
    const std::uint32_t pixelOffset = 14 + options.infoHeaderSize + paletteEntries * 4 + options.gapBeforePixels;
    const std::uint32_t imageSize = stride * image.height;

    std::vector<std::uint8_t> out;
    PutU16LE(out, 0x4D42);
    PutU32LE(out, pixelOffset + imageSize);
    PutU16LE(out, 0);
    PutU16LE(out, 0);
    PutU32LE(out, pixelOffset);
    PutU32LE(out, options.infoHeaderSize);
    PutU32LE(out, image.width);
    // Top-down rows are signalled by a negative height, written as its 32-bit two's-complement bit
    // pattern.
    PutU32LE(out,
             options.topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(image.height)) : image.height);
    PutU16LE(out, 1);
    PutU16LE(out, bits);
    PutU32LE(out, 0);
    PutU32LE(out, imageSize);
    PutU32LE(out, 2835);
    PutU32LE(out, 2835);
    PutU32LE(out, paletted && options.writeColoursUsed ? paletteEntries : 0);
    PutU32LE(out, 0);
    // Pads a header larger than 40 bytes with zeros up to infoHeaderSize, so the palette starts
    // exactly where pixelOffset assumes.
    out.resize(14 + options.infoHeaderSize, 0);
    for (std::uint32_t i = 0; i < paletteEntries; ++i) {
        const Pixel p = i < palette.colours.size() ? palette.colours[i] : Pixel{0, 0, 0, 0};
        // Each palette entry is blue, green, red and a zero byte.
        out.insert(out.end(), {p[2], p[1], p[0], 0});
    }
    // The optional gap is filled with 0xEE bytes and counted in pixelOffset, so a reader must seek
    // to the offset rather than read on.
    out.resize(out.size() + options.gapBeforePixels, 0xEE);

    for (std::uint32_t r = 0; r < image.height; ++r) {
        const std::uint32_t y = options.topDown ? r : image.height - 1 - r;
        std::vector<std::uint8_t> row(stride, 0);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t index = paletted ? palette.indices[std::size_t{y} * image.width + x] : 0;
            const Pixel p = PixelAt(image, x, y);
            switch (bits) {
                case 4:
                    // Two 4-bit indices share each byte, with even x in the high nibble. For
                    // example, x = 3 with index 5 ORs 0x05 into byte 1; the row starts zeroed, so
                    // the OR is enough.
                    row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
                    break;
                case 8:
                    row[x] = static_cast<std::uint8_t>(index);
                    break;
                case 24:
                    std::copy_n(std::array{p[2], p[1], p[0]}.begin(), 3, row.begin() + x * 3);
                    break;
                default:
                    // 32-bit pixels are stored blue, green, red, alpha.
                    std::copy_n(std::array{p[2], p[1], p[0], p[3]}.begin(), 4, row.begin() + x * 4);
                    break;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// --- SGI -------------------------------------------------------------------------------------------

namespace {

// The byte a channel stores for a pixel: grey is red; two channels are grey and alpha.
std::uint8_t SgiChannelValue(const Pixel& p, std::uint16_t channels, std::uint16_t channel) {
    // Only the two-channel case is remapped, so that its channel 1 reads alpha. Otherwise channel
    // c reads byte c: one channel gives red, three give RGB and four give RGBA.
    if (channels == 2 && channel == 1) {
        return p[3];
    }
    return p[channel];
}

// Run-length packets of one row: repeat packets for runs of 3 or more, literal packets between,
// at most 127 values each, and the closing 0.
std::vector<std::uint8_t> SgiRowPackets(std::span<const std::uint8_t> values) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < values.size()) {
        std::size_t run = 1;
        // For example, the values 5 5 5 7 8 give a repeat packet (3, 5), then a literal packet
        // 0x82, 7, 8, then the closing 0.
        while (i + run < values.size() && run < 127 && values[i + run] == values[i]) {
            ++run;
        }
        if (run >= 3) {
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(values[i]);
            i += run;
            continue;
        }
        std::size_t literal = 0;
        while (i + literal < values.size() && literal < 127) {
            const std::size_t j = i + literal;
            // A literal stops in front of three equal values so they can form a repeat packet;
            // shorter repeats stay inside literals.
            if (j + 2 < values.size() && values[j] == values[j + 1] && values[j] == values[j + 2]) {
                break;
            }
            ++literal;
        }
        out.push_back(static_cast<std::uint8_t>(0x80 | literal));
        out.insert(out.end(), values.begin() + i, values.begin() + i + literal);
        i += literal;
    }
    out.push_back(0);
    return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeSgi(const RgbaImage& image, const SgiOptions& options) {
    Require(options.channels >= 1 && options.channels <= 4, "SGI holds 1 to 4 channels");
    Require(options.bytesPerChannel == 1 || options.bytesPerChannel == 2, "SGI values are 1 or 2 bytes");
    Require(!options.runLength || options.bytesPerChannel == 1, "run-length SGI files here use 1 byte");
    Require(image.width <= 0xFFFF && image.height <= 0xFFFF, "SGI sides are 16-bit");

    std::vector<std::uint8_t> out;
    // The header is big-endian and 512 bytes long: magic, storage (1 for run-length), bytes per
    // channel, dimension count (2 for one channel, else 3), width, height, channels, minimum and
    // maximum value, a zero field, the 80-byte name, another zero field, then zeros up to 512.
    PutU16BE(out, 474);
    out.push_back(options.runLength ? 1 : 0);
    out.push_back(options.bytesPerChannel);
    PutU16BE(out, options.channels == 1 ? 2 : 3);
    PutU16BE(out, image.width);
    PutU16BE(out, image.height);
    PutU16BE(out, options.channels);
    PutU32BE(out, 0);
    PutU32BE(out, options.bytesPerChannel == 1 ? 255 : 65535);
    PutU32BE(out, 0);
    const std::string name = "halvorn sample";
    out.insert(out.end(), name.begin(), name.end());
    out.resize(out.size() + 80 - name.size(), 0);
    PutU32BE(out, 0);
    out.resize(512, 0);

    // Row y of the file is image row height - 1 - y.
    auto fileRow = [&](std::uint16_t channel, std::uint32_t y) {
        std::vector<std::uint8_t> values;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            values.push_back(SgiChannelValue(PixelAt(image, x, image.height - 1 - y), options.channels, channel));
        }
        return values;
    };

    if (!options.runLength) {
        // Uncompressed data is planar: every row of channel 0 first, then every row of channel 1,
        // and so on.
        for (std::uint16_t c = 0; c < options.channels; ++c) {
            for (std::uint32_t y = 0; y < image.height; ++y) {
                for (const std::uint8_t v : fileRow(c, y)) {
                    out.push_back(v);
                    if (options.bytesPerChannel == 2) {
                        out.push_back(static_cast<std::uint8_t>(0x5A ^ v));  // a low byte the reader must drop
                    }
                }
            }
        }
        return out;
    }

    // In the run-length layout the header is followed by a table of start offsets and then a table
    // of lengths, 4 bytes per channel row each, indexed by c * height + y, and then the packets.
    // With 2 channels and height 3 there are 6 rows, so the data starts at 512 + 48 = 560.
    const std::size_t rowCount = std::size_t{options.channels} * image.height;
    std::vector<std::uint8_t> data;
    std::vector<std::uint32_t> starts(rowCount), lengths(rowCount);
    const std::size_t dataStart = 512 + 8 * rowCount;
    for (std::uint16_t c = 0; c < options.channels; ++c) {
        for (std::uint32_t y = 0; y < image.height; ++y) {
            const std::vector<std::uint8_t> packets = SgiRowPackets(fileRow(c, y));
            starts[c * image.height + y] = static_cast<std::uint32_t>(dataStart + data.size());
            lengths[c * image.height + y] = static_cast<std::uint32_t>(packets.size());
            data.insert(data.end(), packets.begin(), packets.end());
        }
    }
    for (const std::uint32_t s : starts) {
        PutU32BE(out, s);
    }
    for (const std::uint32_t l : lengths) {
        PutU32BE(out, l);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// --- DXT and DDS -----------------------------------------------------------------------------------

namespace {

// A 5-6-5 colour expanded to 8 bits per channel without low-bit replication.
Pixel Expand565(std::uint16_t c) {
    // For example, 0xF800 (red only) expands to (248, 0, 0, 255), because the low bits are left
    // zero rather than filled.
    return {static_cast<std::uint8_t>((c >> 8) & 0xF8), static_cast<std::uint8_t>((c >> 3) & 0xFC),
            static_cast<std::uint8_t>((c << 3) & 0xFF), 255};
}

std::uint16_t Pack565(int r, int g, int b) {
    // q rounds v from 0..255 onto 0..2^bits - 1. With 5 bits, 255 gives 31, and 128 gives (128 *
    // 31 + 127) / 255 = 16.
    auto q = [](int v, int bits) { return std::min((v * ((1 << bits) - 1) + 127) / 255, (1 << bits) - 1); };
    return static_cast<std::uint16_t>(q(r, 5) << 11 | q(g, 6) << 5 | q(b, 5));
}

// Squared distance over red, green and blue only; alpha does not count.
int Distance(const Pixel& a, const Pixel& b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) {
        d += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return d;
}

using Block = std::array<Pixel, 16>;

// Edge blocks repeat the last column and row, so in a 5-wide image the second block column reads x
// = 4 for all four of its columns.
Block GatherBlock(const RgbaImage& image, std::uint32_t bx, std::uint32_t by) {
    Block block{};
    for (std::uint32_t j = 0; j < 4; ++j) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::uint32_t x = std::min(bx * 4 + i, image.width - 1);
            const std::uint32_t y = std::min(by * 4 + j, image.height - 1);
            block[j * 4 + i] = PixelAt(image, x, y);
        }
    }
    return block;
}

// Colour block: returns the 8 bytes and fills the decoded colours (alpha from the block's mode).
std::array<std::uint8_t, 8> EncodeColourBlock(const Block& block, bool dxt1, Block& decoded) {
    // The endpoints are the per-channel maximum and minimum over the block. In DXT1, pixels with
    // alpha under 128 are left out of that range and instead switch the block to three-colour
    // mode.
    bool transparent = false;
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (const Pixel& p : block) {
        if (dxt1 && p[3] < 128) {
            transparent = true;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min<int>(lo[c], p[c]);
            hi[c] = std::max<int>(hi[c], p[c]);
        }
    }
    if (lo[0] > hi[0]) {  // every pixel transparent
        lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;
    }
    std::uint16_t c0 = Pack565(hi[0], hi[1], hi[2]);
    std::uint16_t c1 = Pack565(lo[0], lo[1], lo[2]);
    // Four colours need c0 > c1; the three-colour mode (with its transparent fourth) needs c0 <= c1.
    const bool threeColour = transparent || c0 == c1;
    // Equal endpoints stay equal either way. For DXT3 and DXT5, threeColour can only come from c0
    // == c1, so their four-colour table then just repeats the endpoint.
    if (threeColour ? c0 > c1 : c0 < c1) {
        std::swap(c0, c1);
    }
    const Pixel e0 = Expand565(c0), e1 = Expand565(c1);
    std::array<Pixel, 4> colours{e0, e1, {}, {}};
    for (int c = 0; c < 3; ++c) {
        // In DXT1 three-colour mode, entry 2 is the midpoint and entry 3 is transparent black.
        // Otherwise entries 2 and 3 are the one-third and two-thirds points between the endpoints.
        if (threeColour && dxt1) {
            colours[2][c] = static_cast<std::uint8_t>((e0[c] + e1[c]) / 2);
            colours[3][c] = colours[2][c];
        } else {
            colours[2][c] = static_cast<std::uint8_t>((2 * e0[c] + e1[c]) / 3);
            colours[3][c] = static_cast<std::uint8_t>((e0[c] + 2 * e1[c]) / 3);
        }
    }
    colours[2][3] = 255;
    colours[3][3] = (threeColour && dxt1) ? 0 : 255;

    std::array<std::uint8_t, 8> out{};
    out[0] = static_cast<std::uint8_t>(c0);
    out[1] = static_cast<std::uint8_t>(c0 >> 8);
    out[2] = static_cast<std::uint8_t>(c1);
    out[3] = static_cast<std::uint8_t>(c1 >> 8);
    // Each pixel takes the nearest allowed entry by squared RGB distance, with transparent DXT1
    // pixels forced to entry 3. Pixel k's 2-bit index goes to byte 4 + k / 4 at bit (k % 4) * 2,
    // and decoded records the colour chosen.
    for (int k = 0; k < 16; ++k) {
        int best = 0;
        if (dxt1 && threeColour && block[k][3] < 128) {
            best = 3;
        } else {
            const int choices = (dxt1 && threeColour) ? 3 : 4;
            for (int i = 1; i < choices; ++i) {
                if (Distance(block[k], colours[i]) < Distance(block[k], colours[best])) {
                    best = i;
                }
            }
        }
        out[4 + k / 4] |= static_cast<std::uint8_t>(best << ((k % 4) * 2));
        decoded[k] = colours[best];
    }
    return out;
}

std::array<std::uint8_t, 8> EncodeExplicitAlpha(const Block& block, Block& decoded) {
    std::array<std::uint8_t, 8> out{};
    for (int k = 0; k < 16; ++k) {
        // Alpha is rounded to 4 bits as (a + 8) / 17, so 200 gives 12, which decodes back to 204.
        // Even k uses the low nibble of byte k / 2.
        const int nibble = (block[k][3] + 8) / 17;
        out[k / 2] |= static_cast<std::uint8_t>(nibble << ((k % 2) * 4));
        decoded[k][3] = static_cast<std::uint8_t>(nibble * 17);
    }
    return out;
}

std::array<std::uint8_t, 8> EncodeInterpolatedAlpha(const Block& block, Block& decoded) {
    // a0 becomes the block's highest alpha and a1 its lowest, so a0 >= a1 always holds. The else
    // branch is therefore taken only for a flat block, giving the six-value table with 0 and 255
    // as the last two entries.
    int a0 = 0, a1 = 255;
    for (const Pixel& p : block) {
        a0 = std::max<int>(a0, p[3]);
        a1 = std::min<int>(a1, p[3]);
    }
    std::array<int, 8> values{};
    values[0] = a0;
    values[1] = a1;
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i) {
            // For example, a0 = 210 and a1 = 0 give the table 210, 0, 180, 150, 120, 90, 60, 30.
            values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        for (int i = 1; i <= 4; ++i) {
            values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
        values[6] = 0;
        values[7] = 255;
    }
    std::array<std::uint8_t, 8> out{};
    out[0] = static_cast<std::uint8_t>(a0);
    out[1] = static_cast<std::uint8_t>(a1);
    std::uint32_t groups[2] = {0, 0};
    for (int k = 0; k < 16; ++k) {
        int best = 0;
        for (int i = 1; i < 8; ++i) {
            if (std::abs(values[i] - block[k][3]) < std::abs(values[best] - block[k][3])) {
                best = i;
            }
        }
        // The sixteen 3-bit indices form two 24-bit groups of eight pixels, each written low byte
        // first into bytes 2 to 4 and 5 to 7.
        groups[k / 8] |= static_cast<std::uint32_t>(best) << ((k % 8) * 3);
        decoded[k][3] = static_cast<std::uint8_t>(values[best]);
    }
    for (int g = 0; g < 2; ++g) {
        for (int b = 0; b < 3; ++b) {
            out[2 + g * 3 + b] = static_cast<std::uint8_t>(groups[g] >> (b * 8));
        }
    }
    return out;
}

}  // namespace

// Blocks go out in row-major order. For DXT3 and DXT5, each block's 8 alpha bytes come before its
// 8 colour bytes (16 bytes per block); DXT1 blocks are 8 bytes. The decoded image is the same size
// as the input.
DxtLevel EncodeDxt(const RgbaImage& image, DxtFormat format) {
    Require(image.width >= 1 && image.height >= 1, "empty DXT level");
    DxtLevel level;
    level.decoded = RgbaImage(image.width, image.height);
    const std::uint32_t blocksWide = (image.width + 3) / 4, blocksHigh = (image.height + 3) / 4;
    for (std::uint32_t by = 0; by < blocksHigh; ++by) {
        for (std::uint32_t bx = 0; bx < blocksWide; ++bx) {
            const Block block = GatherBlock(image, bx, by);
            Block decoded{};
            // For DXT3, decoded holds the block's decoded alpha until the loop below replaces it
            // with whole pixels.
            if (format == DxtFormat::DXT3) {
                const auto alpha = EncodeExplicitAlpha(block, decoded);
                level.blocks.insert(level.blocks.end(), alpha.begin(), alpha.end());
            }
            Block interpolated{};
            std::array<std::uint8_t, 8> alpha{};
            if (format == DxtFormat::DXT5) {
                alpha = EncodeInterpolatedAlpha(block, interpolated);
                level.blocks.insert(level.blocks.end(), alpha.begin(), alpha.end());
            }
            Block colours{};
            const auto colour = EncodeColourBlock(block, format == DxtFormat::DXT1, colours);
            level.blocks.insert(level.blocks.end(), colour.begin(), colour.end());
            // Each pixel is rebuilt from the decoded colour plus the format's decoded alpha. DXT1
            // keeps the colour block's own alpha, which is 0 or 255.
            for (int k = 0; k < 16; ++k) {
                Pixel p = colours[k];
                if (format == DxtFormat::DXT3) {
                    p[3] = decoded[k][3];
                } else if (format == DxtFormat::DXT5) {
                    p[3] = interpolated[k][3];
                }
                decoded[k] = p;
            }
            // Only pixels inside the image are copied, which drops the edge repeats GatherBlock
            // added.
            for (std::uint32_t j = 0; j < 4; ++j) {
                for (std::uint32_t i = 0; i < 4; ++i) {
                    const std::uint32_t x = bx * 4 + i, y = by * 4 + j;
                    if (x < image.width && y < image.height) {
                        std::copy(decoded[j * 4 + i].begin(), decoded[j * 4 + i].end(), level.decoded.At(x, y));
                    }
                }
            }
        }
    }
    return level;
}

DdsFile EncodeDds(std::span<const RgbaImage> levels, DxtFormat format) {
    Require(!levels.empty(), "a DDS file needs a level");
    const RgbaImage& top = levels.front();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Level i must be the top size shifted right by i, but never less than 1. For example, 8x2
        // needs 4x1, then 2x1, then 1x1.
        Require(levels[i].width == std::max<std::uint32_t>(top.width >> i, 1) &&
                    levels[i].height == std::max<std::uint32_t>(top.height >> i, 1),
                "DDS levels halve in size");
    }
    DdsFile file;
    for (const RgbaImage& level : levels) {
        file.levels.push_back(EncodeDxt(level, format));
    }
    const bool mips = levels.size() > 1;
    std::vector<std::uint8_t>& out = file.bytes;
    // The header is 128 bytes before the data: magic, a size of 124, flags, height, width, the top
    // level's byte size, depth 0, mip count, 44 zero bytes, a 32-byte pixel format with the
    // four-character code, caps and 12 zero bytes. The 0x20000 flag and the 0x8 | 0x400000 caps
    // bits are added only when there is more than one level.
    PutU32LE(out, 0x20534444);
    PutU32LE(out, 124);
    PutU32LE(out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000 | (mips ? 0x20000u : 0u));
    PutU32LE(out, top.height);
    PutU32LE(out, top.width);
    PutU32LE(out, static_cast<std::uint32_t>(file.levels.front().blocks.size()));
    PutU32LE(out, 0);
    PutU32LE(out, mips ? static_cast<std::uint32_t>(levels.size()) : 0);
    out.resize(out.size() + 44, 0);
    PutU32LE(out, 32);
    PutU32LE(out, 0x4);
    const char* code = format == DxtFormat::DXT1 ? "DXT1" : format == DxtFormat::DXT3 ? "DXT3" : "DXT5";
    out.insert(out.end(), code, code + 4);
    out.resize(out.size() + 20, 0);
    PutU32LE(out, 0x1000 | (mips ? 0x8u | 0x400000u : 0u));
    PutU32LE(out, 0);
    out.resize(out.size() + 12, 0);
    // The levels' blocks follow the header back to back, largest first, with no padding between
    // them.
    for (const DxtLevel& level : file.levels) {
        out.insert(out.end(), level.blocks.begin(), level.blocks.end());
    }
    return file;
}

// Each step halves both sides, rounding down but never below 1, by averaging 2x2 boxes as (sum +
// 2) / 4. Odd edges reuse the last column or row. For example, 5x3 gives 2x1 and then 1x1, and the
// chain stops once both sides are 1.
std::vector<RgbaImage> MakeMipChain(const RgbaImage& image) {
    std::vector<RgbaImage> chain{image};
    while (chain.back().width > 1 || chain.back().height > 1) {
        const RgbaImage& from = chain.back();
        RgbaImage next(std::max<std::uint32_t>(from.width / 2, 1), std::max<std::uint32_t>(from.height / 2, 1));
        for (std::uint32_t y = 0; y < next.height; ++y) {
            for (std::uint32_t x = 0; x < next.width; ++x) {
                const std::uint32_t x0 = std::min(x * 2, from.width - 1), x1 = std::min(x * 2 + 1, from.width - 1);
                const std::uint32_t y0 = std::min(y * 2, from.height - 1), y1 = std::min(y * 2 + 1, from.height - 1);
                for (int c = 0; c < 4; ++c) {
                    const int sum = from.At(x0, y0)[c] + from.At(x1, y0)[c] + from.At(x0, y1)[c] + from.At(x1, y1)[c];
                    next.At(x, y)[c] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        }
        chain.push_back(std::move(next));
    }
    return chain;
}

// --- JPEG ------------------------------------------------------------------------------------------

namespace {

// The error manager comes first, so libjpeg's err pointer can be cast back to the whole struct to
// reach the jump buffer.
struct CompressError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error exit with a jump back to the setjmp in EncodeJpeg.
void CompressErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<CompressError*>(info->err)->jump, 1); }

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const RgbaImage& image, const JpegOptions& options) {
    const bool grey = options.grey;
    Require(image.width >= 1 && image.height >= 1 && image.width <= 65500 && image.height <= 65500, "bad JPEG size");
    const int components = grey ? 1 : 3;
    std::vector<std::uint8_t> samples;
    samples.reserve(std::size_t{image.width} * image.height * components);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // Copies the first components bytes of each pixel, which is red alone for grey and RGB
            // for colour. Alpha is never copied.
            samples.insert(samples.end(), image.At(x, y), image.At(x, y) + components);
        }
    }

    std::vector<jpeg_scan_info> scans;
    // Reserves the largest count the per-coefficient mode adds (one DC scan, plus 63 AC scans for
    // each of up to 3 components). push_back then never reallocates, so the pointer handed to
    // libjpeg stays valid.
    scans.reserve(1 + 63 * 3);
    // Plain data only between setjmp and longjmp: the objects below have no destructors to skip.
    jpeg_compress_struct info{};
    CompressError error{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = CompressErrorExit;
    // setjmp returns nonzero only after CompressErrorExit jumps back. The compress object and any
    // output buffer are released before the throw.
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::invalid_argument("libjpeg could not compress the picture");
    }
    jpeg_create_compress(&info);
    // libjpeg allocates buffer and sets size as it writes; both are read only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = components;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    // Sampling is set to 1x1 for every component, so colour is not subsampled.
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    if (options.scans == JpegOptions::Scans::kProgressive) {
        jpeg_simple_progression(&info);
    } else if (options.scans == JpegOptions::Scans::kOnePerCoefficient) {
        // The first scan is one interleaved DC scan over all components; only the first components
        // entries of its index list are used. Then each component gets one scan per AC
        // coefficient, 1 to 63.
        scans.push_back(jpeg_scan_info{components, {0, 1, 2, 0}, 0, 0, 0, 0});
        for (int c = 0; c < components; ++c) {
            for (int k = 1; k < 64; ++k) {
                scans.push_back(jpeg_scan_info{1, {c, 0, 0, 0}, k, k, 0, 0});
            }
        }
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    // Rows go in one at a time from the packed sample buffer, at offset next_scanline * width *
    // components.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = samples.data() + std::size_t{info.next_scanline} * image.width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The output is copied into a vector before the libjpeg object is destroyed and the buffer
    // freed.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

}  // namespace halvorn::samples
