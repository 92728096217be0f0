// Text layout with a synthetic font (every glyph 10 wide and 12 high on its base line, character
// spacing 1, height 12, line spacing 3, a 6-wide stand-in of value 0): widths and line counts
// worked out by hand from the layout rules, glyph places drawn through the recording renderer,
// tags in both letter cases, tags cut short, and player texts drawn with tags off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/scene/SgCamera.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/UIFont.h"
#include "ui/UITextLayout.h"

namespace ui_text_layout_test {

namespace {

constexpr char16_t kIdeograph = 0x4E00;    // word script: no
constexpr char16_t kFullStop = 0x3002;     // may not begin a line
constexpr char16_t kOpenBracket = 0x300C;  // may not end a line
constexpr char16_t kMissing = 0x4E01;      // no glyph

// Glyph bounds place each character in its own cell of a 256 x 256 texture, so texture
// coordinates tell which glyph a quad shows.
std::unique_ptr<UIFont> SyntheticFont(SgTexture* texture) {
    auto font = std::make_unique<UIFont>();
    font->SetMetrics(12, 3, 1);
    std::vector<char16_t> values;
    for (char16_t c = 32; c < 127; ++c) {
        values.push_back(c);
    }
    for (char16_t c : {kIdeograph, kFullStop, kOpenBracket}) {
        values.push_back(c);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        UIGlyph glyph;
        glyph.value = values[i];
        glyph.x = static_cast<std::uint8_t>((i % 16) * 10);
        glyph.y = static_cast<std::uint8_t>((i / 16) * 12);
        glyph.width = 10;
        glyph.height = 12;
        font->AddGlyph(glyph);
    }
    UIGlyph standIn;
    standIn.value = 0;
    standIn.x = 200;
    standIn.y = 200;
    standIn.width = 6;
    standIn.height = 12;
    font->AddGlyph(standIn);
    if (texture != nullptr) {
        font->SetTexture(0, texture);
        font->LoadTextures();
    }
    return font;
}

// One drawn quad in screen pixels (y down) of the 640 x 480 UI screen.
struct Quad {
    float left, top, right, bottom;
    float u, v;  // texture coordinate of the top-left corner
    SgRGBA color;
};

class UITextLayoutTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SgPointer<SgPixelData> pixels = SgPixelData::Create(256, 256, SgPixelLayout::RGBA32, 1);
        texture_ = SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
        font_ = SyntheticFont(texture_.Get());
        renderer_ = new halvorn::test::RecordingRenderer;
        camera_ = new SgCamera;
        camera_->SetRenderer(renderer_.Get());
        UIDraw::SetRenderer(camera_.Get());
    }
    void TearDown() override {
        font_.reset();
        texture_ = nullptr;
        UIDraw::Reset();
        camera_->SetRenderer(nullptr);
        camera_ = nullptr;
        renderer_ = nullptr;
        EngineTest::TearDown();
    }

    std::vector<Quad> Draw(std::u16string_view text, UITextRect rect, std::int32_t justification, bool wrap,
                           std::int32_t shadow = 0, UITextTags tags = UITextTags::ON) {
        renderer_->ClearFrameCalls();
        const float black[4] = {0, 0, 0, 1};
        font_->DrawText(UIDraw::GetRenderer(), text, rect, justification, kBase, black, wrap, shadow, tags);
        std::vector<Quad> quads;
        for (const auto& call : renderer_->GetFrameCalls()) {
            if (call.operation != "DrawScreenPolygon") {
                continue;
            }
            const auto& p = call.positionValues;
            // Back to pixels, rounded to 1/64 so float rounding of the unit space drops out.
            const auto pixel = [](float unit, float size) { return std::round(unit * size * 64.0f) / 64.0f; };
            quads.push_back({pixel(p[3].x, 640.0f), pixel(1.0f - p[3].y, 480.0f), pixel(p[1].x, 640.0f),
                             pixel(1.0f - p[1].y, 480.0f), call.texCoordValues[3].u, call.texCoordValues[3].v,
                             call.colorValues[0]});
        }
        return quads;
    }

