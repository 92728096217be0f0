/*
 * Prints what the image loader makes of one file. DumpImage reads the header first, then the whole
 * pixel data. It prints the header, the layout's kind, bit count and masks, each level's size with
 * a DumpChecksum, and the palette checksum. With options.pixels it also prints the palette entries
 * and every level's pixels in hex, converting block-compressed layouts to RGBA32 first. It returns
 * 0 when all is printed and 1 on any failure, with the reason in errors.
 */
#include "tools/imagedump/ImageDump.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "engine/core/object/SgPathParts.h"
#include "engine/geometry/image/SgJPEGReader.h"
#include "engine/geometry/image/SgPalette.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgStandardImageLoader.h"

namespace {

struct NamedLayout {
    const char* name;
    const SgPixelLayout& layout;
};

// Known layouts by name; LayoutName compares a layout against each entry in turn.
const NamedLayout kStandardLayouts[] = {
    {"RGB24", SgPixelLayout::RGB24},       {"RGBA32", SgPixelLayout::RGBA32},
    {"PAL8", SgPixelLayout::PAL8},         {"PALA8", SgPixelLayout::PALA8},
    {"BUMP16", SgPixelLayout::BUMP16},     {"BUMPLUMA32", SgPixelLayout::BUMPLUMA32},
    {"XRGB32", SgPixelLayout::XRGB32},     {"ARGB32", SgPixelLayout::ARGB32},
    {"RGB565", SgPixelLayout::RGB565},     {"ARGB1555", SgPixelLayout::ARGB1555},
    {"ARGB4444", SgPixelLayout::ARGB4444}, {"XBGR1555", SgPixelLayout::XBGR1555},
    {"ABGR1555", SgPixelLayout::ABGR1555},
};

std::string LayoutName(const SgPixelLayout& layout) {
    for (const NamedLayout& known : kStandardLayouts) {
        if (layout == known.layout) {
            return known.name;
        }
    }
    // A layout not in the table is named by its kind: the DXT kinds by name, and any other kind by
    // its number.
    switch (layout.GetKind()) {
        case SgPixelLayout::kDXT1:
            return "DXT1";
        case SgPixelLayout::kDXT3:
            return "DXT3";
        case SgPixelLayout::kDXT5:
            return "DXT5";
        default:
            return "kind " + std::to_string(layout.GetKind());
    }
}

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    // Uppercase and zero-padded to digits: Hex(0xAB, 2) gives "AB", and a value wider than digits
    // prints in full.
    std::snprintf(text, sizeof(text), "%0*X", digits, value);
    return text;
}

void PrintPixels(std::ostream& out, const std::uint8_t* bytes, std::uint32_t width, std::uint32_t height,
                 std::uint32_t pixelBytes) {
    for (std::uint32_t y = 0; y < height; ++y) {
        out << "  row " << y << ":";
        for (std::uint32_t x = 0; x < width; ++x) {
            out << " ";
            for (std::uint32_t b = 0; b < pixelBytes; ++b) {
                // The index treats rows as packed with no padding, and each pixel's bytes print
                // together in memory order. std::size_t keeps y * width from overflowing 32 bits.
                out << Hex(bytes[(std::size_t{y} * width + x) * pixelBytes + b], 2);
            }
        }
        out << "\n";
    }
}

}  // namespace

std::uint32_t DumpChecksum(const std::uint8_t* bytes, std::size_t count) {
    // 32-bit FNV-1a: start from the offset basis 2166136261, then for each byte XOR it in and
    // multiply by 16777619. A count of zero gives the basis itself.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < count; ++i) {
        hash = (hash ^ bytes[i]) * 16777619u;
    }
    return hash;
}

