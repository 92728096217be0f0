#pragma once
// UITextLayout: one pass of text layout with a bitmap font: measures or draws UTF-16 text in a
// rectangle, justified, wrapped at blanks for word scripts and anywhere for ideographic text (with
// the line-start and line-end rules), reading the inline tags c, /c, b, k and i.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class SgRenderer;
class UIFont;
struct UIGlyph;

// A text rectangle in pixels (y down).
struct UITextRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Whether a text's tags are read. Texts other players supply (names, callsigns) are drawn with
// tags off, so that their '<' shows as itself and cannot recolour or move anything.
enum class UITextTags : std::uint8_t { OFF, ON };

// Justifications.
enum : std::int32_t { UI_JUSTIFY_LEFT = 0, UI_JUSTIFY_CENTER = 1, UI_JUSTIFY_RIGHT = 2 };

// Character classes and the line-break tables.
// Fills the two sorted tables once; later calls do nothing. Lookups before it find nothing.
void InitLineBreakTables();
bool UIMayNotEndLine(char16_t c);
bool UIMayNotBeginLine(char16_t c);
// CR, LF, space and tab.
bool UIIsBlank(char16_t c);
// Below U+05D1, or U+FF01 to U+FF5E: scripts that wrap only at blanks.
bool UIIsWordScript(char16_t c);

// The state of one pass; it lives only during a call of the font's text operations.
class UITextLayout {
public:
    struct Colors {
        float text[4] = {1, 1, 1, 1};
        float shadow[4] = {0, 0, 0, 1};
    };

    UITextLayout(const UIFont& font, std::u16string_view text, UITextTags tags);

    // Draws through the renderer; the rectangle is in layout pixels and is mapped through the UI
    // draw stack's top (its scale included) before the pass.
    void Draw(SgRenderer* renderer, const UITextRect& rect, std::int32_t justification, const Colors& colors, bool wrap,
              std::int32_t shadowOffset);
    // The line counter of a wrapping measuring pass in the rectangle (starting at 1).
    std::int32_t CountLines(const UITextRect& rect, std::int32_t justification);
    // The advance of the whole text on one line, less one character spacing after the last glyph.
    std::int32_t MeasureLine() const;
    // The width of the word from `position` to the next blank, the end, or a change of script.
    std::int32_t MeasureWord(std::size_t position) const;

    // Longest inline icon name read.
    static constexpr std::size_t kMaxIconName = 32;

private:
    // One effect of a tag letter.
    struct TagEffect;
    // Reads the tag whose '<' is at `position`, calling `apply` with each effect in order; every
    // read stops at the tag's '>' and at the text's end. Returns the position after the '>' (the
    // text's length when there is none).
    template <class Apply>
    std::size_t WalkTag(std::size_t position, Apply&& apply) const;
    // MeasureWord past a tag or NUL at `i`: the width of the rest of the word, and whether it
    // counted a glyph (`script`: the word's so far, 1 word script, 0 not, -1 none yet).
    struct WordRest {
        std::int64_t width = 0;
        bool counted = false;
    };
    WordRest MeasureWordRest(std::size_t i, int script) const;
    // Acts on the tags starting at the position (several in a row); false at the end of the text.
    bool HandleTags();
    void ApplyTag(const TagEffect& effect);
    // The pass's steps around one character.
    void Begin(const UITextRect& rect, std::int32_t justification, bool wrap, bool drawing);
    void Run();
    bool BreakBefore();
    bool LineEndRule() const;
    bool AfterGlyph();
    // Places the run of plain characters that starts at the position (its break step done) as the
    // steps above would one at a time, and stops where one of them could do more than place a
    // glyph: before a blank, a tag, NUL, a change of script or a character near the right edge,
    // at a new line, or at the end of the pass (false).
    bool PlaceWord();
    // Neither a blank, nor NUL, nor (with tags read) the '<' of a tag.
    bool IsPlain(char16_t c) const;
    void NewLine(bool consume, bool skipBlanks);
    // The glyph of a character (none for a newline; character 0 only spaces the pen), drawn.
    void DrawGlyph(char16_t c);
    // Draws the glyph at the pen and moves the pen past it.
    void PlaceGlyph(const UIGlyph& glyph);
    // Draws the glyph's quad at the pen; false when its texture is missing (no advance then).
    bool DrawQuad(const UIGlyph& glyph);
    void DrawInlineIcon(const TagEffect& effect);
    // The font's glyph for the character at `position` of the text, taken from the ones the last
    // measured word kept when it is one of them.
    const UIGlyph* GlyphAt(std::size_t position) const;
    std::int64_t LineStart() const;
    std::int64_t Right() const { return std::int64_t{rect_.x} + rect_.width; }
    std::int64_t Bottom() const { return std::int64_t{rect_.y} + rect_.height; }

    const UIFont& font_;
    std::u16string_view text_;
    UITextTags tags_;
    SgRenderer* renderer_ = nullptr;
    UITextRect rect_;
    std::int32_t justification_ = UI_JUSTIFY_LEFT;
    Colors colors_;
    float tagColor_[4] = {0, 0, 0, 0};
    bool useTagColor_ = false;
    std::int64_t lineWidth_ = 0;
    std::int64_t penX_ = 0;
    std::int64_t penY_ = 0;
    // Up to this pen position no pair of glyphs can cross the right edge (the line-end rule
    // cannot apply).
    std::int64_t ruleFreeRight_ = 0;
    std::int32_t shadowOffset_ = 0;
    std::int32_t lineCounter_ = 0;
    std::int32_t drawnLines_ = 0;
    std::size_t position_ = 0;
    // One past the last character that is not a blank (0 when there is none).
    std::size_t visibleEnd_ = 0;
    bool drawing_ = false;
    bool wrap_ = false;
    bool breakAllowed_ = false;
    // What MeasureWord found of the last word it measured, from cacheStart_ on (npos: none yet):
    // its width, the glyphs of its first plain characters, and the end and pen advance of its
    // leading run of plain characters (a character without a glyph advances nothing). A wrapping
    // pass measures each word before its pen reaches it, and so walks each word once: the pen
    // either takes the whole run's advance at once or places the kept glyphs.
    static constexpr std::size_t kCachedGlyphs = 32;
    mutable std::array<const UIGlyph*, kCachedGlyphs> cachedGlyphs_{};
    mutable std::size_t cacheStart_ = std::u16string_view::npos;
    mutable std::size_t cacheCount_ = 0;
    mutable std::int32_t wordWidth_ = 0;
    mutable std::size_t plainEnd_ = 0;
    mutable std::int64_t plainAdvance_ = 0;
    // The advance of the run's last character.
    mutable std::int64_t plainLastAdvance_ = 0;
};