    static constexpr float kBase[4] = {0.25f, 0.5f, 0.75f, 0.5f};
    halvorn::test::ScopedUIState ui_;
    SgPointer<halvorn::test::RecordingRenderer> renderer_;
    SgPointer<SgCamera> camera_;
    SgPointer<SgSourceTexture> texture_;
    std::unique_ptr<UIFont> font_;
};

TEST_F(UITextLayoutTest, WidthsAndLineCountsFollowTheLayoutRules) {
    const std::u16string ideographs(6, kIdeograph);
    const struct {
        const char* name;
        std::u16string text;
        std::int32_t width;  // rectangle width for the line count
        std::int32_t measured;
        std::int32_t lines;
    } cases[] = {
        {"empty", u"", 100, 0, 1},
        {"one glyph", u"A", 100, 10, 1},
        {"two glyphs", u"AB", 100, 21, 1},
        {"a blank between", u"A B", 100, 32, 1},
        // Newlines neither draw nor move the pen, so one line measures them as nothing.
        {"A CR LF B", u"A\r\nB", 100, 21, 3},
        {"each newline its own line", u"A\n\nB", 100, 21, 3},
        {"trailing blanks end the pass", u"A   \r\n\r\n", 100, 43, 1},
        {"the second word goes down", u"AAAA AAAA", 60, 98, 2},
        {"a word wider than the rectangle", u"AAAAAAAAAA", 35, 109, 3},
        {"ideographs break anywhere", ideographs, 35, 65, 2},
        {"a missing character measures as glyph 0", std::u16string(1, kMissing), 100, 6, 1},
        {"a colour tag is not measured", u"<c=FF0000FF>AB</c>", 100, 21, 1},
        {"a gap tag adds its pixels", u"A<b=20>B", 100, 41, 1},
        {"hexadecimal and octal gaps", u"<b=0x10><B 010>", 100, 24, 1},
        {"a key tag measures its glyph", u"<k=Q>", 100, 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(font_->MeasureLine(c.text), c.measured);
        EXPECT_EQ(font_->CountLines(c.text, {0, 0, c.width, 1000}, UI_JUSTIFY_LEFT), c.lines);
    }
    // A word is measured up to a blank or a change of script.
    const std::u16string mixed = u"AB" + std::u16string(2, kIdeograph);
    EXPECT_EQ(font_->MeasureWord(mixed, 0), 21);
    EXPECT_EQ(font_->MeasureWord(u"AB CD", 3), 21);
}

TEST_F(UITextLayoutTest, WrappedGlyphsLandWhereTheRulesPutThem) {
    // 10 A in 35 pixels: the fourth crosses the edge and stays; lines step by 12 + 3.
    const std::vector<Quad> word = Draw(u"AAAAAAAAAA", {0, 0, 35, 100}, UI_JUSTIFY_LEFT, true);
    ASSERT_EQ(word.size(), 10u);
    const float expected[10][2] = {{0, 0},   {11, 0},  {22, 0},  {33, 0}, {0, 15},
                                   {11, 15}, {22, 15}, {33, 15}, {0, 30}, {11, 30}};
    for (std::size_t i = 0; i < word.size(); ++i) {
        EXPECT_FLOAT_EQ(word[i].left, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(word[i].top, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(word[i].right - word[i].left, 10.0f);
    }
    // Without wrapping the text is cut at the last glyph that fits.
    EXPECT_EQ(Draw(u"AAAAAAAAAA", {0, 0, 35, 100}, UI_JUSTIFY_LEFT, false).size(), 3u);
    // Three ideographs and a full stop in 35 pixels: the third ideograph goes down with the stop,
    // which may not begin a line.
    const std::u16string closing = std::u16string(3, kIdeograph) + kFullStop;
    const std::vector<Quad> stop = Draw(closing, {0, 0, 35, 100}, UI_JUSTIFY_LEFT, true);
    ASSERT_EQ(stop.size(), 4u);
    EXPECT_FLOAT_EQ(stop[2].left, 0.0f);
    EXPECT_FLOAT_EQ(stop[2].top, 15.0f);
    EXPECT_FLOAT_EQ(stop[3].left, 11.0f);
    EXPECT_FLOAT_EQ(stop[3].top, 15.0f);
    // An opening bracket that would cross the edge goes down rather than end the line.
    const std::u16string opening = std::u16string(3, kIdeograph) + kOpenBracket + kIdeograph;
    const std::vector<Quad> open = Draw(opening, {0, 0, 40, 100}, UI_JUSTIFY_LEFT, true);
    ASSERT_EQ(open.size(), 5u);
    EXPECT_FLOAT_EQ(open[3].left, 0.0f);
    EXPECT_FLOAT_EQ(open[3].top, 15.0f);
}

// A wrapping pass measures each word before its pen reaches it and keeps the word's glyphs: every
// character must still be drawn with its own glyph, in words longer than what is kept, around tags
// inside words, after a change of script and for a character the font lacks.
TEST_F(UITextLayoutTest, EveryWrappedCharacterIsDrawnWithItsOwnGlyph) {
    const std::u16string ideographs = {kIdeograph, kFullStop, kIdeograph};
    const std::u16string text =
        u"Hello wonderful <c=FF0000FF>wor</c>ld abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP "
        u"x<k=Q>y<b=4>z AB" +
        ideographs + u"CD mi" + kMissing + u"ss\nend  ";
    // The characters drawn, blanks left out: tags drawn as their keys, the missing one as glyph 0.
    const std::u16string expected =
        u"Hellowonderfulworldabcdefghijklmnopqrstuvwxyz"
        u"ABCDEFGHIJKLMNOPxQyzAB" +
        ideographs + u"CDmi" + char16_t{0} + u"ssend";
    // Which character each glyph cell shows, from each character drawn alone.
    std::vector<std::pair<std::pair<float, float>, char16_t>> cells;
    for (const char16_t c : expected) {
        const std::u16string alone(1, c == 0 ? kMissing : c);
        const std::vector<Quad> quad = Draw(alone, {0, 0, 200, 50}, UI_JUSTIFY_LEFT, false);
        ASSERT_EQ(quad.size(), 1u);
        cells.push_back({{quad[0].u, quad[0].v}, c});
    }
    const std::vector<Quad> space = Draw(u"a b", {0, 0, 200, 50}, UI_JUSTIFY_LEFT, false);
    ASSERT_EQ(space.size(), 3u);
    const std::pair<float, float> blank = {space[1].u, space[1].v};
    for (const std::int32_t width : {120, 57, 200}) {
        SCOPED_TRACE(width);
        std::u16string drawn;
        for (const Quad& quad : Draw(text, {0, 0, width, 1000}, UI_JUSTIFY_LEFT, true)) {
            const std::pair<float, float> cell = {quad.u, quad.v};
            if (cell == blank) {
                continue;
            }
            const auto found = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.first == cell; });
            ASSERT_NE(found, cells.end());
            drawn.push_back(found->second);
        }
        EXPECT_EQ(drawn, expected);
    }
}

// Every line a text takes, as drawn: "top@left:" and the characters of its glyphs; "[+d]" marks a
// glyph that starts d pixels after the one before it ends plus the spacing, "<0>" the stand-in,
// "<I>", "<.>" and "<[>" the ideograph, full stop and opening bracket.
std::string DescribeLines(const std::vector<Quad>& quads, std::int32_t spacing) {
    std::string lines;
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const Quad& quad = quads[i];
        const int x = static_cast<int>(std::lround(quad.u * 256.0f));
        const int y = static_cast<int>(std::lround(quad.v * 256.0f));
        const int cell = y / 12 * 16 + x / 10;
        if (i == 0 || quad.top != quads[i - 1].top) {
            lines += (i == 0 ? "" : " | ") + std::to_string(std::lround(quad.top)) + "@" +
                     std::to_string(std::lround(quad.left)) + ":";
        } else if (const float gap = quad.left - quads[i - 1].right - static_cast<float>(spacing); gap != 0.0f) {
            lines += "[+" + std::to_string(std::lround(gap)) + "]";
        }
        if (x == 200 && y == 200) {
            lines += "<0>";
        } else if (cell < 95) {
            lines += static_cast<char>(32 + cell);
        } else {
            lines += cell == 95 ? "<I>" : cell == 96 ? "<.>" : "<[>";
        }
    }
    return lines;
}

