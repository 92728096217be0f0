#pragma once
// The sample images: one of every kind the engine's image readers accept (TGA types 1, 2, 3, 9,
// 10, 11; BMP 4, 8, 24, 32 bits; DDS DXT1, DXT3, DXT5 with mipmap levels; SGI verbatim and
// run-length; JPEG), each with a recomputable pixel pattern and the pixels the loader must deliver.
// The sample generator tool writes them; the reader tests load them.

#include <cstdint>
#include <string>
#include <vector>

#include "samples/ImageEncoders.h"

namespace halvorn::samples {

// The layout the loader delivers a sample in.
enum class SampleLayout { RGB24, RGBA32, PAL8, DXT1, DXT3, DXT5 };

struct ImageSample {
    std::string fileName;  // with its extension, which picks the reader
    std::string description;
    std::vector<std::uint8_t> bytes;
    SampleLayout layout = SampleLayout::RGB24;
    // Size of the delivered pixel data's level 0 (a JPEG's sides padded to powers of two).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The pictures per level, as RGBA (alpha 255 for layouts without alpha); for a JPEG the
    // picture before compression, which fills the top-left corner of the padded pixel data.
    std::vector<RgbaImage> levels;
    // DXT samples: each level's blocks as stored.
    std::vector<std::vector<std::uint8_t>> blocks;
    // Largest difference allowed per channel between the delivered and the expected pixels.
    int tolerance = 0;
};

// Every sample, in a fixed order and with fixed contents (the same on every call).
std::vector<ImageSample> MakeImageSamples();

// Largest per-channel difference JPEG samples may show after compression and decoding; they are
// smooth pictures compressed at quality 95 without chroma subsampling (they differ by 4 at most).
inline constexpr int kJpegSampleTolerance = 6;

// The patterns the samples are made from, for tests that build their own files.
// A busy picture: every channel changes from pixel to pixel; alpha varies too.
RgbaImage MakeBusyPattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed);
// Horizontal runs of a few colours broken by single odd pixels, for run-length encoders.
RgbaImage MakeRunPattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed);
// At most `colours` distinct opaque colours in pairs of pixels, for palette formats.
RgbaImage MakePalettePattern(std::uint32_t width, std::uint32_t height, std::uint32_t colours);
// A smooth opaque picture, for JPEG.
RgbaImage MakeSmoothPattern(std::uint32_t width, std::uint32_t height);

}  // namespace halvorn::samples
