#pragma once
// Writing pictures for people to look at (screenshots, demo renders) as PNG files.

#include <cstddef>
#include <cstdint>

namespace platform {

// Byte order of the pixels handed to WritePngFile.
enum class PngPixels {
    kRGBA8,  // red, green, blue, alpha bytes
    kBGRA8,  // blue, green, red, alpha bytes (the device layer's A8R8G8B8 in memory)
    kBGRX8,  // as kBGRA8 with the fourth byte ignored (X8R8G8B8): written without alpha
    kRGB8,   // red, green, blue bytes
};

// Writes `width` x `height` pixels, rows `pitch` bytes apart from the top, to `path` (replacing
// it). False, with no file left behind, when a side is 0 or above 16384, the pitch is too short
// for a row, or the file cannot be written.
bool WritePngFile(const char* path, std::uint32_t width, std::uint32_t height, PngPixels layout,
                  const std::uint8_t* pixels, std::size_t pitch);

}  // namespace platform