// Lines and places recorded from the layout as it is: any change of how words are walked must
// keep every one of them (blanks, tags, scripts, newlines, long words, narrow rectangles, the
// three justifications, the bottom, spacings other than the font's).
TEST_F(UITextLayoutTest, TextsKeepTheirRecordedLinesAndPlaces) {
    const std::u16string ideographs(5, kIdeograph);
    const std::u16string i1(1, kIdeograph);
    const std::u16string stop(1, kFullStop);
    const std::u16string open(1, kOpenBracket);
    const std::u16string nulAndMissing = u"ab" + std::u16string(1, u'\0') + u"cd" + kMissing + u"ef gh";
    const std::u16string hello = u"Hello wonderful world";
    const std::u16string alphabet = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN op";
    const struct {
        const char* name;
        std::u16string text;
        std::int32_t width;
        std::int32_t height;
        std::int32_t justification;
        bool wrap;
        std::int32_t lines;  // CountLines in the same rectangle
        const char* drawn;
        std::int32_t spacing = 1;
        UITextTags tags = UITextTags::ON;
    } cases[] = {
        {"words wrap at blanks", u"Hello wonderful world of text", 100, 1000, UI_JUSTIFY_LEFT, true, 4,
         "2@3:Hello  | 17@3:wonderful  | 32@3:world of  | 47@3:text"},
        {"a word that just fits", u"AAAA AAAA BB", 43, 1000, UI_JUSTIFY_LEFT, true, 3,
         "2@3:AAAA | 17@3:AAAA | 32@3:BB"},
        {"a word one pixel short", u"AAAA AAAA BB", 42, 1000, UI_JUSTIFY_LEFT, true, 3,
         "2@3:AAAA | 17@3:AAAA | 32@3:BB"},
        {"runs of blanks and tabs", u"AB   CD\tEF  \t GH  IJ", 50, 1000, UI_JUSTIFY_LEFT, true, 4,
         "2@3:AB  | 17@3:CD<0>EF | 32@3:GH  | 47@3:IJ"},
        {"a word wider than the rectangle", u"AB CDEFGHIJKLMNOP QR", 45, 1000, UI_JUSTIFY_LEFT, true, 5,
         "2@3:AB CD | 17@3:EFGHI | 32@3:JKLMN | 47@3:OP  | 62@3:QR"},
        {"tags inside and between words", u"wo<c=FF0000FF>rl</c>d <b=7>gap x<k=Q>y <b=30>zz end", 70, 1000,
         UI_JUSTIFY_LEFT, true, 4, "2@3:world  | 17@3:gap  | 32@3:xQy  | 47@3:zz end"},
        {"a word then ideographs", u"AB" + ideographs + stop + u"CD EF", 50, 1000, UI_JUSTIFY_LEFT, true, 4,
         "2@3:AB<I><I><I> | 17@3:<I><I><.> | 32@3:CD  | 47@3:EF"},
        {"ideographs and the line rules", i1 + i1 + i1 + open + i1 + stop + ideographs + stop, 40, 1000,
         UI_JUSTIFY_LEFT, true, 4, "2@3:<I><I><I> | 17@3:<[><I><.><I> | 32@3:<I><I><I> | 47@3:<I><.>"},
        {"newlines", u"one\r\ntwo\n\nthree four  \n", 50, 1000, UI_JUSTIFY_LEFT, true, 6,
         "2@3:one | 32@3:two | 62@3:three | 77@3:four"},
        {"a NUL and a missing character", nulAndMissing, 60, 1000, UI_JUSTIFY_LEFT, true, 2,
         "2@3:ab[+1]cd<0> | 17@3:ef gh"},
        {"trailing blanks", u"AB CD   \t  ", 30, 1000, UI_JUSTIFY_LEFT, true, 2, "2@3:AB  | 17@3:CD"},
        {"a newline after the last word", u"one two\n", 100, 1000, UI_JUSTIFY_LEFT, true, 1, "2@3:one two"},
        {"a word after ideographs", u"AB " + i1 + i1 + u"CDEFGHIJ", 100, 1000, UI_JUSTIFY_LEFT, true, 2,
         "2@3:AB <I><I> | 17@3:CDEFGHIJ"},
        {"narrower than a glyph", u"AB CD", 5, 1000, UI_JUSTIFY_LEFT, true, 4, "2@3:A | 17@3:B | 32@3:C | 47@3:D"},
        {"no width", u"AB CD", 0, 1000, UI_JUSTIFY_LEFT, true, 4, "2@3:A | 17@3:B | 32@3:C | 47@3:D"},
        {"centred", hello, 70, 1000, UI_JUSTIFY_CENTER, true, 4, "2@3:Hello w | 17@3:onderfu | 32@3:l  | 47@3:world"},
        {"right", hello, 70, 1000, UI_JUSTIFY_RIGHT, true, 1, "2@-158:Hello wonderful world"},
        {"cut at the bottom", u"one two three four five six", 40, 20, UI_JUSTIFY_LEFT, true, 3,
         "2@3:one  | 17@3:two t"},
        {"unwrapped, cut at the edge", hello, 70, 1000, UI_JUSTIFY_LEFT, false, 4, "2@3:Hello "},
        {"long words, wide", alphabet, 500, 1000, UI_JUSTIFY_LEFT, true, 1,
         "2@3:abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN op"},
        {"long words, narrow", alphabet, 120, 1000, UI_JUSTIFY_LEFT, true, 4,
         "2@3:abcdefghijk | 17@3:lmnopqrstuv | 32@3:wxyzABCDEFG | 47@3:HIJKLMN op"},
        {"gaps and keys inside lines", u"A<b=5>B C <b=12>D<k=Q>E", 200, 1000, UI_JUSTIFY_LEFT, true, 1,
         "2@3:A[+5]B C [+12]DQE"},
        {"tags off", u"a<c=FF0000FF>b c<b=3>d", 60, 1000, UI_JUSTIFY_LEFT, true, 4,
         "2@3:a<c=FF | 17@3:0000FF | 32@3:>b c<b | 47@3:=3>d", 1, UITextTags::OFF},
        {"no spacing", u"AAAA AAAA BB CC", 40, 1000, UI_JUSTIFY_LEFT, true, 4,
         "2@3:AAAA  | 17@3:AAAA  | 32@3:BB  | 47@3:CC", 0},
        {"negative spacing", u"Hello wonderful world of text", 60, 1000, UI_JUSTIFY_LEFT, true, 4,
         "2@3:Hello won | 17@3:derful  | 32@3:world of  | 47@3:text", -3},
        {"negative spacing, unwrapped", hello, 60, 1000, UI_JUSTIFY_LEFT, false, 3, "2@3:Hello wo", -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        font_->SetMetrics(12, 3, c.spacing);
        const UITextRect rect{3, 2, c.width, c.height};
        EXPECT_EQ(font_->CountLines(c.text, rect, c.justification, c.tags), c.lines);
        EXPECT_EQ(DescribeLines(Draw(c.text, rect, c.justification, c.wrap, 0, c.tags), c.spacing), c.drawn);
    }
}

// The same over many generated texts at once: every line count, width and glyph place of 3,000
// texts (words, blanks, newlines, tags, scripts, line-rule characters, NUL and a missing
// character, in rectangles from no width to wide, each justification, wrapped or not, tags on or
// off, several spacings) folded into one number recorded from the layout as it is.
TEST_F(UITextLayoutTest, GeneratedTextsKeepTheirRecordedLayouts) {
    const std::u16string pieces[] = {u"a",
                                     u"B",
                                     u"w",
                                     u"xy",
                                     u" ",
                                     u"  ",
                                     u"\t",
                                     u"\n",
                                     u"\r\n",
                                     std::u16string(1, kIdeograph),
                                     std::u16string(1, kFullStop),
                                     std::u16string(1, kOpenBracket),
                                     std::u16string(1, kMissing),
                                     std::u16string(1, u'\0'),
                                     u"!",
                                     u"(",
                                     u"<c=FF0000FF>",
                                     u"</c>",
                                     u"<b=7>",
                                     u"<k=Q>",
                                     u"<"};
    // Letters and blanks come most often, so that words form.
    const std::size_t weights[] = {9, 6, 6, 4, 8, 2, 1, 1, 1, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    static_assert(std::size(weights) == std::size(pieces));
    std::uint64_t seed = 0x9E3779B97F4A7C15u;
    const auto next = [&seed](std::uint64_t bound) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed % bound;
    };
    std::uint64_t total = 0;
    for (const std::size_t weight : weights) {
        total += weight;
    }
    std::uint64_t hash = 0xCBF29CE484222325u;
    const auto fold = [&hash](std::int64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash = (hash ^ static_cast<std::uint8_t>(value >> (8 * i))) * 0x100000001B3u;
        }
    };
    const std::int32_t spacings[] = {1, 1, 1, 0, -2, 3};
    for (int n = 0; n < 3000; ++n) {
        std::u16string text;
        for (std::uint64_t count = next(40); count-- > 0;) {
            std::uint64_t pick = next(total);
            std::size_t piece = 0;
            while (pick >= weights[piece]) {
                pick -= weights[piece++];
            }
            text += pieces[piece];
        }
        const std::int32_t spacing = spacings[next(std::size(spacings))];
        const UITextRect rect{static_cast<std::int32_t>(next(5)), 2, static_cast<std::int32_t>(next(150)),
                              next(4) == 0 ? 30 : 1000};
        const auto justification = static_cast<std::int32_t>(next(3));
        const bool wrap = next(4) != 0;
        const UITextTags tags = next(5) == 0 ? UITextTags::OFF : UITextTags::ON;
        font_->SetMetrics(12, 3, spacing);
        fold(font_->CountLines(text, rect, justification, tags));
        fold(font_->MeasureLine(text, tags));
        const std::vector<Quad> quads = Draw(text, rect, justification, wrap, 0, tags);
        fold(static_cast<std::int64_t>(quads.size()));
        for (const Quad& quad : quads) {
            fold(std::lround(quad.left * 64.0f));
            fold(std::lround(quad.top * 64.0f));
            fold(std::lround(quad.u * 256.0f));
            fold(std::lround(quad.v * 256.0f));
        }
    }
    EXPECT_EQ(hash, 14955859121690163459u);
}

