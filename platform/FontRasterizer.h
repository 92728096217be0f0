#pragma once
// A TrueType font opened at a pixel size and rasterised glyph by glyph (over the TrueType library), for the
// tools that make the game's bitmap fonts and pictures with text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One rasterised glyph or line of text: 8-bit coverage (0 empty, 255 covered), rows from the top.
struct CoverageBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
};

class TrueTypeFont {
public:
    // The font file at `pointSize` (points at 72 dots per inch, so about pixels); null with a
    // reason when it cannot be opened.
    static std::unique_ptr<TrueTypeFont> Open(const std::string& path, int pointSize, std::string* error);
    ~TrueTypeFont();
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;

    // Pixels from the top of a line to its base line, from the base line to the bottom of the
    // lowest descender, and the whole line (ascent + descent).
    int GetAscent() const;
    int GetDescent() const;
    int GetHeight() const;

    // Whether the font draws the character.
    bool HasGlyph(char16_t character) const;
    // The character's pen advance in pixels; 0 when the font lacks it.
    int GetAdvance(char16_t character) const;
    // The character drawn into a cell as wide as its advance and GetHeight() high, its base line
    // GetAscent() rows down; ink beyond the cell is cut. False when the font lacks the character.
    bool RenderGlyph(char16_t character, CoverageBitmap& out) const;
    // A line of UTF-8 text, as wide as the text, GetHeight() high. False for empty text.
    bool RenderText(const std::string& utf8, CoverageBitmap& out) const;

private:
    struct State;
    explicit TrueTypeFont(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform
