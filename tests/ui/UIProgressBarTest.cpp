// PROGRESSBAR: the fraction held to 0-1, and the fill and empty pictures cut and placed in each of
// the four directions without stretching either picture.

#include <gtest/gtest.h>

#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "tests/support/EngineTest.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/UIProgressBar.h"
#include "ui/UISprite.h"

namespace ui_progress_bar_test {

namespace {

// Builds a texture of the given size from a fresh RGBA32 pixel buffer, so sprites have real
// texture dimensions to cut rectangles from.
SgPointer<SgSourceTexture> PixelTexture(std::uint32_t width, std::uint32_t height) {
    SgPointer<SgPixelData> pixels = SgPixelData::Create(width, height, SgPixelLayout::RGBA32, 1);
    return SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
}

// The sprite shows the texture rectangle at (x, y) with size width x height, drawn at that same
// size.
UISprite* Sprite(SgTexture* texture, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    auto* sprite = new UISprite;
    sprite->SetImage(texture, x, y, width, height);
    sprite->SetSize(width, height);
    return sprite;
}

struct Rect {
    std::int32_t x, y, w, h;
};

// Turns the sprite's two texture corners into x, y, width and height, the form the expected cases
// use.
Rect TextureRect(const UISprite& sprite) {
    std::int32_t x1, y1, x2, y2;
    sprite.GetTextureRect(x1, y1, x2, y2);
    return {x1, y1, x2 - x1, y2 - y1};
}

void ExpectRect(const Rect& actual, const Rect& expected, const char* what) {
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.w, expected.w) << what;
    EXPECT_EQ(actual.h, expected.h) << what;
}

class UIProgressBarTest : public halvorn::test::EngineTest {
protected:
    halvorn::test::ScopedUIState ui_;
};

TEST_F(UIProgressBarTest, AQuarterCutsBothPicturesInEachDirection) {
    SgPointer<SgSourceTexture> texture = PixelTexture(512, 512);
    // Fill picture at (0, 0) and empty at (8, 300), both 200 x 40; the bar stands at (10, 20).
    // At 0.25: a quarter of 200 is 50, of 40 is 10.
    const struct {
        std::uint32_t direction;
        // Worked cases for a quarter: from the left, the fill uses texture x 0 to 50 placed at x
        // 10, and the empty starts at texture x 8 + 50 = 58 with width 150, placed at 10 + 50 =
        // 60. From the bottom, the fill takes the last 10 of 40 rows, texture y 30, placed at 20 +
        // 30 = 50, and the empty keeps its top 30 rows at y 20.
        Rect fillTexture, fill, emptyTexture, empty;
    } cases[] = {
        {UIProgressBar::FROM_LEFT, {0, 0, 50, 40}, {10, 20, 50, 40}, {8 + 50, 300, 150, 40}, {60, 20, 150, 40}},
        {UIProgressBar::FROM_RIGHT, {150, 0, 50, 40}, {160, 20, 50, 40}, {8, 300, 150, 40}, {10, 20, 150, 40}},
        {UIProgressBar::FROM_BOTTOM, {0, 30, 200, 10}, {10, 50, 200, 10}, {8, 300, 200, 30}, {10, 20, 200, 30}},
        {UIProgressBar::FROM_TOP, {0, 0, 200, 10}, {10, 20, 200, 10}, {8, 310, 200, 30}, {10, 30, 200, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        UIProgressBar bar;
        bar.SetPosition(10, 20);
        // The two sprites are handed to the bar and the test never deletes them itself. Each case
        // makes a fresh bar, so each direction starts from the same state.
        bar.SetIcons(Sprite(texture.Get(), 0, 0, 200, 40), Sprite(texture.Get(), 8, 300, 200, 40), c.direction, true);
        EXPECT_EQ(bar.GetWidth(), 200) << "the bar takes the fill picture's size";
        EXPECT_EQ(bar.GetHeight(), 40);
        // Right after SetIcons the fraction reads 0.5, where a bar with no pictures reads -1, as
        // the next test shows.
        EXPECT_FLOAT_EQ(bar.GetFraction(), 0.5f);
        bar.SetFraction(0.25f);
        ExpectRect(TextureRect(*bar.GetFill()), c.fillTexture, "fill texture");
        ExpectRect(
            {bar.GetFill()->GetX(), bar.GetFill()->GetY(), bar.GetFill()->GetWidth(), bar.GetFill()->GetHeight()},
            c.fill, "fill");
        ExpectRect(TextureRect(*bar.GetEmpty()), c.emptyTexture, "empty texture");
        ExpectRect(
            {bar.GetEmpty()->GetX(), bar.GetEmpty()->GetY(), bar.GetEmpty()->GetWidth(), bar.GetEmpty()->GetHeight()},
            c.empty, "empty");
        // Released in each loop pass, because the bar is a local that is destroyed at the end of
        // every iteration.
        bar.Release();
    }
}

TEST_F(UIProgressBarTest, TheFractionIsHeldAndRepeatsAreIgnoredUnlessForced) {
    SgPointer<SgSourceTexture> texture = PixelTexture(256, 64);
    UIProgressBar bar;
    EXPECT_FLOAT_EQ(bar.GetFraction(), -1.0f) << "not yet set";
    // Out-of-range values are clamped: 1.5 is stored as 1 and -0.2 as 0.
    bar.SetFraction(1.5f);
    EXPECT_FLOAT_EQ(bar.GetFraction(), 1.0f);
    bar.SetFraction(-0.2f);
    EXPECT_FLOAT_EQ(bar.GetFraction(), 0.0f);
    // A null empty picture is accepted, so the bar can run with a fill alone.
    bar.SetIcons(Sprite(texture.Get(), 0, 0, 200, 10), nullptr, UIProgressBar::FROM_LEFT, true);
    bar.SetFraction(0.5f);
    // The fill's rectangle is overwritten by hand to width 7. A later SetFraction that recomputes
    // the cut would set it back to 100, so the width shows whether it ran.
    bar.GetFill()->SetTextureRect(0, 0, 7, 10);
    bar.SetFraction(0.5f);
    EXPECT_EQ(TextureRect(*bar.GetFill()).w, 7) << "the same fraction again does nothing";
    // Forcing recomputes the cut even for a repeated value: half of 200 gives a width of 100.
    bar.SetFraction(0.5f, true);
    EXPECT_EQ(TextureRect(*bar.GetFill()).w, 100) << "unless forced";
    bar.SetFraction(1.0f);
    // At 1.0 the fill covers the whole 200-pixel picture.
    EXPECT_EQ(bar.GetFill()->GetWidth(), 200);
    bar.Release();
}

}  // namespace

}  // namespace ui_progress_bar_test
