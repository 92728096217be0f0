#pragma once
// BitmapFontWriter: makes one of the game's bitmap fonts from a TrueType font: glyph pages of
// 256 x 256 pixels (white, the coverage in alpha) and the font file that lists them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "samples/ImageEncoders.h"

namespace halvorn::samples::frontend {

struct BitmapFontRequest {
    std::string name;         // the font file's "Name" (at most 15 characters kept by the reader)
    std::string ttfPath;      // the TrueType font drawn from
    int pointSize = 16;       // its size
    std::string textureRoot;  // glyph pages are "<textureRoot>_<n>" ("Textures/<root>_<n>.tga")
};

struct BitmapFont {
    std::string xml;                                       // the font file
    std::vector<std::pair<std::string, RgbaImage>> pages;  // (root name, picture)
    std::int32_t height = 0;                               // "Height": line top to base line
    std::int32_t lineSpacing = 0;                          // "LineSpacing"
    std::int32_t glyphCount = 0;
};

// Glyph pages are this size; glyph bounds are 8-bit, so a glyph lies within one page.
constexpr std::uint32_t kGlyphPageSize = 256;

// The glyphs of ASCII 32 to 126, each one advance wide and one line high with its base line at
// the font's ascent, and a glyph of Value 0 (an open box) that stands in for characters the font
// lacks. Throws std::runtime_error when the font cannot be opened or a glyph is too large.
BitmapFont BuildBitmapFont(const BitmapFontRequest& request);

}  // namespace halvorn::samples::frontend
