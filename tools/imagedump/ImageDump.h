#pragma once
// The image dump tool's work: an image file as the engine's image loader delivers it (layout,
// size, mipmap levels with a checksum each, palette) and, when asked, its pixel values.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

struct ImageDumpOptions {
    // Print every pixel of every level: hex bytes as delivered ("rrggbb", "rrggbbaa", palette
    // index "ii"); block-compressed levels are printed decompressed to "rrggbbaa".
    bool pixels = false;
};

// Reads `path` through a standard image loader with the JPEG reader appended and prints it on
// `out`. Returns 0, or 1 when the file is missing or refused (told on `errors`).
int DumpImage(const std::string& path, const ImageDumpOptions& options, std::ostream& out, std::ostream& errors);

// FNV-1a (32 bits) of a byte range, the checksum the dump prints per level.
std::uint32_t DumpChecksum(const std::uint8_t* bytes, std::size_t count);
