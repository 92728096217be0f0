#pragma once
// Small writers of the image files the engine reads (TGA, BMP, SGI, DDS with DXT blocks, JPEG
// through libjpeg's compressor), built from the formats' field layouts. The sample generator, the
// reader tests and the decode benchmark link them as the samples library. Every encoder throws
// std::invalid_argument when asked for something the format cannot hold.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace halvorn::samples {

// An RGBA picture: rows from the top, 4 bytes per pixel (red, green, blue, alpha).
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    RgbaImage() = default;
    // A picture of the given size, every byte 0.
    RgbaImage(std::uint32_t w, std::uint32_t h) : width(w), height(h), rgba(std::size_t{w} * h * 4, 0) {}

    std::uint8_t* At(std::uint32_t x, std::uint32_t y) { return &rgba[(std::size_t{y} * width + x) * 4]; }
    const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const { return &rgba[(std::size_t{y} * width + x) * 4]; }
};

// --- TGA ------------------------------------------------------------------------------------------

struct TgaOptions {
    // 1 colour-mapped, 2 true colour, 3 grey; 9, 10, 11 the same run-length encoded.
    std::uint8_t imageType = 2;
    // True colour: 15, 16, 24 or 32 bits. Grey: 8. Colour-mapped: the index size, 8 or 16.
    std::uint8_t pixelDepth = 24;
    // Colour-mapped (and mapWithTrueColour): the map entry size, 8, 15, 16, 24 or 32.
    std::uint8_t mapEntrySize = 24;
    // Number of the first map entry; stored indices are offset by it.
    std::uint16_t mapFirst = 0;
    // Descriptor bit 5: rows stored from the top. Clear, the first stored row is the bottom one.
    bool topDown = false;
    // The image ID field written after the header.
    std::string id{};
    // Run-length images: packets run on across row ends (one pixel stream) instead of stopping at
    // each row's end.
    bool packetsSpanRows = false;
    // True-colour and grey images: store a small colour map in front of the pixels anyway.
    bool mapWithTrueColour = false;
};

// Encodes `image` as a TGA file. True colour keeps red, green, blue (and alpha at 32 bits), 15/16
// bits keep the top 5 bits of each channel; grey stores the red channel; colour-mapped images get a
// map of the picture's distinct colours in order of first appearance (at most 256 entries for 8-bit
// indices). Run-length packets repeat runs of 2 or more equal pixels.
std::vector<std::uint8_t> EncodeTga(const RgbaImage& image, const TgaOptions& options);

// --- BMP ------------------------------------------------------------------------------------------

struct BmpOptions {
    // 4 and 8 store palette indices, 24 blue-green-red, 32 blue-green-red-alpha.
    std::uint16_t bitsPerPixel = 24;
    // A negative height: rows stored from the top.
    bool topDown = false;
    // 40 for the classic header; larger sizes (108, 124) append zero-filled fields.
    std::uint32_t infoHeaderSize = 40;
    // Bytes of filler between the palette and the pixels (the pixel-data offset says where they start).
    std::uint32_t gapBeforePixels = 0;
    // Palette images: the colours-used field holds the palette length; false writes 0 and a full
    // palette of 1 << bits entries.
    bool writeColoursUsed = true;
};

// Encodes `image` as an uncompressed Windows bitmap. Palette images take the distinct colours in
// order of first appearance (at most 16 or 256).
std::vector<std::uint8_t> EncodeBmp(const RgbaImage& image, const BmpOptions& options);

// --- SGI ------------------------------------------------------------------------------------------

struct SgiOptions {
    // 1 grey (the red channel), 2 grey and alpha, 3 red-green-blue, 4 with alpha.
    std::uint16_t channels = 3;
    // 1 or 2; two-byte values carry the picture's byte high and a filler byte low. Run-length
    // files use 1.
    std::uint8_t bytesPerChannel = 1;
    bool runLength = false;
};

// Encodes `image` as an SGI file: planes of rows from the bottom up, big-endian header fields.
// Run-length rows use repeat packets for runs of 3 or more and literal packets otherwise.
std::vector<std::uint8_t> EncodeSgi(const RgbaImage& image, const SgiOptions& options);

// --- DDS ------------------------------------------------------------------------------------------

enum class DxtFormat { DXT1, DXT3, DXT5 };

// One level compressed with DXT blocks, and the picture those blocks decode to.
struct DxtLevel {
    std::vector<std::uint8_t> blocks;
    RgbaImage decoded;
};

// Compresses one level: per 4x4 block two 5-6-5 end colours from the block's colour range, each
// pixel the nearest of the block's colours; DXT1 uses its three-colour mode with a transparent
// fourth colour for blocks holding alpha below 128; DXT3 stores alpha in 4 bits, DXT5 between the
// block's lowest and highest alpha. Pixels beyond the picture's edge in the last blocks copy the
// nearest edge pixel.
DxtLevel EncodeDxt(const RgbaImage& image, DxtFormat format);

// A DDS file holding `levels` (level 0 first, each half the size of the one before); a single
// level writes no mipmap flags.
struct DdsFile {
    std::vector<std::uint8_t> bytes;
    std::vector<DxtLevel> levels;
};
DdsFile EncodeDds(std::span<const RgbaImage> levels, DxtFormat format);

// The full chain of box-filtered levels down to 1x1, level 0 being `image`.
std::vector<RgbaImage> MakeMipChain(const RgbaImage& image);

// --- JPEG -----------------------------------------------------------------------------------------

struct JpegOptions {
    int quality = 95;  // 1 to 100
    // A one-component picture of the red channel.
    bool grey = false;
    enum class Scans {
        kBaseline,           // one sequential scan
        kProgressive,        // libjpeg's usual progressive script
        kOnePerCoefficient,  // progressive: the DC scan, then one scan per component and coefficient
    } scans = Scans::kBaseline;
};

// Compresses `image` with libjpeg's compressor, without chroma subsampling.
std::vector<std::uint8_t> EncodeJpeg(const RgbaImage& image, const JpegOptions& options);
inline std::vector<std::uint8_t> EncodeJpeg(const RgbaImage& image, int quality, bool grey = false) {
    return EncodeJpeg(image, JpegOptions{.quality = quality, .grey = grey});
}

// --- Files ---------------------------------------------------------------------------------------

// Writes bytes to a file; false when it cannot be written.
bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace halvorn::samples
