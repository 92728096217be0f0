/*
 * Lays out and draws a UTF-16 text inside a rectangle with one UIFont, one pass per call. Draw and
 * CountLines each call Begin to reset the pen, position and counters, then Run walks the text:
 * HandleTags feeds each "<...>" tag through WalkTag to ApplyTag, BreakBefore and AfterGlyph decide
 * where lines end, and PlaceWord places runs of plain characters, using the glyphs and widths that
 * MeasureWord cached. The sorted tables from InitLineBreakTables keep some characters off a line's
 * end or start. A measuring pass only moves the pen and counts lines, while a drawing pass also
 * writes each glyph's quad, its shadow first.
 */
#include "ui/UITextLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/scene/SgRenderer.h"
#include "ui/TGScene.h"
#include "ui/UIDraw.h"
#include "ui/UIFont.h"
#include "ui/UIIconDesc.h"

namespace {

// Characters that may not end a line; InitLineBreakTables copies and sorts them so lookups can
// binary search.
constexpr char16_t kMayNotEnd[] = {0x0024, 0x0028, 0x005B, 0x005C, 0x007B, 0x2018, 0x201C, 0x3008, 0x300A, 0x300C,
                                   0x300E, 0x3010, 0x3014, 0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFF62, 0xFFE1, 0xFFE5};
constexpr char16_t kMayNotBegin[] = {
    0x0021, 0x0025, 0x0029, 0x002C, 0x002E, 0x003A, 0x003F, 0x005D, 0x007D, 0x00B0, 0x2010, 0x2019, 0x201D, 0x2030,
    0x2032, 0x2033, 0x2103, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3041, 0x3043,
    0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x309B, 0x309C, 0x309D, 0x309E, 0x30A1, 0x30A3,
    0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FD, 0x30FE, 0xFF01,
    0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF63, 0xFF64, 0xFF65, 0xFF67,
    0xFF68, 0xFF69, 0xFF6A, 0xFF6B, 0xFF6C, 0xFF6D, 0xFF6E, 0xFF6F, 0xFF70, 0xFF9E, 0xFF9F, 0xFFE0};
// The asserts pin the sizes that the BreakTables arrays copy.
static_assert(std::size(kMayNotEnd) == 20);
static_assert(std::size(kMayNotBegin) == 82);

struct BreakTables {
    std::array<char16_t, std::size(kMayNotEnd)> mayNotEnd{};
    std::array<char16_t, std::size(kMayNotBegin)> mayNotBegin{};
    // Until InitLineBreakTables runs, filled is false and both rule queries answer false, so no
    // line-end rule applies.
    bool filled = false;
};

BreakTables& Tables() {
    static BreakTables tables;
    return tables;
}

template <std::size_t N>
bool Contains(const std::array<char16_t, N>& table, char16_t c) {
    // binary_search needs the sorted order InitLineBreakTables gives before it sets filled.
    return std::binary_search(table.begin(), table.end(), c);
}

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;
// About 1/255, so a channel "ff" gives 1.0 and "80" about 0.502.
constexpr float kTagChannelScale = 0.003921569f;
// The widest gap a "b" tag gives when no rectangle holds it (measuring one line).
constexpr std::int64_t kMaxMeasuredGap = 32767;

// Lowers ASCII letters only; tag letters are matched without regard to case.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// The character classes the pass asks about for every character, inline here.
inline bool IsNewline(char16_t c) { return c == kCR || c == kLF; }
// A blank is any newline, space or tab; trailing blanks and word gaps both use this.
inline bool IsBlank(char16_t c) { return c == kCR || c == kLF || c == u' ' || c == u'\t'; }
// Code units below 0x05D1 and from 0xFF01 to 0xFF5E count as word script; a break is allowed
// wherever this class changes between neighbours.
inline bool IsWordScript(char16_t c) { return c < 0x05D1 || (c >= 0xFF01 && c <= 0xFF5E); }

// -1 for anything but a hex digit, which ends number parsing or counts as 0 in a colour.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// The number of a "b" tag as the C conversion "%i" reads it (decimal, hexadecimal after 0x, octal
// after a leading 0), from `text[begin, end)`; saturated far beyond any gap.
std::int64_t ParseTagNumber(std::u16string_view text, std::size_t begin, std::size_t end) {
    // Leading spaces and tabs are skipped, then one optional sign.
    std::size_t i = begin;
    while (i < end && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < end && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    // A lone "0" stays octal with value 0; "0x" switches to hex only when a hex digit follows, so
    // "0x1F" gives 31 and "0xg" stops after the 0 with 0.
    if (i < end && text[i] == u'0') {
        base = 8;
        if (i + 2 < end && Lower(text[i + 1]) == u'x' && HexValue(text[i + 2]) >= 0) {
            base = 16;
            i += 2;
        }
    }
    // Capping at 2^40 each step keeps value * base far below the int64 limit.
    constexpr std::int64_t kCap = std::int64_t{1} << 40;
    std::int64_t value = 0;
    for (; i < end; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0 || digit >= base) {
            break;
        }
        // In octal, "012" gives 1 * 8 + 2 = 10; the first digit too large for the base ends the
        // number.
        value = std::min(value * base + digit, kCap);
    }
    // A negative number is returned as such; every caller clamps gaps at 0.
    return negative ? -value : value;
}

}  // namespace