TEST_F(UITextLayoutTest, JustificationPlacesTheFirstGlyph) {
    const struct {
        const char* name;
        std::u16string text;
        std::int32_t justification;
        float left;
    } cases[] = {
        {"left", u"AA", UI_JUSTIFY_LEFT, 100},
        {"centred", u"AA", UI_JUSTIFY_CENTER, 105},  // 100 + (31 - 21) / 2
        {"right", u"AA", UI_JUSTIFY_RIGHT, 109},     // 100 + 31 - 21 - 1
        {"centred and too wide", u"AAAAA", UI_JUSTIFY_CENTER, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Quad> quads = Draw(c.text, {100, 50, 31, 100}, c.justification, true);
        ASSERT_FALSE(quads.empty());
        EXPECT_FLOAT_EQ(quads[0].left, c.left);
        EXPECT_FLOAT_EQ(quads[0].top, 50.0f);
    }
}

TEST_F(UITextLayoutTest, TagsChangeColourMoveThePenAndDrawKeys) {
    const float orange[3] = {1.0f, 128.0f / 255.0f, 0.0f};
    for (const std::u16string text : {u"<c=FF8000FF>A</c>B", u"<C=ff8000ff>A</C>B", u"<c=Ff8000xx>A</c>B"}) {
        const std::vector<Quad> quads = Draw(text, {0, 0, 200, 50}, UI_JUSTIFY_LEFT, false);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_NEAR(quads[0].color.r, orange[0], 1e-5);
        EXPECT_NEAR(quads[0].color.g, orange[1], 1e-5);
        EXPECT_NEAR(quads[0].color.b, orange[2], 1e-5);
        EXPECT_FLOAT_EQ(quads[0].color.a, kBase[3]) << "a tag colour keeps the base alpha";
        EXPECT_FLOAT_EQ(quads[1].color.r, kBase[0]) << "/c returns to the base colour";
        EXPECT_FLOAT_EQ(quads[1].left, 11.0f);
    }
    const std::vector<Quad> gap = Draw(u"A<b=20>B", {0, 0, 200, 50}, UI_JUSTIFY_LEFT, false);
    ASSERT_EQ(gap.size(), 2u);
    EXPECT_FLOAT_EQ(gap[1].left, 31.0f);
    // A gap is held to the rectangle's width.
    const std::vector<Quad> held = Draw(u"<b=99999>A", {0, 0, 30, 50}, UI_JUSTIFY_LEFT, true);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_FLOAT_EQ(held[0].left, 30.0f);
    const std::vector<Quad> key = Draw(u"A<k=Q>B", {0, 0, 200, 50}, UI_JUSTIFY_LEFT, false);
    ASSERT_EQ(key.size(), 3u);
    EXPECT_FLOAT_EQ(key[1].left, 11.0f);
    EXPECT_FLOAT_EQ(key[1].u, key[1].u);
    EXPECT_FLOAT_EQ(key[2].left, 22.0f);
    EXPECT_EQ(key[1].u, Draw(u"Q", {0, 0, 200, 50}, UI_JUSTIFY_LEFT, false)[0].u) << "the key draws Q's glyph";
    // A drop shadow comes first, moved right and down, in the shadow colour.
    const std::vector<Quad> shadowed = Draw(u"A", {0, 0, 200, 50}, UI_JUSTIFY_LEFT, false, 2);
    ASSERT_EQ(shadowed.size(), 2u);
    EXPECT_FLOAT_EQ(shadowed[0].left, 2.0f);
    EXPECT_FLOAT_EQ(shadowed[0].top, 2.0f);
    EXPECT_FLOAT_EQ(shadowed[0].color.r, 0.0f);
    EXPECT_FLOAT_EQ(shadowed[1].left, 0.0f);
    // A missing character draws the stand-in glyph 0.
    const std::vector<Quad> missing = Draw(std::u16string(1, kMissing), {0, 0, 200, 50}, UI_JUSTIFY_LEFT, false);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_FLOAT_EQ(missing[0].u, 200.0f / 256.0f);
    EXPECT_FLOAT_EQ(missing[0].right - missing[0].left, 6.0f);
}

TEST_F(UITextLayoutTest, TagsCutShortStopAtTheEndOfTheText) {
    const char16_t* cut[] = {u"A<",    u"A<c",  u"A<c=FF", u"A<c=FF00",    u"A<b", u"A<b=12",
                             u"A<k",   u"A<k=", u"A<i",    u"A<i S=\"Pip", u"A</", u"A<ccccccccccccccccc",
                             u"A<b=0x"};
    for (const char16_t* text : cut) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(text).size()));
        EXPECT_EQ(Draw(text, {0, 0, 200, 50}, UI_JUSTIFY_LEFT, true).size(), 1u);
        EXPECT_GE(font_->MeasureLine(text), 10);
        EXPECT_EQ(font_->CountLines(text, {0, 0, 200, 50}, UI_JUSTIFY_LEFT), 1);
    }
    // A tag ends at its '>': what follows is text again.
    EXPECT_EQ(Draw(u"<c=FF>AB", {0, 0, 200, 50}, UI_JUSTIFY_LEFT, false).size(), 2u);
}

TEST_F(UITextLayoutTest, APlayerNameIsDrawnWithItsTagsOff) {
    const std::u16string name = u"<c=FF0000FF>Bob";
    const std::vector<Quad> quads = Draw(name, {0, 0, 300, 50}, UI_JUSTIFY_LEFT, false, 0, UITextTags::OFF);
    ASSERT_EQ(quads.size(), name.size()) << "every character is drawn, '<' included";
    EXPECT_EQ(quads[0].u, Draw(u"<", {0, 0, 200, 50}, UI_JUSTIFY_LEFT, false, 0, UITextTags::OFF)[0].u);
    for (const Quad& quad : quads) {
        EXPECT_FLOAT_EQ(quad.color.r, kBase[0]);
        EXPECT_FLOAT_EQ(quad.color.g, kBase[1]);
    }
    EXPECT_EQ(font_->MeasureLine(name, UITextTags::OFF), 15 * 11 - 1);
}

}  // namespace

}  // namespace ui_text_layout_test