int DumpImage(const std::string& path, const ImageDumpOptions& options, std::ostream& out, std::ostream& errors) {
    const SgPointer<SgStandardImageLoader> loader(new SgStandardImageLoader);
    // Adds a JPEG reader to the loader before any read.
    loader->AppendReader(std::make_unique<SgJPEGReader>());

    std::uint32_t headerWidth = 0, headerHeight = 0;
    SgPixelLayout headerLayout;
    bool mipmapped = false;
    // Fails for a file that is missing, has an unknown extension or is refused. ReadFile below can
    // still refuse a file whose header read.
    if (!loader->ReadHeader(path, headerWidth, headerHeight, headerLayout, mipmapped)) {
        errors << "imagedump: " << path << " cannot be read (missing, unknown extension or refused)\n";
        return 1;
    }
    const SgPointer<SgPixelData> data = loader->ReadFile(path, nullptr);
    if (data == nullptr) {
        errors << "imagedump: " << path << " was refused\n";
        return 1;
    }
    const SgPixelLayout& layout = data->GetLayout();
    out << "file: " << path << "\n";
    out << "header: " << headerWidth << "x" << headerHeight << " " << LayoutName(headerLayout)
        << (mipmapped ? " mipmapped" : " one level") << "\n";
    out << "layout: " << LayoutName(layout) << " (kind " << layout.GetKind() << ", " << layout.GetBitsPerPixel()
        << " bits, masks " << Hex(layout.GetMask(0), 8) << " " << Hex(layout.GetMask(1), 8) << " "
        << Hex(layout.GetMask(2), 8) << " " << Hex(layout.GetMask(3), 8) << ")\n";
    const SgPathParts parts(path);
    // FindReader picks a reader by extension. Only for the JPEG reader is its own picture size
    // printed, as it stands after ReadFile.
    if (auto* jpeg = dynamic_cast<SgJPEGReader*>(loader->FindReader(parts.GetExtension()))) {
        out << "picture: " << jpeg->GetImageWidth() << "x" << jpeg->GetImageHeight() << " in the top-left corner\n";
    }
    out << "levels: " << data->GetLevelCount() << "\n";
    for (std::uint32_t i = 0; i < data->GetLevelCount(); ++i) {
        const auto bytes = data->GetLevelPixels(i);
        out << "level " << i << ": " << data->GetWidth(i) << "x" << data->GetHeight(i) << ", " << bytes.size()
            << " bytes, checksum " << Hex(DumpChecksum(bytes.data(), bytes.size()), 8) << "\n";
    }
    if (const SgPalette* palette = data->GetPalette()) {
        const auto& entries = palette->GetEntries();
        out << "palette: " << (palette->HasAlpha() ? "with alpha" : "no alpha") << ", checksum "
            << Hex(DumpChecksum(reinterpret_cast<const std::uint8_t*>(entries.data()), sizeof(entries)), 8) << "\n";
    }
    if (!options.pixels) {
        return 0;
    }
    if (const SgPalette* palette = data->GetPalette()) {
        out << "palette entries:\n";
        // Prints the palette as 16 rows of 16 four-byte entries, read as raw bytes.
        PrintPixels(out, reinterpret_cast<const std::uint8_t*>(palette->GetEntries().data()), 16, 16, 4);
    }
    SgPointer<SgPixelData> shown = data;
    if (layout.IsCompressed()) {
        // Block-compressed levels cannot be shown pixel by pixel, so they are converted to RGBA32.
        // A failed conversion returns 1 after the summary lines are already printed.
        shown = loader->Convert(*data, SgPixelLayout::RGBA32, nullptr, false);
        if (shown == nullptr) {
            errors << "imagedump: the blocks of " << path << " cannot be decompressed\n";
            return 1;
        }
        out << "decompressed to RGBA32\n";
    }
    for (std::uint32_t i = 0; i < shown->GetLevelCount(); ++i) {
        out << "pixels of level " << i << ":\n";
        // Sizes and bytes per pixel come from shown, so a converted image prints with its RGBA32
        // pixel size.
        PrintPixels(out, shown->GetLevelPixels(i).data(), shown->GetWidth(i), shown->GetHeight(i),
                    shown->GetBytesPerPixel());
    }
    return 0;
}