void InitLineBreakTables() {
    BreakTables& tables = Tables();
    // A second call does nothing, so the tables are copied and sorted once.
    if (tables.filled) {
        return;
    }
    std::copy(std::begin(kMayNotEnd), std::end(kMayNotEnd), tables.mayNotEnd.begin());
    std::copy(std::begin(kMayNotBegin), std::end(kMayNotBegin), tables.mayNotBegin.begin());
    std::sort(tables.mayNotEnd.begin(), tables.mayNotEnd.end());
    std::sort(tables.mayNotBegin.begin(), tables.mayNotBegin.end());
    tables.filled = true;
}

// Both queries answer false until the tables are filled.
bool UIMayNotEndLine(char16_t c) { return Tables().filled && Contains(Tables().mayNotEnd, c); }
bool UIMayNotBeginLine(char16_t c) { return Tables().filled && Contains(Tables().mayNotBegin, c); }
bool UIIsBlank(char16_t c) { return IsBlank(c); }
bool UIIsWordScript(char16_t c) { return IsWordScript(c); }

// One parsed tag letter; only the fields of its kind carry meaning.
struct UITextLayout::TagEffect {
    enum Kind : std::uint8_t { COLOR, BASE_COLOR, GAP, KEY, ICON };
    Kind kind = COLOR;
    float rgb[3] = {0, 0, 0};
    std::int64_t gap = 0;
    char16_t key = 0;
    // ICON: whether the 'S' was there, and the name cut to 8 bits.
    bool iconFlag = false;
    std::string iconName;
};

