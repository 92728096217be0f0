/*
 * Builds a bitmap font from a TrueType file by rendering printable ASCII, with a boxed fallback
 * glyph placed first. The coverage bitmaps are packed shelf by shelf onto 256-pixel pages as white
 * pixels whose alpha is the coverage. Last comes the XML that lists the pages and each glyph's
 * bounds. The glyph list, the page list and the placed list are filled in that order, so glyphs
 * appear in the file in render order, fallback first.
 */
#include "samples/frontend/BitmapFontWriter.h"

#include <memory>
#include <stdexcept>

#include "platform/FontRasterizer.h"
#include "samples/frontend/XmlWriter.h"

namespace halvorn::samples::frontend {

namespace {

// One glyph after packing: its character value, its index into the result's pages, and its
// rectangle on that page in pixels.
struct PlacedGlyph {
    std::int32_t value = 0;
    std::int32_t page = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// Space between glyphs on a page, so that bilinear filtering never mixes two glyphs.
constexpr int kGap = 2;

// The stand-in for missing characters: an open box about the size of a capital.
platform::CoverageBitmap FallbackGlyph(const platform::TrueTypeFont& font) {
    // The outline runs from 30 percent of the ascent down to the row above the base line; with an
    // ascent of 20, top is 20 - 14 = 6 and bottom is 19. Columns 1 to width - 2 leave a one-pixel
    // margin on each side. Every pixel starts at zero coverage, so only the outline shows.
    platform::CoverageBitmap box;
    box.height = font.GetHeight();
    box.width = std::max(4, font.GetAdvance(u'M') * 3 / 4);
    box.coverage.assign(static_cast<std::size_t>(box.width) * box.height, 0);
    const int top = font.GetAscent() - font.GetAscent() * 7 / 10;
    const int bottom = font.GetAscent() - 1;
    const int left = 1;
    const int right = box.width - 2;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            if (y == top || y == bottom || x == left || x == right) {
                box.coverage[static_cast<std::size_t>(y) * box.width + x] = 255;
            }
        }
    }
    return box;
}

}  // namespace

BitmapFont BuildBitmapFont(const BitmapFontRequest& request) {
    std::string error;
    const std::unique_ptr<platform::TrueTypeFont> font =
        platform::TrueTypeFont::Open(request.ttfPath, request.pointSize, &error);
    if (font == nullptr) {
        throw std::runtime_error("font " + request.ttfPath + " cannot be opened: " + error);
    }
    BitmapFont result;
    // Height is the ascent alone, since each glyph's base line sits at the ascent.
    result.height = font->GetAscent();
    // A little air between lines beyond the descender.
    result.lineSpacing = font->GetDescent() + std::max(2, request.pointSize / 8);

    std::vector<std::pair<std::int32_t, platform::CoverageBitmap>> glyphs;
    // The fallback goes in under Value 0. Printable characters the font cannot render are left
    // out, so glyphCount can be below 96.
    glyphs.emplace_back(0, FallbackGlyph(*font));
    for (char16_t c = 32; c <= 126; ++c) {
        platform::CoverageBitmap bitmap;
        if (font->RenderGlyph(c, bitmap)) {
            glyphs.emplace_back(c, std::move(bitmap));
        }
    }

    // Shelf packing onto as many pages as needed.
    std::vector<PlacedGlyph> placed;
    int page = -1;
    // x starts at the page width, so the first glyph always wraps to a new shelf. page -1 then
    // forces the first page to open, and that reset leaves x = y = kGap.
    int x = kGlyphPageSize;
    int y = 0;
    int rowHeight = 0;
    for (const auto& [value, bitmap] : glyphs) {
        // Bounds are stored as 8-bit values, so each side must stay below 256. A shelf must also
        // hold the glyph's width plus its gap.
        if (bitmap.width > 255 || bitmap.height > 255 || bitmap.width + kGap > static_cast<int>(kGlyphPageSize)) {
            throw std::runtime_error("a glyph of " + request.name + " is larger than a glyph page allows");
        }
        // A glyph that would cross the right edge starts a new shelf below the tallest glyph of
        // the current one.
        if (x + bitmap.width + kGap > static_cast<int>(kGlyphPageSize)) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        // A shelf that would run past the bottom opens a new page named textureRoot_n, with n
        // counting from 0, and packing restarts at its top-left.
        if (page < 0 || y + bitmap.height + kGap > static_cast<int>(kGlyphPageSize)) {
            ++page;
            result.pages.emplace_back(request.textureRoot + "_" + std::to_string(page),
                                      RgbaImage(kGlyphPageSize, kGlyphPageSize));
            x = kGap;
            y = kGap;
            rowHeight = 0;
        }
        RgbaImage& image = result.pages.back().second;
        for (int row = 0; row < bitmap.height; ++row) {
            for (int column = 0; column < bitmap.width; ++column) {
                std::uint8_t* p = image.At(static_cast<std::uint32_t>(x + column), static_cast<std::uint32_t>(y + row));
                // Colour is always white; the glyph's shape is carried only in alpha.
                p[0] = p[1] = p[2] = 255;
                p[3] = bitmap.coverage[static_cast<std::size_t>(row) * bitmap.width + column];
            }
        }
        placed.push_back({value, page, x, y, bitmap.width, bitmap.height});
        // Packing moves x past the glyph and its gap, and the shelf height becomes the tallest
        // glyph placed on it so far.
        x += bitmap.width + kGap;
        rowHeight = std::max(rowHeight, bitmap.height);
    }
    result.glyphCount = static_cast<std::int32_t>(placed.size());

    XmlWriter xml;
    xml.Open("Font");
    xml.Value("Name", request.name).Value("Height", result.height).Value("LineSpacing", result.lineSpacing);
    xml.Value("CharSpacing", 0).Value("NumGlyphs", result.glyphCount);
    xml.Open("Textures");
    // One Texture entry per page, in page order, so each glyph's TextureIndex indexes this list.
    for (const auto& [root, image] : result.pages) {
        xml.Open("Texture").Value("RootName", root).Close();
    }
    xml.Close();
    xml.Open("Glyphs");
    for (const PlacedGlyph& g : placed) {
        xml.Open("Glyph").Value("Value", g.value).Value("TextureIndex", g.page);
        xml.Open("Bounds").Value("X", g.x).Value("Y", g.y).Value("W", g.width).Value("H", g.height).Close();
        // The cell's bottom edge lies a descent below the base line.
        xml.Value("Baseline", font->GetDescent());
        xml.Close();
    }
    xml.Close();
    xml.Close();
    result.xml = xml.Text();
    return result;
}

}  // namespace halvorn::samples::frontend
