#pragma once
// UIFont: one bitmap font: up to 32 glyph textures and one record per character saying where its
// picture lies and how it sits on the line, read from a font file; draws and measures text through
// the text layout.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgTexture.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "ui/UITextLayout.h"

class SgRenderer;
class TGDataReader;

// One character of a font. Bounds are pixels of its texture (8-bit, so within its first 256 x 256
// pixels); the glyph's bottom edge lies `baseline` pixels below the line's base line.
struct UIGlyph {
    std::uint16_t value = 0;
    std::int8_t baseline = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint8_t textureIndex = 0;
    // Made by LoadTextures when the glyph's texture exists; null otherwise.
    SgPointer<SgScreenPolygon> quad;
};

// Main thread only. Glyphs are sorted by value once loaded.
class UIFont {
public:
    static constexpr int kMaxTextures = 32;
    static constexpr std::size_t kMaxName = 15;
    static constexpr std::size_t kMaxRootName = 63;
    static constexpr std::int32_t kDefaultLineSpacing = 3;
    // Most glyph records a font file may ask for (one per UTF-16 code unit).
    static constexpr std::int32_t kMaxGlyphs = 65536;

    UIFont() = default;
    // Releases the textures and quads.
    ~UIFont();
    UIFont(const UIFont&) = delete;
    UIFont& operator=(const UIFont&) = delete;

    // --- Loading ---
    // Reads the font file `path` through the data reader. False (the font left empty) when the
    // file cannot be read, lacks "Font", "Textures" or "Glyphs", or asks for more than kMaxGlyphs
    // glyphs. Texture elements past the 32nd and glyph elements past NumGlyphs are ignored.
    bool Load(const char* path, bool frontEndOnly);
    // The same from an open reader positioned before "Font".
    bool LoadFrom(TGDataReader& reader, bool frontEndOnly);
    // Makes the glyph textures ("Textures/<RootName>.tga") and every glyph's quad, once until
    // ReleaseTextures. A texture that cannot be made, or has no size, leaves its slot empty and its
    // glyphs without a quad.
    void LoadTextures();
    // Drops the textures and quads; LoadTextures can make them again.
    void ReleaseTextures();
    bool AreTexturesLoaded() const { return texturesLoaded_; }
    // Puts a texture in a slot (fonts made in memory); the next LoadTextures uses it instead of a
    // file. Out-of-range slots are ignored.
    void SetTexture(int index, SgTexture* texture);
    SgTexture* GetTexture(int index) const;

    // --- Glyphs ---
    // The index of the glyph of `value`, or -1.
    std::int32_t FindGlyph(char16_t value) const;
    // The glyph drawn for a character: its own, else the one of value 0, else null.
    const UIGlyph* GlyphFor(char16_t value) const;
    const std::vector<UIGlyph>& GetGlyphs() const { return glyphs_; }
    // The widest glyph's width.
    std::int32_t GetMaxGlyphWidth() const { return maxGlyphWidth_; }

    // --- Values of the file ---
    const std::string& GetName() const { return name_; }
    const std::string& GetTextureRoot(int index) const;
    std::int32_t GetHeight() const { return height_; }
    std::int32_t GetLineSpacing() const { return lineSpacing_; }
    std::int32_t GetCharSpacing() const { return charSpacing_; }
    std::int32_t GetGlyphCount() const { return glyphCount_; }
    bool IsFrontEndOnly() const { return frontEndOnly_; }
    std::uint32_t GetFileKey() const { return fileKey_; }
    void SetFileKey(std::uint32_t key) { fileKey_ = key; }
    // Sets the line metrics (fonts made in memory).
    void SetMetrics(std::int32_t height, std::int32_t lineSpacing, std::int32_t charSpacing);
    // Adds a glyph and keeps the glyphs sorted (fonts made in memory).
    void AddGlyph(const UIGlyph& glyph);

    // --- Text (see UITextLayout) ---
    // Draws the text in the rectangle (layout pixels, mapped through the UI draw stack's top) with
    // the text colour, and with a shadow of `shadowColor` moved `shadowOffset` pixels right and
    // down when the offset is not 0. Tags are read only with UITextTags::ON.
    void DrawText(SgRenderer* renderer, std::u16string_view text, const UITextRect& rect, std::int32_t justification,
                  const float (&color)[4], const float (&shadowColor)[4], bool wrap, std::int32_t shadowOffset,
                  UITextTags tags = UITextTags::ON) const;
    // DrawText with an opaque black shadow colour.
    void DrawTextPlain(SgRenderer* renderer, std::u16string_view text, const UITextRect& rect,
                       std::int32_t justification, const float (&color)[4], bool wrap, std::int32_t shadowOffset,
                       UITextTags tags = UITextTags::ON) const;
    // The width of the whole text taken as one line (newlines not honoured); 0 for an empty text.
    std::int32_t MeasureLine(std::u16string_view text, UITextTags tags = UITextTags::ON) const;
    // The lines the text takes when wrapped in the rectangle (at least 1).
    std::int32_t CountLines(std::u16string_view text, const UITextRect& rect, std::int32_t justification,
                            UITextTags tags = UITextTags::ON) const;
    // The width of the word starting at `position`.
    std::int32_t MeasureWord(std::u16string_view text, std::size_t position, UITextTags tags = UITextTags::ON) const;

private:
    // Texture coordinates and quad of every glyph whose texture exists.
    void MakeGlyphQuads();
    void SortGlyphs();

    std::string name_;
    std::array<std::string, kMaxTextures> textureRoots_;
    std::array<SgPointer<SgTexture>, kMaxTextures> textures_;
    std::vector<UIGlyph> glyphs_;
    // The glyph index of each code unit below 128 (-1: none), made when the glyphs are sorted:
    // most text is ASCII, and layout looks each character up several times.
    std::array<std::int32_t, 128> asciiIndex_ = MakeEmptyIndex();
    static constexpr std::array<std::int32_t, 128> MakeEmptyIndex() {
        std::array<std::int32_t, 128> index{};
        index.fill(-1);
        return index;
    }
    std::int32_t glyphCount_ = 0;
    std::int32_t maxGlyphWidth_ = 0;
    std::int32_t height_ = 0;
    std::int32_t lineSpacing_ = kDefaultLineSpacing;
    std::int32_t charSpacing_ = 0;
    std::uint32_t fileKey_ = 0;
    bool frontEndOnly_ = false;
    bool texturesLoaded_ = false;
};