namespace {

// The icon of that name in the layout being drawn (or loaded); null when none.
const UIIconDesc* FindLayoutIcon(const std::string& name) {
    // The scene being drawn comes first, then the one loading, so measuring during a load still
    // finds the layout's icons.
    const TGScene* scene = TGScene::GetDrawingScene();
    if (scene == nullptr) {
        scene = TGScene::GetLoadingScene();
    }
    return scene != nullptr ? scene->FindIcon(name) : nullptr;
}

// Clamps to the int32 range, e.g. 3,000,000,000 becomes 2,147,483,647.
std::int32_t Saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

UITextLayout::UITextLayout(const UIFont& font, std::u16string_view text, UITextTags tags)
    : font_(font), text_(text), tags_(tags) {}

template <class Apply>
std::size_t UITextLayout::WalkTag(std::size_t position, Apply&& apply) const {
    const std::size_t size = text_.size();
    // end is the closing '>' or, for an unclosed tag, the text's end; every letter up to it is
    // parsed.
    std::size_t end = position + 1;
    while (end < size && text_[end] != u'>') {
        ++end;
    }
    // skip never passes end, so a malformed tag cannot read beyond its '>'.
    const auto skip = [end](std::size_t at, std::size_t count) { return std::min(at + count, end); };
    std::size_t i = position + 1;
    while (i < end) {
        // One tag may hold several letters, each parsed in turn; unknown letters are passed over
        // one at a time.
        const char16_t letter = Lower(text_[i++]);
        TagEffect effect;
        switch (letter) {
            case u'c': {
                i = skip(i, 1);
                // After one separator, a colour needs six more characters before end; fewer ends
                // the tag with no effect.
                if (end - i < 6) {
                    i = end;
                    break;
                }
                for (int channel = 0; channel < 3; ++channel) {
                    // A character that is not a hex digit counts as 0, so "ffzz00" gives red 1.0,
                    // green 0, blue 0.
                    const int high = std::max(HexValue(text_[i + 2 * channel]), 0);
                    const int low = std::max(HexValue(text_[i + 2 * channel + 1]), 0);
                    effect.rgb[channel] = static_cast<float>(high * 16 + low) * kTagChannelScale;
                }
                // Two characters after the six digits are skipped too.
                i = skip(i + 6, 2);
                effect.kind = TagEffect::COLOR;
                apply(effect);
                break;
            }
            case u'/':
                // "/c" ends a tag colour; a '/' before anything else has no effect.
                if (i < end && Lower(text_[i]) == u'c') {
                    ++i;
                    effect.kind = TagEffect::BASE_COLOR;
                    apply(effect);
                }
                break;
            case u'b':
                i = skip(i, 1);
                effect.kind = TagEffect::GAP;
                // The rest of the tag is the number, so a "b" ends the tag's parsing.
                effect.gap = ParseTagNumber(text_, i, end);
                i = end;
                apply(effect);
                break;
            case u'k':
                i = skip(i, 1);
                if (i < end) {
                    effect.kind = TagEffect::KEY;
                    // The character after one separator is drawn as an ordinary glyph.
                    effect.key = text_[i++];
                    apply(effect);
                }
                break;
            case u'i': {
                i = skip(i, 1);
                // After one separator an 's' sets the flag; three characters are skipped, so `<i s
                // "name">` reads the name "name".
                effect.iconFlag = i < end && Lower(text_[i]) == u's';
                i = skip(i, 3);
                // The name stops at the closing quote, at end or at kMaxIconName characters; each
                // code unit keeps only its low 8 bits.
                while (i < end && text_[i] != u'"' && effect.iconName.size() < kMaxIconName) {
                    effect.iconName.push_back(static_cast<char>(text_[i] & 0xFF));
                    ++i;
                }
                if (i < end && text_[i] == u'"') {
                    ++i;
                }
                effect.kind = TagEffect::ICON;
                apply(effect);
                break;
            }
            default:
                break;
        }
    }
    // The position after the '>', or the text's end for an unclosed tag.
    return end < size ? end + 1 : size;
}

inline bool UITextLayout::IsPlain(char16_t c) const {
    // A plain character is drawn alone: not blank, not NUL, and not a '<' that opens a tag.
    return !IsBlank(c) && c != 0 && (c != u'<' || tags_ == UITextTags::OFF);
}

std::int32_t UITextLayout::MeasureLine() const {
    // Each glyph adds its width and the spacing, and the last spacing is taken off once any glyph
    // counted: widths 5 and 7 with spacing 1 give 6 + 8 - 1 = 13.
    const std::int64_t spacing = font_.GetCharSpacing();
    std::int64_t width = 0;
    bool counted = false;
    const auto addGlyph = [&](char16_t c) {
        if (c == 0) {
            // NUL adds only the spacing and does not count as a glyph.
            width += spacing;
        } else if (!IsNewline(c)) {
            if (const UIGlyph* glyph = font_.GlyphFor(c)) {
                width += glyph->width + spacing;
                counted = true;
            }
        }
    };
    std::size_t i = 0;
    while (i < text_.size()) {
        if (tags_ == UITextTags::ON && text_[i] == u'<') {
            i = WalkTag(i, [&](const TagEffect& effect) {
                if (effect.kind == TagEffect::GAP) {
                    // No rectangle bounds the gap here, so it is clamped to 0 through 32767.
                    width += std::clamp<std::int64_t>(effect.gap, 0, kMaxMeasuredGap);
                } else if (effect.kind == TagEffect::KEY) {
                    addGlyph(effect.key);
                } else if (effect.kind == TagEffect::ICON) {
                    const UIIconDesc* icon = FindLayoutIcon(effect.iconName);
                    width += (icon != nullptr ? icon->GetWidth() : 0) + spacing;
                    counted = true;
                }
            });
            continue;
        }
        addGlyph(text_[i++]);
    }
    // Summed in 64 bits, then saturated to int32.
    return Saturate(counted ? width - spacing : width);
}

std::int32_t UITextLayout::MeasureWord(std::size_t position) const {
    const std::int64_t spacing = font_.GetCharSpacing();
    const std::size_t size = text_.size();
    // The leading run of plain characters, whose glyphs and advance the pen takes over.
    std::size_t i = position;
    std::int64_t width = 0;
    std::int64_t last = 0;
    bool counted = false;
    // The run is plain characters of the first one's word-script class; a change of class ends the
    // word.
    const bool script = i < size && IsWordScript(text_[i]);
    while (i < size && IsPlain(text_[i]) && IsWordScript(text_[i]) == script) {
        const UIGlyph* glyph = font_.GlyphFor(text_[i]);
        // The first glyphs of the run are kept as far as cachedGlyphs_ reaches, so GlyphAt later
        // skips the font lookup for them.
        if (i - position < cachedGlyphs_.size()) {
            cachedGlyphs_[i - position] = glyph;
        }
        last = glyph != nullptr ? glyph->width + spacing : 0;
        width += last;
        counted = counted || glyph != nullptr;
        ++i;
    }
    // cacheCount_ covers only the cached prefix, while plainEnd_ and plainAdvance_ cover the whole
    // run for PlaceWord's measuring shortcut.
    cacheStart_ = position;
    cacheCount_ = std::min(i - position, cachedGlyphs_.size());
    plainEnd_ = i;
    plainAdvance_ = width;
    plainLastAdvance_ = last;
    // A tag or NUL cuts the run short of the word's end.
    if (i < size && (text_[i] == 0 || (tags_ == UITextTags::ON && text_[i] == u'<'))) {
        // The script is -1 when the word starts with a tag or NUL, so the rest takes its class
        // from its first character; otherwise the run's class carries on.
        const WordRest rest = MeasureWordRest(i, i > position ? (script ? 1 : 0) : -1);
        width += rest.width;
        counted = counted || rest.counted;
    }
    // Kept so BreakBefore can reuse the width when asked again about the same start.
    wordWidth_ = Saturate(counted ? width - spacing : width);
    return wordWidth_;
}

UITextLayout::WordRest UITextLayout::MeasureWordRest(std::size_t i, int script) const {
    const std::int64_t spacing = font_.GetCharSpacing();
    std::int64_t width = 0;
    bool counted = false;
    // Stops at a blank or a class change; tags inside are walked and add their widths.
    while (i < text_.size() && !IsBlank(text_[i])) {
        if (tags_ == UITextTags::ON && text_[i] == u'<') {
            i = WalkTag(i, [&](const TagEffect& effect) {
                if (effect.kind == TagEffect::GAP) {
                    width += std::clamp<std::int64_t>(effect.gap, 0, kMaxMeasuredGap);
                } else if (effect.kind == TagEffect::KEY) {
                    if (const UIGlyph* glyph = font_.GlyphFor(effect.key)) {
                        width += glyph->width + spacing;
                        counted = true;
                    }
                } else if (effect.kind == TagEffect::ICON) {
                    const UIIconDesc* icon = FindLayoutIcon(effect.iconName);
                    width += (icon != nullptr ? icon->GetWidth() : 0) + spacing;
                    counted = true;
                }
            });
            continue;
        }
        const char16_t c = text_[i];
        const int own = IsWordScript(c) ? 1 : 0;
        // When script is -1 the first character sets the class and nothing ends the word here.
        if (script >= 0 && own != script) {
            break;
        }
        script = own;
        if (const UIGlyph* glyph = font_.GlyphFor(c)) {
            width += glyph->width + spacing;
            counted = true;
        }
        ++i;
    }
    return {width, counted};
}

void UITextLayout::Draw(SgRenderer* renderer, const UITextRect& rect, std::int32_t justification, const Colors& colors,
                        bool wrap, std::int32_t shadowOffset) {
    // Without a renderer nothing is drawn and the layout's state is left as it was.
    if (renderer == nullptr) {
        return;
    }
    renderer_ = renderer;
    colors_ = colors;
    shadowOffset_ = shadowOffset;
    UITextRect mapped = rect;
    // The position is mapped through the transform; width and height are scaled only by a scale
    // other than 1, so a 200-wide rectangle at scale 1.5 becomes 300 wide.
    if (UIDraw::IsTransforming()) {
        float x = static_cast<float>(rect.x);
        float y = static_cast<float>(rect.y);
        UIDraw::LayoutToScreen(x, y);
        // Rounded to the nearest pixel, then clamped into int32.
        mapped.x = Saturate(std::lround(x));
        mapped.y = Saturate(std::lround(y));
        const UITransform& top = UIDraw::Top();
        if (top.GetScaleX() != 1.0f || top.GetScaleY() != 1.0f) {
            mapped.width = Saturate(std::lround(static_cast<double>(rect.width) * std::abs(top.GetScaleX())));
            mapped.height = Saturate(std::lround(static_cast<double>(rect.height) * std::abs(top.GetScaleY())));
        }
    }
    // Drawing keeps the caller's wrap flag.
    Begin(mapped, justification, wrap, true);
    Run();
}

std::int32_t UITextLayout::CountLines(const UITextRect& rect, std::int32_t justification) {
    // Counting always wraps and draws nothing; its counter starts at 1, so a single-line text
    // counts as one line.
    Begin(rect, justification, true, false);
    Run();
    return Saturate(lineCounter_);
}

void UITextLayout::Begin(const UITextRect& rect, std::int32_t justification, bool wrap, bool drawing) {
    rect_ = rect;
    justification_ = justification;
    wrap_ = wrap;
    drawing_ = drawing;
    lineWidth_ = 0;
    // Centred lines use the whole text's width as one line, capped at the rectangle's: x 0, width
    // 200, text 120 starts at 40.
    if (justification == UI_JUSTIFY_CENTER) {
        lineWidth_ = std::min<std::int64_t>(MeasureLine(), rect.width);
    } else if (justification == UI_JUSTIFY_RIGHT) {
        lineWidth_ = MeasureLine();
    }
    penY_ = rect.y;
    penX_ = LineStart();
    // The pen position past which the line-end rule may act: right edge 300, widest glyph 12 and
    // spacing 1 give 275.
    ruleFreeRight_ = Right() - 2 * std::int64_t{font_.GetMaxGlyphWidth()} - font_.GetCharSpacing();
    position_ = 0;
    useTagColor_ = false;
    breakAllowed_ = false;
    // Drawing counts lines from 0, counting from 1.
    lineCounter_ = drawing ? 0 : 1;
    drawnLines_ = 0;
    visibleEnd_ = text_.size();
    // visibleEnd_ excludes trailing blanks, so AfterGlyph ends the pass before them.
    while (visibleEnd_ > 0 && IsBlank(text_[visibleEnd_ - 1])) {
        --visibleEnd_;
    }
}

std::int64_t UITextLayout::LineStart() const {
    switch (justification_) {
        case UI_JUSTIFY_CENTER:
            // Every line of a centred or right-justified text starts at the same x, since
            // lineWidth_ is the whole text's width.
            return rect_.x + (rect_.width - lineWidth_) / 2;
        case UI_JUSTIFY_RIGHT:
            return Right() - lineWidth_ - 1;
        default:
            return rect_.x;
    }
}

// The pass's steps around one character, inline in Run: most characters take none of their
// slow branches.

inline const UIGlyph* UITextLayout::GlyphAt(std::size_t position) const {
    // Unsigned subtraction: a position before cacheStart_ wraps to a huge offset and falls back to
    // the font lookup.
    const std::size_t offset = position - cacheStart_;
    return offset < cacheCount_ ? cachedGlyphs_[offset] : font_.GlyphFor(text_[position]);
}

inline bool UITextLayout::HandleTags() {
    // Consecutive tags are all walked; false means the text ended inside them.
    while (tags_ == UITextTags::ON && position_ < text_.size() && text_[position_] == u'<') {
        position_ = WalkTag(position_, [this](const TagEffect& effect) { ApplyTag(effect); });
    }
    return position_ < text_.size();
}

inline bool UITextLayout::LineEndRule() const {
    // Far from the edge no pair of glyphs can cross it.
    if (penX_ + 2 * std::int64_t{font_.GetMaxGlyphWidth()} + font_.GetCharSpacing() <= Right()) {
        return false;
    }
    // The rule looks at the current character and the next one.
    const char16_t c = text_[position_];
    const UIGlyph* glyph = GlyphAt(position_);
    if (glyph == nullptr) {
        return false;
    }
    // A may-not-end character that would itself cross the edge starts a new line before it.
    if (penX_ + glyph->width > Right() && UIMayNotEndLine(c)) {
        return true;
    }
    if (position_ + 1 >= text_.size()) {
        return false;
    }
    const char16_t n = text_[position_ + 1];
    const UIGlyph* next = GlyphAt(position_ + 1);
    // When this glyph and the next cannot both fit and the next may not begin a line, the break
    // comes before this one, so the pair moves together.
    return next != nullptr && penX_ + glyph->width + next->width + std::int64_t{font_.GetCharSpacing()} > Right() &&
           UIMayNotBeginLine(n);
}

bool UITextLayout::BreakBefore() {
    // Each newline is stepped over here, so NewLine need not consume it; tags after it are handled
    // before the next check.
    while (IsNewline(text_[position_])) {
        ++position_;
        NewLine(false, false);
        if (!HandleTags()) {
            return false;
        }
    }
    if (!wrap_) {
        return true;
    }
    if (breakAllowed_) {
        std::size_t start = position_;
        while (start < text_.size() && IsBlank(text_[start])) {
            ++start;
        }
        // Only blanks remain, so the pass ends.
        if (start >= text_.size()) {
            return false;
        }
        // A run of blanks asks for the same word at each of its blanks: it is walked once.
        const std::int64_t word = start == cacheStart_ ? wordWidth_ : MeasureWord(start);
        // A word breaks to a new line when it fails the rest of this line but fits an empty one
        // and starts in word script: right 300, pen 260 and a 50-wide word give a break, since 50
        // > 40.
        if (word > Right() - penX_ && word <= rect_.width && IsWordScript(text_[start])) {
            NewLine(false, true);
            return position_ < text_.size();
        }
    }
    if (LineEndRule()) {
        NewLine(false, false);
    }
    return true;
}

inline bool UITextLayout::AfterGlyph() {
    const char16_t c = text_[position_];
    const bool blank = IsBlank(c);
    // Trailing blanks end the pass: nothing after them is drawn or counted.
    if ((blank ? position_ : position_ + 1) >= visibleEnd_) {
        // A blank is checked at its own position and any other character at the next, so the last
        // visible character is placed before the pass stops.
        return false;
    }
    // With wrap on, a non-blank glyph that pushed the pen past the edge stays on its line and
    // NewLine steps past it.
    if (wrap_ && !blank && penX_ > Right()) {
        NewLine(true, true);
        return true;
    }
    if (!IsNewline(c)) {
        // A break is allowed after a blank or where the word-script class changes.
        breakAllowed_ =
            blank || (position_ + 1 < text_.size() && IsWordScript(c) != IsWordScript(text_[position_ + 1]));
        ++position_;
        return true;
    }
    NewLine(true, false);
    return true;
}

inline bool UITextLayout::PlaceWord() {
    const std::int64_t right = Right();
    // A measuring pass takes the advance of a run MeasureWord walked at once when no character of
    // it could break the line or end the pass: none but the first nears the edge (with a spacing
    // that is not negative the pen only moves right, so the last one is the nearest), none ends
    // past it, and a visible character follows the run.
    if (!drawing_ && position_ == cacheStart_ && position_ < plainEnd_ && plainEnd_ < visibleEnd_ &&
        font_.GetCharSpacing() >= 0) {
        const std::int64_t end = penX_ + plainAdvance_;
        // Pen 100, run advance 60, last advance 10 and ruleFreeRight_ 275 give end 160 ≤ 300 and
        // 150 ≤ 275, so the whole run is taken at once.
        if (end <= right && end - plainLastAdvance_ <= ruleFreeRight_) {
            penX_ = end;
            position_ = plainEnd_;
            breakAllowed_ = IsWordScript(text_[plainEnd_ - 1]) != IsWordScript(text_[plainEnd_]);
            return true;
        }
    }
    // Otherwise character by character, each step as the pass takes it for a character that is
    // neither a blank nor a tag.
    for (std::size_t i = position_;; ++i) {
        const char16_t c = text_[i];
        const UIGlyph* glyph = GlyphAt(i);
        // Without wrap, a glyph that would cross the right edge ends the pass; nothing after it is
        // drawn.
        if (!wrap_ && penX_ + (glyph != nullptr ? glyph->width : 0) > right) {
            position_ = i;
            return false;
        }
        if (glyph != nullptr) {
            PlaceGlyph(*glyph);
        }
        // The last visible character is placed and the pass ends.
        if (i + 1 >= visibleEnd_) {
            position_ = i;
            return false;
        }
        // The overflowing glyph stays on this line; NewLine steps past it and skips the spaces
        // after it.
        if (wrap_ && penX_ > right) {
            position_ = i;
            NewLine(true, true);
            return true;
        }
        const char16_t next = text_[i + 1];
        breakAllowed_ = IsWordScript(c) != IsWordScript(next);
        // The next character needs its break step, or is no plain character.
        if (breakAllowed_ || !IsPlain(next) || (wrap_ && penX_ > ruleFreeRight_)) {
            // Back to Run, which gives the next character its full steps.
            position_ = i + 1;
            return true;
        }
    }
}

void UITextLayout::Run() {
    while (position_ < text_.size()) {
        if (!HandleTags()) {
            return;
        }
        // Most characters need no break step: not a newline, no break to weigh, and the pen far
        // enough from the edge that the line-end rule cannot apply.
        if ((IsNewline(text_[position_]) || (wrap_ && (breakAllowed_ || penX_ > ruleFreeRight_))) && !BreakBefore()) {
            return;
        }
        // A pen below the bottom, or the text's end, stops the pass.
        if (penY_ > Bottom() || position_ >= text_.size()) {
            return;
        }
        const char16_t c = text_[position_];
        if (IsPlain(c)) {
            if (!PlaceWord() || penY_ > Bottom()) {
                return;
            }
            continue;
        }
        // Looked up once: a newline has no glyph, and character 0 only spaces the pen.
        const UIGlyph* glyph = c == 0 || IsNewline(c) ? nullptr : GlyphAt(position_);
        if (!wrap_ && penX_ + (glyph != nullptr ? glyph->width : 0) > Right()) {
            return;
        }
        if (c == 0) {
            penX_ += font_.GetCharSpacing();
        } else if (glyph != nullptr) {
            PlaceGlyph(*glyph);
        }
        if (!AfterGlyph() || penY_ > Bottom()) {
            return;
        }
    }
}

void UITextLayout::ApplyTag(const TagEffect& effect) {
    switch (effect.kind) {
        case TagEffect::COLOR:
            std::copy(std::begin(effect.rgb), std::end(effect.rgb), tagColor_);
            // Tag colours keep the alpha of the base text colour, so fading the text fades tagged
            // parts too.
            tagColor_[3] = colors_.text[3];
            useTagColor_ = true;
            break;
        case TagEffect::BASE_COLOR:
            useTagColor_ = false;
            break;
        case TagEffect::GAP:
            // A gap never runs the pen out of the rectangle by more than its width.
            penX_ += std::clamp<std::int64_t>(effect.gap, 0, std::max<std::int32_t>(rect_.width, 0));
            break;
        case TagEffect::KEY:
            DrawGlyph(effect.key);
            break;
        case TagEffect::ICON:
            DrawInlineIcon(effect);
            break;
    }
}

void UITextLayout::NewLine(bool consume, bool skipBlanks) {
    // Each line moves the pen down by the font height plus the line spacing.
    penY_ += std::int64_t{font_.GetHeight()} + font_.GetLineSpacing();
    if (drawing_) {
        // drawnLines_ counts only while drawing; lineCounter_ counts in both passes.
        ++drawnLines_;
    }
    ++lineCounter_;
    penX_ = LineStart();
    breakAllowed_ = false;
    if (consume) {
        ++position_;
    }
    if (skipBlanks) {
        // Only spaces and tabs are skipped, so an explicit newline still makes its own line.
        while (position_ < text_.size() && (text_[position_] == u' ' || text_[position_] == u'\t')) {
            ++position_;
        }
    }
}

void UITextLayout::DrawGlyph(char16_t c) {
    // Used by key tags: a newline draws nothing and NUL only adds spacing, as in the main pass.
    if (IsNewline(c)) {
        return;
    }
    if (c == 0) {
        penX_ += font_.GetCharSpacing();
        return;
    }
    if (const UIGlyph* glyph = font_.GlyphFor(c)) {
        PlaceGlyph(*glyph);
    }
}

inline void UITextLayout::PlaceGlyph(const UIGlyph& glyph) {
    // When drawing, a glyph whose quad could not be drawn does not advance the pen.
    if (drawing_ && !DrawQuad(glyph)) {
        return;
    }
    penX_ += glyph.width + std::int64_t{font_.GetCharSpacing()};
}

bool UITextLayout::DrawQuad(const UIGlyph& glyph) {
    {
        // A glyph whose texture is missing is neither drawn nor advanced past.
        SgScreenPolygon* quad = glyph.quad.Get();
        if (quad == nullptr || quad->GetVertexCount() != 4 || quad->GetVerticesForWrite() == nullptr) {
            return false;
        }
        const float left = static_cast<float>(penX_);
        const float right = left + glyph.width;
        // A glyph's bottom is the line's top plus the font height plus its baseline; its top is
        // that less its height.
        const float bottom = static_cast<float>(penY_ + std::int64_t{font_.GetHeight()} + glyph.baseline);
        const float top = bottom - glyph.height;
        const auto place = [&](float dx, float dy, const float(&color)[4]) {
            const float corners[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
            SgVector3* positions = quad->GetVerticesForWrite();
            for (int i = 0; i < 4; ++i) {
                float x = corners[i][0] + dx;
                float y = corners[i][1] + dy;
                UIDraw::ScreenToUnit(x, y);
                positions[i] = SgVector3(x, y, 0.0f);
            }
            if (SgRGBA* colors = quad->GetColorsForWrite()) {
                for (int i = 0; i < 4; ++i) {
                    colors[i] = SgRGBA(color[0], color[1], color[2], color[3]);
                }
            }
            quad->Draw(*renderer_);
        };
        // The shadow goes first at (offset, offset), so the text is drawn over it.
        if (shadowOffset_ != 0) {
            const auto s = static_cast<float>(shadowOffset_);
            place(s, s, colors_.shadow);
        }
        // The tag colour while a "c" tag is in force, else the text colour.
        place(0.0f, 0.0f, useTagColor_ ? tagColor_ : colors_.text);
    }
    return true;
}

void UITextLayout::DrawInlineIcon(const TagEffect& effect) {
    const UIIconDesc* icon = FindLayoutIcon(effect.iconName);
    // Measuring advances by the icon's width, 0 when no icon of that name exists, plus the
    // spacing.
    if (!drawing_) {
        penX_ += std::int64_t{icon != nullptr ? icon->GetWidth() : 0} + font_.GetCharSpacing();
        return;
    }
    // When drawing, an icon tag without its 's' or with no icon of that name is neither drawn nor
    // advanced past.
    if (icon == nullptr || !effect.iconFlag) {
        return;
    }
    // The icon is centred on the line: font height 16 and icon height 10 put its top 3 pixels
    // below the line's top.
    const std::int64_t top = penY_ + (std::int64_t{font_.GetHeight()} - icon->GetHeight()) / 2;
    icon->DrawAtScreen(*renderer_, static_cast<float>(penX_), static_cast<float>(top));
    penX_ += std::int64_t{icon->GetWidth()} + font_.GetCharSpacing();
}
